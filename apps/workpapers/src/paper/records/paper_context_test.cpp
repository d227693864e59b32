/*
 * Builds paper contexts in memory, writes them with paper_context_text and compares the JSON text
 * itself, so member order, spacing and the choice between omitted, null and [] are all pinned.
 * Both tests start from the same minimal context and differ in what they add to it. The first
 * compares the whole reply; the second walks through it fragment by fragment, in order.
 */
#include "paper/records/paper_context.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// Sets the plain texts and leaves each list and optional empty, so a test shows just the members
// it adds.
PaperContext bare() {
  PaperContext c;
  c.client_name = "Acme";
  c.year_end = "2025-02-28";
  c.overall_materiality = "1000";
  c.performance_materiality = "750";
  c.papers_root.root = "/papers";
  c.papers_root.suggested_default = "/home/a/Documents/Ledvik";
  c.papers_root.legacy_root = "/data";
  c.engagement_dir = "/papers/engagements/Acme-2025-02-28";
  return c;
}

// A bare member without a comma on either side, so callers supply the separators. Values that
// bare() does not set, such as "configured":true, come from the struct's own defaults.
constexpr const char* papers_root_text =
    R"("papersRoot":{"configured":true,"root":"/papers","suggestedDefault":"/home/a/Documents/Ledvik",)"
    R"("legacyRoot":"/data","legacyHasPapers":false,"migrationNotice":null,"launchClient":null,)"
    R"("launchYearEnd":null})";

// A failed write is reported with its error and gives "", so the caller's comparison fails too
// instead of reading a missing value.
std::string text_of(const PaperContext& c) {
  auto text = paper_context_text(c);
  EXPECT_TRUE(text) << (text ? "" : text.error());
  return text.value_or("");
}

// What is absent or an empty list is left out; the "always" members are
// written, `trialBalance` as [] and `existingEngagement` as null.
TEST(PaperContextReply, LeavesOutWhatIsAbsentAndKeepsTheAlwaysMembers) {
  const std::string expected =
      R"({"clientName":"Acme","yearEnd":"2025-02-28","overallMateriality":"1000","performanceMateriality":"750",)"
      R"("credits":[],"debits":[],"trialBalance":[],)"
      R"("trialBalanceUnavailableReason":"No reading.",)" +
      std::string(papers_root_text) +
      R"(,"engagementDir":"/papers/engagements/Acme-2025-02-28","existingEngagement":null})";
  PaperContext c = bare();
  c.trial_balance_unavailable_reason = "No reading.";
  EXPECT_EQ(text_of(c), expected);
}

// Every member present, in the reply's order; the receipt writes a file not
// picked up as null; a group's hand-off is a whole nested reply of its own,
// without `expenseGroups` when it has none.
TEST(PaperContextReply, WritesEveryMemberInOrderAndNestsGroupReplies) {
  PaperContext c = bare();
  c.trial_balance = {TrialBalanceLine{"6100", "Rent", "-10", "", "", false}};
  c.trial_balance_provenance = TrialBalanceProvenance{1, "sharedV2", {}};
  // Present but empty: an optional list is written as [] here, while an empty
  // planner_reconciliation would be left out.
  c.account_evidence.emplace();
  c.planner_reconciliation = {json::Value(json::Object{{"k", 1U}})};
  PlannerRunProvenance run;
  run.side = "credits";
  c.sample_provenance = {run};
  c.receipt = ContextReceipt{ReceiptFile{"audit-sample.v1.json", 42}, std::nullopt,
                             ReceiptFile{"trial-balance.v1.json", 5}, "2025-02-28T12:00:00+00:00"};
  c.ppe = PpeSamplePlan{"exclude-accumulated-depreciation", {}};
  PaperContext inner = bare();
  c.expense_groups = {ExpenseGroupContext{"g1", "Rent", {"6100"}, core::ExpenseTemplateChoice{"general", 1}, inner}};

  const std::string text = text_of(c);
  const std::vector<std::string> keys{
      R"({"expenseGroups":[{"groupId":"g1","name":"Rent","accountCodes":["6100"],)"
      R"("procedureTemplate":{"templateId":"general","templateVersion":1},"handoff":{"clientName":"Acme",)",
      R"("existingEngagement":null}}],"clientName":)",
      R"("trialBalance":[{"accountCode":"6100")",
      R"("trialBalanceProvenance":{"version":1,"source":"sharedV2","readings":[]},"accountEvidence":[],)"
      R"("plannerReconciliation":[{"k":1}],"sampleProvenance":[{"side":"credits")",
      papers_root_text,
      R"("existingEngagement":null,"receipt":{"sample":{"fileName":"audit-sample.v1.json","rows":42},)"
      R"("journals":null,"trialBalance":{"fileName":"trial-balance.v1.json","rows":5},)"
      R"("takenAt":"2025-02-28T12:00:00+00:00"},"ppe":{"treatment":"exclude-accumulated-depreciation",)"
      R"("accounts":[]}})",
  };
  // Each search starts where the last match ended, which enforces order and skips the nested copy
  // of papers_root_text in favour of the outer one.
  std::size_t from = 0;
  for (const std::string& part : keys) {
    const std::size_t at = text.find(part, from);
    ASSERT_NE(at, std::string::npos) << part << "\nin " << text;
    from = at + part.size();
  }
  // The last fragment ends with the closing braces, so nothing may follow it.
  EXPECT_EQ(from, text.size());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
