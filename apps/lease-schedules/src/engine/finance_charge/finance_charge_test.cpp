/*
 * Checks the allocation rate solver against known rates and messages, and the record built from a
 * rate. Tables hold the cases, with failures compared as text beside the successes. One test takes
 * its flows from expand_payment_schedule, to show how a real lease can end up with nothing unpaid.
 */
#include "engine/finance_charge/finance_charge.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

Decimal dec(const char* text) { return *Decimal::parse(text); }

// Both ends are included, so 1 to 36 gives 36 flows.
std::vector<ScheduledCashFlow> level_flows(const char* amount, std::uint32_t first, std::uint32_t last) {
  std::vector<ScheduledCashFlow> flows;
  for (std::uint32_t t = first; t <= last; ++t) flows.push_back({dec(amount), t});
  return flows;
}

// Folds a rate or its error message into one string, so a single table can expect either.
std::string outcome(const Result<Decimal>& rate) { return rate ? rate->to_normalized_text() : rate.error(); }

// The negative liability comes with no flows, which pins the order of the guards: the liability is
// checked first. In the case that ends on 9, the bisection of 0 to 16 tries 8, 12, 10 and then 9,
// where 1000 / 10 is exactly 100. The last case would need a rate near 7e30, so the doubling
// overflows before any bracket is found.
TEST(FinanceCharge, AllocationRate) {
  const auto thirty_six = level_flows("5000.00", 1, 36);
  struct Case {
    const char* name;
    const char* liability;
    std::vector<ScheduledCashFlow> flows;
    const char* expected;
  } cases[] = {
      {"capped below the present value at 12 %", "145000", thirty_six, "0.0121888440495503402871690923"},
      {"equal to the undiscounted sum", "180000.00", thirty_six, "0"},
      {"within 1e-10 of the undiscounted sum", "179999.99999999995", thirty_six, "0"},
      {"a cent above the undiscounted sum", "180000.01", thirty_six,
       "The capped liability exceeds the undiscounted unpaid cash flows; a non-negative finance-charge allocation "
       "rate cannot be derived."},
      {"zero liability", "0", thirty_six,
       "Cannot derive a finance-charge allocation rate for a zero or negative liability."},
      {"negative liability", "-1", {},
       "Cannot derive a finance-charge allocation rate for a zero or negative liability."},
      {"no unpaid flows", "100", {},
       "Cannot derive a finance-charge allocation rate without unpaid contractual cash flows."},
      // PV(1) = 500, PV(2) = 333.33, PV(4) = 200, PV(8) = 111.11 are all above
      // 100: the bracket reaches 16 and the bisection lands on 9 exactly.
      {"bracket doubled past 8", "100", {{dec("1000"), 1}}, "9"},
      {"no bracket within the decimal", "0.01", {{dec("70000000000000000000000000000"), 1}},
       "Could not bracket the Section 20 finance-charge allocation rate."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(finance_charge_allocation_rate(dec(c.liability), c.flows)), c.expected);
  }
}

// A single month paid in advance has its only payment at commencement, which is period 0.
TEST(FinanceCharge, LeasePaidWholeAtCommencementHasNoUnpaidFlows) {
  LeaseInput input;
  input.contract.start_date = "2026-01-01";
  input.contract.contract_end_date = "2026-01-31";
  input.financial.payment_frequency = PaymentTiming::Advance;
  input.financial.payment_amount = dec("900.00");
  auto flows = expand_payment_schedule(input, false);
  ASSERT_TRUE(flows) << flows.error();
  std::vector<ScheduledCashFlow> unpaid;
  for (const ScheduledCashFlow& flow : *flows) {
    // Period 0 is paid at commencement and is not part of the unpaid stream.
    if (flow.period > 0) unpaid.push_back(flow);
  }
  EXPECT_EQ(outcome(finance_charge_allocation_rate(dec("800.00"), unpaid)),
            "Cannot derive a finance-charge allocation rate without unpaid contractual cash flows.");
}

// The annual figures compound the periodic rate: 1.01 to the 12th gives 12.682503, 1.03 to the 4th
// gives 12.550881, and a yearly rate stays as it is. Texts such as "1.00" and "10.0" show that
// rounding to 10 places does not pad.
TEST(FinanceCharge, AllocationRecord) {
  struct Case {
    const char* rate;
    PaymentInterval interval;
    const char* periodic;
    const char* annual;
  } cases[] = {
      {"0.0121888440495503402871690923", PaymentInterval::Monthly, "1.2188844050", "15.648114"},
      {"0.01", PaymentInterval::Monthly, "1.00", "12.682503"},
      {"0", PaymentInterval::Monthly, "0", "0"},
      {"0.03", PaymentInterval::Quarterly, "3.00", "12.550881"},
      {"0.1", PaymentInterval::Annually, "10.0", "10.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    auto record = finance_charge_allocation_record(dec(c.rate), c.interval);
    ASSERT_TRUE(record && record->has_value());
    EXPECT_EQ((*record)->periodic_rate_percent.to_text(), c.periodic);
    ASSERT_TRUE((*record)->annual_effective_rate_percent);
    EXPECT_EQ((*record)->annual_effective_rate_percent->to_text(), c.annual);
    EXPECT_EQ((*record)->payment_interval, c.interval);
  }
  // No rate, no record; a power that overflows leaves the annual percent out.
  EXPECT_FALSE(finance_charge_allocation_record(std::nullopt, PaymentInterval::Monthly)->has_value());
  // The percent, 1e11, still fits the decimal, but the 12th power of about 1e9 does not, so only
  // the annual figure is missing.
  auto huge = finance_charge_allocation_record(dec("1000000000"), PaymentInterval::Monthly);
  ASSERT_TRUE(huge && huge->has_value());
  EXPECT_EQ((*huge)->periodic_rate_percent.to_text(), "100000000000");
  EXPECT_FALSE((*huge)->annual_effective_rate_percent);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
