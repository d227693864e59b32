/*
 * Tests for the modification previews and the entity prime plan, which set engine results against
 * figures worked out here. A small model in decimals discounts payment flows and rolls the
 * liability of lease A period by period, and the tests compare its instalments, liabilities and
 * rates with what the solvers return. Fixture helpers then vary lease A by payment timing,
 * balloon, exceptions or earlier events, so that a test changes one condition at a time. Where a
 * variation moves the liability, the opening balance comes from the derivation itself, and the
 * model checks only the instalment or rate built on it. The plan tests come last and lean on the
 * solver results already established for single changes.
 */
#include "engine/previews/modification_previews.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testing/lease_fixtures.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// ---- An independent model in plain core decimals -----------------------------
// Nothing below calls the engine: the liability rolled period by period, the
// level instalment as the balance over the sum of discount factors, and a
// rate checked by the present values on either side of its last place.

using namespace testing;  // dec, c2, add, sub, mul, div, lease_a
Decimal monthly(const Decimal& percent) { return div(percent, Decimal(1200)); }

// Sum of amount / (1 + r)^t over the flows.
struct Flow {
  Decimal amount;
  // Whole periods between the valuation date and the payment; 0 would leave the amount
  // undiscounted.
  int t;
};
// The result is not rounded here, so a caller decides where rounding falls. At a rate of 0 each
// factor stays 1 and the value is the plain sum of the amounts.
Decimal pv(const std::vector<Flow>& flows, const Decimal& r) {
  Decimal total;
  for (const Flow& f : flows) {
    Decimal factor(1);
    // The factor is rebuilt from 1 for each flow, so flows may come in any order and two may share
    // an exponent, as a balloon and the last instalment do in arrears.
    for (int i = 0; i < f.t; ++i) factor = mul(factor, add(Decimal(1), r));
    total = add(total, div(f.amount, factor));
  }
  return total;
}
// Both ends are included: 1 to 48 gives 48 flows. The position in the vector is t - first, which
// matters to a test that overwrites a single flow.
std::vector<Flow> level(const Decimal& payment, int first, int last) {
  std::vector<Flow> flows;
  for (int t = first; t <= last; ++t) flows.push_back({payment, t});
  return flows;
}

// The opening liability of period p of a level lease rolled by hand: 60
// payments at 10.5 %, in arrears (exponents 1..60) or in advance (the first
// paid at commencement, the rest at 1..59).
Decimal opening(int p, bool advance = false, const Decimal& payment = dec("10000.00")) {
  const Decimal r = monthly(dec("10.5"));
  // In advance the commencement payment is not part of the liability, so only 59 payments are
  // discounted, against 60 in arrears.
  Decimal balance = c2(pv(level(payment, 1, advance ? 59 : 60), r));
  for (int period = 1; period < p; ++period) {
    // Period 1 in advance deducts nothing, because the payment at commencement was already left
    // out of the starting balance; deducting it here would count it twice.
    const Decimal paid = advance ? (period == 1 ? Decimal{} : payment) : payment;
    if (advance) {
      // The payment due at the start of the period falls before interest.
      const Decimal after = c2(sub(balance, paid));
      balance = c2(add(after, c2(mul(after, r))));
      continue;
    }
    // In arrears interest accrues on the whole opening balance and the rest of the payment reduces
    // it. From 390,573.44 at 0.00875 the interest is about 3,417.52, so 6,582.48 of a 10,000.00
    // payment is repaid and the next period opens at 383,990.96.
    const Decimal interest = c2(mul(balance, r));
    balance = c2(sub(balance, c2(sub(paid, interest))));
  }
  return balance;
}

// The instalment that repays `balance` at exponents 1..k at the annual percent.
Decimal instalment(const Decimal& balance, const Decimal& percent, int k) {
  // Dividing by the value of a payment of 1 gives the level payment. For 48 payments at 11.75 %
  // that value is about 38.15, and 390,573.44 over it gives 10,237.42. At 0 % it is simply 48.
  return c2(div(balance, pv(level(Decimal(1), 1, k), monthly(percent))));
}

// The flows are worth `liability` between the rates half a last place (of
// four) either side of the annual percent.
::testing::AssertionResult rounds_to(const Decimal& percent, const std::vector<Flow>& flows,
                                     const Decimal& liability) {
  // For 11.7635 the flows are valued at 11.76345 and 11.76355. Present value falls as the rate
  // rises, provided the amounts are positive, so the lower rate gives the higher value. The names
  // above and below refer to these values, not to the rates.
  const Decimal half = dec("0.00005");
  const Decimal above = pv(flows, monthly(sub(percent, half)));
  const Decimal below = pv(flows, monthly(add(percent, half)));
  if (above >= liability && liability >= below) return ::testing::AssertionSuccess();
  // The message carries both present values, so a failed check shows on which side the liability
  // lies and by how much.
  return ::testing::AssertionFailure() << percent.to_text() << " does not bracket " << liability.to_text() << ": "
                                       << above.to_text() << " .. " << below.to_text();
}

// ---- Fixtures ------------------------------------------------------------------

// A with its payments in advance.
LeaseInput lease_a_advance() {
  LeaseInput input = lease_a();
  input.financial.payment_frequency = PaymentTiming::Advance;
  return input;
}
// Takes the lease by value and returns the changed copy, so the helpers can be nested to combine a
// balloon with exceptions or payments in advance.
LeaseInput with_balloon(LeaseInput input, const char* amount) {
  input.financial.balloon_payment = dec(amount);
  return input;
}
LeaseInput with_exceptions(LeaseInput input, std::vector<CustomPaymentEntry> exceptions) {
  // Replaces the whole payment schedule. Each entry starts with the number of the payment it
  // overrides, counted from 1 at the start of the lease; payments without an entry keep the
  // regular instalment.
  input.financial.payment_schedule = LevelWithExceptionsSchedule{std::move(exceptions)};
  return input;
}
// Date and period are set separately and must agree, as nothing here derives one from the other.
// Period 1 starts on 2026-03-01, so 2027-03-01 goes with 13, 2027-06-01 with 16 and 2027-09-01
// with 19.
LeaseModification rate_change(const char* date, std::uint32_t period, double rate, const char* payment) {
  LeaseModification m;
  m.modification_type = ModificationType::FloatingRateChange;
  m.effective_date = date;
  m.effective_from_period = period;
  m.new_borrowing_rate_percent = rate;
  m.new_payment_amount = dec(payment);
  return m;
}

// Passed as year_end_month to the solver and plan calls. The hand model takes no year end, so its
// expected figures do not depend on this month.
constexpr std::uint32_t kYearEnd = 2;

// Lowers the liability in period 13 without repricing the lease. It carries a new payment amount,
// but current_payment_amount passes over additional payments, so the instalment in force still
// comes from elsewhere.
LeaseModification bulk_payment(const char* amount) {
  LeaseModification m;
  m.modification_type = ModificationType::AdHocPayment;
  m.effective_date = "2027-03-01";
  m.effective_from_period = 13;
  m.ad_hoc_payment_amount = dec(amount);
  m.new_payment_amount = dec("10000.00");
  return m;
}

// The balance after 12 payments, with 48 still to come. It holds only for lease A in arrears with
// no earlier event; the variants read opening_liability from their derivation instead.
const Decimal kLiability13 = opening(13);

// ---- Derive payment and derive rate on A ------------------------------------------

TEST(ModificationPreviews, PaymentAtANewRateRepaysTheLiabilityAtTheEffectiveDate) {
  // Pins the hand model to a literal first, so an error in the model stops the test before it can
  // be mistaken for an engine difference.
  ASSERT_EQ(kLiability13, dec("390573.44"));
  auto derived = solve_modification_payment(lease_a(), kYearEnd, "2027-03-01", 11.75);
  ASSERT_TRUE(derived) << derived.error();
  const Decimal expected = instalment(kLiability13, dec("11.75"), 48);
  EXPECT_EQ(expected, dec("10237.42"));
  EXPECT_EQ(derived->opening_liability, kLiability13);
  EXPECT_EQ(derived->remaining_periods, 48u);
  EXPECT_EQ(derived->derived_payment_amount, expected);
  EXPECT_EQ(derived->annual_rate_percent, dec("11.75"));
  EXPECT_EQ(derived->previous_payment_amount, dec("10000.00"));
  EXPECT_EQ(derived->payment_change_percent, c2(mul(div(sub(expected, dec("10000")), dec("10000")), Decimal(100))));
  EXPECT_EQ(derived->payment_change_percent, dec("2.37"));
  // The move is from the 10.5 in force to 11.75, times 100 to turn percent into basis points.
  EXPECT_EQ(derived->rate_change_basis_points, dec("125.0"));
  EXPECT_FALSE(derived->instalment_move_outruns_rate_move);
}

TEST(ModificationPreviews, RateAQuotedInstalmentImplies) {
  auto derived = solve_modification_rate(lease_a(), kYearEnd, "2027-03-01", dec("10240.00"));
  ASSERT_TRUE(derived) << derived.error();
  EXPECT_EQ(derived->opening_liability, kLiability13);
  EXPECT_EQ(derived->remaining_periods, 48u);
  EXPECT_EQ(derived->implied_annual_rate_percent, dec("11.7635"));
  // The literal above fixes the four-place result; this check shows independently of the engine
  // that 48 payments of 10,240.00 at that rate are worth the liability.
  EXPECT_TRUE(rounds_to(derived->implied_annual_rate_percent, level(dec("10240.00"), 1, 48), kLiability13));
  EXPECT_EQ(derived->day1_annual_rate_percent, dec("10.5000"));
  // 11.7635 less 10.5 is 1.2635 points or 126.35 basis points, which becomes 126.4 at one place.
  EXPECT_EQ(derived->divergence_basis_points, dec("126.4"));
  EXPECT_FALSE(derived->exceeds_typical_movement);
}

// With the rate taken as 0 nothing is discounted, so the instalment is 390,573.44 / 48, or
// 8,136.95, and the rate change is the full 10.5 points downwards.
TEST(ModificationPreviews, RateThatIsNotFiniteCountsZero) {
  auto derived = solve_modification_payment(lease_a(), kYearEnd, "2027-03-01", std::nan(""));
  ASSERT_TRUE(derived) << derived.error();
  EXPECT_EQ(derived->derived_payment_amount, c2(div(kLiability13, Decimal(48))));
  EXPECT_EQ(derived->annual_rate_percent, Decimal{});
  EXPECT_EQ(derived->rate_change_basis_points, dec("-1050.0"));
}

TEST(ModificationPreviews, InstalmentAndRateInForce) {
  // Carries a payment and a rate that both differ from the expected ones, so reading either from a
  // termination would fail the case.
  LeaseModification termination = rate_change("2027-06-01", 16, 9.0, "12000.00");
  termination.modification_type = ModificationType::EarlyTermination;
  LeaseModification bulk = bulk_payment("5000.00");
  bulk.new_payment_amount = dec("13000.00");
  LeaseModification unpriced = rate_change("2027-09-01", 19, 0, "0");
  // An absent rate is not the same as a rate of 0. With the field empty the rate in force falls
  // back to the lease's 10.5, not to the 12.0 of the earlier rate change.
  unpriced.new_borrowing_rate_percent.reset();
  LeaseModification structural = rate_change("2027-09-01", 19, 14.0, "11000.00");
  structural.modification_type = ModificationType::StructuralModification;
  struct Case {
    const char* name;
    std::vector<LeaseModification> events;
    const char* payment;
    double rate;
  };
  const std::vector<Case> cases = {
      {"none", {}, "10000.00", 10.5},
      {"termination and bulk skipped", {rate_change("2027-03-01", 13, 12.0, "10500.00"), termination, bulk}, "10500.00", 12.0},
      {"zero amount skipped, last rate change carries none",
       {rate_change("2027-03-01", 13, 12.0, "10500.00"), unpriced}, "10500.00", 10.5},
      {"a structural change sets the instalment, not the rate",
       {rate_change("2027-03-01", 13, 12.0, "10500.00"), structural}, "11000.00", 12.0},
  };
  // The two figures are searched for separately, so they may come from different events: in the
  // structural case 11,000.00 is from the second event and 12.0 from the first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaseInput input = lease_a();
    input.modifications = c.events;
    EXPECT_EQ(current_payment_amount(input), dec(c.payment));
    EXPECT_EQ(current_annual_rate_percent(input), c.rate);
  }
}

TEST(ModificationPreviews, AdvancePaymentRepaysOverTheRemainingInstalments) {
  auto derived = solve_modification_payment(lease_a_advance(), kYearEnd, "2027-03-01", 11.75);
  ASSERT_TRUE(derived) << derived.error();
  // The instalment due on the effective date itself is not among the remaining ones, so period 13
  // leaves 60 - 13 = 47, one fewer than in arrears.
  EXPECT_EQ(derived->remaining_periods, 47u);
  EXPECT_EQ(derived->derived_payment_amount, instalment(derived->opening_liability, dec("11.75"), 47));
}

// ---- Refusals, whole texts ---------------------------------------------------------

struct Refusal {
  const char* name;
  LeaseInput input;
  const char* date;
  bool rate;          // derive rate (value a payment) or derive payment (value a percent)
  // Kept as text because its type depends on the flag above: an exact decimal amount for a rate, a
  // double for a payment. It must parse as a number in either case.
  const char* value;
  std::string message;
};

// Changes only the policy flags that put the lease on the expense path. Both solvers and the prime
// plan refuse this lease, each with a text of its own.
LeaseInput expensed_a() {
  LeaseInput input = lease_a();
  input.ifrs16_exemptions = LeasePolicy{false, true};
  return input;
}

TEST(ModificationPreviews, RefusalsNameTheirCause) {
  // Each input is chosen to reach one cause. A payment of 1.00 brings in 48.00 even undiscounted,
  // far short of 390,573.44. 2031-02-01 is period 60, which in advance leaves no instalment
  // although the balloon is still due. At 0 % the 3,000,000.00 balloon counts in full, so nothing
  // is left for instalments to repay. 2030-12-01 is period 58, from where the three exceptions are
  // all the payments there are.
  const std::vector<Refusal> cases = {
      {"no rate reproduces", lease_a(), "2027-03-01", true, "1.00",
       "No rate reproduces a payment of 1.00 against a liability of 390573.44 over 48 remaining periods. Check the "
       "payment amount."},
      {"zero payment", lease_a(), "2027-03-01", true, "0",
       "Enter a new payment amount greater than zero to derive the rate."},
      {"negative rate", lease_a(), "2027-03-01", false, "-1", "New borrowing rate cannot be negative."},
      {"before the start", lease_a(), "2026-02-01", true, "10000",
       "Effective date must be on or after the lease start date."},
      {"after the last row, rate", lease_a(), "2031-06-01", true, "10000",
       "Effective date falls outside the lease schedule — no liability to re-rate."},
      {"after the last row, payment", lease_a(), "2031-06-01", false, "11",
       "Effective date falls outside the lease schedule — no liability to re-rate."},
      {"advance, last period, rate", with_balloon(lease_a_advance(), "50000.00"), "2031-02-01", true, "10000",
       "No payments remain after that date, so no rate can be derived."},
      {"advance, last period, payment", with_balloon(lease_a_advance(), "50000.00"), "2031-02-01", false, "11",
       "No payments remain after that date, so no payment can be derived."},
      {"expensed, rate", expensed_a(), "2027-03-01", true, "10000",
       "This lease is expensed rather than capitalised, so it carries no liability to derive a rate from."},
      {"expensed, payment", expensed_a(), "2027-03-01", false, "11",
       "This lease is expensed rather than capitalised, so it carries no liability to derive a payment from."},
      // A balloon worth more at the new rate than the liability at the old one.
      {"balloon covers", with_balloon(lease_a(), "3000000.00"), "2027-03-01", false, "0",
       "The terminal balloon or guaranteed residual already covers the outstanding liability at that rate, so no "
       "instalment can be derived."},
      {"only exceptions left", with_exceptions(lease_a(), {{58, dec("9000.00"), {}}, {59, dec("9000.00"), {}}, {60, dec("9000.00"), {}}}),
       "2030-12-01", false, "11",
       "Every remaining instalment is a named contractual exception, so a regular instalment cannot be derived. "
       "Capture the rate change as a structural modification with stepped remaining payments instead."},
      {"exceptions and balloon cover", with_balloon(with_exceptions(lease_a(), {{60, dec("3000000.00"), {}}}), "3000000.00"),
       "2027-03-01", false, "0",
       "The remaining contractual exceptions and terminal cash already cover the outstanding liability at that "
       "rate, so no instalment can be derived."},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.rate) {
      auto derived = solve_modification_rate(c.input, kYearEnd, c.date, dec(c.value));
      ASSERT_FALSE(derived);
      // Compared as a whole, figures included, because this text is what the user sees.
      EXPECT_EQ(derived.error(), c.message);
    } else {
      auto derived = solve_modification_payment(c.input, kYearEnd, c.date, std::stod(c.value));
      ASSERT_FALSE(derived);
      EXPECT_EQ(derived.error(), c.message);
    }
  }
}

// ---- Flags -------------------------------------------------------------------------

TEST(ModificationPreviews, LargeMoveFlagIsStrictlyAbove300BasisPoints) {
  // The cases sit at the limit and just past it: 13.5000 is exactly 300.0 above the 10.5 of day
  // one and does not flag, while 13.5010 gives 300.1 and does.
  struct Case {
    const char* payment;
    const char* implied;
    const char* divergence;
    bool flag;
  };
  // Instalments a cent apart imply rates a last place apart near 13.5 %.
  const std::vector<Case> cases = {
      {"10575.29", "13.5000", "300.0", false},
      {"10575.48", "13.5010", "300.1", true},
      {"10672.99", "14.0000", "350.0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payment);
    auto derived = solve_modification_rate(lease_a(), kYearEnd, "2027-03-01", dec(c.payment));
    ASSERT_TRUE(derived) << derived.error();
    // Checks the table's own expected rate against the hand model before the engine is compared
    // with it.
    EXPECT_TRUE(rounds_to(dec(c.implied), level(dec(c.payment), 1, 48), kLiability13));
    EXPECT_EQ(derived->implied_annual_rate_percent, dec(c.implied));
    EXPECT_EQ(derived->divergence_basis_points, mul(sub(dec(c.implied), dec("10.5")), Decimal(100)).round_dp(1, RoundingMode::HalfEven));
    EXPECT_EQ(derived->divergence_basis_points, dec(c.divergence));
    EXPECT_EQ(derived->exceeds_typical_movement, c.flag);
  }
}

TEST(ModificationPreviews, DayOneRateStaysTheComparisonAfterAnEarlierRateChange) {
  LeaseInput moved = lease_a();
  // After this event the rate in force is 13.5, so a divergence measured from it would differ from
  // the one expected here, which still starts at the borrowing rate of 10.5.
  moved.modifications.push_back(rate_change("2026-04-01", 2, 13.5, "10400.00"));
  auto derived = solve_modification_rate(moved, kYearEnd, "2027-03-01", dec("10575.29"));
  ASSERT_TRUE(derived) << derived.error();
  EXPECT_EQ(derived->day1_annual_rate_percent, dec("10.5000"));
  EXPECT_EQ(derived->divergence_basis_points,
            mul(sub(derived->implied_annual_rate_percent, dec("10.5")), Decimal(100)).round_dp(1, RoundingMode::HalfEven));
}

TEST(ModificationPreviews, InstalmentMoveOutrunsASmallRateMove) {
  struct Case {
    const char* bulk;  // a bulk payment in period 13 leaves the instalment in force at 10,000.00
    bool flag;
  };
  // The rate moves 25 basis points in each case. The bulk payments lower the instalment by about 6
  // %, about 4 % and exactly 5 %, so the flag needs a move above 5 % and counts a fall as well as
  // a rise.
  const std::vector<Case> cases = {{"24700.00", true}, {"17050.00", false}, {"20881.65", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bulk);
    LeaseInput input = lease_a();
    input.modifications.push_back(bulk_payment(c.bulk));
    // The effective date is one period after the bulk payment, so the opening balance of period 14
    // already reflects it and 47 payments remain.
    auto derived = solve_modification_payment(input, kYearEnd, "2027-04-01", 10.75);
    ASSERT_TRUE(derived) << derived.error();
    const Decimal expected = instalment(derived->opening_liability, dec("10.75"), 47);
    const Decimal change = c2(mul(div(sub(expected, dec("10000")), dec("10000")), Decimal(100)));
    EXPECT_EQ(derived->derived_payment_amount, expected);
    EXPECT_EQ(derived->payment_change_percent, change);
    EXPECT_EQ(derived->rate_change_basis_points, dec("25.0"));
    EXPECT_EQ(derived->instalment_move_outruns_rate_move, c.flag);
  }
  // The last case moves the instalment by exactly 5 %.
  LeaseInput exact = lease_a();
  exact.modifications.push_back(bulk_payment("20881.65"));
  // Confirms that the third amount really lands on the limit; otherwise its unset flag would say
  // nothing about the boundary.
  EXPECT_EQ(solve_modification_payment(exact, kYearEnd, "2027-04-01", 10.75)->payment_change_percent, dec("-5.00"));
}

TEST(ModificationPreviews, RemainingExceptionKeepsItsAmountInTheRateFlows) {
  // Payment 30 is 50,000.00: the 18th remaining payment from period 13.
  const LeaseInput input = with_exceptions(lease_a(), {{30, dec("50000.00"), {}}});
  auto derived = solve_modification_rate(input, kYearEnd, "2027-03-01", dec("10240.00"));
  ASSERT_TRUE(derived) << derived.error();
  std::vector<Flow> flows = level(dec("10240.00"), 1, 48);
  // Index 17 holds t = 18, since the flows start at t = 1 with payment 13 and 30 - 13 = 17. Only
  // the other 47 flows take the quoted instalment.
  flows[17].amount = dec("50000.00");
  EXPECT_TRUE(rounds_to(derived->implied_annual_rate_percent, flows, derived->opening_liability));
}

// ---- Terminal cash in the derive-rate flows ------------------------------------------

TEST(ModificationPreviews, BalloonFallsAtTheEndOfTheLastPeriod) {
  // In advance the balloon is one period after the last instalment; in arrears with it.
  for (bool advance : {true, false}) {
    SCOPED_TRACE(advance ? "advance" : "arrears");
    const LeaseInput input = with_balloon(advance ? lease_a_advance() : lease_a(), "50000.00");
    auto derived = solve_modification_rate(input, kYearEnd, "2027-03-01", dec("10100.00"));
    ASSERT_TRUE(derived) << derived.error();
    const int k = advance ? 47 : 48;
    EXPECT_EQ(derived->remaining_periods, static_cast<std::uint32_t>(k));
    std::vector<Flow> flows = level(dec("10100.00"), 1, k);
    // The exponent is 48 for both timings, whereas the last instalment is at 47 in advance and 48
    // in arrears. The balloon is not counted in remaining_periods.
    flows.push_back({dec("50000.00"), 48});
    EXPECT_TRUE(rounds_to(derived->implied_annual_rate_percent, flows, derived->opening_liability));
  }
}

// ---- Entity prime ------------------------------------------------------------------

LeaseRecord follower(LeaseInput input, double spread) {
  LeaseRecord lease;
  lease.id = "lease-1";
  lease.input = std::move(input);
  lease.follow_entity_prime = true;
  lease.prime_spread_percent = spread;
  return lease;
}

TEST(EntityPrimePlan, FollowerGetsOneRateChangeInItsTerm) {
  // The changes are given out of order and one precedes the start on 2026-03-01. That date is
  // skipped and reported while the other is still planned.
  auto plan = plan_entity_prime_change(follower(lease_a(), 0), kYearEnd,
                                       {{"2027-03-01", 11.75}, {"2026-01-01", 12.0}}, std::nullopt);
  ASSERT_TRUE(plan) << plan.error();
  ASSERT_EQ(plan->modifications.size(), 1u);
  const LeaseModification& m = plan->modifications[0];
  EXPECT_EQ(m.modification_type, ModificationType::FloatingRateChange);
  EXPECT_EQ(m.effective_date, std::optional<std::string>("2027-03-01"));
  EXPECT_EQ(m.effective_from_period, 13u);
  EXPECT_EQ(m.new_payment_amount, instalment(kLiability13, dec("11.75"), 48));
  EXPECT_EQ(m.new_payment_amount, dec("10237.42"));
  EXPECT_EQ(m.new_borrowing_rate_percent, std::optional<double>(11.75));
  EXPECT_EQ(m.description, "Follow entity prime — 11.75% p.a. (spread +0.00 pp)");
  // A rate change must leave the fields of other kinds of modification empty.
  EXPECT_FALSE(m.settlement_amount || m.remaining_payments || m.ad_hoc_payment_amount || m.new_contract_end_date);
  ASSERT_EQ(plan->changes.size(), 1u);
  EXPECT_EQ(plan->changes[0].remeasurement_adjustment, dec("0.00"));
  EXPECT_EQ(plan->total_remeasurement, dec("0.00"));
  EXPECT_EQ(plan->current_rate_percent, 10.5);
  EXPECT_EQ(plan->current_payment_amount, dec("10000.00"));
  EXPECT_EQ(plan->new_rate_percent, 11.75);
  EXPECT_EQ(plan->new_payment_amount, dec("10237.42"));
  EXPECT_EQ(plan->skipped_dates, std::vector<std::string>{"2026-01-01"});
  EXPECT_EQ(plan->note, std::optional<std::string>("Skipped 1 prime date(s) outside this lease term."));
}

// 11.75 less 0.9 gives 10.85. With prime at 1.0 and a spread of -2 the sum is -1, which is held at
// 0, so the instalment is the liability over 48. The description shows the floored rate but the
// spread as entered.
TEST(EntityPrimePlan, SpreadSignAndAFloorAtZero) {
  auto negative = plan_entity_prime_change(follower(lease_a(), -0.9), kYearEnd, {{"2027-03-01", 11.75}}, std::nullopt);
  ASSERT_TRUE(negative) << negative.error();
  EXPECT_EQ(negative->modifications.at(0).description, "Follow entity prime — 10.85% p.a. (spread -0.90 pp)");
  EXPECT_FALSE(negative->note);

  auto floored = plan_entity_prime_change(follower(lease_a(), -2), kYearEnd, {{"2027-03-01", 1.0}}, std::nullopt);
  ASSERT_TRUE(floored) << floored.error();
  EXPECT_EQ(floored->modifications.at(0).new_borrowing_rate_percent, std::optional<double>(0.0));
  EXPECT_EQ(floored->modifications.at(0).new_payment_amount, c2(div(kLiability13, Decimal(48))));
  EXPECT_EQ(floored->modifications.at(0).description, "Follow entity prime — 0.00% p.a. (spread -2.00 pp)");
}

TEST(EntityPrimePlan, Refusals) {
  LeaseRecord custom = follower(lease_a(), 0);
  // A single entry equal to the regular instalment is enough to be refused, so the kind of
  // schedule decides and not its amounts.
  custom.input.financial.payment_schedule = CustomSchedule{{{1, dec("10000.00"), {}}}};
  LeaseRecord not_following = follower(lease_a(), 0);
  not_following.follow_entity_prime = false;
  LeaseRecord occupied = follower(lease_a(), 0);
  occupied.input.modifications.push_back(rate_change("2027-03-01", 13, 11.0, "10100.00"));
  LeaseRecord later = follower(lease_a(), 0);
  // This event sits in period 16, after the planned change in period 13. The plan refuses it even
  // though period 13 itself is free.
  later.input.modifications.push_back(rate_change("2027-06-01", 16, 11.0, "10100.00"));
  struct Case {
    const char* name;
    LeaseRecord lease;
    std::vector<EntityPrimeChange> changes;
    std::string message;
  };
  // The percents lie just outside the closed range of 0 to 100. The repeated date has another one
  // between its two entries, so comparing neighbours in input order would miss it.
  const std::vector<Case> cases = {
      {"expensed", follower(expensed_a(), 0), {{"2027-03-01", 11.75}}, std::string(kPrimeNotReplannedExpensed)},
      {"custom schedule", custom, {{"2027-03-01", 11.75}}, std::string(kPrimeNotReplannedStepped)},
      {"not following", not_following, {{"2027-03-01", 11.75}}, "This lease does not follow entity prime."},
      {"no change", follower(lease_a(), 0), {}, "Select at least one dated prime change."},
      // A date in the middle of the term would compile; the refusal comes first.
      {"two on one date", follower(lease_a(), 0), {{"2027-03-01", 11.75}, {"2026-06-01", 11.0}, {"2027-03-01", 12.0}},
       "Two rates have the same date (2027-03-01). Keep one rate for that day."},
      {"above 100", follower(lease_a(), 0), {{"2027-03-01", 100.01}}, "Entity prime must be between 0% and 100%."},
      {"below 0", follower(lease_a(), 0), {{"2027-03-01", -0.01}}, "Entity prime must be between 0% and 100%."},
      {"unreadable date", follower(lease_a(), 0), {{"2027/03/01", 11.0}}, "Invalid date '2027/03/01'. Use YYYY-MM-DD."},
      {"occupied period", occupied, {{"2027-03-01", 11.75}},
       "A modification already exists on schedule period 13. Choose another effective date."},
      {"later event", later, {{"2027-03-01", 11.75}},
       "An event is already recorded on schedule period 16, after this effective date (period 13). Record the prime "
       "reset on or after that date, or remove the later event first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = plan_entity_prime_change(c.lease, kYearEnd, c.changes, std::nullopt);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error(), c.message);
  }
}

TEST(EntityPrimePlan, EachDerivationReadsTheChangesPlannedBeforeIt) {
  // A bulk payment leaves 10,000.00 in force on a smaller liability. The first
  // change moves the rate by exactly 50 bp, which does not flag; the second,
  // 25 bp above the first, is compared with the first's instalment and rate.
  LeaseRecord lease = follower(lease_a(), 0);
  lease.input.modifications.push_back(bulk_payment("24700.00"));
  auto plan = plan_entity_prime_change(lease, kYearEnd, {{"2027-04-01", 10.0}, {"2027-07-01", 10.25}}, std::nullopt);
  ASSERT_TRUE(plan) << plan.error();
  ASSERT_EQ(plan->modifications.size(), 2u);
  const Decimal first = plan->modifications[0].new_payment_amount;
  const Decimal change = c2(mul(div(sub(first, dec("10000")), dec("10000")), Decimal(100)));
  // Makes sure the first instalment really moved by more than 5 %, so that the missing note is due
  // to the 50 basis point rate move and not to a small change in payment.
  EXPECT_GT(change.abs(), Decimal(5));
  // Measured against the original 10,000.00 and 10.5 %, the second change would be a 25 basis
  // point move with an instalment still well over 5 % lower, which is the combination that flags.
  // An empty note shows it was measured against the first change.
  EXPECT_FALSE(plan->note);
}

TEST(EntityPrimePlan, ChangesAreSortedByDateKeepingTheirPercents) {
  auto sorted = normalised_prime_changes({{"2027-03-01", 11.75}, {"2026-01-01", 12.0}, {"2026-06-01", 11.5}});
  ASSERT_TRUE(sorted) << sorted.error();
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ(*sorted, (std::vector<EntityPrimeChange>{{"2026-01-01", 12.0}, {"2026-06-01", 11.5}, {"2027-03-01", 11.75}}));
}

TEST(EntityPrimePlan, HundredPercentPasses) {
  auto plan = plan_entity_prime_change(follower(lease_a(), 0), kYearEnd, {{"2027-03-01", 100.0}}, std::nullopt);
  ASSERT_TRUE(plan) << plan.error();
  // The upper limit is included and goes through the same instalment formula, here at 100 / 1200 a
  // month.
  EXPECT_EQ(plan->modifications.at(0).new_payment_amount, instalment(kLiability13, dec("100"), 48));
}

TEST(EntityPrimePlan, NoDateInTheTerm) {
  auto plan = plan_entity_prime_change(follower(lease_a(), 0), kYearEnd,
                                       {{"2031-03-01", 11.0}, {"2026-02-28", 11.5}}, std::nullopt);
  // Having nothing to plan is a success with a note, not an error. The new instalment and rate
  // then repeat the current ones, and the skipped dates come back in date order.
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_TRUE(plan->modifications.empty());
  EXPECT_EQ(plan->note, std::optional<std::string>("None of the selected prime dates fall in this lease term."));
  EXPECT_EQ(plan->new_payment_amount, dec("10000.00"));
  EXPECT_EQ(plan->new_rate_percent, 10.5);
  EXPECT_EQ(plan->skipped_dates, (std::vector<std::string>{"2026-02-28", "2031-03-01"}));
}

TEST(EntityPrimePlan, BankInstalmentAppliesToTheLastChangeOnly) {
  // The lease id must be the one the follower helper sets.
  EntityPrimePaymentOverride bank{"lease-1", dec("10672.99")};
  auto plan = plan_entity_prime_change(follower(lease_a(), 0), kYearEnd,
                                       {{"2027-06-01", 13.0}, {"2027-03-01", 11.75}}, bank);
  ASSERT_TRUE(plan) << plan.error();
  ASSERT_EQ(plan->modifications.size(), 2u);
  // The first change: prime plus spread and the derived instalment.
  EXPECT_EQ(plan->modifications[0].new_borrowing_rate_percent, std::optional<double>(11.75));
  EXPECT_EQ(plan->modifications[0].new_payment_amount, dec("10237.42"));
  // The last: the bank's instalment and the rate it implies on the working copy.
  const LeaseModification& last = plan->modifications[1];
  EXPECT_EQ(last.new_payment_amount, dec("10672.99"));
  EXPECT_EQ(last.effective_from_period, 16u);
  LeaseInput working = lease_a();
  // The second change is solved on a lease that already holds the first, so the expected rate has
  // to be derived from the same state.
  working.modifications.push_back(plan->modifications[0]);
  auto implied = solve_modification_rate(working, kYearEnd, "2027-06-01", dec("10672.99"));
  ASSERT_TRUE(implied) << implied.error();
  // The bank's instalment takes the place of the 13.0 given as prime for that date: the rate
  // recorded is the one the instalment implies, at four places.
  EXPECT_EQ(last.new_borrowing_rate_percent, std::optional<double>(implied->implied_annual_rate_percent.to_double()));
  // The expected rate came from the engine's own solver, so it is checked here against the hand
  // model too. Period 16 leaves 60 - 16 + 1 = 45 payments.
  EXPECT_TRUE(rounds_to(implied->implied_annual_rate_percent, level(dec("10672.99"), 1, 45), implied->opening_liability));
  // The note expected at the end exists only when this flag is set, so the test stops here if it
  // is not.
  ASSERT_TRUE(implied->exceeds_typical_movement);
  // The bank's instalment at its rounded rate remeasures the liability.
  const Decimal remeasured = sub(c2(pv(level(dec("10672.99"), 1, 45), monthly(implied->implied_annual_rate_percent))),
                                 implied->opening_liability);
  EXPECT_EQ(plan->changes.at(1).remeasurement_adjustment, remeasured);
  EXPECT_EQ(plan->total_remeasurement, add(plan->changes.at(0).remeasurement_adjustment, remeasured));
  EXPECT_EQ(plan->note, "Bank instalment implies a " + implied->divergence_basis_points.to_text() +
                            " bp move from Day 1 — check it is a rate reset.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
