/*
 * Pins which time index an instalment takes, how amounts are rounded, when a flow drops out and
 * the exact message of a refusal. The tests start from a monthly lease beginning on 1 January
 * 2026, whose end date sets the number of periods, then change a few financial fields and expand
 * it. They compare the resulting flows or, through expansion_error, the text of the first fault.
 * Several tests keep changing one input, so a field set early still applies to the later checks.
 */
#include "engine/schedule/payment_expansion.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// Dereferences the parse result unchecked, so it is meant for literals known to be decimals.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// Sets no schedule, so the default one applies, which the tests below see as equal instalments. An
// end of 2026-12-31 gives 12 periods, 2027-01-31 gives 13 and 2028-12-31 gives 36.
LeaseInput lease(const char* end, PaymentTiming timing, const char* amount = "1000.00") {
  LeaseInput input;
  input.contract.start_date = "2026-01-01";
  input.contract.contract_end_date = end;
  input.financial.payment_frequency = timing;
  input.financial.payment_interval = PaymentInterval::Monthly;
  input.financial.payment_amount = dec(amount);
  return input;
}

// Success becomes the text "ok", so one string comparison covers both outcomes.
std::string expansion_error(const LeaseInput& input, bool include = false) {
  auto flows = expand_payment_schedule(input, include);
  return flows ? std::string("ok") : flows.error();
}

std::vector<std::uint32_t> periods(const std::vector<ScheduledCashFlow>& flows) {
  std::vector<std::uint32_t> out;
  for (const auto& f : flows) out.push_back(f.period);
  return out;
}

// Both ends are included: range(4, 12) holds nine indexes.
std::vector<std::uint32_t> range(std::uint32_t from, std::uint32_t to) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = from; i <= to; ++i) out.push_back(i);
  return out;
}

TEST(PaymentExpansion, TimingAndDeferralPlaceTheInstalments) {
  // In arrears the twelve payments fall at the ends of their periods, indexes 1 to 12, so nothing
  // is paid at commencement. In advance the same twelve move one index earlier, to 0 to 11.
  auto arrears = expand_payment_schedule(lease("2026-12-31", PaymentTiming::Arrears), false);
  ASSERT_TRUE(arrears) << arrears.error();
  EXPECT_EQ(periods(*arrears), range(1, 12));
  EXPECT_EQ(*commencement_payment_total(*arrears), Decimal(0));
  EXPECT_EQ(*last_paying_period(*arrears), 12u);

  auto advance = expand_payment_schedule(lease("2026-12-31", PaymentTiming::Advance), false);
  ASSERT_TRUE(advance);
  EXPECT_EQ(periods(*advance), range(0, 11));
  EXPECT_EQ(*commencement_payment_total(*advance), dec("1000.00"));

  LeaseInput deferred = lease("2026-12-31", PaymentTiming::Arrears);
  // Three months are three monthly periods, so indexes 1 to 3 carry no payment and the first falls
  // at 4.
  deferred.financial.deferred_period_months = 3;
  EXPECT_EQ(periods(*expand_payment_schedule(deferred, false)), range(4, 12));
  // A deferral longer than the term is an error, not an empty stream.
  deferred.financial.deferred_period_months = 14;
  EXPECT_EQ(expansion_error(deferred),
            "Rent-free / deferred period of 14 months covers the entire lease term; no lease payments would remain. "
            "Reduce the deferral or extend the term.");

  // A first payment on the end date, in arrears: nothing dated after the end.
  LeaseInput late = lease("2026-12-31", PaymentTiming::Arrears);
  late.financial.first_payment_date = "2026-12-31";
  auto flows = expand_payment_schedule(late, false);
  ASSERT_TRUE(flows) << flows.error();
  EXPECT_EQ(periods(*flows), std::vector<std::uint32_t>{12});
  // One day outside either end of the lease is refused, while the end date itself was accepted
  // above.
  late.financial.first_payment_date = "2027-01-01";
  EXPECT_EQ(expansion_error(late), "First payment date cannot be after the contract end date.");
  late.financial.first_payment_date = "2025-12-31";
  EXPECT_EQ(expansion_error(late), "First payment date cannot be before the lease start date.");
}

TEST(PaymentExpansion, TinyInstalmentsVanishAndTerminalCashStands) {
  // 0.004 is under one cent, so no instalment gives a flow and only the balloon remains, at index
  // 12.
  LeaseInput input = lease("2026-12-31", PaymentTiming::Arrears, "0.004");
  input.financial.balloon_payment = Decimal(500);
  auto flows = expand_payment_schedule(input, false);
  ASSERT_TRUE(flows);
  EXPECT_EQ(*flows, (std::vector<ScheduledCashFlow>{{Decimal(500), 12}}));
  EXPECT_FALSE(last_paying_period({}));

  // The sign is checked even when the residual is not included in the flows.
  input.financial.unguaranteed_residual = Decimal(-1);
  EXPECT_EQ(expansion_error(input, false), "Unguaranteed residual value cannot be negative.");
  EXPECT_EQ(expansion_error(input, true), "Unguaranteed residual value cannot be negative.");
  // The balloon of 500 is still set: 500 + 0.5 = 500.5 without the unguaranteed residual, and 30
  // more makes 530.5 with it.
  input.financial.unguaranteed_residual = Decimal(30);
  input.financial.guaranteed_residual = dec("0.5");
  EXPECT_EQ(*terminal_cash(input, false), dec("500.5"));
  EXPECT_EQ(*terminal_cash(input, true), dec("530.5"));
  EXPECT_EQ(expand_payment_schedule(input, true)->back(), (ScheduledCashFlow{dec("530.5"), 12}));
}

TEST(PaymentExpansion, CustomEntriesSortRoundAndRefuseRepeats) {
  LeaseInput input = lease("2026-12-31", PaymentTiming::Arrears);
  // Stored as periods 3, 1, 2 and expected as 1, 3. The tie 100.005 goes down to 100.00, and 0.001
  // is under a cent and drops out.
  input.financial.payment_schedule = CustomSchedule{{{3, dec("100.005"), std::nullopt},
                                                     {1, Decimal(50), std::nullopt},
                                                     {2, dec("0.001"), std::nullopt}}};
  auto flows = expand_payment_schedule(input, false);
  ASSERT_TRUE(flows);
  ASSERT_EQ(flows->size(), 2u);
  EXPECT_TRUE((*flows)[0].amount.identical(Decimal(50)));
  EXPECT_EQ((*flows)[0].period, 1u);
  EXPECT_EQ((*flows)[1].amount.to_text(), "100.00");
  EXPECT_EQ((*flows)[1].period, 3u);

  input.financial.payment_schedule = CustomSchedule{{{2, Decimal(1), std::nullopt}, {2, Decimal(2), std::nullopt}}};
  EXPECT_EQ(expansion_error(input), "Duplicate custom cash-flow period 2.");
  // Holds two faults, a repeated period 5 and a period 0 in arrears. The period 0 message is
  // expected although the repeat comes earlier in the list.
  input.financial.payment_schedule = CustomSchedule{
      {{5, Decimal(1), std::nullopt}, {5, Decimal(2), std::nullopt}, {0, Decimal(1), std::nullopt}}};
  EXPECT_EQ(expansion_error(input), "Custom cash-flow period 0 is only valid for payments in advance.");
  input.financial.payment_schedule = CustomSchedule{{{1, Decimal(-1), std::nullopt}}};
  EXPECT_EQ(expansion_error(input), "Custom cash-flow amounts cannot be negative.");
  input.financial.payment_schedule = CustomSchedule{};
  EXPECT_EQ(expansion_error(input), "Custom payment schedule requires at least one cash-flow entry.");
}

TEST(PaymentExpansion, EscalationRoundsEachYearToCents) {
  LeaseInput input = lease("2028-12-31", PaymentTiming::Advance);
  // Three years of twelve payments: 1000.00 for slots 0 to 11, 1100.00 for 12 to 23, then 1100.00
  // x 1.10 = 1210.00.
  input.financial.payment_schedule = FixedAnnualEscalationSchedule{10};
  auto flows = expand_payment_schedule(input, false);
  ASSERT_TRUE(flows);
  ASSERT_EQ(flows->size(), 36u);
  EXPECT_EQ((*flows)[11].amount.to_text(), "1000.00");
  EXPECT_EQ((*flows)[12].amount.to_text(), "1100.00");
  EXPECT_EQ((*flows)[35].amount.to_text(), "1210.00");

  input.financial.payment_schedule = FixedAnnualEscalationSchedule{3.333};
  // With yearly rounding the second step starts from 1033.33, and 1033.33 x 1.03333 rounds to
  // 1067.77. Without it the value is 1000 x 1.03333 squared, or 1067.7708889; the digits after
  // that come from 3.333 being a binary double.
  EXPECT_EQ(scheduled_instalment(input, 12, true)->to_text(), "1033.33");
  EXPECT_EQ(scheduled_instalment(input, 24, true)->to_text(), "1067.77");
  EXPECT_EQ(scheduled_instalment(input, 24, false)->to_text(), "1067.7708889000001690186238069");

  input.financial.payment_schedule = FixedAnnualEscalationSchedule{-1};
  EXPECT_EQ(expansion_error(input), "Fixed annual escalation percent cannot be negative.");
}

TEST(PaymentExpansion, KnownIndexNeedsOneFactorPerLeaseYear) {
  LeaseInput input = lease("2027-01-31", PaymentTiming::Arrears);  // 13 monthly periods
  // Thirteen periods are one full year and one month, so a second factor is needed for the started
  // year.
  input.financial.payment_schedule = KnownIndexSchedule{{1, 2, 3}};
  EXPECT_EQ(expansion_error(input),
            "Known index schedule requires exactly 2 annual factors (Y0 to Y1); received 3.");
  input.financial.payment_schedule = KnownIndexSchedule{{50, -2}};
  EXPECT_EQ(expansion_error(input), "Known index increase for Y1 cannot be negative.");
  input.financial.payment_schedule = KnownIndexSchedule{{50, 5}};
  auto flows = expand_payment_schedule(input, false);
  ASSERT_TRUE(flows);
  EXPECT_EQ(flows->front().amount, dec("1000.00"));  // Y0 is never applied
  EXPECT_EQ(flows->back().amount, dec("1050.00"));
  input.financial.payment_schedule = KnownIndexSchedule{};
  // Calling scheduled_instalment directly shows that it reports a missing factor itself: first for
  // an empty list, then for slot 12, which lies in year 1 when only Y0 is given.
  EXPECT_EQ(scheduled_instalment(input, 0, true).error(), "Known index schedule requires at least one year factor.");
  input.financial.payment_schedule = KnownIndexSchedule{{0}};
  EXPECT_EQ(scheduled_instalment(input, 12, true).error(), "Known index schedule is missing a required annual factor.");
}

TEST(PaymentExpansion, ContractualExceptionsReplaceTheirPayment) {
  LeaseInput input = lease("2026-12-31", PaymentTiming::Advance);
  // Replaces the schedule on the shared input, so after a call the input still holds the last list
  // tried.
  auto with = [&](std::vector<CustomPaymentEntry> exceptions) {
    input.financial.payment_schedule = LevelWithExceptionsSchedule{std::move(exceptions)};
    return expansion_error(input);
  };
  EXPECT_EQ(with({}),
            "Level with contractual exceptions requires at least one exception; use a level schedule if the "
            "contract has none.");
  // Payments are numbered from 1, so 0 and 13 both lie outside a lease of 12.
  EXPECT_EQ(with({{13, Decimal(5), std::nullopt}}),
            "Contractual exception payment 13 is outside this lease's 12 contractual payments.");
  EXPECT_EQ(with({{0, Decimal(5), std::nullopt}}),
            "Contractual exception payment 0 is outside this lease's 12 contractual payments.");
  EXPECT_EQ(with({{2, Decimal(-5), std::nullopt}}), "Contractual exception amount for payment 2 cannot be negative.");
  // One entry names payment 3 by number, the other by its date; in advance from 1 January the
  // third payment is due on 1 March, so they collide.
  EXPECT_EQ(with({{3, Decimal(5), std::nullopt}, {0, Decimal(6), "2026-03-01"}}),
            "Duplicate contractual exception for payment 3.");
  // A date between two payment dates is refused, not moved to the nearest.
  EXPECT_EQ(with({{0, Decimal(6), "2026-02-15"}}),
            "Payment date 2026-02-15 is not a payment date on this schedule. The nearest payment dates are "
            "2026-02-01 and 2026-03-01.");
  ASSERT_EQ(with({{0, Decimal(6), "2026-03-01"}, {12, Decimal(0), std::nullopt}}), "ok");
  auto flows = *expand_payment_schedule(input, false);
  ASSERT_EQ(flows.size(), 11u);  // the zero final payment gives no flow
  // Payment 3 sits at time index 2 in advance, and slots count from 0, so slot 2 below is the same
  // payment.
  EXPECT_EQ(flows[2], (ScheduledCashFlow{Decimal(6), 2}));
  EXPECT_EQ(flows[3], (ScheduledCashFlow{dec("1000.00"), 3}));
  EXPECT_EQ(*scheduled_instalment(input, 2, false), Decimal(6));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
