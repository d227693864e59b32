/*
 * Turns one lease's saved calculation into its figures for a single reporting year, then adds them
 * up a second way before handing them out. Both projections walk the lease period by period and
 * place amounts by two dates: the period's end for expense, interest and depreciation, the payment
 * date for cash and what is still due. Balances come from the schedule helpers, which read the
 * same rows at the prior year end and at the reporting date. Sums stay exact until they are
 * rounded to cents, and a difference of one cent in a control returns a ReportingControlFailure in
 * place of the entry. Nothing is kept between calls.
 */
#include "reporting/projections.hpp"

#include <algorithm>
#include <optional>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/rates/lease_rates.hpp"
#include "engine/reporting_date/reporting_date.hpp"

namespace ledvik::lease {

namespace {

// A window (from, to]: after `from`, up to and including `to`.
bool in_reporting_window(const Date& d, const Date& from, const Date& to) { return d > from && d <= to; }

// Adds `amount` to `sum` exactly.
Result<void> add_into_sum(Decimal& sum, const Decimal& amount) {
  // The total is replaced only when the exact addition succeeds; a failure goes back to the caller
  // and ends the projection.
  LEDVIK_TRY(sum, add_exact(sum, amount));
  return ok();
}

Decimal at_least_zero(const Decimal& value) { return value.is_negative() ? Decimal{} : value; }

// a + b - c ..., each term signed, rounded to cents at the end.
Result<Decimal> signed_sum(std::initializer_list<std::pair<int, Decimal>> terms) {
  // Only the sign of each term's first number counts, not its size. Rounding once at the end lets
  // fractions of a cent cancel: 100.004 less 100.00 leaves 0.004, which becomes 0.00 and passes a
  // control.
  Decimal total;
  for (const auto& [sign, value] : terms) {
    LEDVIK_TRY(total, sign < 0 ? subtract_exact(total, value) : add_exact(total, value));
  }
  return cents(total);
}

// The schedule of a capitalised lease with the dates its measures are read at.
struct ProjectedSchedule {
  // A reference into the lease's own result, so the schedule must not outlive the LeaseRecord it
  // was made from.
  const ScheduleRows& rows;
  Date start;
  std::uint32_t months;
  PaymentTiming timing;
  std::optional<Date> first_payment;
};

// Reads lease.result without testing it, so callers check that a result exists first.
Result<ProjectedSchedule> projected_schedule_of(const LeaseRecord& lease) {
  LEDVIK_TRY(Date start, parse_iso_date_field(lease.input.contract.start_date));
  return ProjectedSchedule{lease.result->amortization, start, months_per_period(lease.input.financial.payment_interval),
                           lease.input.financial.payment_frequency, first_payment_date_of(lease.input)};
}

// Before the start date there is no balance, which makes the opening figure 0 for a lease that
// begins during the year. The timing is passed apart from the schedule's own because the current
// part of a lease not paid in arrears asks for Advance by name.
Result<Decimal> liability_measured_at(const ProjectedSchedule& s, const Date& d, PaymentTiming timing) {
  if (d < s.start) return Decimal{};
  return liability_at_reporting_date(s.rows, s.start, d, s.months, timing, s.first_payment);
}

Result<Decimal> accrued_interest_measured_at(const ProjectedSchedule& s, const Date& d) {
  if (d < s.start) return Decimal{};
  return accrued_interest_at(s.rows, s.start, d, s.months, s.timing, s.first_payment);
}

Result<Decimal> depreciation_measured_at(const ProjectedSchedule& s, const Date& d) {
  if (d < s.start) return Decimal{};
  return depreciation_in_progress_at(s.rows, s.start, d, s.months);
}

// Starts from the last completed row's carrying amount, or from the initial asset while no row has
// ended, and takes off depreciation of the running period. Carried 900.00 with 25.00 running gives
// 875.00; carried 20.00 with 25.00 running gives 0, not -5.00.
Result<Decimal> rou_measured_at(const ProjectedSchedule& s, const LeaseCalculationResult& result, const Date& d) {
  if (d < s.start) return Decimal{};
  const std::optional<std::size_t> ended = last_completed_row(s.rows, s.start, d, s.months);
  const Decimal carried = ended ? s.rows[*ended].rou_carrying_amount : result.initial_rou_asset;
  LEDVIK_TRY(Decimal running, depreciation_measured_at(s, d));
  LEDVIK_TRY(Decimal left, subtract_exact(carried, running));
  return cents(at_least_zero(left));
}

}  // namespace

// The order matters as much as the labels: the expense projection picks a bucket by position and
// treats the last one as the place for everything beyond five years.
std::vector<MaturityBucket> empty_maturity_buckets(AccountingFramework framework) {
  if (framework == AccountingFramework::IfrsSme) {
    return {{"Within one year", {}}, {"One to five years", {}}, {"Beyond five years", {}}};
  }
  return {{"Within one year", {}}, {"Year 2", {}}, {"Year 3", {}},
          {"Year 4", {}},          {"Year 5", {}}, {"Beyond five years", {}}};
}

// Rebuilds the periods from the contract dates instead of reading schedule rows, so a lease
// without a saved result still gets cash and commitments, with an expense of 0.
Result<ReportingProjection<ExpenseLeaseReportingDetail>> project_expense_lease_for_reporting(
    const LeaseRecord& lease, const Date& prior_year_end, const Date& reporting_date) {
  const LeaseInput& input = lease.input;
  LEDVIK_TRY(Date start, parse_iso_date_field(input.contract.start_date));
  LEDVIK_TRY(Date end, parse_iso_date_field(input.contract.contract_end_date));
  LEDVIK_TRY(std::int64_t term, validate_contract_dates(start, end));
  const std::uint32_t months = months_per_period(input.financial.payment_interval);
  // Rounds up so that a part period at the end counts: a term of 14 with 3 months per period gives
  // (14 + 2) / 3 = 5 periods. At least one period is assumed.
  const std::int64_t periods = std::max<std::int64_t>(1, (term + months - 1) / months);
  LEDVIK_TRY(LeaseCalendar calendar, LeaseCalendar::of(input));
  // A named empty list, so that the reference below has something to refer to when there is no
  // result, and the journals are not copied when there is one.
  const std::vector<JournalEntry> none;
  const std::vector<JournalEntry>& journals = lease.result ? lease.result->journals : none;

  Decimal expense, cash, remaining;
  std::vector<MaturityBucket> buckets = empty_maturity_buckets(input.framework);
  std::vector<Date> horizons;
  for (int y = 1; y <= 100; ++y) horizons.push_back(add_years_month_end(reporting_date, y));
  for (std::int64_t n = 1; n <= periods; ++n) {
    const auto index = static_cast<std::size_t>(n - 1);
    // Journal entry n - 1 belongs to period n. The list may be shorter than the number of periods,
    // hence the bounds check.
    if (index < journals.size() && in_reporting_window(period_end_date(start, n, months), prior_year_end, reporting_date)) {
      for (const JournalLine& line : journals[index].lines) {
        // Matched on the exact account text, and only debits count. If the wording in the journals
        // changes, the expense stays 0 and the commitment control below does not notice.
        if (line.account == "Lease expense") { LEDVIK_TRY_VOID(add_into_sum(expense, line.debit)); }
      }
    }
    // Cash follows the payment date, not the period end. A quarter from 1 December 2026 paid on
    // its first day is cash of 2026, though its expense falls in 2027.
    const Date paid = calendar.payment_date(n);
    if (in_reporting_window(paid, prior_year_end, reporting_date)) { LEDVIK_TRY_VOID(add_into_sum(cash, input.financial.payment_amount)); }
    // A payment on the reporting date itself is cash of the year and no longer a commitment, in
    // step with the window's closed end.
    if (paid <= reporting_date) continue;
    std::size_t year = 0;  // 0: beyond the hundred-year search
    for (std::size_t y = 0; y < horizons.size(); ++y) {
      // The horizons ascend, so the first one not passed gives the year. For a year end of
      // 2026-12-31, a payment on 2027-12-31 is in year 1 and one on 2028-01-01 in year 2.
      if (paid <= horizons[y]) {
        year = y + 1;
        break;
      }
    }
    // The last bucket is the default and takes year 0 as well as years above 5. Year 3 goes to
    // index 2, or to index 1 in the three-bucket IfrsSme set.
    std::size_t bucket = buckets.size() - 1;
    if (year == 1) {
      bucket = 0;
    } else if (year >= 2 && year <= 5) {
      bucket = input.framework == AccountingFramework::IfrsSme ? 1 : year - 1;
    }
    LEDVIK_TRY_VOID(add_into_sum(buckets[bucket].lease_liability, input.financial.payment_amount));
    LEDVIK_TRY_VOID(add_into_sum(remaining, input.financial.payment_amount));
  }
  Decimal bucket_total;
  for (MaturityBucket& bucket : buckets) {
    // Each bucket is rounded before it is added, so the control tests the amounts shown. One
    // payment of 10.004 in each of three buckets shows 30.00, while the exact total 30.012 rounds
    // to 30.01, and the projection fails.
    bucket.lease_liability = cents(bucket.lease_liability);
    LEDVIK_TRY_VOID(add_into_sum(bucket_total, bucket.lease_liability));
  }
  LEDVIK_TRY(Decimal difference, signed_sum({{1, cents(bucket_total)}, {-1, cents(remaining)}}));
  if (!difference.is_zero()) return ReportingControlFailure{std::string(kExpenseControlFailed)};
  ExpenseLeaseReportingDetail detail;
  detail.lease_id = lease.id;
  detail.lease_number = input.contract.lease_number;
  detail.framework = input.framework;
  detail.reporting_date = reporting_date.to_iso();
  detail.period_expense = cents(expense);
  detail.cash_payments = cents(cash);
  detail.commitment_maturity = std::move(buckets);
  detail.commitment_total_difference = difference;
  return detail;
}

Result<Decimal> rou_carrying_amount_at(const LeaseRecord& lease, const Date& date) {
  if (!lease.result) return Decimal{};
  LEDVIK_TRY(ProjectedSchedule schedule, projected_schedule_of(lease));
  return rou_measured_at(schedule, *lease.result, date);
}

// Gathers the movements from the rows, measures the balances separately at both year ends, and
// then requires the two to agree.
Result<ReportingProjection<CapitalisedLeaseReportingDetail>> project_capitalised_lease_for_reporting(
    const LeaseRecord& lease, const Date& prior_year_end, const Date& period_start, const Date& reporting_date) {
  if (!lease.result || lease.result->classification.treatment != LeaseTreatment::Capitalize) {
    return fail("Capitalised reporting projection requires a capitalised lease.");
  }
  const LeaseCalculationResult& result = *lease.result;
  if (result.amortization.empty()) {
    return fail("Capitalised reporting projection requires a non-empty amortisation schedule.");
  }
  if (lease.input.migration) return fail("Capitalised reporting projection does not accept migration/take-on leases.");
  LEDVIK_TRY(ProjectedSchedule s, projected_schedule_of(lease));
  const LeaseCalendar calendar = LeaseCalendar::of_dates(s.start, s.months, s.timing, s.first_payment);
  const Date& pye = prior_year_end;
  const Date& rd = reporting_date;
  // Relies on period_start being the day after prior_year_end. A lease starting on 2026-01-01 then
  // opens at 0 on 2025-12-31 and enters through additions; an overlap could count it in both.
  const bool commenced = s.start >= period_start && s.start <= rd;

  CapitalisedLiabilityDetail liability;
  PortfolioNetLeaseAssetMovement asset;
  LEDVIK_TRY(liability.opening, liability_measured_at(s, pye, s.timing));
  LEDVIK_TRY(liability.closing, liability_measured_at(s, rd, s.timing));
  if (commenced) liability.additions = result.initial_lease_liability;

  Decimal interest, depreciation, interest_paid, principal_paid, remaining;
  for (const AmortizationRow& row : s.rows) {
    // One row can meet the two windows in different years, since its period end and its payment
    // date are tested separately.
    const Date ended = period_end_date(s.start, row.period, s.months);
    const Date paid = calendar.payment_date(row.period);
    if (in_reporting_window(ended, pye, rd)) {
      LEDVIK_TRY_VOID(add_into_sum(interest, row.interest_expense));
      // Adjustments under one cent in size are left out of both movements. A larger one goes with
      // its sign to the liability and the asset alike.
      if (row.remeasurement_adjustment && row.remeasurement_adjustment->abs() >= Decimal::from_cents(1)) {
        LEDVIK_TRY_VOID(add_into_sum(liability.remeasurements, *row.remeasurement_adjustment));
        LEDVIK_TRY_VOID(add_into_sum(asset.adjustments, *row.remeasurement_adjustment));
      }
      // Scope changes carry separate liability and asset amounts, so each side is added on its
      // own. Recognition joins the remeasurements and adjustments, while derecognition has its own
      // line, which the rollforwards subtract.
      if (row.scope_recognition_liability) { LEDVIK_TRY_VOID(add_into_sum(liability.remeasurements, *row.scope_recognition_liability)); }
      if (row.scope_recognition_rou) { LEDVIK_TRY_VOID(add_into_sum(asset.adjustments, *row.scope_recognition_rou)); }
      if (row.scope_derecognition_liability) {
        LEDVIK_TRY_VOID(add_into_sum(liability.derecognition, *row.scope_derecognition_liability));
      }
      if (row.scope_derecognition_rou) { LEDVIK_TRY_VOID(add_into_sum(asset.derecognition, *row.scope_derecognition_rou)); }
      LEDVIK_TRY_VOID(add_into_sum(depreciation, row.rou_depreciation));
    }
    if (in_reporting_window(paid, pye, rd)) {
      LEDVIK_TRY_VOID(add_into_sum(liability.payments, row.payment));
      if (row.termination_settlement) { LEDVIK_TRY_VOID(add_into_sum(liability.payments, *row.termination_settlement)); }
      LEDVIK_TRY_VOID(add_into_sum(liability.principal, row.capital_repayment));
      // Interest is collected here a second time, by payment date, to be compared with the
      // payments; the sum above follows period ends and feeds the rollforward.
      LEDVIK_TRY_VOID(add_into_sum(interest_paid, row.interest_expense));
      LEDVIK_TRY_VOID(add_into_sum(principal_paid, row.capital_repayment));
    }
    if (paid > rd) { LEDVIK_TRY_VOID(add_into_sum(remaining, row.payment)); }
  }
  LEDVIK_TRY(Decimal accrued_now, accrued_interest_measured_at(s, rd));
  LEDVIK_TRY(Decimal accrued_before, accrued_interest_measured_at(s, pye));
  // Moves interest from whole periods to the year: 100.00 on periods ended in the year, plus 8.00
  // accrued at its end, less 5.00 accrued before it began, gives 103.00.
  LEDVIK_TRY(liability.interest, signed_sum({{1, interest}, {1, accrued_now}, {-1, accrued_before}}));
  // Rounded before the controls run, so that they test the figures the entry will carry.
  liability.payments = cents(liability.payments);
  liability.principal = cents(liability.principal);
  liability.remeasurements = cents(liability.remeasurements);
  liability.derecognition = cents(liability.derecognition);
  interest_paid = cents(interest_paid);
  principal_paid = cents(principal_paid);
  asset.adjustments = cents(asset.adjustments);
  asset.derecognition = cents(asset.derecognition);

  // With no closing liability both parts keep their initial 0, which still satisfies the current
  // and non-current control.
  if (rd >= s.start && !liability.closing.is_zero()) {
    if (s.timing == PaymentTiming::Arrears) {
      LEDVIK_TRY(liability.current, current_liability(s.rows, s.start, rd, s.months, PaymentTiming::Arrears,
                                                      s.first_payment, liability.closing));
    } else {
      LEDVIK_TRY(Decimal year_on,
                 liability_measured_at(s, add_years_month_end(rd, 1), PaymentTiming::Advance));
      // The current part is what the balance falls by over the next year: closing 1,000.00 and
      // 700.00 a year on gives 300.00 current and 700.00 non-current. If the balance grows
      // instead, the current part is 0, and it cannot exceed closing.
      LEDVIK_TRY(Decimal settled, subtract_exact(liability.closing, year_on));
      liability.current = std::min(liability.closing, cents(at_least_zero(settled)));
    }
    LEDVIK_TRY(Decimal rest, subtract_exact(liability.closing, liability.current));
    liability.non_current = cents(at_least_zero(rest));
  }

  LEDVIK_TRY(asset.opening, rou_measured_at(s, result, pye));
  LEDVIK_TRY(asset.closing, rou_measured_at(s, result, rd));
  if (commenced) asset.additions = result.initial_rou_asset;
  LEDVIK_TRY(Decimal running_now, depreciation_measured_at(s, rd));
  LEDVIK_TRY(Decimal running_before, depreciation_measured_at(s, pye));
  // Adjusted like interest: 1,200.00 on ended rows, plus 50.00 running now, less 30.00 running at
  // the prior year end, gives 1,220.00.
  LEDVIK_TRY(asset.depreciation, signed_sum({{1, depreciation}, {1, running_now}, {-1, running_before}}));

  LEDVIK_TRY(std::vector<MaturityBucket> maturity,
             maturity_analysis(s.rows, s.start, rd, s.months, lease.input.framework == AccountingFramework::IfrsSme,
                               s.timing, s.first_payment));
  Decimal maturity_total;
  for (const MaturityBucket& bucket : maturity) { LEDVIK_TRY_VOID(add_into_sum(maturity_total, bucket.lease_liability)); }

  CapitalisedLeaseControls controls;
  // Principal is not a term here, because it is already inside payments. For example 0 opening +
  // 1,000.00 additions + 50.00 interest - 200.00 payments - 850.00 closing leaves 0.
  LEDVIK_TRY(controls.liability_rollforward_difference,
             signed_sum({{1, liability.opening},
                         {1, liability.additions},
                         {1, liability.interest},
                         {1, liability.remeasurements},
                         {-1, liability.payments},
                         {-1, liability.derecognition},
                         {-1, liability.closing}}));
  LEDVIK_TRY(controls.payment_interest_principal_difference,
             signed_sum({{1, liability.payments}, {-1, interest_paid}, {-1, principal_paid}}));
  LEDVIK_TRY(controls.current_non_current_difference,
             signed_sum({{1, liability.current}, {1, liability.non_current}, {-1, liability.closing}}));
  LEDVIK_TRY(controls.net_asset_rollforward_difference,
             signed_sum({{1, asset.opening},
                         {1, asset.additions},
                         {1, asset.adjustments},
                         {-1, asset.depreciation},
                         {-1, asset.derecognition},
                         {-1, asset.closing}}));
  // Compares the maturity helper's buckets with the row payments dated after the reporting date,
  // two separate routes to the same total.
  LEDVIK_TRY(controls.maturity_total_difference, signed_sum({{1, cents(maturity_total)}, {-1, cents(remaining)}}));
  // A difference of either sign blocks. An entry is therefore returned only when all five are
  // zero, and its own blocking field keeps the default false.
  const bool blocking = !controls.liability_rollforward_difference.is_zero() ||
                        !controls.payment_interest_principal_difference.is_zero() ||
                        !controls.current_non_current_difference.is_zero() ||
                        !controls.net_asset_rollforward_difference.is_zero() ||
                        !controls.maturity_total_difference.is_zero();
  if (blocking) return ReportingControlFailure{std::string(kCapitalisedControlFailed)};

  CapitalisedLeaseReportingDetail detail;
  detail.lease_id = lease.id;
  detail.lease_number = lease.input.contract.lease_number;
  detail.framework = lease.input.framework;
  detail.reporting_date = rd.to_iso();
  detail.period_start = period_start.to_iso();
  detail.liability = liability;
  detail.net_lease_asset = asset;
  detail.maturity_analysis = std::move(maturity);
  detail.controls = controls;
  return detail;
}

}  // namespace ledvik::lease
