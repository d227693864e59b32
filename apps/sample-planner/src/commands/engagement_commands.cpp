/*
 * Answers the engagement commands by name. Each body takes its arguments by position, lets the
 * sample-planning library change a local engagement, and answers with that engagement or with the
 * issues that stopped the change. Creating, updating and placing work on what the page sent and
 * write nothing to disk here, while a removal goes through the saved file. The order is fixed
 * throughout: change, seal or save, and only then reply, so an answer never shows a change that
 * was refused.
 */
#include "commands/engagement_commands.hpp"

#include <filesystem>
#include <utility>

#include "commands/engagement_bodies.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/engagement/account_rules.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"

namespace ledvik::sample_planner {

namespace {

namespace fs = std::filesystem;
namespace sp = sample_planning;
using engagement_bodies::engagement_reply;
using engagement_bodies::project_validator;
using sp::engagement::Engagement;
using Issues = std::vector<sp::ValidationIssue>;

// The whole list goes along, not just the first finding, so the page can mark each field
// concerned.
CommandAnswer refused(Issues issues) { return fail(command_error_from_issues(std::move(issues))); }

// `engagement` must be the very object the change was made on: the library edits it in place, and
// this reply is written from its state afterwards. On a refusal it is dropped.
CommandAnswer changed_reply(Result<void, Issues> change, const Engagement& engagement) {
  if (!change) return refused(std::move(change).error());
  return engagement_reply(engagement);
}

CommandAnswer create_audit_engagement(DecodedArguments& args) {
  auto created = sp::storage::new_engagement(args.text(0), args.take<sp::engagement::EngagementDetails>(1));
  if (!created) return refused(std::move(created).error());
  return engagement_reply(*created);
}

CommandAnswer update_audit_engagement_details(DecodedArguments& args) {
  auto engagement = args.take<Engagement>(0);
  // An accepted update raises the revision even when the details are the same, and at the last
  // revision it is refused.
  auto changed = sp::storage::update_engagement_details(engagement, args.take<sp::engagement::EngagementDetails>(1));
  return changed_reply(std::move(changed), engagement);
}

// A changed code list or PPE plan takes away the stored project's native section scope.
void revoke_section_scope_authority(const sp::project::AuditProject& project) {
  sp::project::revoke_native_section_scope(project);
}

CommandAnswer upsert_audit_engagement_account(DecodedArguments& args) {
  auto engagement = args.take<Engagement>(0);
  // The account is matched by its id and replaced in place, or appended when the id is new. The
  // callback lets the engagement rules revoke a scope without knowing the project's lifecycle
  // code.
  auto changed = sp::engagement::upsert_engagement_account(
      engagement, args.take<sp::engagement::EngagementAccount>(1), revoke_section_scope_authority);
  return changed_reply(std::move(changed), engagement);
}

CommandAnswer set_audit_account_project(DecodedArguments& args) {
  // The project's digests resume past its rows where the command that made
  // it left them (its lists are the ones that command's reply left cached).
  const sp::project::KeptDigestScope kept;
  auto engagement = args.take<Engagement>(0);
  // The project is validated before the account is looked for. Placing leaves the fingerprint
  // unsealed, so no reply may be written before the seal below.
  auto placed = sp::engagement::place_account_project(engagement, args.text(1),
                                                      args.take<sp::project::AuditProject>(2), project_validator());
  if (!placed) return refused(std::move(placed).error());
  // The projects' texts for the reply are written from the accounts while
  // the fingerprint is sealed (which changes nothing else).
  engagement_bodies::WrittenProjects projects = engagement_bodies::ReplyProjects();
  // Both are starting values only. Each lambda writes its own one, and they are read after
  // run_beside has returned.
  Result<void, sp::ValidationIssue> sealed = ok();
  core::run_beside([&] { projects = engagement_bodies::reply_projects(engagement.accounts); },
                   [&] { sealed = sp::engagement::seal_engagement_fingerprint(engagement); });
  if (!sealed) return refused(Issues{std::move(sealed).error()});
  // The texts refer to their holders by position in `accounts`, which must therefore stay as it
  // was when they were written.
  return engagement_reply(engagement, std::move(projects));
}

// Works on the saved file, not the page's copy: opened, changed, saved.
CommandAnswer remove_audit_engagement_account(DecodedArguments& args) {
  // Trimmed first, so a path of spaces or tabs counts as none and no file is touched.
  const std::string path(text::trim_white_space(args.text(0)));
  if (path.empty()) {
    return fail(coded_error("AUDIT_ENGAGEMENT_PATH_REQUIRED", "Save this engagement before removing a section."));
  }
  // The remaining projects' rows digested and facts proved once across the
  // open's and the save's validations.
  const sp::project::KeptDigestScope kept;
  auto opened = sp::storage::open_project_with_recovery(path, project_validator());
  if (!opened) return fail(CommandError(opened.error()));
  Engagement engagement = std::move(opened->document);
  // The file's folder is passed because a sample already written there for the section's working
  // paper blocks its removal.
  auto removed = sp::storage::remove_engagement_account(engagement, args.text(1), fs::path(path).parent_path());
  if (!removed) return refused(std::move(removed).error());
  // Saved before the reply, so that a failed save is answered as an error and not as a removal the
  // file does not have.
  auto saved = engagement_bodies::save_engagement_file(path, engagement);
  if (!saved) return fail(CommandError(saved.error().code, saved.error().message));
  return engagement_reply(engagement);
}

}  // namespace

std::optional<CommandAnswer> run_engagement_command(const PlannerCommand& command, DecodedArguments& args) {
  // The names must match exactly; one that is not listed leaves the command to the caller.
  const std::string_view name = command.name;
  if (name == "create_audit_engagement") return create_audit_engagement(args);
  if (name == "update_audit_engagement_details") return update_audit_engagement_details(args);
  if (name == "upsert_audit_engagement_account") return upsert_audit_engagement_account(args);
  if (name == "remove_audit_engagement_account") return remove_audit_engagement_account(args);
  if (name == "set_audit_account_project") return set_audit_account_project(args);
  if (name == "open_audit_engagement") return engagement_bodies::open_audit_engagement();
  if (name == "save_audit_engagement") return engagement_bodies::save_audit_engagement(args);
  if (name == "open_launch_engagement") return engagement_bodies::open_launch_engagement(command);
  return std::nullopt;
}

}  // namespace ledvik::sample_planner
