#include "commands/section_expense_groups.hpp"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "errors/audit_error.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/engagement/account_rules.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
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

constexpr std::string_view operating_expenses = "operating-expenses";

using Issues = std::vector<ValidationIssue>;
template <class T>
using Step = Result<T, CommandError>;

CommandError groups_invalid(std::string_view message) {
  return command_error_from_issues(sp::engagement::expense_groups_invalid(message));
}

CommandError from_issues(Issues issues) { return command_error_from_issues(std::move(issues)); }
CommandError from_issue(ValidationIssue issue) { return sp::issue_error(std::move(issue)); }

const EngagementAccount* account_with_id(const Engagement& engagement, std::string_view account_id) {
  auto found = sp::engagement::find_engagement_account(engagement, account_id);
  return found ? *found : nullptr;
}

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
    if (!partition) break;
    for (const srv::PartitionGroup& group : *partition) {
      ids.insert(srv::expense_group_account_id(parent_account_id, group.group_id));
    }
    break;
  }
  return ids;
}

// Stores the plan on `working` (a copy of `given`): the parent's selected
// codes, one account per populated group, finalised groups whose membership
// moved reopened, and the plan itself. The validated partition comes back.
Step<std::vector<srv::PartitionGroup>> store_plan(const Engagement& given, Engagement& working, const ExpensePlan& plan) {
  auto partition = srv::build_expense_partition(plan, srv::engagement_view(given));
  if (!partition) return fail(groups_invalid(partition.error()));
  const EngagementAccount* parent = account_with_id(given, plan.parent_account_id);
  if (parent == nullptr) return fail(groups_invalid("The expense section is missing."));
  if (!parent->project || parent->project->details.purpose != operating_expenses) {
    return fail(groups_invalid("Save Operating Expenses as the destination before grouping."));
  }
  const std::set<std::string> vouched = stored_group_accounts(given, plan.parent_account_id);
  const std::string& actor = given.details.preparer;

  EngagementAccount parent_update = *parent;
  parent_update.gl_account_codes = plan.selected_account_codes;
  if (auto placed = sp::engagement::place_engagement_account(working, std::move(parent_update), forget_scope); !placed) {
    return fail(from_issues(std::move(placed).error()));
  }

  for (const srv::PartitionGroup& group : *partition) {
    const std::string account_id = srv::expense_group_account_id(plan.parent_account_id, group.group_id);
    const EngagementAccount* before = account_with_id(given, account_id);
    if (before != nullptr && !vouched.contains(account_id)) {
      return fail(groups_invalid("A group identity collides with existing work. Nothing was changed."));
    }
    if (!group.populated()) continue;
    EngagementAccount account = before != nullptr ? *before : *parent;
    account.account_id = account_id;
    account.account_name = parent->account_name + " / " + std::string(text::trim_white_space(group.name));
    account.gl_account_codes = group.account_codes;
    account.ppe_plan.reset();
    if (before == nullptr) account.project.reset();
    if (auto placed = sp::engagement::place_engagement_account(working, std::move(account), forget_scope); !placed) {
      return fail(from_issues(std::move(placed).error()));
    }
    if (before == nullptr || before->gl_account_codes == group.account_codes) continue;
    const EngagementAccount* stored = account_with_id(working, account_id);
    if (!stored->project || stored->project->status != sp::project::ProjectStatus::Finalised) continue;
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

  std::erase_if(working.expense_plans,
                [&](const ExpensePlan& stored) { return stored.parent_account_id == plan.parent_account_id; });
  working.expense_plans.push_back(plan);
  if (auto raised = sp::engagement::increment_engagement_revision(working); !raised) {
    return fail(from_issue(std::move(raised).error()));
  }
  if (auto sealed = sp::storage::refresh_engagement_fingerprint(working); !sealed) {
    return fail(from_issue(std::move(sealed).error()));
  }
  return std::move(*partition);
}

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
  Engagement working = given;
  auto partition = store_plan(given, working, plan);
  if (!partition) return fail(std::move(partition).error());
  if (!args.given(2)) return engagement_answer(working);
  return fail(not_available_error());
}

}  // namespace ledvik::sample_planner
