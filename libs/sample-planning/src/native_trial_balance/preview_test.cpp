/*
 * Checks the two comparisons that tie a trial-balance preview to its recording: the section
 * context, built from the project, and the preview figures, compared without their acceptance
 * token. One project is changed step by step, so each context check builds on the edits before it.
 * Each figures check starts from a fresh copy of one result and changes a single member.
 */
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"

#include <gtest/gtest.h>

#include "trialbalance/testing/authority_fixtures.hpp"

namespace ledvik::sample_planning::native_trial_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;

TEST(PreviewContext, HoldsTheSectionAsItIsNow) {
  t::PpeSection s = t::ppe_section();
  s.project.details.purpose.reset();
  s.project.section_scope.reset();
  // With purpose and section scope cleared and no population defined, the keys must still appear,
  // holding null, so a cleared member is part of the comparison and not simply missing from it.
  const json::Value bare = section_context(s.project).value();
  const json::Object* object = bare.as_object();
  ASSERT_NE(object, nullptr);
  const json::Object& members = *object;
  std::vector<std::string> keys;
  for (const auto& [key, value] : members) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"accountId", "client", "engagementId", "ledger", "populationScope",
                                            "projectId", "purpose", "sectionScope", "yearEnd"}));
  EXPECT_TRUE(members.at("populationScope").is_null());
  EXPECT_TRUE(members.at("purpose").is_null());
  EXPECT_TRUE(members.at("sectionScope").is_null());
  EXPECT_EQ(members.at("yearEnd"), json::Value("2025-02-28"));

  s.project.population_definition.emplace();
  // The codes are trimmed, deduplicated and sorted before they enter the context: " 4000", "4000"
  // and "3000" become 3000, 4000.
  s.project.population_definition->account_codes = {" 4000", "4000", "3000"};
  const json::Value scoped = section_context(s.project).value();
  const json::Object* scoped_members = scoped.as_object();
  ASSERT_NE(scoped_members, nullptr);
  EXPECT_EQ(scoped_members->at("populationScope"), json::Value(json::Array{json::Value("3000"), json::Value("4000")}));
  s.project.details.purpose = "ppe";
  // A changed purpose alone must give a different context, because recording refuses a preview
  // whose context no longer matches.
  EXPECT_NE(section_context(s.project).value(), scoped);

  // Without an accepted import there is no context at all, so this is an error and not a null
  // member.
  s.project.accepted_import.reset();
  EXPECT_EQ(section_context(s.project).error(),
            (ProjectError{"AUDIT_TRIAL_BALANCE_RECON_STALE", "Accept the ledger first.", "trialBalanceReconciliation"}));
}

TEST(PreviewFigures, CompareEveryMemberButTheToken) {
  TrialBalanceResult a;
  a.path = "/papers/tb.xlsx";
  a.sheet_name = "TB";
  a.report = t::ppe_section().recon().report;
  TrialBalanceResult b = a;
  b.acceptance_token = std::string(64, 'a');
  EXPECT_TRUE(preview_figures_equal(a, preview_figures(b)));
  EXPECT_FALSE(preview_figures_equal(b, a));  // stored figures never carry a token
  TrialBalanceResult listed = a;
  listed.tb_only_accounts.emplace();
  EXPECT_FALSE(preview_figures_equal(a, listed));  // absent is not an empty list
  TrialBalanceResult dated = a;
  dated.period_info = trialbalance::TrialBalancePeriodInfo{"2025-02-28", "", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_FALSE(preview_figures_equal(a, dated));
  TrialBalanceResult skipped = a;
  skipped.skipped_rows = {7};
  EXPECT_FALSE(preview_figures_equal(a, skipped));

  // The result reads back from its command form.
  const auto back = read_trial_balance_result(trial_balance_result_to_value(b));
  ASSERT_TRUE(back.has_value()) << back.error();
  // The comparison is with b, which carries a token, so the token has to survive the command form
  // too.
  EXPECT_EQ(*back, b);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::native_trial_balance
