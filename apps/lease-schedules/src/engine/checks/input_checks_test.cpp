/*
 * Pins the float conversion, the input checks and the money text to exact results and whole
 * messages, so a changed wording or a changed order of checks fails here as surely as a changed
 * limit. The conversion and money tests run tables of literals through one function each. The
 * check tests start from a default input, apply a change and compare the first failure reported;
 * several put more than one fault in the same input to fix which is named first.
 */
#include "engine/checks/input_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// Turns success into "ok" so that passing and failing cases share one form of comparison; error()
// is read only when the result holds a failure.
std::string error_of(const Result<void>& r) { return r ? std::string("ok") : r.error(); }

TEST(DecimalFromFloat, KeepsEveryBinaryDigitThatFits) {
  struct Case {
    double x;
    const char* text;
  };
  // The digits kept depend on the size of the whole part: 0.1 and 1.1 keep 28 places, while 10.1
  // has two digits before the point and keeps 27. 7.9e28 fills 29 digits with its whole part and
  // has no places left.
  const Case cases[] = {
      {11.5, "11.5"},
      {0.1, "0.1000000000000000055511151231"},
      {1.1, "1.1000000000000000888178419696"},
      {10.1, "10.099999999999999644728632116"},
      {7.9e28, "78999999999999996926548246528"},
      {-2.0, "-2"},
      {0.0, "0"},
  };
  for (const Case& c : cases) {
    auto d = decimal_from_float(c.x);
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a converted value.
    ASSERT_TRUE(d) << c.text << ": " << d.error();
    EXPECT_EQ(d->to_text(), c.text);
  }
  // Infinity and NaN share one reason. 1e30 is finite but needs 31 digits before the point, so it
  // gets the other reason.
  EXPECT_EQ(decimal_from_float(std::numeric_limits<double>::infinity()).error(), "must be finite.");
  EXPECT_EQ(decimal_from_float(std::nan("")).error(), "must be finite.");
  EXPECT_EQ(decimal_from_float(1e30).error(), "cannot be represented as a Decimal.");
  // Far below the last place: zero, not a failure.
  EXPECT_TRUE(decimal_from_float(5e-324)->is_zero());
}

TEST(LeaseInputChecks, ReturnTheFirstFailureWithItsWholeMessage) {
  // Builds a fresh input for each call, so no change carries over from one case to the next.
  auto with = [](auto change) {
    LeaseInput input;
    change(input);
    return error_of(validate_lease_input_fields(input));
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The untouched default input passes, which ties each later message to the change made in its
  // own case.
  EXPECT_EQ(with([](LeaseInput&) {}), "ok");
  EXPECT_EQ(with([&](LeaseInput& i) { i.contract.asset_value = inf; }), "Asset value must be finite.");
  EXPECT_EQ(with([](LeaseInput& i) { i.contract.asset_value = 1e30; }),
            "Asset value cannot be represented as a Decimal.");
  // The limit itself is allowed: 100 passes and 100.5 does not. There is no lower bound, so -5
  // passes below.
  EXPECT_EQ(with([](LeaseInput& i) { i.financial.borrowing_rate_percent = 100; }), "ok");
  EXPECT_EQ(with([](LeaseInput& i) { i.financial.borrowing_rate_percent = 100.5; }),
            "Borrowing rate percent cannot exceed 100%.");
  EXPECT_EQ(with([](LeaseInput& i) { i.financial.borrowing_rate_percent = -5; }), "ok");
  EXPECT_EQ(with([](LeaseInput& i) { i.financial.payment_amount = Decimal(0); }), "ok");
  EXPECT_EQ(with([](LeaseInput& i) { i.financial.payment_amount = Decimal(-1); }),
            "Payment amount cannot be negative.");
  // Years are numbered from zero: 5.0 is Y0, 6.0 is Y1 and the NaN is Y2. The infinity after it is
  // not reported, because the first failure ends the check.
  EXPECT_EQ(with([&](LeaseInput& i) {
              i.financial.payment_schedule = KnownIndexSchedule{{5.0, 6.0, std::nan(""), inf}};
            }),
            "Known index increase for Y2 must be finite.");
  EXPECT_EQ(with([&](LeaseInput& i) { i.financial.payment_schedule = FixedAnnualEscalationSchedule{inf}; }),
            "Fixed annual escalation percent must be finite.");
  EXPECT_EQ(with([](LeaseInput& i) { i.sme_test = SmeClassificationTest{false, false, 101, 50}; }),
            "SME lease-term percent of economic life cannot exceed 100%.");
  EXPECT_EQ(with([](LeaseInput& i) { i.sme_test = SmeClassificationTest{false, false, 50, 100.1}; }),
            "SME present-value percent of fair value cannot exceed 100%.");
  // The dates come first: a lease over 124,000 years is refused before any number is looked at.
  EXPECT_EQ(with([&](LeaseInput& i) {
              // The leading blank and the signed six-digit year are still read as a date, so the
              // refusal is about the range and not the format.
              i.contract.start_date = " -122026-01-01";
              i.contract.contract_end_date = "2026-12-31";
              i.contract.asset_value = inf;
            }),
            "Start date must be between 1900-01-01 and 2199-12-31.");
  // A start date inside the range lets the check reach the end date, whose signed five-digit year
  // is likewise refused by range.
  EXPECT_EQ(with([](LeaseInput& i) {
              i.contract.start_date = "2026-01-01";
              i.contract.contract_end_date = "+12026-12-31";
            }),
            "Contract end date must be between 1900-01-01 and 2199-12-31.");
}

TEST(ModificationChecks, RatesAreBoundedScopesAreNot) {
  auto with = [](auto change) {
    LeaseInput input;
    LeaseModification m;
    // The change goes in before push_back, which stores a copy of the modification.
    change(m);
    input.modifications.push_back(m);
    return error_of(validate_lease_input_fields(input));
  };
  EXPECT_EQ(with([](LeaseModification& m) { m.new_borrowing_rate_percent = 100; }), "ok");
  EXPECT_EQ(with([](LeaseModification& m) { m.new_borrowing_rate_percent = 150; }),
            "Modification borrowing rate percent cannot exceed 100%.");
  EXPECT_EQ(with([](LeaseModification& m) { m.new_borrowing_rate_percent = -3; }), "ok");
  EXPECT_EQ(with([](LeaseModification& m) { m.scope_decrease_percent = 150; }), "ok");
  EXPECT_EQ(with([](LeaseModification& m) { m.scope_increase_percent = std::nan(""); }),
            "Scope increase percent must be finite.");
  EXPECT_EQ(with([](LeaseModification& m) { m.ad_hoc_payment_amount = Decimal(-1); }),
            "Additional / bulk payment amount cannot be negative.");
  // The sign of a new payment is judged before the schedule's factors.
  LeaseInput input;
  // Three faults at once: a NaN in the schedule, a negative payment and a rate of 150. The message
  // must name the payment.
  input.financial.payment_schedule = KnownIndexSchedule{{std::nan("")}};
  LeaseModification m;
  m.new_payment_amount = Decimal(-1);
  m.new_borrowing_rate_percent = 150;
  input.modifications.push_back(m);
  EXPECT_EQ(error_of(validate_lease_input_fields(input)), "Modification payment amount cannot be negative.");
  m.new_payment_amount = Decimal(0);
  // Called on the modification alone, the check never sees the NaN schedule, and with the payment
  // now zero the rate is the fault left.
  EXPECT_EQ(error_of(check_modification_numbers(m)), "Modification borrowing rate percent cannot exceed 100%.");
}

TEST(MoneyText, RoundsToCentsAndGroupsThousands) {
  struct Case {
    const char* amount;
    const char* text;
  };
  // Ties go to the even cent: 1234567.125 ends in .12, while 0.015 becomes 0.02. The sign follows
  // the rounded amount, so -0.004 prints without a minus.
  const Case cases[] = {
      {"1234.5", "R 1,234.50"},   {"-0.004", "R 0.00"},  {"-1234567.125", "-R 1,234,567.12"},
      {"0", "R 0.00"},            {"999", "R 999.00"},   {"100000", "R 100,000.00"},
      {"0.015", "R 0.02"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_money_text(*Decimal::parse(c.amount)), c.text) << c.amount;
}

TEST(MoneyText, CentsAndTwoDecimalText) {
  struct Case {
    const char* amount;
    const char* cents;
    // The second column shows cents keeping a short value short (1500, 12.5), the third the same
    // amount padded to two places. 12.345 and 12.355 are both ties and land on the even digits 4
    // and 6.
    const char* text;
  } cases[] = {
      {"1500", "1500", "1500.00"},        {"12.5", "12.5", "12.50"},         {"12.345", "12.34", "12.34"},
      {"12.355", "12.36", "12.36"},       {"-0.505", "-0.50", "-0.50"},      {"-0.004", "0.00", "0.00"},
      {"1234567.125", "1234567.12", "1234567.12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(cents(*Decimal::parse(c.amount)).to_text(), c.cents);
    EXPECT_EQ(two_decimal_text(*Decimal::parse(c.amount)), c.text);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
