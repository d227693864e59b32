/*
 * Checks the choice of reporting date, the failures and selected sentences of the lease note. The
 * first two tests call first_reporting_disclosure with a single handmade row, which is enough to
 * reach the date and the guards. The last one goes through compile_lease_input, so its notes come
 * from rows, rates and classification that the engine derived itself.
 */
#include "engine/disclosure/lease_disclosure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compile/lease_compilation.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

Decimal dec(const char* text) { return *Decimal::parse(text); }

// The payment interval keeps its default, which the expected "per month" below shows to be
// monthly. The 12 % is therefore 1 % a period, which keeps the expected figures easy to check by
// hand.
LeaseInput monthly_lease(const char* start, const char* end) {
  LeaseInput input;
  input.contract.lease_number = "D-1";
  input.contract.provider = "Lessor";
  input.contract.start_date = start;
  input.contract.contract_end_date = end;
  input.financial.payment_frequency = PaymentTiming::Arrears;
  input.financial.payment_amount = dec("1000.00");
  input.financial.borrowing_rate_percent = 12;
  input.financial.rate_source = RateSource::IncrementalBorrowing;
  return input;
}

// The amounts agree with one payment at 1 %: 1000.00 / 1.01 = 990.10, of which 9.90 is interest,
// and the asset is written off in the same row.
std::vector<AmortizationRow> one_row() {
  AmortizationRow row;
  row.period = 1;
  row.period_label = "Period 1";
  row.opening_balance = dec("990.10");
  row.payment = dec("1000.00");
  row.interest_expense = dec("9.90");
  row.capital_repayment = dec("990.10");
  row.rou_depreciation = dec("990.10");
  return {row};
}

// Covers a month end already past at the start, which moves to a February of 28 days, two starts
// that fall on the month end itself, and a month end later in the same year.
TEST(LeaseDisclosure, FirstReportingDate) {
  struct Case {
    const char* start;
    std::uint32_t month;
    const char* date;
  };
  for (const Case& c : std::vector<Case>{{"2024-03-15", 2, "2025-02-28"},
                                         {"2024-02-29", 2, "2024-02-29"},
                                         {"2024-12-31", 12, "2024-12-31"},
                                         {"2024-01-01", 6, "2024-06-30"}}) {
    SCOPED_TRACE(c.start);
    auto detail = first_reporting_disclosure(monthly_lease(c.start, "2030-12-31"), one_row(), false, c.month,
                                             dec("990.10"));
    ASSERT_TRUE(detail) << detail.error();
    EXPECT_EQ(detail->reporting_date, c.date);
  }
}

// Each call breaks one input and keeps the others valid, so the message can only come from the
// guard under test. For the unreadable date just the failure is checked, not its wording.
TEST(LeaseDisclosure, Failures) {
  const LeaseInput input = monthly_lease("2024-01-01", "2024-12-31");
  EXPECT_EQ(first_reporting_disclosure(input, {}, false, 2, dec("1")).error(),
            "Cannot generate disclosure for an empty amortisation schedule.");
  EXPECT_EQ(first_reporting_disclosure(input, one_row(), false, 0, dec("1")).error(),
            "Financial year-end month must be between 1 and 12.");
  LeaseInput bad = input;
  bad.contract.start_date = "2024-13-01";
  EXPECT_FALSE(first_reporting_disclosure(bad, one_row(), false, 2, dec("1")));
}

TEST(LeaseDisclosure, NoteSentences) {
  // Year end December and a lease starting on 2024-12-31: no row is complete.
  LeaseInput input = monthly_lease("2024-12-31", "2027-12-30");
  // Clearing the source selects the legacy sentence. Its 12.68 % is 1.01 to the 12th power less
  // one.
  input.financial.rate_source.reset();
  auto inception = compile_lease_input(input, 12);
  ASSERT_TRUE(inception) << inception.error();
  const std::string& note = inception->result.disclosure_note;
  EXPECT_NE(note.find(" The rate basis for this lease was not recorded (legacy lease); the discount rate applied "
                      "uses the entered annual rate of 12.00%, divided by the number of payment periods per year. The "
                      "equivalent effective annual rate is 12.68%."),
            std::string::npos)
      << note;
  EXPECT_NE(note.find(" Because this reporting date falls before period 1 is complete, the inception-balance "
                      "convention applies"),
            std::string::npos);
  EXPECT_EQ(inception->result.disclosure_detail->reporting_date, "2024-12-31");

  // An IFRS for SMEs lease capped at its fair value.
  LeaseInput sme = monthly_lease("2026-01-01", "2028-12-31");
  sme.framework = AccountingFramework::IfrsSme;
  // At 1 % a month, 36 payments of 5,000 are worth about 150,537, more than the asset value of
  // 145,000, so the cap binds and an allocation rate is derived. Payment in arrears makes the
  // commencement payment zero.
  sme.financial.payment_amount = dec("5000.00");
  sme.contract.asset_value = 145000;
  sme.sme_test = SmeClassificationTest{false, false, 80, 95};
  auto capped = compile_lease_input(sme, 2);
  ASSERT_TRUE(capped) << capped.error();
  ASSERT_TRUE(capped->result.finance_charge_allocation);
  const std::string& sme_note = capped->result.disclosure_note;
  EXPECT_NE(sme_note.find("At commencement, the asset and liability recognition core under Section 20.9 was "
                          "R 145,000.00 (the lower of fair value and the present value of all minimum lease payments, "
                          "before initial direct costs). The commencement payment of R 0.00 reduced the liability to "
                          "R 145,000.00;"),
            std::string::npos)
      << sme_note;
  // Matches only the leading digits, so the test does not depend on the last places of the
  // solver's result.
  EXPECT_NE(sme_note.find("finance-charge allocation rate of 1.2188"), std::string::npos) << sme_note;
  // The opening bracket shows that the annual effective rate was present too.
  EXPECT_NE(sme_note.find("% per month ("), std::string::npos);
  // The condensed bands of IFRS for SMEs.
  ASSERT_EQ(capped->result.maturity_analysis.size(), 3u);
  EXPECT_EQ(capped->result.maturity_analysis[1].label, "One to five years");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
