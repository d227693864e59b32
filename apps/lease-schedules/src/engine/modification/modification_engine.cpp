/*
 * Applies one lease modification to the running ScheduleState and returns the figures and note
 * that describe it. apply_lease_modification checks the rules common to several types and picks a
 * handler; floating rate changes, structural changes and index escalations outside IFRS for SMEs
 * share remeasurement. The remeasuring handlers follow one path: settle the rate and final period,
 * count the rows left, take the present value of what is still due, move the asset by the change
 * in the liability and spread it over those rows. Handlers edit the state as they go, so it may be
 * partly updated when a call fails and is meaningful only after success.
 */
#include "engine/modification/modification_engine.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/rates/lease_rates.hpp"

namespace ledvik::lease {
namespace {

constexpr const char* kBeyondTerm = "Modification effective date is beyond the lease term.";
constexpr const char* kNegativeRate = "Borrowing rate cannot be negative.";

// Row counts from the effective period p.
struct Remaining {
  std::uint32_t rows = 0;          // R = N - p + 1, 0 when p > N
  std::uint32_t regular_count = 0;  // payments still due: (N - p or 0) + 1, one fewer in advance
};

// With p = 4 and n = 12 there are 9 rows, and 9 payments in arrears or 8 in advance. The test for
// p > n comes before the subtraction because these are unsigned and would wrap. Past the term rows
// is 0 while the arrears count is still 1, so callers test rows, not the count.
Remaining remaining_from(const LeaseInput& input, std::uint32_t p, std::uint32_t n) {
  Remaining r;
  r.rows = p > n ? 0 : n - p + 1;
  std::uint32_t count = (p > n ? 0 : n - p) + 1;
  if (input.financial.payment_frequency == PaymentTiming::Advance) count -= 1;
  r.regular_count = count;
  return r;
}

// The rows still to be paid: R in arrears, R - 1 in advance.
std::uint32_t rows_to_pay(const LeaseInput& input, std::uint32_t p, std::uint32_t n) {
  // Differs from regular_count past the term, where this is 0 in both timings. Zero rows are
  // caught before taking one off, which would wrap.
  const std::uint32_t rows = p > n ? 0 : n - p + 1;
  if (input.financial.payment_frequency == PaymentTiming::Advance) return rows == 0 ? 0 : rows - 1;
  return rows;
}

// Whole numbers get a ".0" so that notes read alike: 10 becomes 10.0. Ties go to the even digit,
// so 12.25 becomes 12.2.
std::string one_decimal_text(const Decimal& value) {
  const Decimal rounded = value.round_dp(1, RoundingMode::HalfEven);
  std::string text = rounded.to_text();
  const auto point = text.find('.');
  if (point == std::string::npos) return text + ".0";
  return text;
}

// Text entered by the user replaces the generated note entirely.
std::string description_or(const LeaseModification& m, std::string generated) {
  return m.description.empty() ? generated : m.description;
}

// Percentages are held as double and money as Decimal; this is where a percentage crosses over for
// exact arithmetic or for a note.
Result<Decimal> percent_decimal(double percent) { return decimal_from_float(percent); }

// PV of the new payment for the regular count plus the terminal value, unrounded.
Result<Decimal> remeasured_liability(const LeaseInput& input, const Decimal& payment, const Decimal& rate,
                                     std::uint32_t p, std::uint32_t n) {
  // The result stays unrounded because callers keep both the exact measurement and its value in
  // cents.
  const Remaining rem = remaining_from(input, p, n);
  LEDVIK_TRY(Decimal pv, annuity_value(payment, rate, rem.regular_count));
  LEDVIK_TRY(Decimal terminal, terminal_value(input, n, p, rate));
  return add_exact(pv, terminal);
}

// Rows must not be zero, which callers make sure of by failing first when no rows remain. The
// share is rounded on its own, so 1000.00 over 3 rows gives 333.33 each and 999.99 in total.
Result<Decimal> share_per_row(const Decimal& amount, std::uint32_t rows) {
  LEDVIK_TRY(Decimal share, divide_exact(amount, Decimal(rows)));
  return cents(share);
}

// The revised rate of a type that needs one: present and not negative.
Result<double> revised_rate(const LeaseModification& m, const char* missing) {
  // The caller supplies the message for a missing rate, as the wording depends on the type. A rate
  // of zero is accepted.
  if (!m.new_borrowing_rate_percent) return fail(missing);
  if (*m.new_borrowing_rate_percent < 0) return fail(kNegativeRate);
  return *m.new_borrowing_rate_percent;
}

// Removes the whole lease at period p. The gain is the liability less the asset less the
// settlement: 1000.00 - 900.00 - 30.00 = 70.00. A negative settlement is money receivable and so
// raises the gain.
Result<ModificationOutcome> early_termination(const LeaseModification& m, std::uint32_t p, ScheduleState& state) {
  state.stepped.reset();
  const Decimal settlement = m.settlement_amount.value_or(Decimal{});
  LEDVIK_TRY(Decimal gain, subtract_exact(state.liability, state.rou_carrying_amount));
  LEDVIK_TRY(gain, subtract_exact(gain, settlement));
  ModificationOutcome out;
  out.modification_type = ModificationType::EarlyTermination;
  // The balances must be copied to the outcome before the state is cleared below, or the
  // derecognition would be recorded as zero.
  out.scope_derecognition_liability = state.liability;
  out.scope_derecognition_rou = state.rou_carrying_amount;
  out.modification_gain_loss = cents(gain);
  out.termination_settlement = settlement;
  state.payment = Decimal{};
  state.liability = Decimal{};
  state.measured_liability = Decimal{};
  state.rou_carrying_amount = Decimal{};
  state.depreciation_per_period = Decimal{};
  // Makes this period the last one of the schedule.
  state.final_period = p;
  std::string note;
  if (settlement.is_positive()) {
    note = "Early termination \u2014 settlement payable " + two_decimal_text(settlement) + "; full derecognition";
  } else if (settlement.is_negative()) {
    note = "Early termination \u2014 settlement receivable " + two_decimal_text(settlement.abs()) +
           "; full derecognition";
  } else {
    note = "Early termination \u2014 full derecognition of lease liability and ROU asset";
  }
  out.modification_note = description_or(m, note);
  return out;
}

// Works in two steps: the given share of liability and asset is derecognised at the old
// measurement, then the remaining liability is remeasured with the new payment and rate. The first
// step gives the gain or loss, the second an adjustment to the asset.
Result<ModificationOutcome> partial_termination(const LeaseModification& m, const LeaseInput& input,
                                                std::uint32_t p, ScheduleState& state) {
  state.stepped.reset();
  if (!m.scope_decrease_percent) return fail("Partial termination requires scope decrease percent (IFRS 16.46).");
  const double scope = *m.scope_decrease_percent;
  // Written as a negated range so that a NaN, which fails every comparison, is rejected too. 0 and
  // 100 are both excluded; a full exit is an early termination.
  if (!(scope > 0 && scope < 100)) return fail("Scope decrease percent must be greater than 0 and less than 100.");
  LEDVIK_TRY(double rate_percent, revised_rate(m, "Partial termination requires a revised borrowing rate at the "
                                                  "effective date."));
  state.payment = m.new_payment_amount;
  state.annual_rate_percent = rate_percent;
  // A revised rate replaces any solved rate, which would otherwise take precedence in a later
  // index escalation.
  state.solved_rate.reset();
  LEDVIK_TRY(Decimal scope_decimal, percent_decimal(scope));
  LEDVIK_TRY(Decimal fraction, divide_exact(scope_decimal, Decimal(100)));
  // For a 25% decrease with a liability of 1000.00 and an asset of 900.00, 250.00 and 225.00 are
  // removed, the gain is 25.00, and 750.00 and 675.00 remain.
  LEDVIK_TRY(Decimal ld, multiply_exact(state.liability, fraction));
  ld = cents(ld);
  LEDVIK_TRY(Decimal ad, multiply_exact(state.rou_carrying_amount, fraction));
  ad = cents(ad);
  LEDVIK_TRY(Decimal gain, subtract_exact(ld, ad));
  LEDVIK_TRY(Decimal lr, subtract_exact(state.liability, ld));
  LEDVIK_TRY(Decimal ar, subtract_exact(state.rou_carrying_amount, ad));
  lr = cents(lr);
  ar = cents(ar);
  const Remaining rem = remaining_from(input, p, state.final_period);
  // Must come before the depreciation share, which divides by this count.
  if (rem.rows == 0) return fail(kBeyondTerm);
  const Decimal r = periodic_rate_from_annual(rate_percent, input.financial.payment_interval);
  LEDVIK_TRY(Decimal measured, remeasured_liability(input, state.payment, r, p, state.final_period));
  const Decimal lnew = cents(measured);
  // Compared with the liability left after the decrease, not the full one, so the part already
  // derecognised is not counted twice. From 750.00 to a new 800.00 the adjustment is 50.00 and the
  // asset goes from 675.00 to 725.00.
  LEDVIK_TRY(Decimal adjustment, subtract_exact(lnew, lr));
  adjustment = cents(adjustment);
  LEDVIK_TRY(Decimal asset, add_exact(ar, adjustment));
  // The carrying amount is not allowed to fall below zero.
  state.rou_carrying_amount = cents(std::max(asset, Decimal{}));
  state.liability = lnew;
  state.measured_liability = measured;
  LEDVIK_TRY(state.depreciation_per_period, share_per_row(state.rou_carrying_amount, rem.rows));
  ModificationOutcome out;
  out.modification_type = ModificationType::PartialTermination;
  out.scope_derecognition_liability = ld;
  out.scope_derecognition_rou = ad;
  out.modification_gain_loss = cents(gain);
  out.remeasurement_adjustment = adjustment;
  LEDVIK_TRY(Decimal rate_decimal, percent_decimal(rate_percent));
  out.modification_note =
      description_or(m, "Partial termination \u2014 " + one_decimal_text(scope_decimal) +
                            "% scope derecognised, payment " + two_decimal_text(state.payment) + ", revised rate " +
                            two_decimal_text(rate_decimal) + "% p.a.");
  return out;
}

// Remeasures the whole liability with the new payment and rate and adds the movement to the asset,
// with no gain or loss. A liability going from 1000.00 to 1400.00 raises the asset by 400.00.
Result<ModificationOutcome> scope_increase(const LeaseModification& m, const LeaseInput& input, std::uint32_t p,
                                           ScheduleState& state) {
  state.stepped.reset();
  LEDVIK_TRY(double rate_percent,
             revised_rate(m, "Scope increase requires a revised borrowing rate at the effective date."));
  state.payment = m.new_payment_amount;
  state.annual_rate_percent = rate_percent;
  state.solved_rate.reset();
  const Remaining rem = remaining_from(input, p, state.final_period);
  if (rem.rows == 0) return fail(kBeyondTerm);
  const Decimal r = periodic_rate_from_annual(rate_percent, input.financial.payment_interval);
  LEDVIK_TRY(Decimal measured, remeasured_liability(input, state.payment, r, p, state.final_period));
  const Decimal lnew = cents(measured);
  LEDVIK_TRY(Decimal movement, subtract_exact(lnew, state.liability));
  movement = cents(movement);
  LEDVIK_TRY(Decimal moved, add_exact(state.rou_carrying_amount, movement));
  // The floor at zero can make the asset move by less than the liability. With an asset of 100.00
  // and a movement of -150.00 the asset moves only -100.00, and the comparison below turns that
  // into an error.
  const Decimal new_rou = cents(std::max(moved, Decimal{}));
  LEDVIK_TRY(Decimal rou_movement, subtract_exact(new_rou, state.rou_carrying_amount));
  rou_movement = cents(rou_movement);
  state.rou_carrying_amount = new_rou;
  if (rou_movement != movement) {
    return fail("Scope increase: liability movement (" + movement.to_text() + ") must equal ROU movement (" +
                rou_movement.to_text() + ") per IFRS 16.45.");
  }
  // The liability is replaced only after the movements agree, since the movement was measured
  // against the old balance.
  state.liability = lnew;
  state.measured_liability = measured;
  LEDVIK_TRY(state.depreciation_per_period, share_per_row(state.rou_carrying_amount, rem.rows));
  ModificationOutcome out;
  out.modification_type = ModificationType::ScopeIncrease;
  out.remeasurement_adjustment = movement;
  LEDVIK_TRY(Decimal rate_decimal, percent_decimal(rate_percent));
  std::string note = "Scope increase \u2014 ";
  // The percentage only enriches the note; the figures rest on the new payment and the revised
  // rate.
  if (m.scope_increase_percent) {
    LEDVIK_TRY(Decimal scope, percent_decimal(*m.scope_increase_percent));
    note += one_decimal_text(scope) + "% additional scope, ";
  }
  note += "payment " + two_decimal_text(state.payment) + ", revised rate " + two_decimal_text(rate_decimal) +
          "% p.a.";
  out.modification_note = description_or(m, note);
  return out;
}

// True for schedules whose instalment varies by design. A level schedule with exceptions is not
// among them, so its regular instalment can still be restated.
bool stepped_schedule(const LeaseInput& input) {
  const PaymentSchedule& s = input.financial.payment_schedule;
  return std::holds_alternative<FixedAnnualEscalationSchedule>(s) || std::holds_alternative<KnownIndexSchedule>(s) ||
         std::holds_alternative<CustomSchedule>(s);
}

// Reports extra cash on top of the instalment. The liability, asset, rate and final period are
// left as they are here; only the ongoing instalment may change. Fields that belong to other
// modification types are refused rather than ignored, so an entry under the wrong type is not half
// applied.
Result<ModificationOutcome> ad_hoc_payment(const LeaseModification& m, const LeaseInput& input,
                                           ScheduleState& state) {
  if (m.new_borrowing_rate_percent) {
    return fail("An additional / bulk payment keeps the current discount rate. Record a floating rate change on its "
                "own date if the rate also moved.");
  }
  if (m.new_contract_end_date) {
    return fail("An additional / bulk payment does not change the lease term. Use a structural modification for a "
                "term extension.");
  }
  if (m.scope_increase_percent || m.scope_decrease_percent) {
    return fail("An additional / bulk payment does not change the underlying asset. Do not enter a scope "
                "percentage.");
  }
  if (m.settlement_amount) {
    return fail("Settlement amount is only for early termination. Enter the extra cash as the additional / bulk "
                "payment amount.");
  }
  const Decimal amount = m.ad_hoc_payment_amount.value_or(Decimal{});
  // A missing amount was read as zero, so it fails here as well.
  if (!amount.is_positive()) return fail("Additional / bulk payment amount must be greater than zero.");
  ModificationOutcome out;
  out.modification_type = ModificationType::AdHocPayment;
  out.additional_payment = amount;
  // The new payment amount means the ongoing instalment, not the extra cash. Giving the current
  // instalment again changes nothing, and stepped payments then stay in place.
  if (m.new_payment_amount != state.payment) {
    if (stepped_schedule(input)) {
      const std::string gap(14, ' ');
      return fail("This lease has a stepped payment schedule (escalation, index or custom amounts)," + gap +
                  "so the contractual instalment changes over the term and cannot be restated by an" + gap +
                  "additional / bulk payment. Leave the ongoing instalment at " + two_decimal_text(state.payment) +
                  " and enter only the" + gap + "extra cash. If the contractual rent itself was renegotiated, "
                  "record that as a" + gap + "structural modification with stepped remaining payments.");
    }
    // A restated instalment replaces the stepped payments still due; with
    // the instalment kept they stay due as they were, and the extra cash
    // only ends the schedule sooner.
    state.stepped.reset();
    state.payment = m.new_payment_amount;
    out.instalment_changed = true;
  }
  out.modification_note = description_or(m, "Additional / bulk payment " + two_decimal_text(amount) +
                                                " \u2014 ongoing instalment " + two_decimal_text(state.payment));
  return out;
}

// Leaves the state untouched, as its const parameter shows. The rent is the new payment less the
// payment in the state: 1100.00 against 1000.00 gives 100.00, and a lower payment gives a negative
// rent. As the base is not raised, a later escalation to 1150.00 gives 150.00, not 50.00.
Result<ModificationOutcome> contingent_rent(const LeaseModification& m, const LeaseInput& input,
                                            const ScheduleState& state) {
  LEDVIK_TRY(Decimal rent, subtract_exact(m.new_payment_amount, state.payment));
  rent = cents(rent);
  ModificationOutcome out;
  out.modification_type = ModificationType::CpiIndexEscalation;
  out.contingent_rent = rent;
  const std::string text = "Contingent rent \u2014 CPI escalation: " + two_decimal_text(rent) + " per " +
                           std::string(interval_word(input.financial.payment_interval)) +
                           " (IFRS for SMEs Section 20: expensed as incurred, lease liability not remeasured)";
  // Unlike the other types, the user's description goes in front of the generated text instead of
  // replacing it, so the accounting treatment stays visible.
  out.modification_note = m.description.empty() ? text : m.description + " \u2014 " + text;
  return out;
}

// Finds the new last period from the new end date. Periods before p are kept and the months from
// the start of p to the new end are turned into whole periods. Periods count from 1, so p must be
// at least 1 or p - 1 would wrap.
Result<std::uint32_t> extended_final_period(const LeaseModification& m, const LeaseInput& input, std::uint32_t p) {
  if (!m.new_contract_end_date) return fail("Structural modification requires a new contract end date.");
  LEDVIK_TRY(Date new_end, parse_iso_date_field(*m.new_contract_end_date));
  LEDVIK_TRY(Date start, parse_iso_date_field(input.contract.start_date));
  const std::uint32_t months = months_per_period(input.financial.payment_interval);
  // The start of period p: with 3 months per period, period 5 begins 12 months after the contract
  // start.
  const Date from =
      start.add_months(static_cast<std::int64_t>(p - 1) * static_cast<std::int64_t>(months)).value_or(start);
  if (!(new_end > from)) return fail("New contract end date must be after the start of the remaining term.");
  LEDVIK_TRY(std::int64_t term_months, validate_contract_dates(from, new_end));
  // Rounds up so that a part period gets its own row. With 3 months per period, 7 months give (7 +
  // 2) / 3 = 3 periods, and from p = 5 the final period is 4 + 3 = 7.
  const std::int64_t periods = std::max<std::int64_t>((term_months + months - 1) / months, 1);
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(p - 1) + periods);
}

// Handles the three types that change the liability without changing scope. The switch settles the
// rate and, for a structural change, the final period; the rest is common to all three.
Result<ModificationOutcome> remeasurement(const LeaseModification& m, const LeaseInput& input,
                                          double entered_rate_percent, std::uint32_t p, ScheduleState& state) {
  state.payment = m.new_payment_amount;
  // The periodic rate of the remeasurement; a solved Day-1 rate stays in use
  // only for an index escalation.
  Decimal r;
  switch (m.modification_type) {
    case ModificationType::FloatingRateChange: {
      LEDVIK_TRY(double rate, revised_rate(m, "Floating rate change requires a new borrowing rate."));
      state.annual_rate_percent = rate;
      state.solved_rate.reset();
      break;
    }
    // No revised rate is asked for: the entered rate stays in force, and a solved rate is kept
    // because it is not reset here.
    case ModificationType::CpiIndexEscalation:
      state.annual_rate_percent = entered_rate_percent;
      break;
    // Reached by structural modifications, as the dispatcher sends the remaining types elsewhere.
    default: {
      LEDVIK_TRY(double rate, revised_rate(m, "Structural modification requires a new borrowing rate."));
      state.annual_rate_percent = rate;
      state.solved_rate.reset();
      // The final period has to move before the rows are counted below, or the liability and
      // depreciation would be spread over the old term.
      LEDVIK_TRY(state.final_period, extended_final_period(m, input, p));
      break;
    }
  }
  const Remaining rem = remaining_from(input, p, state.final_period);
  if (rem.rows == 0) return fail(kBeyondTerm);
  // The solved rate is already a rate per period and is used as it stands; an annual percentage is
  // converted first.
  r = state.solved_rate ? *state.solved_rate
                        : periodic_rate_from_annual(state.annual_rate_percent, input.financial.payment_interval);
  Decimal pv;
  const bool stepped = m.modification_type == ModificationType::StructuralModification && m.remaining_payments &&
                       !m.remaining_payments->empty();
  if (stepped) {
    LEDVIK_TRY(SteppedRemainder table,
               build_stepped_remainder(*m.remaining_payments, p, state.final_period, m.new_payment_amount));
    // Each row pays its stepped amount at its end, in either timing, and the
    // last row pays the last amount: the rows carry exactly what is measured.
    LEDVIK_TRY(pv, stream_value(stepped_payment_stream(table, 1), r));
    // Moved into the state only after the stream has been built from it. The table then replaces
    // any earlier one.
    state.stepped = std::move(table);
  } else {
    // Stepped payments from an earlier modification do not outlive this one; the level payment
    // takes over.
    state.stepped.reset();
    // A floating rate change keeps the agreed payments, so exceptions still to come are measured
    // at their own amounts. If none remain, the annuity formula is enough.
    const bool exceptions = m.modification_type == ModificationType::FloatingRateChange &&
                            std::holds_alternative<LevelWithExceptionsSchedule>(input.financial.payment_schedule) &&
                            !remaining_exception_rows(input, p, state.final_period).empty();
    if (exceptions) {
      LEDVIK_TRY(pv, stream_value(remaining_payment_stream(input, p, state.final_period, state.payment), r));
    } else {
      LEDVIK_TRY(pv, annuity_value(state.payment, r, rem.regular_count));
    }
  }
  LEDVIK_TRY(Decimal terminal, terminal_value(input, state.final_period, p, r));
  LEDVIK_TRY(Decimal measured, add_exact(pv, terminal));
  const Decimal lnew = cents(measured);
  // The adjustment is new less old: from 1000.00 to 975.00 it is -25.00, and the asset drops by
  // the same 25.00 as long as it stays above zero.
  LEDVIK_TRY(Decimal adjustment, subtract_exact(lnew, state.liability));
  adjustment = cents(adjustment);
  LEDVIK_TRY(Decimal asset, add_exact(state.rou_carrying_amount, adjustment));
  state.rou_carrying_amount = cents(std::max(asset, Decimal{}));
  state.liability = lnew;
  state.measured_liability = measured;
  // Uses the row count taken after any extension, so a longer term lowers the charge per period.
  LEDVIK_TRY(state.depreciation_per_period, share_per_row(state.rou_carrying_amount, rem.rows));
  ModificationOutcome out;
  out.modification_type = m.modification_type;
  out.remeasurement_adjustment = adjustment;
  Decimal shown_rate;
  // Notes quote an annual rate, so a solved periodic rate is turned back into one.
  if (state.solved_rate) {
    LEDVIK_TRY(shown_rate, annual_nominal_rate_percent(*state.solved_rate, input.financial.payment_interval));
  } else {
    LEDVIK_TRY(shown_rate, percent_decimal(state.annual_rate_percent));
  }
  out.modification_note = description_or(m, default_modification_note(m.modification_type, state.payment, shown_rate));
  return out;
}

}  // namespace

// Journals put this text in remeasurement titles, and a test compares it literally, so a change of
// wording shows up there. The switch has no default, which lets compilers warn when a new
// enumerator is not handled.
std::string modification_type_label(ModificationType type) {
  switch (type) {
    case ModificationType::FloatingRateChange:
      return "Floating rate change";
    case ModificationType::CpiIndexEscalation:
      return "CPI / index escalation";
    case ModificationType::StructuralModification:
      return "Structural modification / extension";
    case ModificationType::PartialTermination:
      return "Partial termination / decrease in scope";
    case ModificationType::ScopeIncrease:
      return "Scope increase (not separate lease)";
    case ModificationType::EarlyTermination:
      return "Early termination";
    case ModificationType::AdHocPayment:
      return "Additional / bulk payment";
  }
  return "Lease remeasurement";
}

// Returns the enumerator's own spelling, in contrast to the readable label above. A value outside
// the enumeration is given the floating rate name.
std::string modification_type_name(ModificationType type) {
  switch (type) {
    case ModificationType::FloatingRateChange:
      return "FloatingRateChange";
    case ModificationType::CpiIndexEscalation:
      return "CpiIndexEscalation";
    case ModificationType::StructuralModification:
      return "StructuralModification";
    case ModificationType::PartialTermination:
      return "PartialTermination";
    case ModificationType::ScopeIncrease:
      return "ScopeIncrease";
    case ModificationType::EarlyTermination:
      return "EarlyTermination";
    case ModificationType::AdHocPayment:
      return "AdHocPayment";
  }
  return "FloatingRateChange";
}

// The rate is expected as a percentage per year, not as the periodic rate used for discounting.
std::string default_modification_note(ModificationType type, const Decimal& payment,
                                      const Decimal& annual_rate_percent) {
  return modification_type_label(type) + " \u2014 payment " + two_decimal_text(payment) + ", rate " +
         two_decimal_text(annual_rate_percent) + "% p.a.";
}

Result<ModificationOutcome> apply_lease_modification(const LeaseModification& modification, const LeaseInput& input,
                                                     double entered_rate_percent, std::uint32_t period,
                                                     ScheduleState& state) {
  const ModificationType type = modification.modification_type;
  // An empty list counts as no stepped payments, so only a filled one is refused for other types.
  if (modification.remaining_payments && !modification.remaining_payments->empty() &&
      type != ModificationType::StructuralModification) {
    return fail("Stepped remaining payments are only supported on structural modifications / term extensions.");
  }
  // Comes before the payment check because a terminated lease has no new payment to give.
  if (type == ModificationType::EarlyTermination) return early_termination(modification, period, state);
  // Applies to every remaining type, including an additional payment, which must repeat the
  // ongoing instalment even when that does not change.
  if (!modification.new_payment_amount.is_positive()) {
    return fail("Modification new payment amount must be greater than zero.");
  }
  switch (type) {
    case ModificationType::PartialTermination:
      return partial_termination(modification, input, period, state);
    case ModificationType::ScopeIncrease:
      return scope_increase(modification, input, period, state);
    case ModificationType::AdHocPayment:
      return ad_hoc_payment(modification, input, state);
    // Under IFRS for SMEs an index change is expensed as contingent rent and the liability stays
    // put; otherwise it leaves the switch and is remeasured.
    case ModificationType::CpiIndexEscalation:
      if (input.framework == AccountingFramework::IfrsSme) return contingent_rent(modification, input, state);
      break;
    default:
      break;
  }
  return remeasurement(modification, input, entered_rate_percent, period, state);
}

// Validates the entered amounts and keys them by period. For period 10 and final period 12 it
// wants exactly three entries, for 10, 11 and 12, each with a positive amount.
Result<SteppedRemainder> build_stepped_remainder(const std::vector<CustomPaymentEntry>& entries, std::uint32_t period,
                                                 std::uint32_t final_period, const Decimal& new_payment) {
  const std::uint32_t required = period > final_period ? 1 : final_period - period + 1;
  if (entries.size() != required) {
    return fail("Stepped remaining payments must supply exactly " + std::to_string(required) +
                " amounts (one per remaining period).");
  }
  // Sorting a copy lets entries arrive in any order without changing the caller's list.
  std::vector<CustomPaymentEntry> sorted = entries;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CustomPaymentEntry& a, const CustomPaymentEntry& b) { return a.period < b.period; });
  SteppedRemainder table;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    // One comparison catches gaps, duplicates and a wrong start: for 10, 10, 12 the second entry
    // fails because 11 is expected.
    if (sorted[k].period != period + k) {
      return fail("Stepped remaining payment periods must be consecutive from " + std::to_string(period) + " to " +
                  std::to_string(final_period) + ".");
    }
    if (!sorted[k].amount.is_positive()) return fail("Stepped remaining payment amounts must be greater than zero.");
    table[sorted[k].period] = sorted[k].amount;
  }
  // The table cannot be empty here, as at least one entry was required. The first amount has to
  // agree with the new payment because remeasurement stores that one as the current payment.
  if (table.begin()->second != new_payment) {
    return fail("New payment amount must equal the first stepped remaining payment.");
  }
  return table;
}

// Lists only the rows still to be paid that have an exception amount; remeasurement uses it to see
// whether any are left.
std::vector<ScheduledCashFlow> remaining_exception_rows(const LeaseInput& input, std::uint32_t period,
                                                        std::uint32_t final_period) {
  std::vector<ScheduledCashFlow> rows;
  const std::uint32_t count = rows_to_pay(input, period, final_period);
  for (std::uint32_t k = 1; k <= count; ++k) {
    // k counts from 1 at the effective period, so the schedule index is period + k - 1: for period
    // 10, k = 1 looks up index 10 and k = 3 looks up index 12.
    if (auto amount = exception_amount_for_index(input, static_cast<std::int64_t>(period) + k - 1)) {
      rows.push_back({*amount, k});
    }
  }
  return rows;
}

// Gives one cash flow for each row still to be paid, with the exception amount where there is one
// and the regular payment elsewhere. In advance timing there is one flow fewer.
std::vector<ScheduledCashFlow> remaining_payment_stream(const LeaseInput& input, std::uint32_t period,
                                                        std::uint32_t final_period, const Decimal& regular_payment) {
  std::vector<ScheduledCashFlow> stream;
  const std::uint32_t count = rows_to_pay(input, period, final_period);
  for (std::uint32_t k = 1; k <= count; ++k) {
    auto amount = exception_amount_for_index(input, static_cast<std::int64_t>(period) + k - 1);
    stream.push_back({amount.value_or(regular_payment), k});
  }
  return stream;
}

// Drops the period keys and numbers the amounts in sequence from first. Remeasurement passes 1, so
// for periods 10 to 12 the amounts are discounted over 1, 2 and 3 periods.
std::vector<ScheduledCashFlow> stepped_payment_stream(const SteppedRemainder& stepped, std::uint32_t first) {
  std::vector<ScheduledCashFlow> stream;
  std::uint32_t exponent = first;
  for (const auto& [row, amount] : stepped) stream.push_back({amount, exponent++});
  return stream;
}

}  // namespace ledvik::lease
