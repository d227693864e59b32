/*
 * Stores an expense plan on a copy of the engagement and, on request, brings one group's project
 * up to the parent section's evidence. The plan is first checked as a partition of the selected
 * codes; store_plan then places the parent and group accounts, reopens finalised groups whose
 * codes moved, and replaces the parent's earlier plan. review_group runs after it, because it
 * needs the group account placed there, and applies import, population and reconciliation in that
 * order, skipping what is already current. A failure at any step returns an error in place of the
 * copy, so a half-changed engagement is not handed back.
 */
#include "commands/section_expense_groups.hpp"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "errors/audit_error.hpp"
#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/engagement/account_rules.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"
#include "ledvik/sample_planning/project/lifecycle/method.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"

namespace ledvik::sample_planner {

namespace {

namespace sp = sample_planning;
namespace srv = sp::shared_reading_verification;
using sp::engagement::Engagement;
using sp::engagement::EngagementAccount;
using sp::engagement::ExpensePlan;
using sp::project::AuditProject;
using sp::ValidationIssue;

// The purpose that the parent's project must carry before a plan is accepted. A new group project
// gets the same purpose through the details copied from its parent.
constexpr std::string_view operating_expenses = "operating-expenses";

using Issues = std::vector<ValidationIssue>;
// The result of a step whose error is already in the form the command answers with, so callers
// pass it on unchanged.
template <class T>
using Step = Result<T, CommandError>;

// For a plan that cannot be stored as it was sent.
CommandError groups_invalid(std::string_view message) {
  return command_error_from_issues(sp::engagement::expense_groups_invalid(message));
}

// For a review that cannot go ahead: the group is empty or unknown, or the parent's evidence is
// missing or no longer fits.
CommandError review_required(std::string_view message) {
  return command_error_from_issues(sp::engagement::expense_group_review_required(message));
}

CommandError from_issues(Issues issues) { return command_error_from_issues(std::move(issues)); }
CommandError from_issue(ValidationIssue issue) { return sp::issue_error(std::move(issue)); }

// Gives null for an unknown id. The pointer leads into the engagement passed in, so after an
// account is placed the lookup is made again instead of keeping an earlier pointer.
const EngagementAccount* account_with_id(const Engagement& engagement, std::string_view account_id) {
  auto found = sp::engagement::find_engagement_account(engagement, account_id);
  return found ? *found : nullptr;
}

// Passed to the library calls that place accounts or inherit judgements, which hand it a project
// whose native section scope must no longer hold.
void forget_scope(const AuditProject& project) { sp::project::revoke_native_section_scope(project); }

std::vector<ValidationIssue> validate_project(const AuditProject& project) {
  return sp::project::validate_project_document(project);
}

// The group accounts the stored plan of this parent still vouches for: every
// group's, the general group's included, when that plan still validates.
std::set<std::string> stored_group_accounts(const Engagement& engagement, const std::string& parent_account_id) {
  std::set<std::string> ids;
  for (const ExpensePlan& stored : engagement.expense_plans) {
    if (stored.parent_account_id != parent_account_id) continue;
    auto partition = srv::build_expense_partition(stored, srv::engagement_view(engagement));
    // A stored plan that no longer validates vouches for nothing. The set stays empty, and
    // store_plan then treats an existing account under a group's identity as a collision.
    if (!partition) break;
    for (const srv::PartitionGroup& group : *partition) {
      ids.insert(srv::expense_group_account_id(parent_account_id, group.group_id));
    }
    // store_plan keeps one plan for each parent, so the first match settles the question.
    break;
  }
  return ids;
}

// Stores the plan on `working` (a copy of `given`): the parent's selected
// codes, one account per populated group, finalised groups whose membership
// moved reopened, and the plan itself. The validated partition comes back.
Step<std::vector<srv::PartitionGroup>> store_plan(const Engagement& given, Engagement& working, const ExpensePlan& plan) {
  // Checked against the engagement as given, before anything is placed, so a bad plan is refused
  // before any change to `working`.
  auto partition = srv::build_expense_partition(plan, srv::engagement_view(given));
  if (!partition) return fail(groups_invalid(partition.error()));
  const EngagementAccount* parent = account_with_id(given, plan.parent_account_id);
  if (parent == nullptr) return fail(groups_invalid("The expense section is missing."));
  if (!parent->project || parent->project->details.purpose != operating_expenses) {
    return fail(groups_invalid("Save Operating Expenses as the destination before grouping."));
  }
  // Taken from the plan stored earlier, not from the new one; otherwise the new plan would vouch
  // for accounts that belong to other work.
  const std::set<std::string> vouched = stored_group_accounts(given, plan.parent_account_id);
  const std::string& actor = given.details.preparer;

  EngagementAccount parent_update = *parent;
  parent_update.gl_account_codes = plan.selected_account_codes;
  if (auto placed = sp::engagement::place_engagement_account(working, std::move(parent_update), forget_scope); !placed) {
    return fail(from_issues(std::move(placed).error()));
  }

  for (const srv::PartitionGroup& group : *partition) {
    const std::string account_id = srv::expense_group_account_id(plan.parent_account_id, group.group_id);
    // Looked up in `given`, which does not change, so the old codes can still be compared once the
    // new ones are placed in `working`.
    const EngagementAccount* before = account_with_id(given, account_id);
    // Tested before the check for an empty group: an unrelated account under the general group's
    // identity stops the plan even when no code falls to that group.
    if (before != nullptr && !vouched.contains(account_id)) {
      return fail(groups_invalid("A group identity collides with existing work. Nothing was changed."));
    }
    // An empty group gets no account, and an account it had from an earlier plan is left as it
    // was.
    if (!group.populated()) continue;
    // A known group keeps its own account, project included. A new one starts as a copy of the
    // parent, which is how it gets the parent's objective and judgements.
    EngagementAccount account = before != nullptr ? *before : *parent;
    account.account_id = account_id;
    account.account_name = parent->account_name + " / " + std::string(text::trim_white_space(group.name));
    account.gl_account_codes = group.account_codes;
    account.ppe_plan.reset();
    // The copy made from the parent carries the parent's project, which must not pass for work
    // done on the group.
    if (before == nullptr) account.project.reset();
    if (auto placed = sp::engagement::place_engagement_account(working, std::move(account), forget_scope); !placed) {
      return fail(from_issues(std::move(placed).error()));
    }
    // A new group has no earlier work to reopen, and unchanged codes leave a finalised selection
    // valid. If 6400 moves from General to Travel, both go on to the check below while Rent stops
    // here.
    if (before == nullptr || before->gl_account_codes == group.account_codes) continue;
    const EngagementAccount* stored = account_with_id(working, account_id);
    if (!stored->project || stored->project->status != sp::project::ProjectStatus::Finalised) continue;
    // The lookup gives read-only access, so the project is copied, reopened and stored back
    // through the validating call.
    AuditProject reopened = *stored->project;
    if (auto done = sp::project::reopen_project(reopened, actor, "Expense group membership changed; review this selection.",
                                                sp::project::utc_now());
        !done) {
      return fail(from_issue(std::move(done).error()));
    }
    if (auto kept = sp::engagement::set_account_project(working, account_id, std::move(reopened), validate_project);
        !kept) {
      return fail(from_issues(std::move(kept).error()));
    }
  }

  // Removing the earlier plan first leaves this parent with a single plan, as
  // stored_group_accounts expects. Plans of other parents stay.
  std::erase_if(working.expense_plans,
                [&](const ExpensePlan& stored) { return stored.parent_account_id == plan.parent_account_id; });
  working.expense_plans.push_back(plan);
  // Counts the change of plan itself. A plan with two populated groups raises the revision by 4:
  // the parent, two groups and this.
  if (auto raised = sp::engagement::increment_engagement_revision(working); !raised) {
    return fail(from_issue(std::move(raised).error()));
  }
  // Sealed last, once the accounts, the plan and the revision stand as they will be stored.
  if (auto sealed = sp::storage::refresh_engagement_fingerprint(working); !sealed) {
    return fail(from_issue(std::move(sealed).error()));
  }
  return std::move(*partition);
}

// The changes of one step of a project, each failing with its own issue.
template <class Done>
Step<void> step(Done done) {
  if (!done) return fail(from_issue(std::move(done).error()));
  return ok();
}

// Prepares the review group's project on `working` from the parent section's
// reconciled evidence, at one reading of the clock.
Step<void> review_group(Engagement& working, const ExpensePlan& plan, const std::string& review_group_id) {
  auto partition = srv::build_expense_partition(plan, srv::engagement_view(working));
  if (!partition) return fail(review_required(partition.error()));
  const srv::PartitionGroup* group = nullptr;
  for (const srv::PartitionGroup& candidate : *partition) {
    // The identity is matched exactly, so "Travel" does not find "travel". An empty group counts
    // as not found, since it has no codes to prepare.
    if (candidate.group_id == review_group_id && candidate.populated()) {
      group = &candidate;
      break;
    }
  }
  if (group == nullptr) return fail(review_required("Choose a populated expense group."));
  const EngagementAccount* parent_account = account_with_id(working, plan.parent_account_id);
  if (parent_account == nullptr || !parent_account->project) {
    return fail(review_required("Open the parent expense section first."));
  }
  // A copy, because `working` changes further down while the parent's reconciliation, import and
  // draft are still being read through this object.
  const AuditProject parent = *parent_account->project;
  if (!parent.trial_balance_reconciliation) {
    return fail(review_required(
        "Reconcile the complete selected expense scope once before reviewing group selections."));
  }
  const auto& parent_recon = *parent.trial_balance_reconciliation;
  if (!parent_recon.measure_evidence || !parent_recon.reading_reference) {
    return fail(review_required("Confirm the native trial-balance measure for the complete expense scope first."));
  }
  auto plain = srv::reading_identity_version_flag(parent_recon.reading_reference->version);
  if (!plain) return fail(review_required(plain.error().message));
  // Codes are compared under the same folding as the parent's reading used, as told by the version
  // of that reading.
  const auto fold = *plain ? text::MatchFold::Plain : text::MatchFold::Compact;
  auto scope = sp::engagement::require_parent_account_scope(parent_recon.scope_account_codes);
  if (!scope) return fail(from_issues(std::move(scope).error()));
  // The parent's reconciliation must cover exactly the plan's selection. If it was made over 6100,
  // 6200 and 6300 and the plan now selects 6100 and 6200, the review is refused.
  if (core::canonical_account_codes(*scope, fold) != core::canonical_account_codes(plan.selected_account_codes, fold)) {
    return fail(review_required("The selected expense scope changed. Reconcile it again before reviewing groups."));
  }
  auto parent_import = sp::engagement::require_accepted_expense_ledger(parent.accepted_import);
  if (!parent_import) return fail(from_issues(std::move(parent_import).error()));
  const sp::PopulationDefinition expected = srv::expected_group_definition(parent, group->account_codes);

  const std::string account_id = srv::expense_group_account_id(plan.parent_account_id, group->group_id);
  // Comes before the facts are resolved, so that they include the judgements taken over. The
  // result also tells whether anything was inherited, which decides below if an existing project
  // needs its facts renewed.
  auto inherited = sp::engagement::inherit_parent_judgements(working, plan.parent_account_id, account_id, forget_scope);
  if (!inherited) return fail(from_issues(std::move(inherited).error()));

  const std::string& actor = working.details.preparer;
  // Read once, so all the changes of one review carry the same time.
  const records::UtcInstant now = sp::project::utc_now();
  auto saved_group = sp::engagement::require_saved_group(
      account_with_id(working, account_id) != nullptr ? std::optional<EngagementAccount>(*account_with_id(working, account_id))
                                                       : std::nullopt);
  if (!saved_group) return fail(from_issues(std::move(saved_group).error()));
  const EngagementAccount& group_account = *saved_group;

  // These three tests decide which steps the group still needs. Each compares the group's project
  // with the parent's evidence and is false when the group does not have the item yet.
  const auto evidence_current = [&](const AuditProject& p) {
    return p.trial_balance_reconciliation && p.trial_balance_reconciliation->measure_evidence == parent_recon.measure_evidence;
  };
  const auto import_current = [&](const AuditProject& p) {
    return p.accepted_import && p.accepted_import->full_import_fingerprint == parent_import->full_import_fingerprint;
  };
  const auto definition_current = [&](const AuditProject& p) {
    return p.population_definition && srv::matches_group_definition(*p.population_definition, expected);
  };

  AuditProject project;
  bool created = false;
  if (group_account.project) {
    project = *group_account.project;
    if (project.status == sp::project::ProjectStatus::Finalised) {
      // A finalised group that already rests on the parent's present evidence is left untouched.
      // In any other case it has to be reopened before the steps below may change it.
      if (definition_current(project) && evidence_current(project) && import_current(project)) return ok();
      LEDVIK_TRY_VOID(step(sp::project::reopen_project(
          project, actor, "The expense source or selected measure changed; review this group.", now)));
    }
  } else {
    auto facts = sp::engagement::resolve_account_facts(working, account_id);
    if (!facts) return fail(from_issue(std::move(facts).error()));
    sp::project::CreateAuditProjectInput input;
    input.project_id = account_id;
    input.details = parent.details;
    // The one detail not taken from the parent: the group's own account name, such as "Operating
    // Expenses / Travel".
    input.details.account_or_cycle = group_account.account_name;
    input.engagement = std::move(*facts);
    input.actor = actor;
    auto made = sp::engagement::new_audit_project(input, now, [](std::string_view id, const auto& details) {
      return sp::project::validate_project_details(id, details);
    });
    if (!made) return fail(from_issues(std::move(made).error()));
    project = std::move(*made);
    created = true;
  }

  // An import first, then its population; a population, then its reconciliation.
  bool populate = !import_current(project);
  // A new import always brings a new population, so the old definition is not even looked at. With
  // the import unchanged, the population is applied again only if its definition differs from the
  // expected one.
  if (populate) {
    LEDVIK_TRY_VOID(step(sp::project::apply_accepted_import(project, parent_import->import, actor, now)));
  } else {
    populate = !definition_current(project);
  }
  if (populate) LEDVIK_TRY_VOID(step(sp::project::apply_population(project, expected, actor, now)));
  // A new population makes the reconciliation due again even where the measure evidence matches.
  // When import, definition and evidence are all current, none of the three steps runs.
  if (populate || !evidence_current(project)) {
    auto preview = sp::native_trial_balance::bind_trial_balance_preview(
        project, parent_recon.source_file, parent_recon.measure_evidence->selection, group->account_codes,
        validate_project);
    if (!preview) return fail(from_issue(std::move(preview).error()));
    // The workbook is read again for the group, and the result must rest on the same evidence as
    // the parent's; otherwise the two sections would be reconciled to different sources.
    if (preview->measure_evidence != parent_recon.measure_evidence) {
      return fail(review_required("The trial-balance source changed. Reconcile the complete expense scope again."));
    }
    auto recorded = sp::native_trial_balance::record_reconciliation(project, *preview, actor, now, validate_project);
    if (!recorded) return fail(from_issue(std::move(recorded).error()));
    project = std::move(*recorded);
  }
  // Only a new project takes the parent's method: its draft if there is one, else its saved risk
  // configuration and sampling plan. An existing group keeps its own choices.
  if (created) {
    if (parent.method_draft) {
      LEDVIK_TRY_VOID(step(sp::project::save_method_draft(project, parent.method_draft->risk_config,
                                                          parent.method_draft->sampling_plan, actor, now)));
    } else if (parent.risk_config && parent.sampling_plan) {
      LEDVIK_TRY_VOID(
          step(sp::project::save_method_draft(project, *parent.risk_config, *parent.sampling_plan, actor, now)));
    }
  } else if (*inherited) {
    // An existing project still holds the facts from before the judgements were inherited. A new
    // one was created with the current facts and needs no renewal.
    auto facts = sp::engagement::resolve_account_facts(working, account_id);
    if (!facts) return fail(from_issue(std::move(facts).error()));
    LEDVIK_TRY_VOID(step(sp::project::apply_engagement_facts(project, std::move(*facts), actor, now)));
  }
  if (auto stored = sp::engagement::set_account_project(working, account_id, std::move(project), validate_project);
      !stored) {
    return fail(from_issues(std::move(stored).error()));
  }
  return ok();
}

// A failure to build the value and a failure to write it as text are answered under the same
// project error code.
CommandAnswer engagement_answer(const Engagement& engagement) {
  auto value = sp::engagement::engagement_result_to_value(engagement);
  if (!value) return fail(audit_error(sp::project_error_code, std::move(value).error()));
  auto text = json::to_compact_text(*value);
  if (!text) return fail(audit_error(sp::project_error_code, std::move(text).error()));
  return std::move(*text);
}

}  // namespace

CommandAnswer configure_expense_groups(DecodedArguments& args) {
  const auto& given = args.get<Engagement>(0);
  const auto& plan = args.get<ExpensePlan>(1);
  // All changes go to this copy. `given` stays as sent, because store_plan compares the old state
  // with the new.
  Engagement working = given;
  auto partition = store_plan(given, working, plan);
  if (!partition) return fail(std::move(partition).error());
  // Without a third argument the plan is stored and no group project is prepared.
  if (const auto* review = args.find<std::string>(2)) {
    if (auto reviewed = review_group(working, plan, *review); !reviewed) return fail(std::move(reviewed).error());
  }
  return engagement_answer(working);
}

}  // namespace ledvik::sample_planner
