/*
 * Works out what a lease shows at a reporting date from its amortization rows, and words its
 * payment terms. The measures split the rows at the last one whose period has ended: balances come
 * from that row, while the part-run row after it gives interest and depreciation by days. Period
 * ends are counted from the start date but payment dates come from the lease calendar, so an
 * instalment can fall due after its row has ended. The functions keep no state between calls and
 * need the rows in ascending period order.
 */
#include "engine/reporting_date/reporting_date.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string_view>
#include <variant>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/rates/lease_rates.hpp"
#include "engine/schedule/payment_expansion.hpp"

namespace ledvik::lease {
namespace {

// Any limit of at least 5 gives the same buckets: a payment past the last horizon keeps year 0 and
// lands in the last bucket, as years 6 and later do.
constexpr int kMaturityYearSearch = 100;

// Period 1 of a monthly schedule starting 1 January 2024 gives 1 February less a day, 31 January.
// Both factors are widened first so that their product cannot wrap in 32 bits. If the addition
// yields no date, the start stands in for it.
Date row_end_date(const Date& start, std::uint32_t period, std::uint32_t months) {
  const Date next =
      start.add_months(static_cast<std::int64_t>(period) * static_cast<std::int64_t>(months)).value_or(start);
  return next.add_days(-1).value_or(next);
}

// The dates of one schedule's rows.
class RowDates {
 public:
  // The calendar is built once here, so that a loop over the rows only has to look up each payment
  // date.
  RowDates(const Date& start, std::uint32_t months, PaymentTiming timing, const std::optional<Date>& first)
      : start_(start), months_(months), calendar_(LeaseCalendar::of_dates(start, months, timing, first)) {}

  [[nodiscard]] Date end(const AmortizationRow& row) const { return row_end_date(start_, row.period, months_); }
  [[nodiscard]] Date payment(const AmortizationRow& row) const { return calendar_.payment_date(row.period); }

 private:
  Date start_;
  std::uint32_t months_;
  LeaseCalendar calendar_;
};

// amount x elapsed / span in cents, the whole amount once the span has run.
Result<Decimal> share_of(const Decimal& amount, std::int64_t elapsed, std::int64_t span) {
  // Callers return early when the span is under one day, so the division below never meets a zero
  // span.
  if (elapsed >= span) return cents(amount);
  // Multiplying before dividing keeps a rounded daily amount from being scaled up: 100.00 for 10
  // of 30 days is 1000.00 / 30, or 33.33 in cents.
  LEDVIK_TRY(Decimal part, multiply_exact(amount, Decimal(elapsed)));
  LEDVIK_TRY(Decimal share, divide_exact(part, Decimal(span)));
  return cents(share);
}

// 2.5 becomes "2.50%". The buffer bounds the output, so an extremely large value is cut to 63
// characters before the sign is added.
std::string two_place_percent(double percent) {
  std::array<char, 64> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.2f", percent);
  return std::string(buffer.data()) + "%";
}

std::string schedule_text(const LeaseInput& input) {
  const PaymentSchedule& schedule = input.financial.payment_schedule;
  if (const auto* with = std::get_if<LevelWithExceptionsSchedule>(&schedule)) {
    std::vector<std::uint32_t> numbers;
    // The calendar turns an exception given by date into its payment number. Either this or a
    // single resolve can fail, and both stop the loop instead of failing the sentence.
    auto calendar = LeaseCalendar::of(input);
    const std::int64_t payments = contractual_payment_count(input);
    for (const CustomPaymentEntry& entry : with->exceptions) {
      if (!calendar) break;
      auto number = calendar->resolve(entry, payments);
      if (!number) break;
      numbers.push_back(*number);
    }
    // Fewer numbers than exceptions means that the loop stopped early. The list is then rebuilt
    // wholly from the stored periods, so resolved and stored numbers are never mixed.
    if (numbers.size() != with->exceptions.size()) {
      numbers.clear();
      for (const CustomPaymentEntry& entry : with->exceptions) numbers.push_back(entry.period);
    }
    // Sorted so that the text follows payment order, whatever order the exceptions were entered
    // in.
    std::sort(numbers.begin(), numbers.end());
    std::string list;
    for (std::uint32_t number : numbers) {
      if (!list.empty()) list += ", ";
      list += "payment " + std::to_string(number);
    }
    const std::size_t count = with->exceptions.size();
    return "level payments with " + std::to_string(count) + " contractual " +
           (count == 1 ? "exception" : "exceptions") + " (" + list + ")";
  }
  if (const auto* fixed = std::get_if<FixedAnnualEscalationSchedule>(&schedule)) {
    return "a fixed annual escalation of " + two_place_percent(fixed->annual_percent);
  }
  if (const auto* known = std::get_if<KnownIndexSchedule>(&schedule)) {
    std::string list;
    // The index is the lease year, so increases of 0 and 2.5 read "Y0 0.00%, Y1 2.50%".
    for (std::size_t i = 0; i < known->annual_increase_percents.size(); ++i) {
      if (i > 0) list += ", ";
      list += "Y" + std::to_string(i) + " " + two_place_percent(known->annual_increase_percents[i]);
    }
    return "known index / CPI factors are " + list;
  }
  if (const auto* custom = std::get_if<CustomSchedule>(&schedule)) {
    return "a custom schedule with " + std::to_string(custom->entries.size()) + " entered cash flows";
  }
  return "level payments";
}

}  // namespace

// ---- Dates -------------------------------------------------------------------

Date add_years_month_end(const Date& date, std::int64_t years) {
  // Keeps years * 12 within the 32-bit range. Outside it, as when the addition yields no date, the
  // date comes back unchanged and the caller gets no error.
  if (years > std::numeric_limits<std::int32_t>::max() / 12 || years < std::numeric_limits<std::int32_t>::min() / 12) {
    return date;
  }
  const std::optional<Date> later = date.add_months(years * 12);
  if (!later) return date;
  // A month end stays a month end: 28 February 2023 plus one year gives 29 February 2024, not the
  // 28th. Other days keep what add_months returned.
  if (date.day() != days_in_month(date.year(), date.month())) return *later;
  return Date::from_ymd(later->year(), later->month(), days_in_month(later->year(), later->month())).value_or(*later);
}

// Gives an index into the rows, not a period number, or nothing while the first period is still
// running. The scan stops at the first unfinished row, hence the need for ascending periods. A row
// ending on the reporting date itself counts as completed.
std::optional<std::size_t> last_completed_row(const ScheduleRows& rows, const Date& start, const Date& reporting_date,
                                              std::uint32_t months) {
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (row_end_date(start, rows[i].period, months) > reporting_date) break;
    last = i;
  }
  return last;
}

// Drops the error of a failed lookup and passes on only the absence of a date.
std::optional<Date> first_payment_date_of(const LeaseInput& input) {
  auto first = first_payment_date(input);
  if (!first) return std::nullopt;
  return *first;
}

Result<void> check_year_end_month(std::uint32_t month) {
  if (month < 1 || month > 12) return fail("Financial year-end month must be between 1 and 12.");
  return ok();
}

// ---- Measures at the reporting date ------------------------------------------

Result<std::vector<MaturityBucket>> maturity_analysis(const ScheduleRows& rows, const Date& start,
                                                      const Date& reporting_date, std::uint32_t months, bool condensed,
                                                      PaymentTiming timing, const std::optional<Date>& first_payment) {
  std::vector<MaturityBucket> buckets;
  if (condensed) {
    buckets = {{"Within one year", {}}, {"One to five years", {}}, {"Beyond five years", {}}};
  } else {
    buckets = {{"Within one year", {}}, {"Year 2", {}}, {"Year 3", {}},
               {"Year 4", {}},          {"Year 5", {}}, {"Beyond five years", {}}};
  }
  // The year horizons d + i years, i = 1 to 100, formed once.
  std::vector<Date> horizons;
  // Each horizon is formed from the reporting date, not from the previous horizon, so month-end
  // adjustments do not build up.
  for (int i = 1; i <= kMaturityYearSearch; ++i) horizons.push_back(add_years_month_end(reporting_date, i));
  const RowDates dates(start, months, timing, first_payment);
  for (const AmortizationRow& row : rows) {
    const Date paid = dates.payment(row);
    // A payment due on the reporting date counts as made. unpaid_instalment_at draws the line at
    // the same day.
    if (paid <= reporting_date) continue;
    int year = 0;  // 0: beyond the search
    for (int i = 1; i <= kMaturityYearSearch; ++i) {
      // The first horizon reached decides, and its own day belongs to it: from 31 December 2024, a
      // payment on 31 December 2025 is year 1 and one on 1 January 2026 is year 2.
      if (paid <= horizons[static_cast<std::size_t>(i - 1)]) {
        year = i;
        break;
      }
    }
    std::size_t bucket = buckets.size() - 1;
    if (year == 1) {
      bucket = 0;
    } else if (year >= 2 && year <= 5) {
      bucket = condensed ? 1 : static_cast<std::size_t>(year - 1);
    }
    LEDVIK_TRY(buckets[bucket].lease_liability, add_exact(buckets[bucket].lease_liability, row.payment));
  }
  // Rounded only after summing, so that the rounding of single payments does not add up within a
  // bucket.
  for (MaturityBucket& bucket : buckets) bucket.lease_liability = cents(bucket.lease_liability);
  return buckets;
}

// Interest accrues from payment date to payment date, not over the row's period. With payments on
// 31 January and 1 March 2024 the span is 30 days, so 15 February carries 15/30 of the later row's
// interest, or 16/30 for Advance. Nothing accrues up to the start date or once the last row has
// ended.
Result<Decimal> accrued_interest_at(const ScheduleRows& rows, const Date& start, const Date& reporting_date,
                                    std::uint32_t months, PaymentTiming timing,
                                    const std::optional<Date>& first_payment) {
  if (rows.empty() || reporting_date <= start) return Decimal{};
  const RowDates dates(start, months, timing, first_payment);
  const std::optional<std::size_t> completed = last_completed_row(rows, start, reporting_date, months);
  const AmortizationRow* accruing = &rows.front();
  Date from = start;
  if (completed) {
    if (*completed + 1 >= rows.size()) return Decimal{};
    accruing = &rows[*completed + 1];
    from = dates.payment(rows[*completed]);
  }
  if (accruing->interest_expense.is_zero()) return Decimal{};
  const std::int64_t span = days_between(from, dates.payment(*accruing));
  // The first row can be paid on the start date itself, which leaves no days to accrue over.
  if (span < 1) return Decimal{};
  const std::int64_t elapsed = days_between(from, reporting_date) + (timing == PaymentTiming::Advance ? 1 : 0);
  // Reached when the last completed row's instalment is due after the reporting date. Even with
  // the extra Advance day the count is then at most 0, so accrued interest and an unpaid
  // instalment never occur together.
  if (elapsed <= 0) return Decimal{};
  return share_of(accruing->interest_expense, elapsed, span);
}

// Finds an instalment whose row has ended but whose payment date is still to come. Only the last
// completed row is examined, and its whole payment is returned, not just the capital part.
Decimal unpaid_instalment_at(const ScheduleRows& rows, const Date& start, const Date& reporting_date,
                             std::uint32_t months, PaymentTiming timing, const std::optional<Date>& first_payment) {
  const std::optional<std::size_t> completed = last_completed_row(rows, start, reporting_date, months);
  if (!completed) return Decimal{};
  const RowDates dates(start, months, timing, first_payment);
  const AmortizationRow& row = rows[*completed];
  return dates.payment(row) > reporting_date ? row.payment : Decimal{};
}

Result<Decimal> liability_at_reporting_date(const ScheduleRows& rows, const Date& start, const Date& reporting_date,
                                            std::uint32_t months, PaymentTiming timing,
                                            const std::optional<Date>& first_payment) {
  LEDVIK_TRY(Decimal accrued, accrued_interest_at(rows, start, reporting_date, months, timing, first_payment));
  const std::optional<std::size_t> completed = last_completed_row(rows, start, reporting_date, months);
  if (!completed) {
    // Before the first period ends, the liability is still the first row's opening balance plus
    // interest to date; with no rows it is zero.
    const Decimal opening = rows.empty() ? Decimal{} : rows.front().opening_balance;
    LEDVIK_TRY(Decimal total, add_exact(opening, accrued));
    return cents(total);
  }
  const Decimal unpaid = unpaid_instalment_at(rows, start, reporting_date, months, timing, first_payment);
  // The closing balance already counts the row's instalment as paid, so one that is not yet due is
  // added back.
  LEDVIK_TRY(Decimal carried, add_exact(rows[*completed].closing_balance, unpaid));
  LEDVIK_TRY(Decimal total, add_exact(cents(carried), accrued));
  return cents(total);
}

Result<Decimal> current_liability(const ScheduleRows& rows, const Date& start, const Date& reporting_date,
                                  std::uint32_t months, PaymentTiming timing, const std::optional<Date>& first_payment,
                                  const Decimal& liability) {
  const Date year_on = add_years_month_end(reporting_date, 1);
  Decimal capital;
  for (const AmortizationRow& row : rows) {
    const Date end = row_end_date(start, row.period, months);
    // The window excludes the reporting date and includes the same day a year on. From 31 December
    // 2024, monthly rows ending 31 January to 31 December 2025 count, twelve in all.
    if (end > reporting_date && end <= year_on) {
      LEDVIK_TRY(capital, add_exact(capital, row.capital_repayment));
    }
  }
  LEDVIK_TRY(Decimal accrued, accrued_interest_at(rows, start, reporting_date, months, timing, first_payment));
  const Decimal unpaid = unpaid_instalment_at(rows, start, reporting_date, months, timing, first_payment);
  LEDVIK_TRY(Decimal within_year, add_exact(cents(capital), accrued));
  LEDVIK_TRY(within_year, add_exact(within_year, unpaid));
  // The current part is capped at the liability passed in, so the non-current remainder cannot
  // turn negative.
  return cents(std::min(cents(within_year), liability));
}

// Runs from period end to period end, so payment timing plays no part here, unlike in
// accrued_interest_at. After a row ending 31 January 2023, the next spans 28 days, and 14 February
// takes 14/28 of its depreciation. On a period's end date nothing is in progress.
Result<Decimal> depreciation_in_progress_at(const ScheduleRows& rows, const Date& start, const Date& reporting_date,
                                            std::uint32_t months) {
  if (rows.empty() || reporting_date < start) return Decimal{};
  const std::optional<std::size_t> completed = last_completed_row(rows, start, reporting_date, months);
  const AmortizationRow* running = &rows.front();
  Date from = start;
  if (completed) {
    if (*completed + 1 >= rows.size()) return Decimal{};
    running = &rows[*completed + 1];
    from = row_end_date(start, rows[*completed].period, months);
  }
  if (running->rou_depreciation.is_zero()) return Decimal{};
  const std::int64_t span = days_between(from, row_end_date(start, running->period, months));
  if (span < 1) return Decimal{};
  const std::int64_t elapsed = days_between(from, reporting_date);
  if (elapsed < 1) return Decimal{};
  return share_of(running->rou_depreciation, elapsed, span);
}

// ---- Text --------------------------------------------------------------------

Result<std::string> payment_terms_sentence(const LeaseInput& input) {
  const FinancialTerms& financial = input.financial;
  const Decimal balloon = financial.balloon_payment.value_or(Decimal{});
  const Decimal guaranteed = financial.guaranteed_residual.value_or(Decimal{});
  LEDVIK_TRY(Decimal terminal, terminal_cash(input, false));
  const Decimal unguaranteed = financial.unguaranteed_residual.value_or(Decimal{});
  std::string unguaranteed_sentence;
  // Compared by size, so a negative residual is mentioned too, while anything under one cent is
  // left out.
  if (unguaranteed.abs() >= Decimal::from_cents(1)) {
    unguaranteed_sentence = " The unguaranteed residual value is " + format_money_text(unguaranteed) +
                            " and is used only to derive the implicit rate; it is excluded from the lessee liability.";
  }
  return " Contractual payment terms use " + schedule_text(input) + ". The balloon payment is " +
         format_money_text(balloon) + "; the guaranteed residual value is " + format_money_text(guaranteed) +
         "; the terminal contractual cash flow is " + format_money_text(terminal) +
         " and is included once in the final payment." + unguaranteed_sentence;
}

}  // namespace ledvik::lease
