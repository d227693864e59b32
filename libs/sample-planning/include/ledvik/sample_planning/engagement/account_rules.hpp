#pragma once
// The rules on an engagement's accounts: finding one, resolving the facts its
// section project works from, assembling its monetary-unit factor inputs,
// validating and placing an account, attaching a project, copying a parent
// section's judgements to an expense group, the expense-group refusals, and
// creating a section project.
//
//   LEDVIK_TRY_VOID(upsert_engagement_account(engagement, incoming, forget_scope));
//   LEDVIK_TRY(ResolvedEngagementFacts facts, resolve_account_facts(engagement, "acc-1"));
//
// Placing checks, in this order and collecting every finding: the four
// required texts, an override's amount and reason, repeated assertions, then
// a name already used by another account (trimmed, lower-cased). With any
// finding nothing changes. Otherwise the account replaces the one with its
// identifier in place (keeping that account's project) or is appended without
// a project, and the revision rises by one. Field paths name the account's
// position, "accounts[3].auditObjective" for a fourth, new account.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/mus/engine.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"

namespace ledvik::sample_planning::engagement {

using Issues = std::vector<ValidationIssue>;

// Removes a stored project's section scope from the register of natively
// verified scopes, so that its section must be verified again.
using ForgetScopeVerification = std::function<void(const project::AuditProject&)>;

// The project-details check a new project passes: its issues, none when sound.
using ProjectDetailsValidator =
    std::function<Issues(std::string_view project_id, const project::AuditProjectDetails& details)>;

// ACCOUNT_NOT_FOUND, "No account '<id>' in this engagement.", field accountId.
[[nodiscard]] ValidationIssue account_not_found(std::string_view account_id);

// The account with exactly this identifier.
[[nodiscard]] Result<const EngagementAccount*, ValidationIssue> find_engagement_account(const Engagement& engagement,
                                                                                     std::string_view account_id);

[[nodiscard]] Result<ResolvedEngagementFacts, ValidationIssue> resolve_account_facts(const Engagement& engagement,
                                                                                   std::string_view account_id);

// The judgements given (an empty list included) or, when none are given, the
// account's own; the specific materiality in force; the policy given.
[[nodiscard]] Result<mus::MusJudgement, ValidationIssue> derive_account_factor(
    const Engagement& engagement, std::string_view account_id,
    const std::optional<std::vector<mus::AssertionJudgement>>& judgements, const mus::RiskFactorPolicy& policy);

// A factor or plan failure for an account as one issue: the account id, ": "
// and the engine's message, field "accounts.judgements".
[[nodiscard]] ValidationIssue validate_account_judgements(const mus::MusError& error, std::string_view account_id);

[[nodiscard]] Result<void, Issues> place_engagement_account(Engagement& engagement, EngagementAccount account,
                                                            const ForgetScopeVerification& forget_scope);

// Placing, then sealing the fingerprint again (a sealing failure is one issue;
// the placed account and raised revision then stay).
[[nodiscard]] Result<void, Issues> upsert_engagement_account(Engagement& engagement, EngagementAccount account,
                                                             const ForgetScopeVerification& forget_scope);

// The project checked with `validate`, stored as the account's project and
// the revision raised; the fingerprint is left for the caller to seal.
[[nodiscard]] Result<void, Issues> place_account_project(Engagement& engagement, std::string_view account_id,
                                                         project::AuditProject project,
                                                         const ProjectValidator& validate);

// Placing the project, then sealing the fingerprint again.
[[nodiscard]] Result<void, Issues> set_account_project(Engagement& engagement, std::string_view account_id,
                                                       project::AuditProject project,
                                                       const ProjectValidator& validate);

// True when the parent's judgements were copied to the group account (by an
// upsert), false when that does not apply: no parent or no parent judgements,
// no group account, a group that has judgements already, or a group whose
// project is finalised or has a finalised snapshot.
[[nodiscard]] Result<bool, Issues> inherit_parent_judgements(Engagement& engagement, std::string_view parent_account_id,
                                                             std::string_view group_account_id,
                                                             const ForgetScopeVerification& forget_scope);

// ---- Expense-group refusals (field "expensePlans") ----------------------------------------

[[nodiscard]] Issues expense_groups_invalid(std::string_view message);
[[nodiscard]] Issues expense_group_review_required(std::string_view message);
template <class T>
[[nodiscard]] Result<T, Issues> require_parent_account_scope(std::optional<T> scope);
template <class T>
[[nodiscard]] Result<T, Issues> require_accepted_expense_ledger(std::optional<T> ledger);
template <class T>
[[nodiscard]] Result<T, Issues> require_saved_group(std::optional<T> group);

// ---- A new section project ----------------------------------------------------------------

// Schema 8, revision 1, draft, one `created` event by the trimmed actor, both
// fingerprints computed; `validate_details`' issues refuse it.
[[nodiscard]] Result<project::AuditProject, Issues> new_audit_project(const project::CreateAuditProjectInput& input,
                                                                      records::UtcInstant created_at,
                                                                      const ProjectDetailsValidator& validate_details);

// ---- Template bodies ----------------------------------------------------------------------

template <class T>
Result<T, Issues> require_parent_account_scope(std::optional<T> scope) {
  if (!scope) return fail(expense_group_review_required("The parent reconciliation has no saved account scope."));
  return std::move(*scope);
}
template <class T>
Result<T, Issues> require_accepted_expense_ledger(std::optional<T> ledger) {
  if (!ledger) return fail(expense_group_review_required("Accept the expense ledger first."));
  return std::move(*ledger);
}
template <class T>
Result<T, Issues> require_saved_group(std::optional<T> group) {
  if (!group) return fail(expense_group_review_required("Save the group first."));
  return std::move(*group);
}

}  // namespace ledvik::sample_planning::engagement
