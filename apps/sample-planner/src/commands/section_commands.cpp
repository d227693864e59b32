/*
 * Answers the commands about an engagement's accounts and the changes to an audit project.
 * run_section_command picks a function by the command's name and yields nullopt for a name outside
 * this group. The account questions and project creation call the planning library directly, while
 * the three project edits move the project into run_worker, where it is validated, changed and
 * turned into a reply. Refusals travel as values: library issues become coded errors, and a
 * stopped worker gets an answer of its own. The only state kept here is the worker probe, shared
 * between threads under probe_mutex.
 */
#include "commands/section_commands.hpp"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "command_records/result_records.hpp"
#include "commands/section_expense_groups.hpp"
#include "errors/audit_error.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/engagement/account_rules.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/mus/engine.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"

namespace ledvik::sample_planner {

namespace {

namespace sp = sample_planning;
using sp::engagement::Engagement;
using sp::mus::AssertionJudgement;
using sp::project::AuditProject;
using sp::project::ProjectResponse;

using Judgements = std::vector<AssertionJudgement>;

// Guards worker_probe, which one thread may replace while a worker is reading it.
std::mutex probe_mutex;
std::function<void(std::string_view)> worker_probe;

// The probe's call, made first in every worker of this group.
void probe_section_worker(std::string_view command) {
  std::function<void(std::string_view)> probe;
  {
    // The probe is copied under the lock and called after its release. A slow probe then does not
    // hold up other workers, and one that calls set_section_worker_probe does not deadlock on a
    // mutex it already holds.
    std::lock_guard lock(probe_mutex);
    probe = worker_probe;
  }
  if (probe) probe(command);
}

// A reply record as compact text; a text that is not UTF-8 fails the call.
template <class T>
CommandAnswer record_answer(const T& record) {
  auto text = records::to_compact_text(record);
  if (!text) return fail(audit_error(sp::project_error_code, std::move(text).error()));
  return std::move(*text);
}

CommandAnswer issue_answer(ValidationIssue issue) { return fail(sp::issue_error(std::move(issue))); }

// A project's reply: its evidence lists detached into the cache.
CommandAnswer project_answer(ProjectResponse response) {
  auto text = write_project_reply(std::move(response));
  if (!text) return fail(audit_error(sp::project_error_code, std::move(text).error().message));
  return std::move(*text);
}

// ---- Account facts, factor and plan ---------------------------------------------------

// The judgements argument at `index`: absent or null means the account's own.
std::optional<Judgements> judgements_given(const DecodedArguments& args, std::size_t index) {
  // An empty list is still a given value and does not fall back to the stored judgements, so the
  // request ends in ACCOUNT_ASSERTIONS_REQUIRED.
  if (const auto* given = args.find<Judgements>(index)) return *given;
  return std::nullopt;
}

CommandAnswer resolve_facts(const DecodedArguments& args) {
  auto facts = sp::engagement::resolve_account_facts(args.get<Engagement>(0), args.text(1));
  if (!facts) return issue_answer(std::move(facts).error());
  return record_answer(*facts);
}

CommandAnswer derive_factor(const DecodedArguments& args) {
  const std::string& account_id = args.text(1);
  // This step finds the account and settles which materiality and judgements apply; the numbers
  // are worked out by the engine below. The id is passed on untrimmed, so " revenue" finds
  // nothing.
  auto judgement = sp::engagement::derive_account_factor(args.get<Engagement>(0), account_id, judgements_given(args, 2),
                                                         sp::mus::default_risk_factor_policy());
  if (!judgement) return issue_answer(std::move(judgement).error());
  auto factor = sp::mus::factor(*judgement);
  // The engine's error is turned into an issue carrying the account's id, as in "revenue:
  // Assertion C is listed more than once."
  if (!factor) return issue_answer(sp::engagement::validate_account_judgements(factor.error(), account_id));
  return record_answer(*factor);
}

CommandAnswer plan_sample(const DecodedArguments& args) {
  const std::string& account_id = args.text(1);
  const std::string& amount_text = args.text(2);
  // The amount is read before anything else, so a bad amount is reported
  // even for an account that is not there.
  auto amount = Decimal::parse(text::trim_white_space(amount_text));
  // The message quotes amount_text and not the trimmed text, so the caller sees exactly what was
  // sent.
  if (!amount) {
    return fail(coded_error("AUDIT_POPULATION_AMOUNT_INVALID",
                            "'" + amount_text + "' is not a valid population amount."));
  }
  // The judgements sit at index 3 here, not 2 as in derive_factor, because the amount comes before
  // them.
  auto judgement = sp::engagement::derive_account_factor(args.get<Engagement>(0), account_id, judgements_given(args, 3),
                                                         sp::mus::default_risk_factor_policy());
  if (!judgement) return issue_answer(std::move(judgement).error());
  // A zero or negative amount has parsed and is refused only here, after the account was found.
  // For an amount of 0 with an empty judgements list, the population is the refusal to report.
  auto plan = sp::mus::plan_for(*judgement, *amount);
  if (!plan) return issue_answer(sp::engagement::validate_account_judgements(plan.error(), account_id));
  return record_answer(*plan);
}

// ---- Projects ----------------------------------------------------------------------------

CommandAnswer create_project(const DecodedArguments& args) {
  const auto& input = args.get<CreateAuditProjectInput>(0);
  const records::UtcInstant now = sp::project::utc_now();
  auto created = sp::engagement::new_audit_project(input, now, [](std::string_view id, const auto& details) {
    return sp::project::validate_project_details(id, details);
  });
  // Creation can fail with several issues at once, hence the conversion from a list; the actor
  // check below yields a single one. Creation issues are reported ahead of a blank actor.
  if (!created) return fail(command_error_from_issues(std::move(created).error()));
  // A project whose first event has no actor would be refused by every
  // later command, so none is made.
  if (auto actor = sp::require_nonblank_value("history actor", input.actor); !actor) {
    return issue_answer(std::move(actor).error());
  }
  return project_answer(sp::project::project_response(std::move(*created)));
}

// The worker's outcome: the changed project's reply, or the refusal.
using ProjectOutcome = CommandAnswer;

// Checks the project as a document, then applies `change` at one reading of
// the clock, in one worker; the reply is written there too.
template <class Change>
CommandAnswer change_project_in_worker(const PlannerCommand& command, AuditProject project, Change change) {
  // The worker owns the project and the change, but holds `command` by reference, so the command
  // must outlive the run.
  auto outcome = run_worker([&command, project = std::move(project), change = std::move(change)]() mutable {
    probe_section_worker(command.name);
    // Validation comes first, so `change` can count on a well-formed project and a broken one is
    // refused with its full list of issues.
    if (auto issues = sp::project::validate_project_document(project); !issues.empty()) {
      return ProjectOutcome(fail(command_error_from_issues(std::move(issues))));
    }
    const records::UtcInstant now = sp::project::utc_now();
    // The change edits the worker's own project in place. On a refusal that project is dropped and
    // only the issue is returned, so a half-made edit cannot reach the reply.
    if (auto changed = change(project, now); !changed) return ProjectOutcome(fail(sp::issue_error(std::move(changed).error())));
    return project_answer(sp::project::project_response(std::move(project)));
  });
  // Two layers of failure meet here: an error in `outcome` means that the worker itself stopped,
  // while a refused change arrives as a normal outcome holding a failed answer.
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

CommandAnswer update_details(const PlannerCommand& command, DecodedArguments& args) {
  auto details = args.take<sp::project::AuditProjectDetails>(1);
  std::string actor = args.text(2);
  return change_project_in_worker(command, args.take<AuditProject>(0),
                                  [details = std::move(details), actor = std::move(actor)](
                                      AuditProject& project, records::UtcInstant now) mutable {
                                    // The lambda is mutable because it moves the details out of
                                    // its capture, so it can be called only once;
                                    // change_project_in_worker does just that.
                                    return sp::project::update_project_details(project, std::move(details), actor, now);
                                  });
}

CommandAnswer set_purpose(const PlannerCommand& command, DecodedArguments& args) {
  std::string purpose = args.text(1);
  std::string actor = args.text(2);
  return change_project_in_worker(command, args.take<AuditProject>(0),
                                  [purpose = std::move(purpose), actor = std::move(actor)](
                                      AuditProject& project, records::UtcInstant now) {
                                    return sp::project::set_project_purpose(project, purpose, actor, now);
                                  });
}

// The account's facts are resolved before the worker starts, so a removed
// account is refused without one.
CommandAnswer sync_facts(const PlannerCommand& command, DecodedArguments& args) {
  // The project is taken first because its own account_id selects the account to look up in the
  // engagement.
  auto project = args.take<AuditProject>(0);
  auto facts = sp::engagement::resolve_account_facts(args.get<Engagement>(1), project.engagement.account_id);
  if (!facts) return issue_answer(std::move(facts).error());
  std::string actor = args.text(2);
  // The project is moved only now, after its account_id has been read for the lookup.
  return change_project_in_worker(command, std::move(project),
                                  [facts = std::move(*facts), actor = std::move(actor)](
                                      AuditProject& changed, records::UtcInstant now) mutable {
                                    return sp::project::apply_engagement_facts(changed, std::move(facts), actor, now);
                                  });
}

}  // namespace

// An empty function switches the probe off. A worker that has already copied the old probe may
// still call it after this returns.
void set_section_worker_probe(std::function<void(std::string_view command)> probe) {
  std::lock_guard lock(probe_mutex);
  worker_probe = std::move(probe);
}

// The arguments are not const because the project edits move values out of them, so they must not
// be read again after such a command. An empty result means that the name was not recognised,
// which is different from a failed answer.
std::optional<CommandAnswer> run_section_command(const PlannerCommand& command, DecodedArguments& args) {
  const std::string_view name = command.name;
  if (name == "resolve_audit_account_facts") return resolve_facts(args);
  if (name == "derive_audit_account_factor") return derive_factor(args);
  if (name == "plan_audit_account_sample") return plan_sample(args);
  if (name == "create_audit_project") return create_project(args);
  if (name == "update_audit_project_details") return update_details(command, args);
  if (name == "set_audit_project_purpose") return set_purpose(command, args);
  if (name == "sync_audit_engagement_facts") return sync_facts(command, args);
  if (name == "configure_audit_expense_groups") return configure_expense_groups(args);
  return std::nullopt;
}

}  // namespace ledvik::sample_planner
