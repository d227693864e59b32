#include "engine/calendar/lease_calendar.hpp"

#include <gtest/gtest.h>

#include "ledvik/program_kit/testing/generated_file.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

Date day(std::string_view text) { return *parse_iso_date_field(text); }

LeaseInput lease(std::string start, std::string end, PaymentInterval interval = PaymentInterval::Monthly,
                 PaymentTiming timing = PaymentTiming::Advance) {
  LeaseInput input;
  input.contract.start_date = std::move(start);
  input.contract.contract_end_date = std::move(end);
  input.financial.payment_interval = interval;
  input.financial.payment_frequency = timing;
  input.financial.payment_amount = Decimal(1000);
  return input;
}

TEST(DateReader, TrimsAndTakesShortFieldsButOnlyRealDates) {
  EXPECT_EQ(day(" 2026-03-01 "), *Date::from_ymd(2026, 3, 1));
  EXPECT_EQ(day("2026-3-1"), *Date::from_ymd(2026, 3, 1));
  EXPECT_EQ(parse_iso_date_field("01/03/2026").error(), "Invalid date '01/03/2026'. Use YYYY-MM-DD.");
  EXPECT_EQ(parse_iso_date_field(" 2026-02-30").error(), "Invalid date ' 2026-02-30'. Use YYYY-MM-DD.");
  for (const char* bad : {"", "2026-03-01x", "20260-01-01", "2026-001-01", "2026--01", "+99999999999-01-01"}) {
    EXPECT_FALSE(parse_iso_date_field(bad)) << bad;
  }
  EXPECT_EQ(day("+10000-01-01").year(), 10000);
}

TEST(LeaseTerm, CountsWholeMonths) {
  struct Case {
    const char* start;
    const char* end;
    std::int64_t months;
  };
  const Case cases[] = {{"2026-02-01", "2029-01-31", 36}, {"2026-03-15", "2027-03-14", 12},
                        {"2026-03-15", "2027-03-13", 11}, {"2026-03-15", "2027-03-31", 13},
                        {"2026-03-15", "2026-03-15", 1}};
  for (const Case& c : cases) {
    auto term = validate_contract_dates(day(c.start), day(c.end));
    ASSERT_TRUE(term) << c.end;
    EXPECT_EQ(*term, c.months) << c.start << " " << c.end;
  }
  EXPECT_EQ(validate_contract_dates(day("2026-03-15"), day("2026-03-14")).error(),
            "Contract end date must be on or after the start date.");
  EXPECT_EQ(lease_period_count(lease("2026-03-15", "2026-03-14")), 1);
  EXPECT_EQ(lease_period_count(lease("nonsense", "2026-03-14")), 1);
}

TEST(LeaseCalendarDates, KeepTheAnchorDayWithoutDrift) {
  LeaseInput input = lease("2026-01-31", "2026-12-31");
  EXPECT_EQ(payment_date_for_index(input, 1)->to_iso(), "2026-02-28");
  EXPECT_EQ(payment_date_for_index(input, 2)->to_iso(), "2026-03-31");
  EXPECT_EQ(payment_date_for_index(input, 3)->to_iso(), "2026-04-30");

  LeaseInput quarterly = lease("2026-01-01", "2027-12-31", PaymentInterval::Quarterly);
  quarterly.financial.first_payment_date = "2026-03-15";
  EXPECT_EQ(deferred_period_count(quarterly), 1);
  auto calendar = LeaseCalendar::of(quarterly);
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->payment_number_date(1).to_iso(), "2026-03-15");
  EXPECT_EQ(calendar->payment_number_date(2).to_iso(), "2026-06-15");
  EXPECT_EQ(payment_date_for_index(quarterly, 1)->to_iso(), "2026-03-15");

  quarterly.financial.first_payment_date = "  ";
  quarterly.financial.deferred_period_months = 5;
  EXPECT_EQ(deferred_period_count(quarterly), 1);
  quarterly.financial.first_payment_date = "15/03/2026";
  EXPECT_EQ(deferred_period_count(quarterly), 1);  // unreadable date: the months decide
  EXPECT_EQ(payment_date_for_index(quarterly, 1).error(), "Invalid date '15/03/2026'. Use YYYY-MM-DD.");
}

TEST(PeriodOfDate, LastDayOfAPeriodBelongsToTheNext) {
  LeaseInput input = lease("2026-01-01", "2026-12-31");
  struct Case {
    const char* date;
    std::uint32_t period;
  };
  const Case cases[] = {{"2026-01-30", 1}, {"2026-01-31", 2}, {"2026-02-01", 2}, {"2026-03-30", 3}, {"2026-03-31", 4}};
  for (const Case& c : cases) {
    auto p = period_of_date_anchored(input, day(c.date));
    ASSERT_TRUE(p) << c.date << ": " << p.error();
    EXPECT_EQ(*p, c.period) << c.date;
  }
  EXPECT_EQ(period_of_date_anchored(input, day("2025-12-31")).error(),
            "Effective date must be on or after the lease start date.");
  // Any date the lease dates allow is placed, however far past year 50: a
  // later check weighs it against the final period (an extension may reach it).
  EXPECT_EQ(*period_of_date_anchored(input, day("2199-12-31")), 2089u);

  input.financial.first_payment_date = "2026-01-15";
  EXPECT_EQ(*period_of_date_anchored(input, day("2026-01-14")), 1u);
  EXPECT_EQ(*period_of_date_anchored(input, day("2026-01-15")), 2u);
  EXPECT_EQ(*period_of_date_anchored(input, day("2199-12-31")), 2089u);

  // On the longest lease the dates allow, monthly from 1900 to 2199.
  LeaseInput longest = lease("1900-01-01", "2199-12-31");
  const Case far[] = {{"1949-12-01", 600}, {"1950-01-01", 601}, {"2049-12-01", 1800}, {"2199-12-01", 3600}};
  for (const Case& c : far) {
    LeaseModification m;
    m.effective_date = c.date;
    auto p = resolve_modification_effective_date(m, longest);
    ASSERT_TRUE(p) << c.date << ": " << p.error();
    EXPECT_EQ(*p, c.period) << c.date;
  }
  longest.financial.first_payment_date = "1900-01-15";
  EXPECT_EQ(contractual_payment_count(longest), kMostLeasePeriods);
  EXPECT_EQ(*period_of_date_anchored(longest, day("2199-11-15")), 3600u);
}

TEST(ModificationEffectiveDate, RecordedPeriodWinsThenTheDate) {
  LeaseInput input = lease("2026-01-01", "2028-12-31");
  LeaseModification m;
  m.effective_from_period = 7;
  m.effective_date = "2026-03-05";
  EXPECT_EQ(*resolve_modification_effective_date(m, input), 7u);
  m.effective_from_period = 0;
  EXPECT_EQ(*resolve_modification_effective_date(m, input), 3u);
  m.effective_date = "2026/03/05";
  EXPECT_EQ(resolve_modification_effective_date(m, input).error(), "Invalid date '2026/03/05'. Use YYYY-MM-DD.");
  m.effective_date.reset();
  EXPECT_EQ(resolve_modification_effective_date(m, input).error(),
            "Modification requires an effective date or period.");
}

TEST(ExceptionPayments, ResolveToTheirPaymentNumberOrSayWhyNot) {
  LeaseInput input = lease("2026-01-01", "2026-12-31");
  const std::int64_t p = contractual_payment_count(input);
  ASSERT_EQ(p, 12);
  auto resolve = [&](const char* date, std::uint32_t period) {
    auto r = resolve_exception_payment(input, CustomPaymentEntry{period, Decimal(5), std::string(date)}, p);
    return r ? std::to_string(*r) : r.error();
  };
  EXPECT_EQ(resolve("2026-03-01", 0), "3");
  EXPECT_EQ(resolve("2026-03-01", 3), "3");
  EXPECT_EQ(resolve("2026-02-15", 0),
            "Payment date 2026-02-15 is not a payment date on this schedule. The nearest payment dates are "
            "2026-02-01 and 2026-03-01.");
  EXPECT_EQ(resolve("2026-3-1", 4),
            "Contractual exception dated 2026-3-1 is payment 3 of this schedule, but it is recorded against "
            "payment 4.");
  EXPECT_EQ(resolve("2025-12-01", 0),
            "Payment date 2025-12-01 is before the first payment date 2026-01-01 of this schedule.");
  EXPECT_EQ(resolve("2027-01-01", 0),
            "Payment date 2027-01-01 is after the final payment date 2026-12-01 (payment 12 of 12).");
  EXPECT_EQ(resolve_exception_payment(input, CustomPaymentEntry{0, Decimal(5), "2026-01-01"}, 0).error(),
            "This lease has no payment periods.");
  // The entry's date is judged before the lease's own dates.
  LeaseInput broken = input;
  broken.contract.start_date = "soon";
  EXPECT_EQ(resolve_exception_payment(broken, CustomPaymentEntry{0, Decimal(5), "2026-02-31"}, p).error(),
            "Invalid date '2026-02-31'. Use YYYY-MM-DD.");
  EXPECT_EQ(resolve_exception_payment(broken, CustomPaymentEntry{0, Decimal(5), "2026-02-01"}, p).error(),
            "Invalid date 'soon'. Use YYYY-MM-DD.");
  // Undated: the recorded period, unchecked.
  EXPECT_EQ(*resolve_exception_payment(input, CustomPaymentEntry{40, Decimal(5), std::nullopt}, p), 40u);

  input.financial.payment_schedule = LevelWithExceptionsSchedule{
      {CustomPaymentEntry{0, Decimal(1), "2026-02-15"}, CustomPaymentEntry{0, Decimal(7), "2026-03-01"},
       CustomPaymentEntry{3, Decimal(9), std::nullopt}}};
  EXPECT_EQ(*exception_amount_for_index(input, 2), Decimal(7));  // the first that resolves wins
  EXPECT_FALSE(exception_amount_for_index(input, 1));
}

TEST(LeaseDateRange, DatesOutsideTheRangeAreRefusedByField) {
  EXPECT_EQ(lease_date_range_message("Contract end date"),
            "Contract end date must be between 1900-01-01 and 2199-12-31.");
  struct Case {
    const char* start;
    const char* end;
    const char* first;  // nullptr for none
    const char* expected;  // "ok" or the message
  };
  const Case cases[] = {
      {"1900-01-01", "2199-12-31", nullptr, "ok"},
      {"2026-01-01", "2026-12-31", "2026-01-01", "ok"},
      {"-122026-01-01", "2026-12-31", nullptr, "Start date must be between 1900-01-01 and 2199-12-31."},
      {"1899-12-31", "2026-12-31", nullptr, "Start date must be between 1900-01-01 and 2199-12-31."},
      {"2026-01-01", "2200-01-01", nullptr, "Contract end date must be between 1900-01-01 and 2199-12-31."},
      {"2026-01-01", "+99999-12-31", nullptr, "Contract end date must be between 1900-01-01 and 2199-12-31."},
      {"2026-01-01", "2026-12-31", "0001-01-01", "First payment date must be between 1900-01-01 and 2199-12-31."},
      // A text that does not read is the reader's to refuse where it is read.
      {"01/01/2026", "2026-12-31", nullptr, "ok"},
  };
  for (const Case& c : cases) {
    LeaseInput input = lease(c.start, c.end);
    if (c.first) input.financial.first_payment_date = c.first;
    auto checked = check_lease_dates_in_range(input);
    EXPECT_EQ(checked ? std::string("ok") : checked.error(), c.expected) << c.start << " " << c.end;
  }
  LeaseInput extended = lease("2026-01-01", "2026-12-31");
  LeaseModification modification;
  modification.new_contract_end_date = "3026-12-31";
  extended.modifications.push_back(modification);
  EXPECT_EQ(check_lease_dates_in_range(extended).error(),
            "New contract end date must be between 1900-01-01 and 2199-12-31.");
}

TEST(LeaseDateRange, TheLongestLeaseInRangeHasAFewThousandPeriods) {
  EXPECT_EQ(kMostLeasePeriods, 3600);
  EXPECT_EQ(lease_period_count(lease("1900-01-01", "2199-12-31")), kMostLeasePeriods);
  // A lease whose dates lie outside counts as one whose dates do not read.
  EXPECT_EQ(lease_period_count(lease("-122026-01-01", "2026-12-31")), 1);
  EXPECT_EQ(lease_period_count(lease("2026-01-01", "999999-12-31")), 1);
}

// The page reads the range and its message from this generated module
// (written anew with LEDVIK_WRITE_GENERATED=1).
TEST(LeaseDateRange, ThePageModuleHoldsTheSameRange) {
  const std::string module =
      "// Generated from the lease date range in src/engine/calendar/lease_calendar.hpp.\n"
      "// Do not edit: the program's native tests fail when this file and the range\n"
      "// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.\n\n"
      "/** The earliest date a lease may carry. */\n"
      "export const EARLIEST_LEASE_DATE = '" +
      earliest_lease_date_text() +
      "';\n"
      "/** The latest date a lease may carry. */\n"
      "export const LATEST_LEASE_DATE = '" +
      latest_lease_date_text() +
      "';\n"
      "/** The most periods a lease within the range has (monthly, first day to last). */\n"
      "export const MOST_LEASE_PERIODS = " +
      std::to_string(kMostLeasePeriods) +
      ";\n\n"
      "/** The refusal of a date outside the range, naming its field. */\n"
      "export const leaseDateRangeMessage = (field: string): string => `" +
      lease_date_range_message("${field}") + "`;\n";
  program_kit::test_support::expect_generated_file("apps/lease-schedules/ui/src/generated/leaseDates.ts", module);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
