/*
 * Works out answers about a lease input that need not be saved, each built member by member as one
 * JSON object through ObjectText. Each of the four entry points starts with preview_preamble,
 * which hands back a copy of the active company and the normalised input, and the engine calls
 * then work on that pair. The schedule preview puts a failed reconciliation inside its answer, so
 * the rest of the answer still arrives. The other three stop at the first failing step and return
 * its message alone.
 */
#include "commands/preview_commands.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "commands/register_commands.hpp"
#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/classification/lease_classification.hpp"
#include "engine/compile/lease_compilation.hpp"
#include "engine/previews/modification_previews.hpp"
#include "engine/rates/lease_rates.hpp"
#include "engine/recognition/initial_recognition.hpp"
#include "engine/schedule/payment_expansion.hpp"
#include "input/lease_input_preparation.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::lease {

namespace {
namespace LEDVIK_UNITY_ID {

// An object written member by member, keys in the order given.
class ObjectText {
 public:
  ObjectText() : out_("{") {}
  ObjectText& key(std::string_view name) {
    // The text begins with the opening brace alone, so a length above 1 means a member is already
    // there and a comma is due. The first key gives {"index": and a later one gives
    // ,"paymentNumber": after it.
    if (out_.size() > 1) out_ += ',';
    (void)json::append_quoted_text(out_, name);
    out_ += ':';
    return *this;
  }
  // The value passes through a double on its way out, so 12.50 is written as 12.5 and trailing
  // zeros are lost; the page has to format money itself.
  ObjectText& decimal(std::string_view name, const Decimal& value) {
    key(name);
    append_json_decimal(out_, value);
    return *this;
  }
  ObjectText& optional_decimal(std::string_view name, const std::optional<Decimal>& value) {
    key(name);
    if (value) append_json_decimal(out_, *value); else out_ += "null";
    return *this;
  }
  ObjectText& count(std::string_view name, std::uint64_t value) {
    key(name);
    out_ += std::to_string(value);
    return *this;
  }
  // An absent value is written as null rather than left out, so the key is in the answer either
  // way.
  ObjectText& optional_count(std::string_view name, const std::optional<std::uint64_t>& value) {
    key(name);
    out_ += value ? std::to_string(*value) : std::string("null");
    return *this;
  }
  ObjectText& flag(std::string_view name, bool value) {
    key(name);
    out_ += value ? "true" : "false";
    return *this;
  }
  ObjectText& optional_text(std::string_view name, const std::optional<std::string>& value) {
    key(name);
    if (value) (void)json::append_quoted_text(out_, *value); else out_ += "null";
    return *this;
  }
  // The text goes in unquoted and unchecked, so it must already be one complete JSON value: null,
  // a finished object or an array.
  ObjectText& raw(std::string_view name, std::string_view json_text) {
    key(name);
    out_ += json_text;
    return *this;
  }
  // Callable only on an rvalue, because it moves the text away: after std::move(out).done() the
  // object must not be written to again.
  [[nodiscard]] std::string done() && { return std::move(out_) + "}"; }

 private:
  std::string out_;
};

struct Prepared {
  CompanyProfile company;
  LeaseInput input;
};

// The company is looked up before the input is prepared, so when both would fail the message about
// the company is the one returned.
Result<Prepared> preview_preamble(CompanyState& state, const LeaseInput& input) {
  LEDVIK_TRY(CompanyProfile company, copy_active_company(state));
  LEDVIK_TRY(LeaseInput prepared, normalise_lease_input(input));
  return Prepared{std::move(company), std::move(prepared)};
}

// A tie goes to the even cent: 0.125 becomes 0.12 and 0.135 becomes 0.14.
Decimal cents_even(const Decimal& x) { return x.round_dp(2, RoundingMode::HalfEven); }

// A level schedule, with or without exceptions, answers false here; only the three kinds listed
// count as stepped.
bool stepped_schedule(const LeaseInput& input) {
  const PaymentSchedule& s = input.financial.payment_schedule;
  return std::holds_alternative<FixedAnnualEscalationSchedule>(s) || std::holds_alternative<KnownIndexSchedule>(s) ||
         std::holds_alternative<CustomSchedule>(s);
}

// Gives a JSON array with one entry for each exception of a level schedule, and an empty array for
// the other schedule kinds. A bad exception carries its message in its own entry, so the ones
// after it are still checked.
std::string exception_checks(const LeaseInput& input, std::int64_t deferred, std::int64_t payments) {
  std::string out = "[";
  const auto* with = std::get_if<LevelWithExceptionsSchedule>(&input.financial.payment_schedule);
  if (with == nullptr) return out + "]";
  const std::int64_t offset = timing_offset(input.financial.payment_frequency);
  for (std::size_t i = 0; i < with->exceptions.size(); ++i) {
    ObjectText entry;
    entry.count("index", i);
    auto number = resolve_exception_payment(input, with->exceptions[i], payments);
    // Payment numbers count from 1, hence the subtraction: with 48 contractual payments, number 48
    // gives 47 and passes, while 49 gives 48 and is refused.
    if (!number) {
      entry.raw("paymentNumber", "null").raw("paymentDate", "null").optional_text("error", number.error());
    } else if (static_cast<std::int64_t>(*number) - 1 >= payments) {
      entry.raw("paymentNumber", "null").raw("paymentDate", "null")
          .optional_text("error", "Payment " + std::to_string(*number) + " is outside this lease's " +
                                      std::to_string(payments) + " contractual payments.");
    } else {
      // Payment numbers leave out the deferred periods but the date index includes them. With 3
      // deferred periods, payment 2 has index 1 + 3 plus the timing offset.
      auto date = payment_date_for_index(input, static_cast<std::int64_t>(*number) - 1 + deferred + offset);
      entry.count("paymentNumber", *number)
          .optional_text("paymentDate", date ? std::optional<std::string>(date->to_iso()) : std::nullopt)
          .raw("error", "null");
    }
    if (out.size() > 1) out += ',';
    out += std::move(entry).done();
  }
  return out + "]";
}

// Sums and discounts the expanded payments, then sets the present value against the asset value.
// Any failing step, an inexact sum included, ends the whole reconciliation with its message.
Result<std::string> reconciliation(const LeaseInput& input, std::int64_t last_period) {
  LEDVIK_TRY(std::vector<ScheduledCashFlow> flows, expand_payment_schedule(input, false));
  LEDVIK_TRY(Decimal rate, lease_periodic_discount_rate(input));
  LEDVIK_TRY(Decimal terminal, terminal_cash(input, false));
  std::uint64_t count = 0;
  Decimal total;
  for (const ScheduledCashFlow& flow : flows) {
    // A flow in the last period with exactly the terminal amount is taken as the terminal cash. It
    // is left out of the count and the total, but it stays in `flows`, so the present value below
    // still includes it.
    if (static_cast<std::int64_t>(flow.period) == last_period && flow.amount == terminal) continue;
    ++count;
    LEDVIK_TRY(total, add_exact(total, flow.amount));
  }
  LEDVIK_TRY(Decimal value, stream_value(flows, rate));
  const Decimal present = cents_even(value);
  LEDVIK_TRY(Decimal annual, annual_effective_rate_percent(rate, input.financial.payment_interval));

  std::optional<Decimal> fair;
  std::optional<Decimal> difference;
  std::optional<std::string> warning;
  auto asset = decimal_from_float(input.contract.asset_value);
  // An asset value that cannot become a decimal counts as zero. Zero, a negative value or one that
  // rounds to 0.00 leaves fairValue, difference and warning null, since there is nothing to
  // compare with.
  const Decimal fair_value = cents_even(asset ? *asset : Decimal());
  if (fair_value.is_positive()) {
    fair = fair_value;
    // The sign is kept for the page: positive when the payments are worth less than the asset,
    // negative when they are worth more.
    LEDVIK_TRY(Decimal gap, subtract_exact(fair_value, present));
    difference = cents_even(gap);
    Decimal threshold = cents_even(fair_value).abs();
    // The tolerance is 1% of the fair value but at least 1000. A fair value of 50000 gives 500,
    // raised to 1000; one of 250000 gives 2500. A difference equal to the tolerance raises no
    // warning.
    LEDVIK_TRY(threshold, multiply_exact(threshold, *Decimal::parse("0.01")));
    if (threshold < Decimal(1000)) threshold = Decimal(1000);
    if (difference->abs() > threshold) {
      warning = "The present value of the entered payment schedule is " + format_money_text(present) +
                " against a fair value of " + format_money_text(fair_value) + " \xE2\x80\x94 a difference of " +
                format_money_text(*difference) +
                ". Check that every contractual payment is on the schedule and that the discount rate is the one "
                "the contract is priced at.";
    }
  }
  std::optional<std::string> gap_warning;
  if (const auto* custom = std::get_if<CustomSchedule>(&input.financial.payment_schedule);
      custom != nullptr && !custom->entries.empty()) {
    // Payments in advance need no entry for the final period, so the last one expected is a period
    // earlier: 60 periods end at 59 in advance and at 60 in arrears.
    const std::int64_t end = last_period - (input.financial.payment_frequency == PaymentTiming::Advance ? 1 : 0);
    std::uint32_t highest = 0;
    // Entries may come in any order, so the highest period is searched for. With 48 as the highest
    // and an end of 59, the warning names periods 49 to 59; gaps before the highest entry are not
    // reported.
    for (const CustomPaymentEntry& entry : custom->entries) highest = std::max(highest, entry.period);
    if (static_cast<std::int64_t>(highest) < end) {
      gap_warning = "The custom schedule stops at period " + std::to_string(highest) + ": periods " +
                    std::to_string(highest + 1) + " to " + std::to_string(end) +
                    " have no entry and will pay nothing. If the contract pays over the full term, enter the "
                    "remaining periods.";
    }
  }
  ObjectText out;
  out.count("paymentCount", count)
      .decimal("totalPayments", total)
      .decimal("presentValue", present)
      .decimal("discountRatePercent", annual.round_dp(6, RoundingMode::HalfEven))
      .optional_decimal("fairValue", fair)
      .optional_decimal("difference", difference)
      .optional_text("warning", warning)
      .optional_text("trailingGapWarning", gap_warning);
  return std::move(out).done();
}

}  // namespace LEDVIK_UNITY_ID
using namespace LEDVIK_UNITY_ID;
}  // namespace

// Fails as a whole only when the preamble does. The period count and the exception checks are
// worked out before the reconciliation and do not depend on it.
Result<std::string> preview_schedule(CompanyState& state, const LeaseInput& input) {
  LEDVIK_TRY(Prepared prepared, preview_preamble(state, input));
  const LeaseInput& lease = prepared.input;
  const std::int64_t periods = lease_period_count(lease);
  const std::int64_t deferred = deferred_period_count(lease);
  // A deferral as long as the term or longer leaves no contractual payments rather than a negative
  // count, and each exception number from 1 up is then reported as outside the lease.
  const std::int64_t payments = std::max<std::int64_t>(0, periods - deferred);
  ObjectText out;
  out.count("numPeriods", static_cast<std::uint64_t>(periods)).raw("exceptions", exception_checks(lease, deferred, payments));
  auto reconciled = reconciliation(lease, periods);
  if (reconciled) {
    out.raw("reconciliation", *reconciled).raw("error", "null");
  } else {
    // An unfinished input often cannot be reconciled yet; the message travels beside the exception
    // checks so that the page can show both.
    out.raw("reconciliation", "null").optional_text("error", reconciled.error());
  }
  return std::move(out).done();
}

// Finds the schedule row the date falls in and answers what would clear the liability there. The
// lease is compiled afresh from the input, so the figures follow unsaved edits.
Result<std::string> preview_ad_hoc_period(CompanyState& state, const LeaseInput& input, std::string_view effective_date) {
  LEDVIK_TRY(Prepared prepared, preview_preamble(state, input));
  const LeaseInput& lease = prepared.input;
  LEDVIK_TRY(ClassificationResult classification, classify_lease(lease));
  // Tested before the date is read, so an expensed lease gets this message even when the date is
  // unusable.
  if (classification.treatment != LeaseTreatment::Capitalize) {
    return fail(std::string("This lease is expensed rather than capitalised, so it carries no liability for a bulk "
                            "payment to reduce."));
  }
  LEDVIK_TRY(Date date, parse_iso_date_field(effective_date));
  LEDVIK_TRY(std::uint32_t period, period_of_date_anchored(lease, date));
  LEDVIK_TRY(CompiledLease compiled, compile_lease_core(lease, classification, prepared.company.financial_year_end_month));
  const auto& rows = compiled.result.amortization;
  auto row = std::find_if(rows.begin(), rows.end(), [&](const AmortizationRow& r) { return r.period == period; });
  // Period 0 is refused even if the schedule has a row for it, as no payment can be placed there.
  if (period == 0 || row == rows.end()) {
    return fail(std::string(
        "Effective date falls outside the lease schedule \xE2\x80\x94 there is no period to pay into."));
  }
  // Settling costs the opening balance plus the interest of that period, before its scheduled
  // payment: 10000.00 and 83.335 make 10083.335, answered as 10083.34.
  LEDVIK_TRY(Decimal settle, add_exact(row->opening_balance, row->interest_expense));
  ObjectText out;
  out.count("period", period)
      .optional_text("periodLabel", row->period_label)
      .decimal("scheduledPayment", row->payment)
      .decimal("openingLiability", row->opening_balance)
      .decimal("settlementAmount", cents_even(settle))
      .flag("steppedSchedule", stepped_schedule(lease));
  return std::move(out).done();
}

// The solver works from the normalised lease and the company's year end. An amount that cannot
// become a decimal is handed over as zero, which leaves the solver to accept or refuse it.
Result<std::string> derive_modification_rate(CompanyState& state, const LeaseInput& input,
                                             std::string_view effective_date, double new_payment_amount) {
  LEDVIK_TRY(Prepared prepared, preview_preamble(state, input));
  auto amount = decimal_from_float(new_payment_amount);
  LEDVIK_TRY(ModificationRateDerivation d,
             solve_modification_rate(prepared.input, prepared.company.financial_year_end_month, effective_date,
                                     amount ? *amount : Decimal()));
  ObjectText out;
  out.decimal("openingLiability", d.opening_liability)
      .count("remainingPeriods", d.remaining_periods)
      .decimal("impliedAnnualRatePercent", d.implied_annual_rate_percent)
      .decimal("day1AnnualRatePercent", d.day1_annual_rate_percent)
      .decimal("divergenceBasisPoints", d.divergence_basis_points)
      .flag("exceedsTypicalMovement", d.exceeds_typical_movement);
  return std::move(out).done();
}

// The counterpart of derive_modification_rate: the new rate is given and the instalment is solved.
// The rate goes to the solver as the float it came in, with no conversion here.
Result<std::string> derive_modification_payment(CompanyState& state, const LeaseInput& input,
                                                std::string_view effective_date, double new_borrowing_rate_percent) {
  LEDVIK_TRY(Prepared prepared, preview_preamble(state, input));
  LEDVIK_TRY(ModificationPaymentDerivation d,
             solve_modification_payment(prepared.input, prepared.company.financial_year_end_month, effective_date,
                                        new_borrowing_rate_percent));
  ObjectText out;
  out.decimal("openingLiability", d.opening_liability)
      .count("remainingPeriods", d.remaining_periods)
      .decimal("derivedPaymentAmount", d.derived_payment_amount)
      .decimal("annualRatePercent", d.annual_rate_percent)
      .decimal("previousPaymentAmount", d.previous_payment_amount)
      .decimal("paymentChangePercent", d.payment_change_percent)
      .decimal("rateChangeBasisPoints", d.rate_change_basis_points)
      .flag("instalmentMoveOutrunsRateMove", d.instalment_move_outruns_rate_move);
  return std::move(out).done();
}

}  // namespace ledvik::lease
