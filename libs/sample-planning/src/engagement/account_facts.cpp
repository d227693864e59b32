/*
 * Looks up an engagement's account, gathers the facts and judgement that sampling needs from it,
 * words the related refusals, and starts new audit projects. Both account readers go through the
 * same lookup and the same materiality rule, so they agree on an unknown account and on the amount
 * in force. Functions that deal with one problem return a single issue, while those that report to
 * a whole-project check return a list.
 */
#include "ledvik/sample_planning/engagement/account_rules.hpp"

#include <utility>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/history_event.hpp"

namespace ledvik::sample_planning::engagement {

namespace {

Issues one(ValidationIssue issue) { return Issues{std::move(issue)}; }

// An account's own override wins over the engagement's performance materiality: with 50,000 for
// the engagement and an override of 20,000, the result is 20,000. The override is used whatever
// its amount, so zero or a negative figure is passed on for a later check to refuse.
Decimal materiality_in_force(const Engagement& engagement, const EngagementAccount& account) {
  if (const auto* override_amount = std::get_if<OverrideMateriality>(&account.specific_materiality)) {
    return override_amount->amount;
  }
  return engagement.details.performance_materiality;
}

}  // namespace

ValidationIssue account_not_found(std::string_view account_id) {
  return field_error("ACCOUNT_NOT_FOUND", "No account '" + std::string(account_id) + "' in this engagement.",
                     "accountId");
}

// The id is matched exactly, without trimming, and the first match wins. The pointer leads into
// the engagement passed in, so it must not be used after that engagement is gone or its accounts
// have changed.
Result<const EngagementAccount*, ValidationIssue> find_engagement_account(const Engagement& engagement,
                                                                        std::string_view account_id) {
  for (const EngagementAccount& account : engagement.accounts) {
    if (account.account_id == account_id) return &account;
  }
  return fail(account_not_found(account_id));
}

Result<ResolvedEngagementFacts, ValidationIssue> resolve_account_facts(const Engagement& engagement,
                                                                      std::string_view account_id) {
  LEDVIK_TRY(const EngagementAccount* account, find_engagement_account(engagement, account_id));
  ResolvedEngagementFacts facts;
  facts.engagement_id = engagement.engagement_id;
  facts.engagement_revision = engagement.revision;
  facts.details = engagement.details;
  facts.account_id = account->account_id;
  facts.account_name = account->account_name;
  facts.sampling_unit_description = account->sampling_unit_description;
  facts.completeness_consideration = account->completeness_consideration;
  facts.misstatement_definition = account->misstatement_definition;
  facts.specific_materiality = materiality_in_force(engagement, *account);
  // The setting is kept beside the resolved amount, because the amount alone does not show whether
  // it came from an override or from the engagement.
  facts.specific_materiality_source = account->specific_materiality;
  facts.judgements = account->judgements;
  return facts;
}

Result<mus::MusJudgement, ValidationIssue> derive_account_factor(
    const Engagement& engagement, std::string_view account_id,
    const std::optional<std::vector<mus::AssertionJudgement>>& judgements, const mus::RiskFactorPolicy& policy) {
  LEDVIK_TRY(const EngagementAccount* account, find_engagement_account(engagement, account_id));
  // Judgements passed in replace the account's own altogether and are not merged with them. An
  // empty list still counts as passed in, so it gives no judgements; only an absent optional falls
  // back to the account.
  return mus::MusJudgement{materiality_in_force(engagement, *account), judgements ? *judgements : account->judgements,
                           policy};
}

// Gives the calculation errors that a user can act on their own codes, and all others keep the
// general plan code. The account id is put before the message, as the field path
// "accounts.judgements" does not tell which account is meant.
ValidationIssue validate_account_judgements(const mus::MusError& error, std::string_view account_id) {
  using K = mus::MusError::Kind;
  std::string_view code = "ACCOUNT_SAMPLE_PLAN_INVALID";
  switch (error.kind) {
    case K::NoAssertionsSelected: code = "ACCOUNT_ASSERTIONS_REQUIRED"; break;
    case K::NonPositiveMateriality: code = "ACCOUNT_MATERIALITY_NOT_POSITIVE"; break;
    case K::NonPositivePopulation: code = "ACCOUNT_POPULATION_NOT_POSITIVE"; break;
    case K::NoResidualRisk: code = "ACCOUNT_NO_RESIDUAL_RISK"; break;
    default: break;
  }
  return field_error(code, std::string(account_id) + ": " + error.message, "accounts.judgements");
}

Issues expense_groups_invalid(std::string_view message) {
  return one(field_error("EXPENSE_GROUPS_INVALID", message, "expensePlans"));
}

Issues expense_group_review_required(std::string_view message) {
  return one(field_error("EXPENSE_GROUP_REVIEW_REQUIRED", message, "expensePlans"));
}

Result<project::AuditProject, Issues> new_audit_project(const project::CreateAuditProjectInput& input,
                                                        records::UtcInstant created_at,
                                                        const ProjectDetailsValidator& validate_details) {
  // Details are checked before anything is built, and the whole list of issues is returned, so the
  // user sees them together.
  if (Issues issues = validate_details(input.project_id, input.details); !issues.empty()) {
    return fail(std::move(issues));
  }
  const std::string actor(text::trim_white_space(input.actor));
  project::AuditProject p;
  p.schema_version = project::new_project_schema_version;
  p.project_id = std::string(text::trim_white_space(input.project_id));
  p.revision = 1;
  p.status = project::ProjectStatus::Draft;
  p.details = input.details;
  p.engagement = input.engagement;
  // The history opens with the creation event, which carries the same instant as the created and
  // last modified times below.
  p.history.push_back({1, project::HistoryEventKind::Created, created_at, actor, 1,
                       std::string(project::project_created_note), std::nullopt, std::nullopt});
  p.created_at = created_at;
  p.last_modified_at = created_at;
  // The fingerprints are refreshed last, when the fields above are filled in; a field set after
  // this point would not be reflected in them. If either fails, its issue is returned and no
  // project comes out.
  if (auto history = project::refresh_history_fingerprint(p); !history) return fail(one(std::move(history).error()));
  if (auto state = project::refresh_project_fingerprint(p); !state) return fail(one(std::move(state).error()));
  return p;
}

}  // namespace ledvik::sample_planning::engagement
