#pragma once
// What the section command tests share: a call through the planner's real
// dispatcher, and engagements and projects made by the library's own
// operations (a ledger read by the import engine, so that its accepted
// import proves itself, taken through import, population, method and
// preview), sent to the commands in the form the page sends them back.
//
//   Engagement e = engagement_with({account("acc-rev", "Revenue")});
//   BridgeAnswer answer = send("resolve_audit_account_facts",
//                              R"({"engagement":)" + engagement_json(e) + R"(,"accountId":"acc-rev"})");

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_records/result_records.hpp"
#include "commands/dispatch.hpp"
#include "commands/section_test_fixtures.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/engagement/account_rules.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"
#include "ledvik/sample_planning/project/lifecycle/finalise.hpp"
#include "ledvik/sample_planning/project/lifecycle/method.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"
#include "testing/answer_printing.hpp"

namespace ledvik::sample_planner::section_testing {

namespace sp = sample_planning;
using platform::BridgeAnswer;
using sp::engagement::Engagement;
using sp::engagement::EngagementAccount;
using sp::ImportResult;
using sp::engagement::ResolvedEngagementFacts;
using sp::project::AuditProject;
namespace workbook = sp::workbook;

// ---- Calls -------------------------------------------------------------------------------

// One call through the dispatcher, waited for.
inline BridgeAnswer send(std::string name, std::string args) {
  auto mutex = std::make_shared<std::mutex>();
  auto answer = std::make_shared<std::optional<BridgeAnswer>>();
  platform::CommandCall call{std::move(name), std::move(args), platform::Responder([mutex, answer](BridgeAnswer got) {
                               std::lock_guard lock(*mutex);
                               *answer = std::move(got);
                             })};
  EXPECT_TRUE(dispatch_planner_command(call));
  EXPECT_TRUE(platform::testing::eventually([&] {
    std::lock_guard lock(*mutex);
    return answer->has_value();
  }));
  std::lock_guard lock(*mutex);
  return answer->value_or(BridgeAnswer{false, "no answer"});
}

inline json::Value parse(const std::string& text) {
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value) << text;
  return value ? std::move(*value) : json::Value();
}

inline std::string compact(const json::Value& value) { return json::to_compact_text(value).value(); }

// The member at a path of object keys.
inline const json::Value& at(const json::Value& value, std::initializer_list<std::string_view> path) {
  static const json::Value null_value;
  const json::Value* here = &value;
  for (std::string_view key : path) {
    here = here->find(key);
    if (here == nullptr) {
      ADD_FAILURE() << "no member " << key;
      return null_value;
    }
  }
  return *here;
}

inline std::string text_at(const json::Value& value, std::initializer_list<std::string_view> path) {
  const std::string* text = at(value, path).as_text();
  return text != nullptr ? *text : std::string("<not text>");
}

// ---- Engagements ---------------------------------------------------------------------------

inline void forget_nothing(const AuditProject&) {}

// A new engagement holding the accounts, each placed by the account rules.
inline Engagement engagement_with(const std::vector<EngagementAccount>& accounts,
                                  sp::engagement::EngagementDetails d = details()) {
  auto made = sp::storage::new_engagement("eng-1", std::move(d));
  EXPECT_TRUE(made);
  Engagement e = made ? std::move(*made) : Engagement{};
  for (const auto& a : accounts) EXPECT_TRUE(sp::engagement::upsert_engagement_account(e, a, forget_nothing));
  return e;
}

// The account's project stored by the account rules (validated, sealed).
inline void store_project(Engagement& e, std::string_view account_id, AuditProject project) {
  auto stored = sp::engagement::set_account_project(
      e, account_id, std::move(project), [](const AuditProject& p) { return sp::project::validate_project_document(p); });
  EXPECT_TRUE(stored) << (stored ? "" : stored.error().front().message);
}

// The engagement as a command sends it: its evidence lists as counts.
inline std::string engagement_json(const Engagement& e) {
  auto value = sp::engagement::engagement_result_to_value(e);
  EXPECT_TRUE(value) << (value ? "" : value.error());
  return value ? compact(*value) : std::string("{}");
}

// ---- Projects ------------------------------------------------------------------------------

// The facts of the account as the engagement resolves them.
inline ResolvedEngagementFacts facts_of(const Engagement& e, std::string_view account_id) {
  auto facts = sp::engagement::resolve_account_facts(e, account_id);
  EXPECT_TRUE(facts);
  return facts ? std::move(*facts) : ResolvedEngagementFacts{};
}

// Created at minute 0 by Ana for the account, as create_audit_project makes it.
inline AuditProject new_project(const ResolvedEngagementFacts& facts, std::string purpose = "revenue") {
  sp::project::CreateAuditProjectInput input;
  input.project_id = "p-" + facts.account_id;
  input.details = {"GL 2025", facts.account_name, "Occurrence of revenue", std::nullopt, std::move(purpose)};
  input.engagement = facts;
  input.actor = "Ana";
  auto made = sp::engagement::new_audit_project(input, minute(0), [](std::string_view id, const auto& d) {
    return sp::project::validate_project_details(id, d);
  });
  EXPECT_TRUE(made);
  return made ? std::move(*made) : AuditProject{};
}

inline ImportResult ledger(const std::vector<Posting>& postings) {
  auto import = ledger_import(postings);
  EXPECT_TRUE(import) << (import ? "" : import.error().display());
  return import ? std::move(*import) : ImportResult{};
}

inline std::vector<Posting> sales(int count = 12) {
  std::vector<Posting> postings;
  for (int i = 0; i < count; ++i) postings.push_back({"4000", "Sales", "", std::to_string(100 + 37 * i) + ".25"});
  return postings;
}

// A reconciliation of `codes` to a trial balance stating the ledger's movements.
inline sp::trialbalance::StoredTrialBalanceRecon agreeing_reconciliation(const sp::AcceptedImport& accepted,
                                                                         const std::vector<std::string>& codes) {
  auto summaries = sp::trialbalance::ordered_account_movements(accepted.import.rows.get()).value();
  std::vector<sp::trialbalance::TrialBalanceAccountLine> lines;
  for (const auto& s : summaries) lines.push_back({s.account_code, s.account_name, amount(s.net_movement), std::nullopt, false});
  sp::trialbalance::StoredTrialBalanceRecon r;
  r.report = sp::trialbalance::compare_trial_balance_accounts(summaries, lines, codes,
                                                              sp::trialbalance::ComparisonBasis::Movement, false)
                 .value();
  r.source_file = "tb.xlsx";
  r.sheet_name = "TB";
  r.reconciled_at = "2025-03-01T11:00:00+02:00";
  r.actor = "Ana";
  r.accepted_import_fingerprint = accepted.full_import_fingerprint;
  r.scope_account_codes = codes;
  return r;
}

// Accepted, reconciled and populated at minutes 1 and 2.
inline void populate(AuditProject& p, const std::vector<Posting>& postings = sales(),
                     std::vector<std::string> codes = {"4000"}) {
  ASSERT_TRUE(sp::project::apply_accepted_import(p, ledger(postings), "Ana", minute(1)));
  p.trial_balance_reconciliation = agreeing_reconciliation(*p.accepted_import, codes);
  ASSERT_TRUE(sp::project::apply_population(p, definition(codes), "Ana", minute(2)));
}

// Risk and plan at minute 3, the preview at minute 4.
inline void preview(AuditProject& p) {
  ASSERT_TRUE(sp::project::update_risk_and_plan(p, risk(), sampling_plan(), "Ana", minute(3)));
  auto made = sp::project::create_current_preview(p, "Ana", minute(4));
  ASSERT_TRUE(made) << (made ? "" : made.error().message);
}

// Finalised as run-1 at minute 5, or at `when`.
inline void finalise(AuditProject& p, records::UtcInstant when = minute(5)) {
  auto done = sp::project::finalise_selection(
      p, {"run-1", "Ana", sp::project::finalisation_time_text(when), std::nullopt}, std::nullopt);
  ASSERT_TRUE(done) << (done ? "" : done.error().message);
}

// A PPE section scope over `codes`, each a confirmed cost account, recorded
// at minute 5 and vouched for natively (the project's purpose becomes "ppe").
inline void record_ppe_scope(AuditProject& p, std::vector<std::string> codes = {"4000"}) {
  p.details.purpose = "ppe";
  sp::project::SectionAccountScope scope;
  scope.version = 2;
  scope.reconciliation_account_codes = codes;
  scope.ppe_plan.treatment = "include-accumulated-depreciation";
  for (const auto& code : codes) scope.ppe_plan.accounts.push_back({code, "Plant " + code, "500", "cost", "cost", true});
  auto eligible = sp::validate_ppe_sampling_plan(scope.ppe_plan, codes, true);
  ASSERT_TRUE(eligible) << (eligible ? "" : eligible.error().message);
  scope.sampling_account_codes = *eligible;
  auto recorded = sp::project::record_section_scope(p, std::move(scope), "Ana", minute(5));
  ASSERT_TRUE(recorded) << (recorded ? "" : recorded.error().message);
  // As preparing the section from the engagement ledger vouches for it.
  ASSERT_TRUE(sp::section_scope::require_native_scope_verification(p));
}

// The project as a command sends it: its evidence lists as counts.
inline std::string project_json(const AuditProject& p) {
  auto reply = project_command_result(sp::project::project_response(p));
  EXPECT_TRUE(reply) << (reply ? "" : reply.error());
  return reply ? compact(reply->project) : std::string("{}");
}

// The project of a ProjectCommandResult reply, read back in full.
inline AuditProject project_of_reply(const std::string& reply_json) {
  json::Value reply = parse(reply_json);
  json::Value value = at(reply, {"project"});
  std::array<json::Value*, 1> one{&value};
  auto refs = sp::engagement::collect_project_evidence_refs(one);
  EXPECT_TRUE(refs);
  auto project = records::read_from_value(records::record<AuditProject>, value);
  EXPECT_TRUE(project) << (project ? "" : project.error());
  if (!refs || !project) return AuditProject{};
  EXPECT_TRUE(sp::engagement::restore_project_evidence(*project, refs->front()));
  return std::move(*project);
}

}  // namespace ledvik::sample_planner::section_testing
