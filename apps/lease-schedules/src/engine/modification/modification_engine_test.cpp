/*
 * Runs single lease events, and short chains of them, against a twelve-row monthly lease at 12 % a
 * year, so the expected figures can be worked by hand at 1 % a month. Small helpers build the
 * input, the running state and the event, and each test then sets the fields it is about. Because
 * the engine changes the state it is given, the tests read both the returned outcome and the state
 * afterwards. A test begins with a new state unless it means to apply one event on top of another.
 * Refusals are compared by their full sentence.
 */
#include "engine/modification/modification_engine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// The parse result is dereferenced without a check, so the text must be a valid decimal literal.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// Turns a result into one comparable string. A success gives "ok", so a check that wrongly passes
// shows up as a text mismatch and the error is not read from a successful result.
template <class T>
std::string error_of(const Result<T>& result) {
  return result ? std::string("ok") : result.error();
}

// 12 monthly payments from 2026-01-01, 12 % a year.
LeaseInput year_lease(PaymentTiming timing) {
  // The framework and the payment schedule keep their defaults. The tests count on that default
  // being measured as IFRS 16 and on an instalment that does not step.
  LeaseInput input;
  input.contract.start_date = "2026-01-01";
  input.contract.contract_end_date = "2026-12-31";
  input.financial.payment_frequency = timing;
  input.financial.payment_amount = dec("1000.00");
  input.financial.borrowing_rate_percent = 12;
  return input;
}

// No stepped payments and no solved rate are set, so a test that needs either adds it. The row
// itself is not part of the state; it is the period passed with the event.
ScheduleState state_at(const char* liability, const char* rou) {
  ScheduleState s;
  s.final_period = 12;
  s.annual_rate_percent = 12;
  s.payment = dec("1000.00");
  s.liability = dec(liability);
  s.rou_carrying_amount = dec(rou);
  s.depreciation_per_period = dec("100.00");
  return s;
}

// Rate, scope, end date and bulk amount stay unset, which is what the missing-field cases below
// depend on.
LeaseModification event(ModificationType type, const char* payment) {
  LeaseModification m;
  m.modification_type = type;
  m.new_payment_amount = dec(payment);
  return m;
}

TEST(ModificationEngine, GateAndChecksInOrder) {
  const LeaseInput input = year_lease(PaymentTiming::Arrears);
  struct Case {
    const char* name;
    LeaseModification m;
    std::string message;
  };
  // This event also lacks a rate, yet the stepped-payments sentence is expected, so that gate must
  // come before the checks of the event's own type.
  LeaseModification stepped = event(ModificationType::FloatingRateChange, "1000.00");
  stepped.remaining_payments = std::vector<CustomPaymentEntry>{{7, dec("1000.00"), std::nullopt}};
  // The rate is missing here too, which fixes the payment check ahead of the rate check.
  LeaseModification zero = event(ModificationType::FloatingRateChange, "0");
  LeaseModification no_rate = event(ModificationType::FloatingRateChange, "1000.00");
  LeaseModification negative = no_rate;
  negative.new_borrowing_rate_percent = -1;
  // Scope and rate are both missing, and the scope sentence has to win. The copies below inherit
  // the missing rate, so the range check on the scope also comes before the rate check.
  LeaseModification no_scope = event(ModificationType::PartialTermination, "500.00");
  LeaseModification all_scope = no_scope;
  all_scope.scope_decrease_percent = 100;
  LeaseModification none_scope = no_scope;
  none_scope.scope_decrease_percent = 0;
  LeaseModification scope_no_rate = no_scope;
  scope_no_rate.scope_decrease_percent = 50;
  LeaseModification bulk_rate = event(ModificationType::AdHocPayment, "1000.00");
  // The rate equals the one in force and is still refused: a bulk payment may not carry a rate at
  // all. The bulk amount is missing as well, so the rate refusal comes first.
  bulk_rate.new_borrowing_rate_percent = 12;
  LeaseModification bulk_none = event(ModificationType::AdHocPayment, "1000.00");
  LeaseModification no_end = event(ModificationType::StructuralModification, "1000.00");
  no_end.new_borrowing_rate_percent = 12;
  LeaseModification early_end = no_end;
  // Row 7 begins on 2026-07-01, so this end date falls one day before the remaining term.
  early_end.new_contract_end_date = "2026-06-30";
  const std::vector<Case> cases = {
      {"stepped on a rate change", stepped,
       "Stepped remaining payments are only supported on structural modifications / term extensions."},
      {"zero payment", zero, "Modification new payment amount must be greater than zero."},
      {"no rate", no_rate, "Floating rate change requires a new borrowing rate."},
      {"negative rate", negative, "Borrowing rate cannot be negative."},
      {"no scope", no_scope, "Partial termination requires scope decrease percent (IFRS 16.46)."},
      {"all of the scope", all_scope, "Scope decrease percent must be greater than 0 and less than 100."},
      {"none of the scope", none_scope, "Scope decrease percent must be greater than 0 and less than 100."},
      {"partial without rate", scope_no_rate, "Partial termination requires a revised borrowing rate at the effective date."},
      {"bulk with a rate", bulk_rate,
       "An additional / bulk payment keeps the current discount rate. Record a floating rate change on its own date "
       "if the rate also moved."},
      {"bulk without amount", bulk_none, "Additional / bulk payment amount must be greater than zero."},
      {"structural without end", no_end, "Structural modification requires a new contract end date."},
      {"end before the remaining term", early_end, "New contract end date must be after the start of the remaining term."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new state for each case keeps a change made before a failed check from reaching the next
    // one.
    ScheduleState state = state_at("6000.00", "6000.00");
    EXPECT_EQ(error_of(apply_lease_modification(c.m, input, 12, 7, state)), c.message);
  }
  // Early termination checks no payment at all.
  ScheduleState state = state_at("6000.00", "5500.00");
  // The zero payment would be refused for a rate change. Here the liability of 6,000.00 less the
  // asset of 5,500.00 gives the gain of 500.00, and the schedule's last period becomes the event's
  // own row.
  auto ended = apply_lease_modification(event(ModificationType::EarlyTermination, "0"), input, 12, 7, state);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_EQ(ended->modification_gain_loss, dec("500.00"));
  EXPECT_EQ(state.final_period, 7u);
  EXPECT_EQ(state.liability, Decimal{});
}

TEST(ModificationEngine, PartialScopeAtTheEdgesIsAccepted) {
  // The limits 0 and 100 are excluded, but fractions close to them are valid, so the check must
  // not round the percentage to a whole number first.
  for (double scope : {0.5, 99.5}) {
    SCOPED_TRACE(scope);
    LeaseModification m = event(ModificationType::PartialTermination, "500.00");
    m.scope_decrease_percent = scope;
    m.new_borrowing_rate_percent = 12;
    ScheduleState state = state_at("5795.48", "6000.00");
    EXPECT_TRUE(apply_lease_modification(m, year_lease(PaymentTiming::Arrears), 12, 7, state));
  }
}

TEST(ModificationEngine, AdvanceLeaseModifiedInItsLastRowKeepsOnlyTheTerminalValue) {
  // Row 12 of 12 leaves a window of one row, and a lease in advance has no payment in that slot.
  // With no terminal cash either, the new liability is 0, the adjustment is 0 - 990.10, and the
  // asset would fall to 500.00 - 990.10 = -490.10 without the floor.
  LeaseModification m = event(ModificationType::FloatingRateChange, "1000.00");
  m.new_borrowing_rate_percent = 12;
  ScheduleState state = state_at("990.10", "500.00");
  auto outcome = apply_lease_modification(m, year_lease(PaymentTiming::Advance), 12, 12, state);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(state.liability, Decimal{});
  EXPECT_EQ(outcome->remeasurement_adjustment, dec("-990.10"));
  // A fall larger than the asset floors it at zero in a rate change.
  EXPECT_EQ(state.rou_carrying_amount, Decimal{});
}

TEST(ModificationEngine, IndexEscalationUnderIfrs16UsesTheEnteredRate) {
  const LeaseInput input = year_lease(PaymentTiming::Arrears);
  ScheduleState state = state_at("5795.48", "6000.00");
  // Measuring at this rate, 1.5 % a month, would give about 5,697.19 and an adjustment other than
  // zero, so the test tells the two rates apart.
  state.annual_rate_percent = 18;  // a floating rate change moved it
  auto outcome = apply_lease_modification(event(ModificationType::CpiIndexEscalation, "1000.00"), input, 12, 7, state);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(state.annual_rate_percent, 12);
  // Six payments of 1,000.00 at 1 % a month are worth 5,795.48.
  EXPECT_EQ(outcome->remeasurement_adjustment, dec("0.00"));
  EXPECT_EQ(outcome->modification_note, "CPI / index escalation \u2014 payment 1000.00, rate 12.00% p.a.");

  // A solved Day-1 rate stays: the escalation is measured at it, and a rate
  // change ends it.
  state = state_at("5795.48", "6000.00");
  // A periodic fraction, not an annual percentage: 2 % a month. Six payments of 1,000.00 are worth
  // 5,601.43 at it, against 5,795.48 at the entered rate.
  state.solved_rate = dec("0.02");
  ASSERT_TRUE(apply_lease_modification(event(ModificationType::CpiIndexEscalation, "1000.00"), input, 12, 7, state));
  EXPECT_EQ(state.liability, dec("5601.43"));
  EXPECT_EQ(state.solved_rate, dec("0.02"));
  LeaseModification change = event(ModificationType::FloatingRateChange, "1000.00");
  change.new_borrowing_rate_percent = 12;
  // The state is deliberately carried over from the escalation, so the solved rate is still
  // present when the rate change clears it and measures at 1 % a month again.
  ASSERT_TRUE(apply_lease_modification(change, input, 12, 7, state));
  EXPECT_FALSE(state.solved_rate);
  EXPECT_EQ(state.liability, dec("5795.48"));
}

TEST(ModificationEngine, SmeIndexEscalationChangesNothing) {
  LeaseInput input = year_lease(PaymentTiming::Arrears);
  input.framework = AccountingFramework::IfrsSme;
  ScheduleState state = state_at("5795.48", "6000.00");
  // The copy is taken before the call because the engine works on the state in place.
  const ScheduleState before = state;
  // 950.00 against the instalment of 1,000.00 in force gives contingent rent of -50.00, so a fall
  // is recorded with its sign.
  LeaseModification m = event(ModificationType::CpiIndexEscalation, "950.00");
  // For this note the description is put in front of the generated text, whereas for a rate change
  // it takes the place of that text.
  m.description = "July index";
  auto outcome = apply_lease_modification(m, input, 12, 7, state);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->contingent_rent, dec("-50.00"));
  EXPECT_EQ(outcome->modification_note,
            "July index \u2014 Contingent rent \u2014 CPI escalation: -50.00 per month (IFRS for SMEs Section 20: "
            "expensed as incurred, lease liability not remeasured)");
  EXPECT_EQ(state.liability, before.liability);
  EXPECT_EQ(state.payment, before.payment);
  EXPECT_EQ(state.depreciation_per_period, before.depreciation_per_period);
}

TEST(ModificationEngine, BulkPaymentOnAnEscalatingLease) {
  LeaseInput input = year_lease(PaymentTiming::Arrears);
  input.financial.payment_schedule = FixedAnnualEscalationSchedule{5};
  // The new payment equals the state's instalment, which the engine reads as no restatement, so
  // the escalating schedule does not block the event.
  LeaseModification same = event(ModificationType::AdHocPayment, "1000.00");
  same.ad_hoc_payment_amount = dec("2000.00");
  ScheduleState state = state_at("5795.48", "6000.00");
  auto kept = apply_lease_modification(same, input, 12, 7, state);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_FALSE(kept->instalment_changed);
  EXPECT_EQ(kept->modification_note, "Additional / bulk payment 2000.00 \u2014 ongoing instalment 1000.00");
  LeaseModification restated = same;
  restated.new_payment_amount = dec("800.00");
  // The message holds a run of fourteen spaces at these joins, and the comparison is exact to the
  // character.
  const std::string gap(14, ' ');
  // This runs on the state left by the accepted payment. The 1000.00 quoted in the message shows
  // that the bulk payment did not move the instalment.
  EXPECT_EQ(error_of(apply_lease_modification(restated, input, 12, 7, state)),
            "This lease has a stepped payment schedule (escalation, index or custom amounts)," + gap +
                "so the contractual instalment changes over the term and cannot be restated by an" + gap +
                "additional / bulk payment. Leave the ongoing instalment at 1000.00 and enter only the" + gap +
                "extra cash. If the contractual rent itself was renegotiated, record that as a" + gap +
                "structural modification with stepped remaining payments.");
}

TEST(ModificationEngine, BulkPaymentOverSteppedRemainingPayments) {
  // Rows 7 to 12 stepped by an earlier structural modification.
  const LeaseInput input = year_lease(PaymentTiming::Arrears);
  // The event falls on row 8, where the table holds 1,010.00. Keeping 1,000.00 still counts as
  // unchanged, because the comparison is with the state's instalment and not with the table's
  // amount for that row.
  const SteppedRemainder table = {{7, dec("1000.00")}, {8, dec("1010.00")}, {9, dec("1020.00")},
                                  {10, dec("1030.00")}, {11, dec("1040.00")}, {12, dec("1050.00")}};
  struct Case {
    const char* name;
    const char* instalment;
    bool stepped_after;  // the stepped payments are still due after the bulk payment
    const char* payment_after;
  };
  for (const Case& c : std::vector<Case>{{"instalment kept", "1000.00", true, "1000.00"},
                                         {"instalment restated", "1100.00", false, "1100.00"}}) {
    SCOPED_TRACE(c.name);
    ScheduleState state = state_at("5795.48", "6000.00");
    state.stepped = table;
    LeaseModification bulk = event(ModificationType::AdHocPayment, c.instalment);
    bulk.ad_hoc_payment_amount = dec("2000.00");
    auto outcome = apply_lease_modification(bulk, input, 12, 8, state);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->instalment_changed, !c.stepped_after);
    // A kept instalment leaves the whole table in place, including row 7, which lies before the
    // event. A restated one drops the table, since one level amount then replaces the steps.
    EXPECT_EQ(state.stepped, c.stepped_after ? std::optional<SteppedRemainder>(table) : std::nullopt);
    EXPECT_EQ(state.payment, dec(c.payment_after));
  }
}

TEST(ModificationEngine, SteppedRemainder) {
  // Entries may come in any order, as the table is keyed by period. The first payment is therefore
  // the 100 of row 7, not the 300 listed first.
  const std::vector<CustomPaymentEntry> unsorted = {
      {9, dec("300"), std::nullopt}, {7, dec("100"), std::nullopt}, {8, dec("200"), std::nullopt}};
  auto table = build_stepped_remainder(unsorted, 7, 9, dec("100"));
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(table->at(8), dec("200"));
  EXPECT_EQ(error_of(build_stepped_remainder({unsorted[0], unsorted[1]}, 7, 9, dec("100"))),
            "Stepped remaining payments must supply exactly 3 amounts (one per remaining period).");
  // Three entries satisfy the count for rows 7 to 9, but row 7 appears twice and row 8 is absent,
  // so the check for consecutive periods has to catch it.
  EXPECT_EQ(error_of(build_stepped_remainder({unsorted[0], unsorted[1], unsorted[1]}, 7, 9, dec("100"))),
            "Stepped remaining payment periods must be consecutive from 7 to 9.");
  EXPECT_EQ(error_of(build_stepped_remainder(unsorted, 7, 9, dec("150"))),
            "New payment amount must equal the first stepped remaining payment.");
  // Exponents restart at the given first value: rows 7, 8 and 9 become 1, 2 and 3, so the third
  // entry holds row 9's amount of 300.
  auto stream = stepped_payment_stream(*table, 1);
  ASSERT_EQ(stream.size(), 3u);
  EXPECT_EQ(stream[2].period, 3u);
  EXPECT_EQ(stream[2].amount, dec("300"));
}

TEST(ModificationEngine, DescriptionOfSpacesReplacesTheNote) {
  LeaseModification m = event(ModificationType::FloatingRateChange, "1500");
  m.new_borrowing_rate_percent = 11.75;
  ScheduleState state = state_at("5795.48", "6000.00");
  auto generated = apply_lease_modification(m, year_lease(PaymentTiming::Arrears), 12, 7, state);
  ASSERT_TRUE(generated);
  EXPECT_EQ(generated->modification_note, "Floating rate change \u2014 payment 1500.00, rate 11.75% p.a.");
  // Spaces count as a description: the text is used as entered, neither trimmed nor treated as
  // empty.
  m.description = "   ";
  // The first call has already changed the state, so it is rebuilt to give the second event the
  // same starting point.
  state = state_at("5795.48", "6000.00");
  EXPECT_EQ(apply_lease_modification(m, year_lease(PaymentTiming::Arrears), 12, 7, state)->modification_note, "   ");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
