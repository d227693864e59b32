/*
 * Checks the figures a lease starts from, and the folding of its last row, against worked amounts
 * and fixed digits. three_year_lease and row supply base records, and a test then changes only the
 * fields it is about. Failures are compared as whole sentences through error_of, so rewording a
 * message shown to the user breaks a test here. The table tests put the case name in the trace,
 * which tells which entry failed.
 */
#include "engine/recognition/initial_recognition.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// The parse result is dereferenced unchecked, so only valid decimal text may be passed.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// Success turns into "ok", so one text comparison catches both a wrong message and a call that
// unexpectedly succeeded.
template <class T>
std::string error_of(const Result<T>& result) {
  return result ? std::string("ok") : result.error();
}

// 36 monthly payments of 5000.00 in arrears from 2026-01-01.
LeaseInput three_year_lease() {
  LeaseInput input;
  input.contract.start_date = "2026-01-01";
  input.contract.contract_end_date = "2028-12-31";
  input.financial.payment_frequency = PaymentTiming::Arrears;
  input.financial.payment_interval = PaymentInterval::Monthly;
  input.financial.payment_amount = dec("5000.00");
  // 12 % a year is exactly 0.01 a month, so the tests can compare the borrowing rate by equality.
  input.financial.borrowing_rate_percent = 12;
  return input;
}

TEST(InitialRecognition, RateAtCommencement) {
  LeaseInput input = three_year_lease();
  // The star opens the Result, and the check is on the optional inside it: the call succeeds but
  // holds no rate.
  EXPECT_FALSE(*implicit_rate_at_commencement(input));  // no rate source recorded
  EXPECT_EQ(*lease_periodic_discount_rate(input), dec("0.01"));

  input.financial.rate_source = RateSource::ImplicitCalculated;
  EXPECT_EQ(error_of(implicit_rate_at_commencement(input)), std::string(kCashPriceRequired));
  // A missing cash price stops the discount rate as well; the 12 % borrowing rate is not used in
  // its place.
  EXPECT_EQ(error_of(lease_periodic_discount_rate(input)), std::string(kCashPriceRequired));

  input.financial.cash_price_of_asset = dec("150000.00");
  auto solved = implicit_rate_at_commencement(input);
  ASSERT_TRUE(solved) << solved.error();
  ASSERT_TRUE(solved->has_value());
  // The 36 payments in arrears stand at exponents 1 to 36. A payment added, lost or moved by the
  // schedule expansion would change these digits.
  EXPECT_EQ((*solved)->to_text(), "0.0102074490379940907587297261");
  EXPECT_EQ(lease_periodic_discount_rate(input)->to_text(), "0.0102074490379940907587297261");

  // The unguaranteed residual takes part in the implicit rate.
  input.financial.unguaranteed_residual = dec("10000.00");
  // A further 10000.00 at the end for the same price has to be discounted harder, so the rate
  // rises.
  EXPECT_GT(**implicit_rate_at_commencement(input), dec("0.0102074490379940907587297261"));
  // Payments and residual come to 190000 undiscounted, so no positive rate brings them up to
  // 900000.
  input.financial.cash_price_of_asset = dec("900000");
  EXPECT_EQ(error_of(implicit_rate_at_commencement(input)),
            "Could not derive the implicit rate: the cash price and payment stream do not bracket a rate in "
            "[0.000001, 5.0] per period.");

  input.financial.rate_source = RateSource::IncrementalBorrowing;  // the cash price is ignored
  EXPECT_FALSE(*implicit_rate_at_commencement(input));
  EXPECT_EQ(*lease_periodic_discount_rate(input), dec("0.01"));
}

// One period in advance returns the balance as it is, since nothing is left to discount; one in
// arrears adds a month of interest, 1000 * 1.01 = 1010.00. With no periods, or a balance of zero
// or below, the instalment is zero and not an error.
TEST(InitialRecognition, LevelInstalmentForBalance) {
  struct Case {
    const char* name;
    const char* balance;
    double percent;
    std::uint32_t periods;
    PaymentTiming timing;
    const char* instalment;
  } cases[] = {
      {"one period in advance", "1000", 12, 1, PaymentTiming::Advance, "1000"},
      {"one period in arrears", "1000", 12, 1, PaymentTiming::Arrears, "1010.00"},
      {"0 % in arrears", "1000", 0, 3, PaymentTiming::Arrears, "333.33"},
      {"0 % in advance", "1000", 0, 3, PaymentTiming::Advance, "333.33"},
      {"48 monthly at 11.75 %", "390573.44", 11.75, 48, PaymentTiming::Arrears, "10237.42"},
      {"no periods", "1000", 12, 0, PaymentTiming::Arrears, "0"},
      {"nothing owed", "0", 12, 12, PaymentTiming::Arrears, "0"},
      {"negative balance", "-5", 12, 12, PaymentTiming::Arrears, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto instalment = level_instalment_for_balance(dec(c.balance), c.percent, c.periods, PaymentInterval::Monthly,
                                                   c.timing);
    ASSERT_TRUE(instalment) << instalment.error();
    // Compared by value, so "1000" in the table also matches 1000.00; the text is printed only on
    // failure.
    EXPECT_EQ(*instalment, dec(c.instalment)) << instalment->to_text();
  }
  // In advance the balance left after the payment now due is spread over the
  // other periods: 2 periods at 1 % repay 1000 with one payment a period later.
  EXPECT_EQ(*level_instalment_for_balance(dec("1000"), 12, 2, PaymentInterval::Monthly, PaymentTiming::Advance),
            dec("1010.00"));
}

TEST(InitialRecognition, InitialRouAsset) {
  LeaseInput input = three_year_lease();
  input.prepayments_at_commencement = dec("100.00");
  input.initial_direct_costs = dec("50.5");
  input.restoration_cost_estimate = dec("20.004");
  // The exact sum is 1170.505, a tie that goes to the even digit, 1170.50.
  EXPECT_EQ(initial_rou_asset(dec("1000.001"), input)->to_text(), "1170.50");

  input.lease_incentive_received = dec("1170.505");  // brings the asset to exactly 0.00
  auto zero = initial_rou_asset(dec("1000.001"), input);
  // Zero is still a valid asset; only an amount below it is refused.
  ASSERT_TRUE(zero) << zero.error();
  EXPECT_TRUE(zero->is_zero());

  // 1170.505 - 1200 is negative, so the call fails. The message shows its amounts to two decimals,
  // 1000.001 as 1000.00 and 20.004 as 20.00.
  input.lease_incentive_received = dec("1200");
  EXPECT_EQ(error_of(initial_rou_asset(dec("1000.001"), input)),
            "Initial ROU asset cannot be negative (IFRS 16.24): lease incentives received (1200.00) exceed the sum of "
            "the lease liability (1000.00), prepayments at commencement (100.00), initial direct costs (50.50), and "
            "restoration cost estimate (20.00).");

  // Pointers to members let one loop make each of the four amounts negative in turn, with the
  // label its message must start with.
  const std::pair<Decimal LeaseInput::*, const char*> labels[] = {
      {&LeaseInput::prepayments_at_commencement, "Prepayments at commencement"},
      {&LeaseInput::initial_direct_costs, "Initial direct costs"},
      {&LeaseInput::lease_incentive_received, "Lease incentive received"},
      {&LeaseInput::restoration_cost_estimate, "Restoration cost estimate"},
  };
  for (const auto& [field, label] : labels) {
    SCOPED_TRACE(label);
    LeaseInput negative = three_year_lease();
    // A single cent leaves the total well above zero, so the error can only come from the check on
    // the amount's sign and not from the check on the final asset.
    negative.*field = dec("-0.01");
    EXPECT_EQ(error_of(initial_rou_asset(dec("1000"), negative)), std::string(label) + " cannot be negative (IFRS 16.24).");
  }
}

TEST(InitialRecognition, FairValueCapUnderSection20) {
  LeaseInput input = three_year_lease();
  input.framework = AccountingFramework::IfrsSme;
  input.contract.asset_value = 0;  // not provided: no cap
  EXPECT_EQ(initial_rou_asset(dec("1000.00"), input)->to_text(), "1000.00");
  // 800.125 has an exact binary form, so this is a true tie when rounded to cents, and half to
  // even gives 800.12.
  input.contract.asset_value = 800.125;
  EXPECT_EQ(initial_rou_asset(dec("1000.00"), input)->to_text(), "800.12");
  // A fair value above the base has no effect, because the lower of the two is taken.
  input.contract.asset_value = 1500;
  EXPECT_EQ(initial_rou_asset(dec("1000.00"), input)->to_text(), "1000.00");
  input.framework = AccountingFramework::FullIfrs;  // IFRS 16 has no cap
  // The same kind of value would cap the asset at 800.00 under IFRS for SMEs, so only the
  // framework keeps it at 1000.00 here.
  input.contract.asset_value = 800;
  EXPECT_EQ(initial_rou_asset(dec("1000.00"), input)->to_text(), "1000.00");
}

// The cases sit on the limits: 1200 months is accepted and 1201 refused, and with 1300 periods the
// life is the shorter of the two. Part periods round up, 10 months by quarter to 4 and 1 month by
// year to 1.
TEST(InitialRecognition, DepreciationHorizon) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> life;
    // An empty value means the contract is silent, which is not the same as false: with a Section
    // 20 answer of transfer and a life of 120 months, silence gives 120 periods and false gives
    // 60.
    std::optional<bool> ownership;
    AccountingFramework framework;
    bool sme_transfer;
    PaymentInterval interval;
    std::uint32_t periods;
    // Holds either the number of periods or the full error message, so that one table covers both
    // outcomes.
    const char* expected;
  } cases[] = {
      {"1200 months", 1200, std::nullopt, AccountingFramework::FullIfrs, false, PaymentInterval::Monthly, 1300, "1200"},
      {"1201 months", 1201, std::nullopt, AccountingFramework::FullIfrs, false, PaymentInterval::Monthly, 60,
       "Useful life of 1201 months exceeds the supported maximum of 1200 months."},
      {"0 months", 0, std::nullopt, AccountingFramework::FullIfrs, false, PaymentInterval::Monthly, 60,
       "Useful life must be at least one month."},
      {"quarterly, 10 months", 10, true, AccountingFramework::FullIfrs, false, PaymentInterval::Quarterly, 20, "4"},
      {"annually, 1 month", 1, true, AccountingFramework::FullIfrs, false, PaymentInterval::Annually, 5, "1"},
      {"life beyond the term", 120, std::nullopt, AccountingFramework::FullIfrs, false, PaymentInterval::Monthly, 60,
       "60"},
      {"ownership transfers", 120, true, AccountingFramework::FullIfrs, false, PaymentInterval::Monthly, 60, "120"},
      {"ownership stated not to transfer", 120, false, AccountingFramework::IfrsSme, true, PaymentInterval::Monthly,
       60, "60"},
      {"Section 20 answer of transfer", 120, std::nullopt, AccountingFramework::IfrsSme, true,
       PaymentInterval::Monthly, 60, "120"},
      {"Section 20 answer under IFRS 16", 120, std::nullopt, AccountingFramework::FullIfrs, true,
       PaymentInterval::Monthly, 60, "60"},
      {"life shorter than the term", 24, true, AccountingFramework::FullIfrs, false, PaymentInterval::Monthly, 60,
       "24"},
      {"no life", std::nullopt, std::nullopt, AccountingFramework::FullIfrs, false, PaymentInterval::Monthly, 60, "60"},
      {"no life, transfer", std::nullopt, true, AccountingFramework::FullIfrs, false, PaymentInterval::Monthly, 60,
       "Ownership of the asset transfers to the lessee, so the ROU asset must be depreciated over the asset's "
       "useful life (IFRS 16.32 / IFRS for SMEs 20.12). Record the useful life in months."},
      {"no life, Section 20 transfer", std::nullopt, std::nullopt, AccountingFramework::IfrsSme, true,
       PaymentInterval::Monthly, 60, "60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaseInput input = three_year_lease();
    input.framework = c.framework;
    input.contract.useful_life_months = c.life;
    input.contract.ownership_transfer = c.ownership;
    input.financial.payment_interval = c.interval;
    // One case sets this under full IFRS too, where it must not count: the horizon stays at the
    // term of 60 periods, not the life of 120.
    if (c.sme_transfer) input.sme_test = SmeClassificationTest{true, false, 0, 0};
    auto horizon = depreciation_horizon(input, c.periods);
    // Number and error are both turned into text to match the single expected column.
    EXPECT_EQ(horizon ? std::to_string(*horizon) : horizon.error(), c.expected);
  }
}

// The amounts fixed here are nonzero on purpose: a field that folding should clear, or should
// keep, could not be told apart if it began at zero.
AmortizationRow row(std::uint32_t period, const char* payment, const char* interest, const char* capital,
                    const char* closing) {
  AmortizationRow r;
  r.period = period;
  r.period_label = "Period " + std::to_string(period);
  r.opening_balance = dec("10.00");
  r.payment = dec(payment);
  r.contingent_rent = dec("1.00");
  r.interest_expense = dec(interest);
  r.capital_repayment = dec(capital);
  r.closing_balance = dec(closing);
  r.rou_depreciation = dec("7.50");
  r.rou_carrying_amount = dec("15.00");
  return r;
}

TEST(InitialRecognition, FoldFinalAdvanceRow) {
  std::vector<AmortizationRow> rows = {row(1, "100.00", "1.25", "98.75", "0.01"),
                                       row(2, "0.00", "0.004", "0.006", "-0.00")};
  // Traced through the fold: capital 98.75 + 0.006 = 98.756 becomes 98.76, interest 1.25 + 0.004 =
  // 1.254 stays 1.25, and the closing cent of row 1 is dropped.
  fold_final_advance_row(rows);
  EXPECT_EQ(rows[0].interest_expense.to_text(), "1.25");
  EXPECT_EQ(rows[0].capital_repayment.to_text(), "98.76");
  EXPECT_TRUE(rows[0].closing_balance.is_zero());
  EXPECT_EQ(rows[1].period_label, "Period 2 \u2014 depreciation only");
  // The whole liability side of the last row has to be zero, including the opening balance of
  // 10.00 and the contingent rent of 1.00 it began with.
  for (const Decimal* zero : {&rows[1].opening_balance, &rows[1].payment, &rows[1].contingent_rent,
                              &rows[1].interest_expense, &rows[1].capital_repayment, &rows[1].closing_balance}) {
    EXPECT_TRUE(zero->is_zero());
  }
  // Depreciation is the reason the row stays in the schedule, so it and the carrying amount must
  // come through unchanged.
  EXPECT_EQ(rows[1].rou_depreciation.to_text(), "7.50");
  EXPECT_EQ(rows[1].rou_carrying_amount.to_text(), "15.00");

  // A last row with an event, or with a payment of a cent, stays as it is.
  std::vector<AmortizationRow> with_event = {row(1, "100.00", "1.25", "98.75", "0.01"),
                                             row(2, "0.00", "0.004", "0.006", "0")};
  // The payment is 0.00, so without this adjustment the row would be folded; the event alone holds
  // it back.
  with_event[1].remeasurement_adjustment = dec("3.00");
  const auto before = with_event;
  fold_final_advance_row(with_event);
  // Comparing whole vectors also catches a fold that changed only the row before.
  EXPECT_EQ(with_event, before);
  // A cent is the first amount that counts as a payment, since the limit is strict.
  std::vector<AmortizationRow> paying = {row(1, "100.00", "1.25", "98.75", "0.01"), row(2, "0.01", "0", "0.01", "0")};
  const auto paying_before = paying;
  fold_final_advance_row(paying);
  EXPECT_EQ(paying, paying_before);
  // It pays nothing and has no event, but there is no earlier row to take its interest and
  // capital, so even the label stays.
  std::vector<AmortizationRow> single = {row(1, "0.00", "1", "1", "0")};
  fold_final_advance_row(single);
  EXPECT_EQ(single[0].period_label, "Period 1");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
