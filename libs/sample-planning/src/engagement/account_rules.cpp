/*
 * Adds or replaces accounts in an engagement, attaches sampling projects to them and copies
 * judgements from a parent account to a group. Checks come first, then the revision is raised, and
 * only then is the account list written, so a finding or a revision at its limit leaves the
 * engagement as it was. The two place functions stop there and leave the stored fingerprint alone.
 * The upsert and set functions call them and then seal the engagement again.
 */
#include "ledvik/sample_planning/engagement/account_rules.hpp"

#include <utility>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning::engagement {

namespace {

// Positions count from zero: position 2 and member "accountId" give "accounts[2].accountId".
std::string field_at(std::size_t position, std::string_view member) {
  return "accounts[" + std::to_string(position) + "]." + std::string(member);
}

// Both sides of a name comparison pass through here, so "  REVENUE " and "Revenue" both become
// "revenue" and count as the same name.
std::string folded_name(std::string_view name) { return text::lower_case(text::trim_white_space(name)); }

Issues one_issue(ValidationIssue issue) { return Issues{std::move(issue)}; }

// Identifiers are compared exactly, without trimming or case folding: " acc-rev" does not find
// "acc-rev" and is therefore treated as a new account.
std::optional<std::size_t> position_of(const Engagement& engagement, std::string_view account_id) {
  for (std::size_t i = 0; i < engagement.accounts.size(); ++i) {
    if (engagement.accounts[i].account_id == account_id) return i;
  }
  return std::nullopt;
}

// The findings of steps 3 to 6, in that order.
Issues account_findings(const Engagement& engagement, const EngagementAccount& account, std::size_t position,
                        std::optional<std::size_t> replaced) {
  // Findings are gathered rather than stopping at the first one, so a caller sees everything wrong
  // with the account at once.
  Issues issues;
  // The table holds pointers into `account`, so it must not outlive this call.
  const std::pair<std::string_view, std::pair<const std::string*, std::string_view>> required[] = {
      {"account id", {&account.account_id, "accountId"}},
      {"account name", {&account.account_name, "accountName"}},
      {"audit objective", {&account.audit_objective, "auditObjective"}},
      {"sampling unit description", {&account.sampling_unit_description, "samplingUnitDescription"}},
  };
  for (const auto& [label, member] : required) {
    if (!text::is_blank(*member.first)) continue;
    issues.push_back(field_error("ACCOUNT_REQUIRED_VALUE_MISSING", "A nonblank " + std::string(label) + " is required.",
                                 field_at(position, member.second)));
  }
  // Inherited materiality carries no amount or reason of its own, so there is nothing to check in
  // that case.
  if (const auto* override_amount = std::get_if<OverrideMateriality>(&account.specific_materiality)) {
    if (!override_amount->amount.is_positive()) {
      issues.push_back(field_error("ACCOUNT_MATERIALITY_NOT_POSITIVE",
                                   "An overriding specific materiality must be greater than zero.",
                                   field_at(position, "specificMateriality.amount")));
    }
    if (text::is_blank(override_amount->reason)) {
      issues.push_back(field_error("ACCOUNT_MATERIALITY_OVERRIDE_UNEXPLAINED",
                                   "Record why this section's materiality differs from performance materiality.",
                                   field_at(position, "specificMateriality.reason")));
    }
  }
  // Each judgement is compared only with those before it, and the break limits it to one finding.
  // An assertion at 0, 2 and 3 gives two findings, one for 2 and one for 3, although 3 matches
  // both earlier entries.
  for (std::size_t i = 0; i < account.judgements.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (account.judgements[j].assertion != account.judgements[i].assertion) continue;
      issues.push_back(field_error("ACCOUNT_ASSERTION_DUPLICATED",
                                   "Assertion " + std::string(mus::short_code(account.judgements[i].assertion)) +
                                       " is listed more than once.",
                                   field_at(position, "judgements")));
      break;
    }
  }
  const std::string name = folded_name(account.account_name);
  for (std::size_t i = 0; i < engagement.accounts.size(); ++i) {
    // An account must not collide with its own stored version, or saving it with its name
    // unchanged would be refused.
    if (replaced && *replaced == i) continue;
    if (folded_name(engagement.accounts[i].account_name) != name) continue;
    issues.push_back(field_error("ACCOUNT_NAME_DUPLICATED",
                                 "Another account in this engagement is already called '" +
                                     std::string(text::trim_white_space(account.account_name)) + "'.",
                                 field_at(position, "accountName")));
    break;
  }
  return issues;
}

}  // namespace

// Replaces the account with the same identifier in its slot, or appends a new one, without
// sealing. A caller that uses this directly has to seal afterwards for the fingerprint to match
// again.
Result<void, Issues> place_engagement_account(Engagement& engagement, EngagementAccount account,
                                              const ForgetScopeVerification& forget_scope) {
  const std::optional<std::size_t> replaced = position_of(engagement, account.account_id);
  // A new account is given the index it will have after being appended: with three stored accounts
  // its findings name accounts[3].
  const std::size_t position = replaced.value_or(engagement.accounts.size());
  // A project on the incoming account is dropped and the stored one is carried over, so editing an
  // account can neither replace nor remove its project.
  account.project.reset();
  if (replaced) account.project = engagement.accounts[*replaced].project;
  Issues issues = account_findings(engagement, account, position, replaced);
  if (!issues.empty()) return fail(std::move(issues));
  // The revision rises first: at its limit nothing is stored.
  if (auto raised = increment_engagement_revision(engagement); !raised) return fail(one_issue(std::move(raised).error()));
  if (replaced) {
    const EngagementAccount& stored = engagement.accounts[*replaced];
    // This has to run before the slot is overwritten, as it compares old with new and hands over
    // the stored project. The codes are compared in order, so swapping two of them counts as a
    // change. It also comes after the last refusal, so a refused edit forgets nothing.
    if (stored.project && (stored.gl_account_codes != account.gl_account_codes || stored.ppe_plan != account.ppe_plan)) {
      forget_scope(*stored.project);
    }
    engagement.accounts[*replaced] = std::move(account);
  } else {
    engagement.accounts.push_back(std::move(account));
  }
  return ok();
}

Result<void, Issues> upsert_engagement_account(Engagement& engagement, EngagementAccount account,
                                               const ForgetScopeVerification& forget_scope) {
  LEDVIK_TRY_VOID(place_engagement_account(engagement, std::move(account), forget_scope));
  if (auto sealed = seal_engagement_fingerprint(engagement); !sealed) return fail(one_issue(std::move(sealed).error()));
  return ok();
}

// The project is validated before the account is looked up, so an invalid project for an unknown
// account reports the project's issues. A project already on the account is replaced.
Result<void, Issues> place_account_project(Engagement& engagement, std::string_view account_id,
                                           project::AuditProject project, const ProjectValidator& validate) {
  if (Issues issues = validate(project); !issues.empty()) return fail(std::move(issues));
  const std::optional<std::size_t> position = position_of(engagement, account_id);
  if (!position) return fail(one_issue(account_not_found(account_id)));
  if (auto raised = increment_engagement_revision(engagement); !raised) return fail(one_issue(std::move(raised).error()));
  engagement.accounts[*position].project = std::move(project);
  return ok();
}

Result<void, Issues> set_account_project(Engagement& engagement, std::string_view account_id,
                                         project::AuditProject project, const ProjectValidator& validate) {
  LEDVIK_TRY_VOID(place_account_project(engagement, account_id, std::move(project), validate));
  if (auto sealed = seal_engagement_fingerprint(engagement); !sealed) return fail(one_issue(std::move(sealed).error()));
  return ok();
}

// False means that nothing was inherited and nothing changed; an error comes back only when
// storing or sealing the updated group is refused.
Result<bool, Issues> inherit_parent_judgements(Engagement& engagement, std::string_view parent_account_id,
                                               std::string_view group_account_id,
                                               const ForgetScopeVerification& forget_scope) {
  const std::optional<std::size_t> parent = position_of(engagement, parent_account_id);
  if (!parent || engagement.accounts[*parent].judgements.empty()) return false;
  const std::optional<std::size_t> group = position_of(engagement, group_account_id);
  if (!group) return false;
  const EngagementAccount& stored = engagement.accounts[*group];
  if (!stored.judgements.empty()) return false;
  // A project that was finalised once keeps its snapshots, so it blocks inheritance even if its
  // status is no longer Finalised.
  if (stored.project && (stored.project->status == project::ProjectStatus::Finalised ||
                         !stored.project->finalised_snapshots.empty())) {
    return false;
  }
  // Working on a copy and storing it through the upsert applies the usual checks, revision and
  // seal. Codes and plan stay equal, so this path does not call `forget_scope`.
  EngagementAccount updated = stored;
  updated.judgements = engagement.accounts[*parent].judgements;
  LEDVIK_TRY_VOID(upsert_engagement_account(engagement, std::move(updated), forget_scope));
  return true;
}

}  // namespace ledvik::sample_planning::engagement
