/*
 * Checks the decimal arithmetic behind lease discounting: periodic and annual rates, growth
 * factors, present values of payment streams, and the solver that finds a rate from a price.
 * Streams pair an amount with the exponent it is discounted by; they come from
 * level_payment_stream, a written list or an expanded LeaseInput, and go on to the valuation
 * functions or the solver. Several results are rebuilt by a second route, such as step by step
 * multiplication or explicit divisions. Comparison is on text where the digits matter, and on
 * value or cents elsewhere.
 */
#include "engine/rates/lease_rates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/checks/input_checks.hpp"
#include "engine/schedule/payment_expansion.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// Dereferences the parse result unchecked, so `text` has to be a valid decimal.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// Identical value and scale: the digits the kernels produce, not just the value.
void expect_digits(const Result<Decimal>& actual, const char* expected) {
  // ASSERT_TRUE leaves this helper only, so the calling test goes on; it is needed to keep the
  // next line from dereferencing a failed result.
  ASSERT_TRUE(actual) << actual.error();
  EXPECT_EQ(actual->to_text(), expected);
}


// The rate is percent / 100 / payments per year: 10.5 / 100 / 12 = 0.00875. NaN and infinity give
// a zero rate, not an error.
TEST(LeaseRates, PeriodicRateOfAnAnnualPercent) {
  struct Case {
    double percent;
    PaymentInterval interval;
    const char* rate;
  } cases[] = {
      {12, PaymentInterval::Monthly, "0.01"},
      {12, PaymentInterval::Quarterly, "0.03"},
      {12, PaymentInterval::Annually, "0.12"},
      {8.5, PaymentInterval::Monthly, "0.0070833333333333333333333333"},
      {10.5, PaymentInterval::Monthly, "0.00875"},
      {0, PaymentInterval::Monthly, "0"},
      {std::nan(""), PaymentInterval::Monthly, "0"},
      {INFINITY, PaymentInterval::Annually, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.percent));
    EXPECT_EQ(periodic_rate_from_annual(c.percent, c.interval).to_normalized_text(), c.rate);
  }
}

// At 0.01 a month the effective rate compounds, 1.01^12 - 1 = 12.68 %, while the nominal rate only
// multiplies, 0.01 * 12 = 12.00 %.
TEST(LeaseRates, AnnualRatesOfAPeriodicRate) {
  expect_digits(annual_effective_rate_percent(dec("0.01"), PaymentInterval::Monthly), "12.682503013196972066120100");
  expect_digits(annual_nominal_rate_percent(dec("0.01"), PaymentInterval::Monthly), "12.00");
  expect_digits(annual_effective_rate_percent(dec("0.03"), PaymentInterval::Quarterly), "12.55088100");
  expect_digits(annual_effective_rate_percent(Decimal(0), PaymentInterval::Annually), "0");
  // The threshold applies to the absolute value and is strict: 9e-13 counts as zero with either
  // sign, 1e-12 does not.
  EXPECT_TRUE(is_near_zero_rate(dec("0.0000000000009")));
  EXPECT_TRUE(is_near_zero_rate(dec("-0.0000000000009")));
  EXPECT_FALSE(is_near_zero_rate(dec("0.000000000001")));
}

TEST(LeaseRates, GrowthFactorIsRepeatedExactMultiplication) {
  expect_digits(growth_factor(dec("0.01"), 0), "1");
  // Twelve factors of two places need 24 places, which fit, so the power is exact.
  expect_digits(growth_factor(dec("0.01"), 12), "1.126825030131969720661201");
  // 28 places each: every product has its last place rounded half to even.
  const Decimal r = dec("0.0070833333333333333333333333");
  auto step = growth_factor(r, 1);
  for (std::uint32_t t = 2; t <= 24; ++t) {
    // Multiplies the previous product once more. growth_factor must round after each step in the
    // same way to stay identical; repeated squaring could differ in the last place.
    step = step->rounded_mul(*Decimal(1).rounded_add(r)).value();
    auto fresh = growth_factor(r, t);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->identical(*step)) << t;
  }
  EXPECT_FALSE(growth_factor(Decimal(5), 60));  // 6^60 does not fit
}

TEST(LeaseRates, AnnuityValue) {
  expect_digits(annuity_value(dec("100"), dec("0.01"), 0), "0");
  // At zero rate the value is the plain sum, 12 * 100, compared by value so that its scale is left
  // open.
  EXPECT_EQ(*annuity_value(dec("100.00"), Decimal(0), 12), dec("1200"));
  auto annuity = annuity_value(dec("100"), dec("0.01"), 12);
  ASSERT_TRUE(annuity);
  EXPECT_EQ(annuity->to_normalized_text(), "1125.507747348463020556452979");
}

TEST(LeaseRates, NearZeroRateDiscountsOnlyTheTerminalValue) {
  const Decimal tiny = dec("0.0000000000001");
  EXPECT_EQ(*annuity_value(dec("100"), tiny, 12), dec("1200"));
  // The end position is exclusive: 1 to 13 gives the twelve exponents 1 to 12.
  const auto stream = level_payment_stream(dec("100"), 1, 13);
  EXPECT_EQ(*stream_value(stream, tiny), dec("1200"));
  EXPECT_EQ(*stream_value_tolerant(stream, tiny), dec("1200"));

  LeaseInput input;
  input.financial.balloon_payment = dec("1000");
  input.financial.guaranteed_residual = dec("500");
  auto terminal = terminal_value(input, 12, 1, tiny);
  ASSERT_TRUE(terminal);
  // Unlike the annuity and the stream, the terminal value is still discounted at a near-zero rate:
  // 1500 / (1 + 1e-13)^12 falls short of 1500 by about 2e-9.
  EXPECT_LT(*terminal, dec("1500"));
  EXPECT_GT(*terminal, dec("1499.99999"));
  // h = N - p + 1, and 1 past the final period.
  EXPECT_EQ(*terminal_value(input, 12, 1, dec("0.5")), *divide_exact(dec("1500"), *growth_factor(dec("0.5"), 12)));
  // Period 20 of 12 would give h = -7; with 1 in its place the value is 1500 / 1.5 = 1000.
  EXPECT_EQ(*terminal_value(input, 12, 20, dec("0.5")), dec("1000"));
  input.financial.balloon_payment.reset();
  input.financial.guaranteed_residual.reset();
  expect_digits(terminal_value(input, 12, 1, dec("0.5")), "0");
}

TEST(LeaseRates, AdvanceLeasePaysTheFirstInstalmentAtCommencement) {
  LeaseInput input;
  input.contract.start_date = "2026-01-01";
  input.contract.contract_end_date = "2026-12-31";
  input.financial.payment_frequency = PaymentTiming::Advance;
  input.financial.payment_amount = dec("100");
  auto flows = expand_payment_schedule(input, false);
  ASSERT_TRUE(flows) << flows.error();
  EXPECT_EQ(*commencement_payment_total(*flows), dec("100"));
  std::vector<StreamEntry> later;
  for (const auto& flow : *flows) {
    // The payment at period 0 is already in the commencement total. The other eleven, at exponents
    // 1 to 11 and 1 % a month, are worth 1036.76.
    if (flow.period >= 1) later.push_back(flow);
  }
  auto value = stream_value(later, periodic_rate_from_annual(12, PaymentInterval::Monthly));
  ASSERT_TRUE(value);
  EXPECT_EQ(cents(*value).to_text(), "1036.76");
}

TEST(LeaseRates, StreamValues) {
  const auto stream = level_payment_stream(dec("100"), 1, 13);
  // The same sum as the annuity, term by term.
  auto pv = stream_value(stream, dec("0.01"));
  ASSERT_TRUE(pv);
  EXPECT_EQ(cents(*pv), cents(*annuity_value(dec("100"), dec("0.01"), 12)));
  // Out of order exponents give the same terms.
  std::vector<StreamEntry> shuffled = {{dec("100"), 12}, {dec("100"), 3}, {dec("100"), 0}};
  // The reference adds its terms in list order, 12, 3, 0, and has to match digit for digit.
  // Exponent 0 adds the amount undivided.
  auto direct = *divide_exact(dec("100"), *growth_factor(dec("0.01"), 12));
  direct = *add_exact(direct, *divide_exact(dec("100"), *growth_factor(dec("0.01"), 3)));
  direct = *add_exact(direct, dec("100"));
  EXPECT_TRUE(stream_value(shuffled, dec("0.01"))->identical(direct));
  // At 5 per period 6^t overflows beyond t = 36: the tolerant value leaves such entries out.
  std::vector<StreamEntry> far = {{dec("1000"), 1}, {dec("1000"), 400}};
  // One factor that overflows fails the whole strict value. The tolerant one keeps the entry at t
  // = 1, 1000 / 6 = 166.67.
  EXPECT_FALSE(stream_value(far, Decimal(5)));
  auto tolerant = stream_value_tolerant(far, Decimal(5));
  ASSERT_TRUE(tolerant);
  EXPECT_EQ(cents(*tolerant).to_text(), "166.67");
}

TEST(LeaseRates, PaymentStreams) {
  EXPECT_TRUE(level_payment_stream(dec("5"), 4, 4).empty());
  EXPECT_TRUE(level_payment_stream(dec("5"), 5, 4).empty());
  EXPECT_EQ(level_payment_stream(dec("5"), 2, 4), (std::vector<StreamEntry>{{dec("5"), 2}, {dec("5"), 3}}));

  LeaseInput input;
  input.contract.start_date = "2026-01-01";
  input.contract.contract_end_date = "2026-12-31";
  input.financial.payment_frequency = PaymentTiming::Advance;
  input.financial.payment_amount = dec("100");
  EXPECT_TRUE(regular_payment_positions(input, 12, 12).empty());  // modified in its last row
  // In advance the modified row adds no position of its own, so row 10 of 12 leaves two.
  EXPECT_EQ(regular_payment_positions(input, 10, 12).size(), 2u);
  input.financial.payment_frequency = PaymentTiming::Arrears;
  // In arrears the modified row's own payment is still one period ahead, so even the last row
  // gives exponent 1.
  EXPECT_EQ(regular_payment_positions(input, 12, 12), (std::vector<StreamEntry>{{Decimal(1), 1}}));
  EXPECT_EQ(regular_payment_positions(input, 13, 12).size(), 1u);
  // Payment 11 (index 11 in arrears) is a contractual exception: row 11 is skipped.
  input.financial.payment_schedule = LevelWithExceptionsSchedule{{{11, dec("40"), std::nullopt}}};
  // Rows 10, 11 and 12 stand at exponents 1, 2 and 3. Dropping row 11 leaves a gap; row 12 keeps
  // exponent 3 and does not move up.
  EXPECT_EQ(regular_payment_positions(input, 10, 12),
            (std::vector<StreamEntry>{{Decimal(1), 1}, {Decimal(1), 3}}));
}

TEST(LeaseRates, ImplicitRateSolver) {
  const auto arrears = level_payment_stream(dec("5000.00"), 1, 37);
  auto solved = solve_implicit_rate(dec("150000.00"), arrears);
  expect_digits(solved, "0.0102074490379940907587297261");
  // The run stopped on the bracket width: the residual is still above the tolerance.
  EXPECT_GE(subtract_exact(dec("150000.00"), *stream_value_tolerant(arrears, *solved))->abs(), dec("0.0000000001"));
  EXPECT_EQ(annual_effective_rate_percent(*solved, PaymentInterval::Monthly)->round_dp(6, RoundingMode::HalfEven).to_text(),
            "12.960550");
  EXPECT_EQ(annual_nominal_rate_percent(*solved, PaymentInterval::Monthly)->round_dp(6, RoundingMode::HalfEven).to_text(),
            "12.248939");

  // With exponents 0 to 35 each payment falls a period earlier, so the same price needs a higher
  // rate than in arrears, 0.0108 against 0.0102.
  expect_digits(solve_implicit_rate(dec("150000.00"), level_payment_stream(dec("5000.00"), 0, 36)),
                "0.0108342374454634336871095002");

  // The 36 payments add up to 180000 before any discounting, so no positive rate can reach 200000.
  auto unbracketed = solve_implicit_rate(dec("200000"), arrears);
  ASSERT_FALSE(unbracketed);
  EXPECT_EQ(unbracketed.error(),
            "Could not derive the implicit rate: the cash price and payment stream do not bracket a rate in "
            "[0.000001, 5.0] per period.");

  const Decimal low = dec("0.000001");
  const auto two = level_payment_stream(dec("1000"), 1, 3);
  // The price is the stream's own value at the lower bound, so the residual there is zero and the
  // bound itself comes back.
  expect_digits(solve_implicit_rate(*stream_value_tolerant(two, low), two), "0.000001");
  // A residual inside the tolerance returns that midpoint, here well before the
  // bracket narrows to 1e-10: 0.0011 at t = 1 priced 0.001 is about 10 %.
  const std::vector<StreamEntry> one = {{dec("0.0011"), 1}};
  auto near = solve_implicit_rate(dec("0.001"), one);
  expect_digits(near, "0.0999999905630946159362792968");
  // The rate is about 9.4e-9 below 0.1, which moves so small a price by less than 1e-11.
  EXPECT_LT(subtract_exact(dec("0.001"), *stream_value_tolerant(one, *near))->abs(), dec("0.0000000001"));
}

TEST(LeaseRates, UnreproduciblePaymentReplacesTheSolverMessage) {
  // The liability is quoted to two decimals, with 200000.005 shown as 200000.00 (half to even).
  auto replaced = explain_unreproducible_payment(solve_implicit_rate(dec("200000"), level_payment_stream(dec("5000"), 1, 37)),
                                                 dec("5000"), dec("200000.005"), 36);
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(),
            "No rate reproduces a payment of 5000.00 against a liability of 200000.00 over 36 remaining periods. "
            "Check the payment amount.");
  // A solved rate passes through unchanged, whatever the payment and liability are.
  expect_digits(explain_unreproducible_payment(Decimal(3), dec("1"), dec("2"), 1), "3");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
