/*
 * Works out what a change to a lease would mean before it is recorded: the rate implied by a new
 * instalment, the instalment implied by a new rate, or a series of rate changes that follow an
 * entity's prime. Both derivations find the row of the effective date in a compiled schedule and
 * solve against its opening liability and the payments still due. They get that schedule through a
 * callback, so a single preview compiles it on demand while the prime plan supplies one it keeps
 * up to date. The plan appends each change to a working copy and recompiles before deriving the
 * next. The caller's lease is not changed, and the first failure ends the calculation with a
 * message.
 */
#include "engine/previews/modification_previews.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/classification/lease_classification.hpp"
#include "engine/compile/lease_compilation.hpp"
#include "engine/modification/modification_engine.hpp"
#include "engine/rates/lease_rates.hpp"
#include "engine/recognition/initial_recognition.hpp"
#include "engine/schedule/payment_expansion.hpp"

namespace ledvik::lease {
namespace {

// Which preview a message belongs to: the derive-rate and derive-payment
// messages differ only in the figure they name.
enum class Derived : std::uint8_t { Rate, Payment };

std::string per_kind(Derived kind, std::string_view rate_text, std::string_view payment_text) {
  return std::string(kind == Derived::Rate ? rate_text : payment_text);
}

// Ties go to the even digit: 0.12345 at four places becomes 0.1234, and 0.12355 becomes 0.1236.
Decimal round_to(const Decimal& x, unsigned places) { return x.round_dp(places, RoundingMode::HalfEven); }

// The percent as an exact decimal; a float that does not convert counts 0.
Decimal percent_or_zero(double percent) {
  auto converted = decimal_from_float(percent);
  return converted ? *converted : Decimal{};
}

// The figures every preview reads off the compiled schedule at period p.
struct LiabilityAtPeriod {
  // Taken from the row's opening balance, so it is the amount owed before that row's own payment.
  Decimal liability;        // L
  std::uint32_t rows = 0;   // n
  std::uint32_t window = 0; // w = n - p + 1
  // Payments still due. With 12 rows and p = 7 the window is 6, giving 6 payments in arrears and 5
  // in advance.
  std::uint32_t remaining = 0;  // k
};

// Gathers the balance and the counts that both derivations need, and refuses the cases they cannot
// solve. The kind changes the wording of a refusal, not the figures.
Result<LiabilityAtPeriod> liability_at_period(const LeaseInput& input, const CompiledLease& compiled,
                                              std::uint32_t period, Derived kind) {
  const auto& rows = compiled.result.amortization;
  // The row is looked up by its period number rather than by position, so a date outside the
  // schedule finds nothing and is refused instead of reading another row.
  auto row = std::find_if(rows.begin(), rows.end(), [&](const AmortizationRow& r) { return r.period == period; });
  if (row == rows.end()) return fail("Effective date falls outside the lease schedule — no liability to re-rate.");
  LiabilityAtPeriod at;
  at.liability = row->opening_balance;
  if (!at.liability.is_positive()) {
    return fail(per_kind(kind, "The liability is already settled at that date, so no rate can be derived.",
                         "The liability is already settled at that date, so no payment can be derived."));
  }
  // The count comes from the compiled rows, so a term changed by earlier events is already
  // reflected. It serves as the last period number in the calls that follow.
  at.rows = static_cast<std::uint32_t>(rows.size());
  // The values are unsigned, so the comparison keeps the subtraction from wrapping round when the
  // period is above the row count.
  at.window = period <= at.rows ? at.rows - period + 1 : 1;
  at.remaining = input.financial.payment_frequency == PaymentTiming::Advance ? at.window - 1 : at.window;
  // Reached by a lease in advance at its last row, where the window of 1 leaves 0 payments.
  // Without this stop there would be no instalment to solve for.
  if (at.remaining == 0) {
    return fail(per_kind(kind, "No payments remain after that date, so no rate can be derived.",
                         "No payments remain after that date, so no payment can be derived."));
  }
  return at;
}

// The classified, compiled lease a preview reads. The previews compile the
// lease themselves; the prime plan hands in the working copy it compiled.
struct PreviewCompilation {
  ClassificationResult classification;
  CompiledLease compiled;
};
using CompilationSource = std::function<Result<const PreviewCompilation*>()>;

// Classification comes first because it is an input to the compile, and because an expensed lease
// must stop here: it has no liability schedule to read.
Result<PreviewCompilation> classify_and_compile(const LeaseInput& input, std::uint32_t year_end_month,
                                                Derived kind) {
  LEDVIK_TRY(ClassificationResult classification, classify_lease(input));
  if (classification.treatment == LeaseTreatment::Expense) {
    return fail(per_kind(
        kind, "This lease is expensed rather than capitalised, so it carries no liability to derive a rate from.",
        "This lease is expensed rather than capitalised, so it carries no liability to derive a payment from."));
  }
  LEDVIK_TRY(CompiledLease compiled, compile_lease_core(input, classification, year_end_month));
  return PreviewCompilation{std::move(classification), std::move(compiled)};
}

Result<std::uint32_t> effective_period(const LeaseInput& input, std::string_view effective_date) {
  LEDVIK_TRY(Date date, parse_iso_date_field(effective_date));
  return period_of_date_anchored(input, date);
}

// Finds the periodic rate at which the remaining payments and any terminal cash are worth exactly
// the opening liability, then compares it with the Day-1 rate. The date and the payment are
// checked before the schedule is requested, so bad entries fail without a compile.
Result<ModificationRateDerivation> derive_rate(const LeaseInput& input, std::string_view effective_date,
                                               const Decimal& new_payment, const CompilationSource& source) {
  LEDVIK_TRY(std::uint32_t p, effective_period(input, effective_date));
  if (!new_payment.is_positive()) return fail("Enter a new payment amount greater than zero to derive the rate.");
  LEDVIK_TRY(const PreviewCompilation* compilation, source());
  LEDVIK_TRY(LiabilityAtPeriod at, liability_at_period(input, compilation->compiled, p, Derived::Rate));

  // Without exceptions the new payment fills exponents 1 to k. With them, the named rows keep
  // their contractual amounts and the new payment takes the other rows, so the solved rate
  // reflects what is really due.
  std::vector<StreamEntry> flows = remaining_exception_rows(input, p, at.rows).empty()
                                       ? level_payment_stream(new_payment, 1, at.remaining + 1)
                                       : remaining_payment_stream(input, p, at.rows, new_payment);
  LEDVIK_TRY(Decimal terminal, terminal_cash(input, false));
  // Terminal cash sits at the end of the window, not at the last payment. For 12 rows and p = 7 in
  // advance, the payments take exponents 1 to 5 and the terminal cash takes 6; in arrears both end
  // at 6.
  if (!terminal.is_zero()) flows.push_back({terminal, at.window});
  LEDVIK_TRY(Decimal rate, explain_unreproducible_payment(solve_implicit_rate(at.liability, flows), new_payment,
                                                          at.liability, at.remaining));
  const PaymentInterval interval = input.financial.payment_interval;
  // Both periodic rates pass through the same annual conversion for the same interval, so their
  // difference compares like with like.
  LEDVIK_TRY(Decimal implied, annual_nominal_rate_percent(rate, interval));
  LEDVIK_TRY(Decimal day1_rate, lease_periodic_discount_rate(input));
  LEDVIK_TRY(Decimal day1, annual_nominal_rate_percent(day1_rate, interval));

  ModificationRateDerivation out;
  out.opening_liability = at.liability;
  out.remaining_periods = at.remaining;
  out.implied_annual_rate_percent = round_to(implied, 4);
  out.day1_annual_rate_percent = round_to(day1, 4);
  // The gap is taken between the rounded rates, so it agrees with the two figures returned beside
  // it. For example, 11.7512 less 11.0000 is 0.7512, or 75.1 basis points after rounding.
  LEDVIK_TRY(Decimal gap, subtract_exact(out.implied_annual_rate_percent, out.day1_annual_rate_percent));
  LEDVIK_TRY(Decimal bp, multiply_exact(gap, Decimal(100)));
  out.divergence_basis_points = round_to(bp, 1);
  // A move in either direction counts, and exactly 300 does not. The test uses the rounded figure,
  // so 300.04 becomes 300.0 and is not flagged.
  out.exceeds_typical_movement = out.divergence_basis_points.abs() > Decimal(300);
  return out;
}

// Solves for the one unknown amount in the remaining payments. The liability is reduced by the
// present value of everything already fixed, and the rest is spread over the regular rows. The
// annual percentage and the periodic rate must describe the same rate, because the level branch
// uses the first and the exception branch the second.
Result<Decimal> regular_instalment(const LeaseInput& input, const LiabilityAtPeriod& at, std::uint32_t p,
                                   double annual_percent, const Decimal& rate) {
  LEDVIK_TRY(Decimal terminal, terminal_value(input, at.rows, p, rate));
  const std::vector<StreamEntry> exceptions = remaining_exception_rows(input, p, at.rows);
  if (exceptions.empty()) {
    LEDVIK_TRY(Decimal residual, subtract_exact(at.liability, terminal));
    if (!residual.is_positive()) {
      return fail(
          "The terminal balloon or guaranteed residual already covers the outstanding liability at that rate, so "
          "no instalment can be derived.");
    }
    // The remaining count already leaves out the final slot of a lease in
    // advance, so the instalment falls at the ends of periods 1 to k.
    return level_instalment_for_balance(residual, annual_percent, at.remaining, input.financial.payment_interval,
                                        PaymentTiming::Arrears);
  }
  // These are the remaining rows without a named exception. If there are none, no row is left to
  // carry the derived amount.
  const std::vector<StreamEntry> positions = regular_payment_positions(input, p, at.rows);
  if (positions.empty()) {
    return fail(
        "Every remaining instalment is a named contractual exception, so a regular instalment cannot be derived. "
        "Capture the rate change as a structural modification with stepped remaining payments instead.");
  }
  LEDVIK_TRY(Decimal exception_value, stream_value(exceptions, rate));
  LEDVIK_TRY(Decimal after_terminal, subtract_exact(at.liability, terminal));
  LEDVIK_TRY(Decimal residual, subtract_exact(after_terminal, exception_value));
  // Zero is refused as well as a negative rest, since either would lead to an instalment that is
  // not positive.
  if (!residual.is_positive()) {
    return fail(
        "The remaining contractual exceptions and terminal cash already cover the outstanding liability at that "
        "rate, so no instalment can be derived.");
  }
  // The divisor is the present value of one unit paid on each regular row. At a zero rate, a
  // liability of 5,500.00 with six rows, one of them an exception of 500.00, and no terminal cash
  // leaves 5,000.00 over a factor of 5, so the instalment is 1,000.00.
  LEDVIK_TRY(Decimal factor, stream_value(positions, rate));
  if (factor.is_zero()) return fail("No regular remaining instalment can be derived at that rate.");
  LEDVIK_TRY(Decimal instalment, divide_exact(residual, factor));
  // Rounding waits until after the exact division, so the present values above enter it unrounded.
  return cents(instalment);
}

// The counterpart of the rate derivation: the new rate is given and the instalment is solved so
// that the liability at the effective date stays the same. It then sets the move in the instalment
// against the move in the rate to flag a pair that does not fit together.
Result<ModificationPaymentDerivation> derive_payment(const LeaseInput& input, std::string_view effective_date,
                                                     double new_rate_percent, const CompilationSource& source) {
  LEDVIK_TRY(std::uint32_t p, effective_period(input, effective_date));
  if (new_rate_percent < 0) return fail("New borrowing rate cannot be negative.");
  // NaN gets past the comparison above because comparing it gives false. It and positive infinity
  // are taken as a rate of 0 from here on.
  const double annual_percent = std::isfinite(new_rate_percent) ? new_rate_percent : 0.0;
  LEDVIK_TRY(const PreviewCompilation* compilation, source());
  LEDVIK_TRY(LiabilityAtPeriod at, liability_at_period(input, compilation->compiled, p, Derived::Payment));

  const Decimal rate = periodic_rate_from_annual(annual_percent, input.financial.payment_interval);
  LEDVIK_TRY(Decimal instalment, regular_instalment(input, at, p, annual_percent, rate));
  // A very small positive amount can round to 0.00, so the sign is checked again on the finished
  // instalment.
  if (!instalment.is_positive()) return fail("Derived instalment must be greater than zero.");

  ModificationPaymentDerivation out;
  out.opening_liability = at.liability;
  out.remaining_periods = at.remaining;
  out.derived_payment_amount = instalment;
  out.previous_payment_amount = current_payment_amount(input);
  // The previous amount is the divisor of the percentage. When it is not positive the percentage
  // keeps its default, and the flag below stays off for the same reason.
  if (out.previous_payment_amount.is_positive()) {
    LEDVIK_TRY(Decimal change, subtract_exact(instalment, out.previous_payment_amount));
    // A move from 1,000.00 to 1,050.00 is 50 / 1,000 = 0.05, reported as 5.00 %.
    LEDVIK_TRY(Decimal share, divide_exact(change, out.previous_payment_amount));
    LEDVIK_TRY(Decimal percent, multiply_exact(share, Decimal(100)));
    out.payment_change_percent = cents(percent);
  }
  const Decimal new_rate = percent_or_zero(annual_percent);
  // The comparison is with the rate now in force according to the recorded events, whereas the
  // rate derivation measures from Day 1.
  LEDVIK_TRY(Decimal move, subtract_exact(new_rate, percent_or_zero(current_annual_rate_percent(input))));
  LEDVIK_TRY(Decimal bp, multiply_exact(move, Decimal(100)));
  out.rate_change_basis_points = round_to(bp, 1);
  out.annual_rate_percent = round_to(new_rate, 4);
  // Both limits are strict: a 5.00 % change or a 50.0 basis point move does not raise the flag. An
  // instalment up 6 % on a 25 basis point move does.
  out.instalment_move_outruns_rate_move = out.previous_payment_amount.is_positive() &&
                                          out.payment_change_percent.abs() > Decimal(5) &&
                                          out.rate_change_basis_points.abs() < Decimal(50);
  return out;
}

// Puts off the compile until a derivation has passed its own checks. The returned callback holds
// references to the input and the slot and hands out a pointer into the slot, so both must outlive
// the callback and any use of that pointer. A further call would replace what the pointer refers
// to.
CompilationSource compile_on_demand(const LeaseInput& input, std::uint32_t year_end_month, Derived kind,
                                    std::optional<PreviewCompilation>& slot) {
  return [&input, year_end_month, kind, &slot]() -> Result<const PreviewCompilation*> {
    LEDVIK_TRY(PreviewCompilation compilation, classify_and_compile(input, year_end_month, kind));
    slot = std::move(compilation);
    return &*slot;
  };
}

}  // namespace

// Walks the events from the last in the list backwards, so it depends on their list order and not
// on their dates. Early terminations and bulk payments are passed over, as are amounts that are
// not positive. After a rate change to 1,100.00 followed by a bulk payment, the answer is still
// 1,100.00.
Decimal current_payment_amount(const LeaseInput& input) {
  for (auto m = input.modifications.rbegin(); m != input.modifications.rend(); ++m) {
    if (m->modification_type == ModificationType::EarlyTermination ||
        m->modification_type == ModificationType::AdHocPayment) {
      continue;
    }
    if (m->new_payment_amount.is_positive()) return m->new_payment_amount;
  }
  return input.financial.payment_amount;
}

// The last floating rate change in the list decides. If it carries no rate, the lease's entered
// rate is returned without looking at earlier changes.
double current_annual_rate_percent(const LeaseInput& input) {
  for (auto m = input.modifications.rbegin(); m != input.modifications.rend(); ++m) {
    if (m->modification_type != ModificationType::FloatingRateChange) continue;
    return m->new_borrowing_rate_percent.value_or(input.financial.borrowing_rate_percent);
  }
  return input.financial.borrowing_rate_percent;
}

Result<ModificationRateDerivation> solve_modification_rate(const LeaseInput& input, std::uint32_t year_end_month,
                                                           std::string_view effective_date,
                                                           const Decimal& new_payment_amount) {
  // The slot lives in this frame so that the compiled lease lasts for the whole derivation. The
  // result holds its own values, so nothing points into the slot after the return.
  std::optional<PreviewCompilation> slot;
  return derive_rate(input, effective_date, new_payment_amount,
                     compile_on_demand(input, year_end_month, Derived::Rate, slot));
}

Result<ModificationPaymentDerivation> solve_modification_payment(const LeaseInput& input,
                                                                 std::uint32_t year_end_month,
                                                                 std::string_view effective_date,
                                                                 double new_borrowing_rate_percent) {
  std::optional<PreviewCompilation> slot;
  return derive_payment(input, effective_date, new_borrowing_rate_percent,
                        compile_on_demand(input, year_end_month, Derived::Payment, slot));
}

// ---- Entity prime ----------------------------------------------------------------

Result<std::vector<EntityPrimeChange>> normalised_prime_changes(std::vector<EntityPrimeChange> changes) {
  if (changes.empty()) return fail("Select at least one dated prime change.");
  // ISO dates written year first sort correctly as text. The sort runs before the dates are
  // parsed, and the loop below then refuses one that is malformed.
  std::stable_sort(changes.begin(), changes.end(), [](const EntityPrimeChange& a, const EntityPrimeChange& b) {
    return a.effective_date < b.effective_date;
  });
  std::set<std::string> seen;
  for (const EntityPrimeChange& change : changes) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. 0 and
    // 100 themselves are accepted.
    if (!(change.percent >= 0 && change.percent <= 100)) return fail("Entity prime must be between 0% and 100%.");
    LEDVIK_TRY_VOID(parse_iso_date_field(change.effective_date));
    // The insertion reports whether the date was new, so the second of two equal dates is caught
    // even when both carry the same percentage.
    if (!seen.insert(change.effective_date).second) {
      return fail("Two rates have the same date (" + change.effective_date + "). Keep one rate for that day.");
    }
  }
  return changes;
}

namespace {

// "Follow entity prime — 11.75% p.a. (spread +0.00 pp)".
std::string prime_description(double rate_percent, double spread_percent) {
  const Decimal spread = percent_or_zero(spread_percent);
  // The sign is printed separately from the absolute value, so a zero or positive spread shows a
  // plus: -0.25 gives "-0.25" and 0 gives "+0.00".
  const std::string sign = spread_percent < 0 ? "-" : "+";
  return "Follow entity prime — " + fixed_places_text(percent_or_zero(rate_percent), 2) + "% p.a. (spread " + sign +
         fixed_places_text(spread.abs(), 2) + " pp)";
}

// Exceptions still leave one regular instalment to derive, so that schedule counts as level. The
// other kinds have no single amount that a rate change could restate.
bool level_schedule(const LeaseInput& input) {
  return std::holds_alternative<LevelSchedule>(input.financial.payment_schedule) ||
         std::holds_alternative<LevelWithExceptionsSchedule>(input.financial.payment_schedule);
}

// The working copy's events must all lie before the change's period.
Result<void> check_free_period(const LeaseInput& working, std::uint32_t period) {
  std::uint32_t latest = 0;
  for (const LeaseModification& m : working.modifications) {
    LEDVIK_TRY(std::uint32_t at, resolve_modification_effective_date(m, working));
    // A clash on the same period returns at once, so its message takes priority over the one about
    // a later event.
    if (at == period) {
      return fail("A modification already exists on schedule period " + std::to_string(period) +
                  ". Choose another effective date.");
    }
    latest = std::max(latest, at);
  }
  if (latest > period) {
    return fail("An event is already recorded on schedule period " + std::to_string(latest) +
                ", after this effective date (period " + std::to_string(period) +
                "). Record the prime reset on or after that date, or remove the later event first.");
  }
  return ok();
}

// A change's new rate and instalment, and the note its derivation flags.
struct PlannedFigures {
  double rate_percent = 0;
  Decimal instalment;
  // Set when the derivation finds a move that looks out of proportion. It is advice for the reader
  // and does not stop the plan.
  std::optional<std::string> note;
};

// Chooses which figure is given and which is solved. A bank instalment is fixed and its rate is
// derived; otherwise the rate is prime plus spread and the instalment is derived.
Result<PlannedFigures> planned_figures(const LeaseInput& working, const EntityPrimeChange& change,
                                       double spread_percent, const std::optional<Decimal>& bank_instalment,
                                       const CompilationSource& source) {
  PlannedFigures figures;
  if (bank_instalment) {
    LEDVIK_TRY(ModificationRateDerivation derived, derive_rate(working, change.effective_date, *bank_instalment, source));
    // This is the implied rate after rounding to four decimals, so the recorded event carries the
    // figure shown in the preview.
    figures.rate_percent = derived.implied_annual_rate_percent.to_double();
    figures.instalment = *bank_instalment;
    if (derived.exceeds_typical_movement) {
      figures.note = "Bank instalment implies a " + fixed_places_text(derived.divergence_basis_points, 1) +
                     " bp move from Day 1 — check it is a rate reset.";
    }
    return figures;
  }
  // A negative spread larger than the prime is held at zero: a prime of 1 with a spread of -2
  // gives 0, not -1. The payment derivation would refuse a negative rate.
  figures.rate_percent = std::max(0.0, change.percent + spread_percent);
  LEDVIK_TRY(ModificationPaymentDerivation derived,
             derive_payment(working, change.effective_date, figures.rate_percent, source));
  figures.instalment = derived.derived_payment_amount;
  if (derived.instalment_move_outruns_rate_move) {
    figures.note = "Instalment moves " + fixed_places_text(derived.payment_change_percent, 1) + "% on a " +
                   fixed_places_text(derived.rate_change_basis_points, 1) +
                   " bp rate move. Check the effective date and any additional / bulk payment already recorded, or "
                   "enter the bank instalment to lock the lessor's schedule.";
  }
  return figures;
}

}  // namespace

// Plans one floating rate change for each prime date inside the contract term and adds up the
// liability adjustments they cause. The work is done on a copy, and a failure on one date returns
// its message without a partial plan.
Result<EntityPrimePlan> plan_entity_prime_change(const LeaseRecord& lease, std::uint32_t year_end_month,
                                                 const std::vector<EntityPrimeChange>& changes,
                                                 const std::optional<EntityPrimePaymentOverride>& bank_instalment) {
  const LeaseInput& input = lease.input;
  LEDVIK_TRY(ClassificationResult classification, classify_lease(input));
  if (classification.treatment == LeaseTreatment::Expense) return fail(std::string(kPrimeNotReplannedExpensed));
  // A stepped schedule is named as the reason just for a lease that follows the prime. One that
  // does not follow it gets the next message, whatever its schedule.
  if (lease.follow_entity_prime && !level_schedule(input)) return fail(std::string(kPrimeNotReplannedStepped));
  if (!lease.follow_entity_prime) return fail(std::string(kPrimeNotFollowed));

  LEDVIK_TRY(std::vector<EntityPrimeChange> sorted, normalised_prime_changes(changes));
  LEDVIK_TRY(Date start, parse_iso_date_field(input.contract.start_date));
  LEDVIK_TRY(Date end, parse_iso_date_field(input.contract.contract_end_date));

  EntityPrimePlan plan;
  plan.current_rate_percent = current_annual_rate_percent(input);
  plan.current_payment_amount = current_payment_amount(input);
  // The new figures start equal to the current ones, so a plan without a date in the term reports
  // no change.
  plan.new_rate_percent = plan.current_rate_percent;
  plan.new_payment_amount = plan.current_payment_amount;
  std::vector<std::pair<EntityPrimeChange, Date>> in_term;
  for (const EntityPrimeChange& change : sorted) {
    // Dereferencing is sound here because the normalisation above has already parsed each of these
    // dates.
    const Date date = *parse_iso_date_field(change.effective_date);
    // Both ends belong to the term: a change on the start date or on the contract end date is
    // planned.
    if (date < start || date > end) {
      plan.skipped_dates.push_back(change.effective_date);
    } else {
      in_term.emplace_back(change, date);
    }
  }
  // A successful plan with a note, not a failure: the lease follows the prime, but none of these
  // dates touches it.
  if (in_term.empty()) {
    plan.note = std::string(kNoPrimeDateInTerm);
    return plan;
  }

  // Each derivation reads the working copy holding the changes planned
  // before it, compiled once per change.
  LeaseInput working = input;
  std::optional<PreviewCompilation> compiled;
  // The callback refers to the variable, not to the value it had here, so each derivation sees the
  // latest compilation. It must be filled before the first call, which the block below does. A
  // pointer it returns holds until the next replacement.
  const CompilationSource source = [&compiled]() -> Result<const PreviewCompilation*> {
    // Tested at each read because the lease is classified again after each planned change, and a
    // later derivation must not use an expensed one.
    if (compiled->classification.treatment == LeaseTreatment::Expense) {
      return fail(std::string(kPrimeNotReplannedExpensed));
    }
    return &*compiled;
  };
  {
    LEDVIK_TRY(CompiledLease first, compile_lease_core(working, classification, year_end_month));
    compiled = PreviewCompilation{classification, std::move(first)};
  }

  // A later flagged change overwrites an earlier note, so the plan carries the last one raised.
  std::optional<std::string> derivation_note;
  for (std::size_t i = 0; i < in_term.size(); ++i) {
    const auto& [change, date] = in_term[i];
    LEDVIK_TRY(std::uint32_t period, check_on_or_after_lease_start(start, date, input.financial.payment_interval));
    // The working copy includes the changes planned so far, so two prime dates that resolve to the
    // same period are refused here even though their dates differ.
    LEDVIK_TRY_VOID(check_free_period(working, period));
    // The bank instalment belongs to the last change inside the term; earlier ones use prime plus
    // spread. Dates skipped above do not count, so a later change beyond the contract end does not
    // take it away.
    const bool last = i + 1 == in_term.size();
    const std::optional<Decimal> bank =
        last && bank_instalment ? std::optional<Decimal>(bank_instalment->new_payment_amount) : std::nullopt;
    LEDVIK_TRY(PlannedFigures figures, planned_figures(working, change, lease.prime_spread_percent, bank, source));
    if (figures.note) derivation_note = figures.note;

    LeaseModification m;
    m.modification_type = ModificationType::FloatingRateChange;
    m.effective_date = change.effective_date;
    m.effective_from_period = period;
    m.new_payment_amount = figures.instalment;
    m.new_borrowing_rate_percent = figures.rate_percent;
    m.description = prime_description(figures.rate_percent, lease.prime_spread_percent);
    // The figures are checked before the event joins the working copy, so an invalid one does not
    // reach the compile.
    LEDVIK_TRY_VOID(check_modification_numbers(m));
    // Added as a copy, because the same event is moved into the plan further down.
    working.modifications.push_back(m);

    LEDVIK_TRY(ClassificationResult reclassified, classify_lease(working));
    LEDVIK_TRY(CompiledLease recompiled, compile_lease_core(working, reclassified, year_end_month));
    // Stays zero when the row records no adjustment, so the change is still listed and the total
    // is unaffected.
    Decimal adjustment;
    for (const AmortizationRow& row : recompiled.result.amortization) {
      if (row.period == period) {
        adjustment = row.remeasurement_adjustment.value_or(Decimal{});
        break;
      }
    }
    // This must follow the search above, because it moves the rows that search reads. From here on
    // the callback gives the next change a schedule that includes this one.
    compiled = PreviewCompilation{std::move(reclassified), std::move(recompiled)};
    LEDVIK_TRY(plan.total_remeasurement, add_exact(plan.total_remeasurement, adjustment));
    plan.changes.push_back({change.effective_date, adjustment});
    plan.modifications.push_back(std::move(m));
    // Overwritten on each pass, so the plan ends with the figures of the latest change in the
    // term.
    plan.new_rate_percent = figures.rate_percent;
    plan.new_payment_amount = figures.instalment;
  }

  // A flagged note and the count of skipped dates are joined, with the flagged note first, so
  // neither hides the other. With nothing skipped and nothing flagged the note stays unset.
  if (!plan.skipped_dates.empty()) {
    const std::string skipped =
        "Skipped " + std::to_string(plan.skipped_dates.size()) + " prime date(s) outside this lease term.";
    plan.note = derivation_note ? *derivation_note + " " + skipped : skipped;
  } else {
    plan.note = derivation_note;
  }
  return plan;
}

}  // namespace ledvik::lease
