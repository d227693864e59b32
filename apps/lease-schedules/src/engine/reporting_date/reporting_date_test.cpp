/*
 * Checks the figures read from a schedule at a reporting date against amounts worked out by hand.
 * The helpers build rows directly, without running a lease calculation, and turn results into
 * text, so a comparison covers the scale as well as the amount: "2400" and "2400.00" do not match.
 * The date helpers come first, then the maturity bands, then the liability with its current part,
 * accruals and depreciation, and last the payment-terms sentence. The tests share no state: each
 * builds its own rows or lease.
 */
#include "engine/reporting_date/reporting_date.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// For literals known to parse: the result is dereferenced without a check.
Decimal dec(const char* text) { return *Decimal::parse(text); }
Date date(const char* iso) { return *parse_iso(iso); }

// `count` rows: an opening liability of 100 per row left, paid down by
// `payment` a row (interest 10.00, capital 90.00), depreciation 30.00 a row.
ScheduleRows level_rows(std::uint32_t count, const char* payment = "100.00") {
  // Balances fall by 100 a row while capital falls by 90, so an expected figure shows which column
  // it was read from: 2400 for 24 rows comes from the opening balance, 1080 from twelve capital
  // repayments.
  ScheduleRows rows;
  for (std::uint32_t p = 1; p <= count; ++p) {
    AmortizationRow row;
    row.period = p;
    row.period_label = "Period " + std::to_string(p);
    row.opening_balance = Decimal(static_cast<std::int64_t>(100 * (count - p + 1)));
    row.payment = dec(payment);
    row.interest_expense = dec("10.00");
    row.capital_repayment = dec("90.00");
    row.closing_balance = Decimal(static_cast<std::int64_t>(100 * (count - p)));
    row.rou_depreciation = dec("30.00");
    rows.push_back(row);
  }
  return rows;
}

// One text per band, label then amount, so that a wrong label, order, amount or scale fails the
// same comparison.
std::vector<std::string> bucket_texts(const Result<std::vector<MaturityBucket>>& buckets) {
  std::vector<std::string> out;
  // A failure becomes a list holding its message, so the mismatch prints the error instead of
  // dereferencing a result that has no value.
  if (!buckets) return {buckets.error()};
  for (const MaturityBucket& b : *buckets) out.push_back(b.label + " " + b.lease_liability.to_text());
  return out;
}

using Texts = std::vector<std::string>;

// The two oversized cases meet different limits: 200000000 x 12 is 2400000000, above the 32-bit
// maximum of 2147483647, while 998000 x 12 is 11976000 and fits, so there the calendar's range
// decides.
TEST(ReportingDate, YearsKeepTheMonthEnd) {
  struct Case {
    const char* from;
    std::int64_t years;
    const char* to;
  } cases[] = {
      {"2023-02-28", 1, "2024-02-29"},  // month end stays month end
      {"2023-06-30", 1, "2024-06-30"},
      {"2024-02-29", 1, "2025-02-28"},
      {"2023-02-27", 1, "2024-02-27"},
      {"2023-04-30", 2, "2025-04-30"},
      {"2024-01-31", 0, "2024-01-31"},
      {"2023-02-28", -1, "2022-02-28"},
      {"2023-05-15", 200000000, "2023-05-15"},  // 12 x n beyond 32 bits: the date itself
      {"2023-05-15", 998000, "2023-05-15"},     // beyond the calendar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " + " + std::to_string(c.years));
    EXPECT_EQ(add_years_month_end(date(c.from), c.years).to_iso(), c.to);
  }
}

TEST(ReportingDate, LastCompletedRowAndYearEndMonth) {
  const ScheduleRows rows = level_rows(3);
  const Date start = date("2026-01-01");
  // Row 1 ends on 2026-01-31, so the day before has no completed row. The results are indexes, not
  // periods: 0u is the row whose period is 1.
  EXPECT_FALSE(last_completed_row(rows, start, date("2026-01-30"), 1));
  EXPECT_EQ(last_completed_row(rows, start, date("2026-01-31"), 1), 0u);
  // Row 2 ended on 2026-02-28 and row 3 ends on 2026-03-31, so on the 30th the answer is still
  // index 1.
  EXPECT_EQ(last_completed_row(rows, start, date("2026-03-30"), 1), 1u);
  EXPECT_EQ(last_completed_row(rows, start, date("2030-01-01"), 1), 2u);
  EXPECT_FALSE(last_completed_row({}, start, date("2030-01-01"), 1));

  // The nearest values outside the range on each side; 1 and 12 below are the nearest inside it.
  for (std::uint32_t month : {0u, 13u}) {
    auto checked = check_year_end_month(month);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), "Financial year-end month must be between 1 and 12.");
  }
  EXPECT_TRUE(check_year_end_month(1));
  EXPECT_TRUE(check_year_end_month(12));

  // One input is taken through four states: absent, blank, a date not in ISO form, and an ISO
  // date. The first three give none rather than an error.
  LeaseInput input;
  input.contract.start_date = "2026-01-01";
  EXPECT_FALSE(first_payment_date_of(input));
  input.financial.first_payment_date = "  ";
  EXPECT_FALSE(first_payment_date_of(input));
  input.financial.first_payment_date = "15/02/2026";
  EXPECT_FALSE(first_payment_date_of(input));
  input.financial.first_payment_date = "2026-02-15";
  EXPECT_EQ(first_payment_date_of(input), date("2026-02-15"));
}

TEST(ReportingDate, MaturityBands) {
  // Monthly rows from 2026-01-01; row p is paid on 2026-01-01 plus p months.
  const ScheduleRows rows = level_rows(24);
  const Date start = date("2026-01-01");
  const auto timing = PaymentTiming::Arrears;
  // 2026-03-01: row 2 is paid on the date itself (left out); row 14 exactly a
  // year later (within one year); rows 15 to 24 in year 2.
  EXPECT_EQ(bucket_texts(maturity_analysis(rows, start, date("2026-03-01"), 1, false, timing, std::nullopt)),
            (Texts{"Within one year 1200.00", "Year 2 1000.00", "Year 3 0", "Year 4 0", "Year 5 0",
                   "Beyond five years 0"}));
  // 2026-02-28: row 14, paid 2027-03-01, is a day past the year.
  EXPECT_EQ(bucket_texts(maturity_analysis(rows, start, date("2026-02-28"), 1, false, timing, std::nullopt)),
            (Texts{"Within one year 1200.00", "Year 2 1100.00", "Year 3 0", "Year 4 0", "Year 5 0",
                   "Beyond five years 0"}));
  // The condensed set puts the same eleven payments, rows 14 to 24, in one band instead of
  // spreading them over years 2 to 5.
  EXPECT_EQ(bucket_texts(maturity_analysis(rows, start, date("2026-02-28"), 1, true, timing, std::nullopt)),
            (Texts{"Within one year 1200.00", "One to five years 1100.00", "Beyond five years 0"}));

  // Annual rows: row p paid on 2026 + p; payments 100 and more years away are beyond five years.
  const ScheduleRows yearly = level_rows(120, "100.005");
  // The half cent in each payment shows when rounding happens. A single 100.005 is a tie and gives
  // 100.00, while rows 6 to 120 add up to 115 x 100.005 = 11500.575, shown as 11500.58.
  EXPECT_EQ(bucket_texts(maturity_analysis(yearly, start, date("2026-01-01"), 12, false, timing, std::nullopt)),
            (Texts{"Within one year 100.00", "Year 2 100.00", "Year 3 100.00", "Year 4 100.00", "Year 5 100.00",
                   "Beyond five years 11500.58"}));
  // Four payments of 100.005 make 400.02. Rounding each payment before adding would give 400.00,
  // so a band must be summed first and rounded once.
  EXPECT_EQ(bucket_texts(maturity_analysis(yearly, start, date("2026-01-01"), 12, true, timing, std::nullopt)),
            (Texts{"Within one year 100.00", "One to five years 400.02", "Beyond five years 11500.58"}));

  // Before the first row ends every payment falls after the date; a first
  // payment date of 2026-01-20 moves row 1's payment before it.
  EXPECT_EQ(bucket_texts(maturity_analysis(rows, start, date("2026-01-25"), 1, true, timing, std::nullopt)),
            (Texts{"Within one year 1200.00", "One to five years 1200.00", "Beyond five years 0"}));
  // With row 1 paid on 2026-01-20, rows 2 to 13 fall within the year (row 13 on 2027-01-20) and
  // eleven rows remain. Without that date, rows 1 to 12 make up the first band and twelve remain.
  EXPECT_EQ(bucket_texts(maturity_analysis(rows, start, date("2026-01-25"), 1, true, timing, date("2026-01-20"))),
            (Texts{"Within one year 1200.00", "One to five years 1100.00", "Beyond five years 0"}));
  // A month-end schedule read on 2023-02-28: the year runs to 2024-02-29, the
  // date of row 13.
  const ScheduleRows month_end = level_rows(14);
  // Row 1 is paid on the reporting date and left out; rows 2 to 13 make the 1200.00. If the year
  // stopped at 2024-02-28, row 13 would move to the next band and the result would be 1100.00 and
  // 200.00.
  EXPECT_EQ(bucket_texts(maturity_analysis(month_end, date("2023-01-31"), date("2023-02-28"), 1, true, timing,
                                           std::nullopt)),
            (Texts{"Within one year 1200.00", "One to five years 100.00", "Beyond five years 0"}));
  // With no rows the bands are still all listed, each with 0.
  EXPECT_EQ(bucket_texts(maturity_analysis({}, start, date("2026-01-15"), 1, true, timing, std::nullopt)),
            (Texts{"Within one year 0", "One to five years 0", "Beyond five years 0"}));
}

// The results of one case, compared as a whole so that a failure shows every measure side by side.
struct Measures {
  std::string liability;
  std::string current;
  std::string accrued;
  std::string unpaid;
  std::string depreciation;
  friend bool operator==(const Measures&, const Measures&) = default;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Measures; without it a failure would not print the fields by name order in readable text.
void PrintTo(const Measures& m, std::ostream* os) {
  *os << "{" << m.liability << ", " << m.current << ", " << m.accrued << ", " << m.unpaid << ", " << m.depreciation
      << "}";
}

// Reads every measure for a monthly schedule starting on 2026-01-01 with no first payment date.
// The liability is computed first because current_liability takes it as its upper limit.
Measures measures_at(const ScheduleRows& rows, const char* on, PaymentTiming timing) {
  const Date start = date("2026-01-01");
  const Date d = date(on);
  auto liability = liability_at_reporting_date(rows, start, d, 1, timing, std::nullopt);
  auto current = current_liability(rows, start, d, 1, timing, std::nullopt, *liability);
  return {liability->to_text(), current->to_text(),
          accrued_interest_at(rows, start, d, 1, timing, std::nullopt)->to_text(),
          unpaid_instalment_at(rows, start, d, 1, timing, std::nullopt).to_text(),
          depreciation_in_progress_at(rows, start, d, 1)->to_text()};
}

TEST(ReportingDate, LiabilityAccrualsAndDepreciation) {
  ScheduleRows rows = level_rows(24);  // opening 2400, 100 a period
  // Interest of 31.00 over the 31 days to the payment is 1.00 a day, so 9 days give 9.00.
  // Depreciation runs over the 30 days from the start date to the row's end: 31.00 x 9 / 30 =
  // 9.30. Row 2 keeps interest of 10.00, and 10.00 x 9 / 28 gives 3.21.
  rows[0].interest_expense = dec("31.00");
  rows[0].rou_depreciation = dec("31.00");
  rows[1].rou_depreciation = dec("28.00");
  struct Case {
    const char* name;
    const char* on;
    PaymentTiming timing;
    Measures expected;
  } cases[] = {
      // Before row 1 ends: 9 of the 31 days to its payment accrue (10 in advance),
      // 9 of the 30 days of its span depreciate.
      {"inside the first row, arrears", "2026-01-10", PaymentTiming::Arrears,
       {"2409.00", "1089.00", "9.00", "0", "9.30"}},
      {"inside the first row, advance", "2026-01-10", PaymentTiming::Advance,
       {"2410.00", "1090.00", "10.00", "0", "9.30"}},
      // Row 1 has ended and is paid tomorrow: its payment is still owed.
      {"between the end and the payment", "2026-01-31", PaymentTiming::Arrears,
       {"2400.00", "1180.00", "0", "100.00", "0"}},
      // Row 1 paid, row 2 running: 9 of its 28 days accrued, 10 depreciated.
      {"inside the second row", "2026-02-10", PaymentTiming::Arrears,
       {"2303.21", "1083.21", "3.21", "0", "10.00"}},
      {"on the start date", "2026-01-01", PaymentTiming::Arrears, {"2400", "1080.00", "0", "0", "0"}},
      // A year from 2025-12-01 takes in rows 1 to 11 only.
      {"before the start date", "2025-12-01", PaymentTiming::Arrears, {"2400", "990.00", "0", "0", "0"}},
      {"after the last row", "2029-01-01", PaymentTiming::Arrears, {"0", "0", "0", "0", "0"}},
  };
  // The current part is capital plus what is already owed: twelve rows of 90.00 are 1080.00, to
  // which 9.00 accrued gives 1089.00 and an unpaid 100.00 gives 1180.00. Eleven rows give the
  // 990.00 before the start date.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(measures_at(rows, c.on, c.timing), c.expected);
  }
  EXPECT_EQ(measures_at({}, "2026-05-01", PaymentTiming::Arrears), (Measures{"0", "0", "0", "0", "0"}));
}

TEST(ReportingDate, CurrentPartNeverAboveTheLiability) {
  // Rows whose capital within the year outruns the carried balance.
  ScheduleRows rows = level_rows(3);
  // All three rows are due within the year, so their capital comes to 1500.00, far above a
  // liability of about 300. The current part must then equal the liability exactly.
  for (AmortizationRow& row : rows) row.capital_repayment = dec("500.00");
  const Date start = date("2026-01-01");
  const Date d = date("2026-01-10");
  auto liability = liability_at_reporting_date(rows, start, d, 1, PaymentTiming::Arrears, std::nullopt);
  ASSERT_TRUE(liability);
  EXPECT_EQ(liability->to_text(), "302.90");  // 300 + 9 of 31 days of 10.00
  auto current = current_liability(rows, start, d, 1, PaymentTiming::Arrears, std::nullopt, *liability);
  EXPECT_EQ(current->to_text(), "302.90");
}

// A one-year lease paid in arrears with level payments of 1000.00 and no terminal amounts; each
// test sets only the terms it needs.
LeaseInput terms_lease() {
  LeaseInput input;
  input.contract.start_date = "2026-01-01";
  input.contract.contract_end_date = "2026-12-31";
  input.financial.payment_frequency = PaymentTiming::Arrears;
  input.financial.payment_amount = dec("1000.00");
  return input;
}

TEST(ReportingDate, PaymentTermsSentence) {
  // The ending is the same for every schedule type, with absent terminal amounts shown as R 0.00,
  // so the cases below vary only the schedule wording.
  const std::string tail =
      ". The balloon payment is R 0.00; the guaranteed residual value is R 0.00; the terminal contractual cash flow "
      "is R 0.00 and is included once in the final payment.";
  struct Case {
    const char* name;
    PaymentSchedule schedule;
    const char* text;
  } cases[] = {
      {"level", LevelSchedule{}, "level payments"},
      {"one exception", LevelWithExceptionsSchedule{{{3, dec("1"), std::nullopt}}},
       "level payments with 1 contractual exception (payment 3)"},
      {"dated exceptions in payment order",
       LevelWithExceptionsSchedule{{{0, dec("1"), "2026-08-01"}, {2, dec("1"), "2026-03-01"}}},
       "level payments with 2 contractual exceptions (payment 2, payment 7)"},
      {"an exception that cannot be placed: stored periods",
       LevelWithExceptionsSchedule{{{0, dec("1"), "2026-08-01"}, {4, dec("1"), "2026-03-15"}}},
       "level payments with 2 contractual exceptions (payment 0, payment 4)"},
      {"escalation", FixedAnnualEscalationSchedule{3.335}, "a fixed annual escalation of 3.33%"},
      {"known index", KnownIndexSchedule{{0, 5.5, 4.125}}, "known index / CPI factors are Y0 0.00%, Y1 5.50%, Y2 4.12%"},
      {"custom", CustomSchedule{{{1, dec("5"), std::nullopt}, {2, dec("5"), std::nullopt}}},
       "a custom schedule with 2 entered cash flows"},
  };
  // In arrears, payment 1 falls on 2026-02-01, so 2026-03-01 is payment 2 and 2026-08-01 payment
  // 7. When one date matches no payment, as 2026-03-15, the stored periods are shown for all the
  // exceptions, even the one that could be placed. The factor 4.125 is an exact tie and shows as
  // 4.12.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaseInput input = terms_lease();
    input.financial.payment_schedule = c.schedule;
    EXPECT_EQ(*payment_terms_sentence(input), " Contractual payment terms use " + std::string(c.text) + tail);
  }

  LeaseInput input = terms_lease();
  input.financial.balloon_payment = dec("1500");
  input.financial.guaranteed_residual = dec("250.5");
  // Below one cent, so no residual sentence is expected.
  input.financial.unguaranteed_residual = dec("0.004");
  const std::string amounts =
      " Contractual payment terms use level payments. The balloon payment is R 1,500.00; the guaranteed residual "
      "value is R 250.50; the terminal contractual cash flow is R 1,750.50 and is included once in the final payment.";
  EXPECT_EQ(*payment_terms_sentence(input), amounts);
  // One cent is enough to add the sentence, yet the terminal cash flow stays at 1,750.50 (1500.00
  // + 250.50): the unguaranteed residual is described but not added in.
  input.financial.unguaranteed_residual = dec("0.01");
  EXPECT_EQ(*payment_terms_sentence(input),
            amounts +
                " The unguaranteed residual value is R 0.01 and is used only to derive the implicit rate; it is "
                "excluded from the lessee liability.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
