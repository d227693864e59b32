/*
 * Checks the section scope helpers against fixture projects and small hand-made trial balance
 * lines. The cases cover the order of the gates in reading TB-only accounts, how codes are matched
 * and spelled, that a refused scope leaves the project unchanged, and the messages given when
 * evidence is absent. Several cases compare whole values or whole projects, so an unexpected
 * change in one compared member fails them too.
 */
#include "ledvik/sample_planning/project/lifecycle/section_scope.hpp"

#include <gtest/gtest.h>

#include "ledvik/sample_planning/section_scope/tb_only_review.hpp"
#include "lifecycle_fixture.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace lifecycle_fixture;

// Both balances must be parseable decimals, since the parse results are dereferenced unchecked. A
// null prior leaves the line without a prior balance, which is a different case from a prior of
// "0".
trialbalance::TrialBalanceAccountLine line(std::string code, std::string current, std::optional<std::string> prior) {
  trialbalance::TrialBalanceAccountLine l;
  l.code = std::move(code);
  l.name = "Account " + l.code;
  l.current = *Decimal::parse(current);
  if (prior) l.prior = *Decimal::parse(*prior);
  return l;
}

TEST(SectionScope, TbOnlyAccountsAreReadOnlyOnThePpeRouteBeforeAnyFileIsOpened) {
  AuditProject p = populated();
  // The path does not exist on purpose: getting the route message with it shows that the route is
  // decided before the file is looked at.
  const std::string missing = "/nonexistent-folder/tb.xlsx";
  // Covers an absent purpose, the right word in the wrong case and another route; only the exact
  // text "ppe" passes the gate.
  for (const std::optional<std::string>& purpose : {std::optional<std::string>(), std::optional<std::string>("PPE"),
                                                   std::optional<std::string>("revenue")}) {
    p.details.purpose = purpose;
    auto refused = read_tb_only_accounts(p, p.accepted_import->import.rows.get(), missing, core::Selection{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), field_error("AUDIT_SECTION_SCOPE_STALE",
                                           "TB-only section accounts are supported on the PPE route.", "sectionScope"));
  }
  // With the right purpose the same path gets past the route gate and fails later, so the code
  // stays the same while the message must differ.
  p.details.purpose = "ppe";
  auto unreadable = read_tb_only_accounts(p, p.accepted_import->import.rows.get(), missing, core::Selection{});
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().code, "AUDIT_SECTION_SCOPE_STALE");
  EXPECT_NE(unreadable.error().message, "TB-only section accounts are supported on the PPE route.");
}

TEST(SectionScope, OnlyAccountsWithoutPostingsAreTbOnly) {
  const auto rows = ledger().rows.get();  // every posting on account 4000
  EXPECT_TRUE(tb_only_accounts_of({line("4000", "-1234.50", "0")}, rows).empty());
  EXPECT_TRUE(tb_only_accounts_of({line(" 4000 ", "10", std::nullopt)}, rows).empty())
      << "a code that differs only by spaces is posted";

  const auto accounts = tb_only_accounts_of({line("PPE-100", "100.50", "100.50"), line("PPE-200", "0.00", std::nullopt),
                                             line("PPE-300", "12", std::nullopt), line("4000", "5", "0")},
                                            rows);
  // 4000 drops out because it is posted. PPE-100 has equal balances and PPE-200 has zero with no
  // prior, so both show no movement; PPE-300 has 12 with no prior, so it does not. Balances come
  // back normalised, 100.50 as 100.5.
  const std::vector<TbOnlyScopeAccount> expected{
      {"PPE-100", "Account PPE-100", "100.5", "100.5", true},
      {"PPE-200", "Account PPE-200", "0", std::nullopt, true},
      {"PPE-300", "Account PPE-300", "12", std::nullopt, false},
  };
  EXPECT_EQ(accounts, expected);
  EXPECT_EQ(tb_only_account_codes(accounts), (std::vector<std::string>{"PPE-100", "PPE-200", "PPE-300"}));

  const std::vector<std::string> candidates = tb_only_account_codes(accounts);
  section_scope::TbOnlyScopeReview review;
  // Recording a review demands the source's exact spelling, unlike the selection below, which
  // folds case. The same code in capitals is then accepted.
  review.account_codes = {"ppe-300"};
  auto other_case = section_scope::record_tb_only_review(true, review, candidates, "Ana", minute(9));
  ASSERT_FALSE(other_case);
  EXPECT_EQ(other_case.error().message,
            "Keep the TB-only account identities exactly as the selected source states them.");
  review.account_codes = {"PPE-300"};
  EXPECT_TRUE(section_scope::record_tb_only_review(true, review, candidates, "Ana", minute(9)));

  // Typed in the opposite order and partly in lower case, to show that neither the order nor the
  // spelling of the request reaches the result.
  const std::vector<std::string> typed{"ppe-300", "PPE-100"};
  EXPECT_EQ(select_reviewed_tb_only_codes(accounts, typed), (std::vector<std::string>{"PPE-100", "PPE-300"}))
      << "the source's spelling and order, so a code typed in other case is not the requested list";
}

TEST(SectionScope, RecordingAScopeReplacesItAndClearsThePreview) {
  AuditProject p = previewed();
  p.details.purpose = "ppe";
  const SectionAccountScope scope = ppe_scope({"4000", "4100"});
  auto recorded = record_section_scope(p, scope, "Ana", minute(5));
  ASSERT_TRUE(recorded) << recorded.error().message;
  EXPECT_EQ(p.section_scope, scope);
  EXPECT_FALSE(p.current_preview);
  EXPECT_EQ(p.history.back().note,
            "Full PPE reconciliation scope and eligible sampling scope confirmed from the native engagement GL and any "
            "reviewed TB-only source.");

  // The copy is taken after the successful recording, so the comparisons below cover history,
  // scope and everything else that project equality reads.
  const AuditProject before = p;
  SectionAccountScope disagreeing = scope;
  // Changing only the sampling codes makes the scope disagree with itself. The refusal must come
  // before any member of the project is written.
  disagreeing.sampling_account_codes = {"5000"};
  auto refused = record_section_scope(p, disagreeing, "Ana", minute(6));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_SECTION_SCOPE_STALE");
  EXPECT_EQ(p, before);

  // Called twice to show that repeating it is harmless: the project must still equal the copy
  // taken above.
  revoke_native_section_scope(p);
  revoke_native_section_scope(p);
  EXPECT_EQ(p, before);
}

TEST(SectionScope, TheRequireChecksNameWhatIsMissing) {
  EXPECT_EQ(require_section_import(std::nullopt).error().message, "Accept the section GL first.");
  EXPECT_EQ(require_engagement_ledger(std::nullopt).error().message, "Import the engagement GL first.");
  EXPECT_EQ(require_tb_only_review(std::nullopt).error().message,
            "Review the TB-only source again before reconciling this unfinished scope.");
  EXPECT_EQ(reviewed_tb_only_code_set(std::nullopt), std::nullopt);
  section_scope::ReviewedTbOnlyScope review;
  review.review.account_codes = {"1000", "2000"};
  // " 2000" matches the reviewed "2000" despite its space, and the kept code has the review's
  // spelling. "3000" was never reviewed, so it is not added.
  const std::vector<std::string> given{" 2000", "3000"};
  auto kept = restrict_tb_only_review(review, given);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->review.account_codes, std::vector<std::string>{"2000"});
  // When no reviewed code is left the whole review goes, rather than staying with an empty list.
  EXPECT_EQ(restrict_tb_only_review(review, std::vector<std::string>{"3000"}), std::nullopt);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
