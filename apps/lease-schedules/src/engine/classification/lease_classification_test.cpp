/*
 * Pins the treatment, the term and the exact rationale sentences for both frameworks, together
 * with the messages of refused input. The leases share one start date and differ in end date,
 * framework and answers, which places them just below, at or just above each limit. Whole lists of
 * sentences are compared, so an added, dropped or reordered sentence fails as well.
 */
#include "engine/classification/lease_classification.hpp"

#include <gtest/gtest.h>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

using Sentences = std::vector<std::string>;

// The start is fixed at 1 January 2026, so the end date alone sets the term. The SME answers and
// the exemptions stay unset until a test fills them in.
LeaseInput lease(const char* end, AccountingFramework framework) {
  LeaseInput input;
  input.framework = framework;
  input.contract.start_date = "2026-01-01";
  input.contract.contract_end_date = end;
  return input;
}

TEST(LeaseClassification, SmeIndicatorsDecide) {
  LeaseInput input = lease("2030-12-31", AccountingFramework::IfrsSme);
  // The dates are valid here, so the missing answers are what is refused.
  EXPECT_EQ(classify_lease(input).error(), "IFRS for SMEs classification test answers are required.");

  // Just under both limits with neither yes/no answer set gives no indicator. January 2026 through
  // December 2030 is five full years, hence 60 months.
  input.sme_test = SmeClassificationTest{false, false, 74.9, 89.9};
  auto below = classify_lease(input);
  ASSERT_TRUE(below);
  EXPECT_EQ(below->treatment, LeaseTreatment::Expense);
  EXPECT_EQ(below->framework_label, "IFRS for SMEs (Section 20)");
  EXPECT_EQ(below->lease_term_months, 60);
  EXPECT_EQ(below->rationale,
            (Sentences{"IFRS for SMEs Section 20 applies a risks-and-rewards classification test.",
                       "No finance lease indicators met — treat as an operating lease and expense rentals."}));

  // Exactly on both limits: each counts, giving two indicators. Whole percentages are still
  // written with one decimal, as 75.0 and 90.0.
  input.sme_test = SmeClassificationTest{false, false, 75, 90};
  auto at = classify_lease(input);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->treatment, LeaseTreatment::Capitalize);
  EXPECT_EQ(at->rationale,
            (Sentences{"IFRS for SMEs Section 20 applies a risks-and-rewards classification test.",
                       "Lease term covers 75.0% of economic life (≥ 75%) — finance lease indicator.",
                       "Present value of payments is 90.0% of fair value (≥ 90%) — finance lease indicator.",
                       "2 finance lease indicator(s) met — capitalise as a finance lease."}));

  // The two yes/no answers decide without help from the percentages, which at 10 stay far below
  // their limits and add no sentence.
  input.sme_test = SmeClassificationTest{true, true, 10, 10};
  EXPECT_EQ(classify_lease(input)->rationale,
            (Sentences{"IFRS for SMEs Section 20 applies a risks-and-rewards classification test.",
                       "Ownership transfers at end of lease — finance lease indicator.",
                       "Bargain purchase option present — finance lease indicator.",
                       "2 finance lease indicator(s) met — capitalise as a finance lease."}));
}

TEST(LeaseClassification, Ifrs16ExemptionsDecide) {
  const std::string intro = "Under IFRS 16, lessees recognise a right-of-use asset and lease liability for most leases.";
  const std::string recognise = "No exemptions elected — recognise right-of-use asset and lease liability.";
  // The end day belongs to the term: 1 January through 31 December is 12 months, the longest term
  // that still draws the short-term hint.
  LeaseInput twelve = lease("2026-12-31", AccountingFramework::FullIfrs);
  auto plain = classify_lease(twelve);  // exemptions absent
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->treatment, LeaseTreatment::Capitalize);
  EXPECT_EQ(plain->framework_label, "IFRS 16");
  EXPECT_EQ(plain->rationale,
            (Sentences{intro,
                       "Lease term is 12 months. Consider whether the short-term exemption applies if not already "
                       "elected.",
                       recognise}));
  // Declining both exemptions must read exactly like not answering.
  twelve.ifrs16_exemptions = LeasePolicy{false, false};
  EXPECT_EQ(classify_lease(twelve)->rationale, plain->rationale);

  // One month past the limit: the hint disappears, and electing the short-term exemption becomes
  // an error instead of being ignored.
  LeaseInput thirteen = lease("2027-01-31", AccountingFramework::FullIfrs);
  EXPECT_EQ(classify_lease(thirteen)->rationale, (Sentences{intro, recognise}));
  thirteen.ifrs16_exemptions = LeasePolicy{true, false};
  EXPECT_EQ(classify_lease(thirteen).error(),
            "Short-term lease exemption (IFRS 16.5) requires a lease term of 12 months or less.");

  // With both exemptions elected the short-term one wins, and no low-value sentence is added.
  twelve.ifrs16_exemptions = LeasePolicy{true, true};
  auto both = classify_lease(twelve);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->treatment, LeaseTreatment::Expense);
  EXPECT_EQ(both->rationale,
            (Sentences{intro, "Lease term is 12 months and has been flagged as short-term (12 months or less).",
                       "Short-term lease exemption elected — expense payments on a straight-line basis."}));

  // The low-value exemption has no limit on the term, so the same 13 months that failed as
  // short-term are expensed here.
  thirteen.ifrs16_exemptions = LeasePolicy{false, true};
  EXPECT_EQ(classify_lease(thirteen)->rationale,
            (Sentences{intro, "Lease has been flagged as low-value — exemption elected.",
                       "Low-value asset exemption — expense payments on a straight-line basis."}));
}

TEST(LeaseClassification, DatesComeFromTheLeaseCalendar) {
  LeaseInput same = lease("2026-01-01", AccountingFramework::FullIfrs);
  auto one = classify_lease(same);  // equal dates: one month, not a failure
  ASSERT_TRUE(one);
  EXPECT_EQ(one->lease_term_months, 1);
  // One day before the start is enough to be refused, whereas the equal dates above count as a
  // month.
  EXPECT_EQ(classify_lease(lease("2025-12-31", AccountingFramework::FullIfrs)).error(),
            "Contract end date must be on or after the start date.");
  // A day-first date is refused as a format error, and the message quotes the text as entered.
  EXPECT_EQ(classify_lease(lease("31/12/2026", AccountingFramework::FullIfrs)).error(),
            "Invalid date '31/12/2026'. Use YYYY-MM-DD.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
