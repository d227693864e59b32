// Opening and saving engagement files through the native dialogs.
// GCC 12 warns, wrongly, that a JSON value moved into a result may be read
// uninitialised; the state must be set before the standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <filesystem>
#include <optional>
#include <utility>

#include "commands/dialog_start.hpp"
#include "commands/engagement_bodies.hpp"
#include "commands/held_projects.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/sample_planning/dialog_start/dialog_start.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/storage/shared_client_paper.hpp"
#include "ledvik/sample_planning/storage/trial_balance_freeze.hpp"

namespace ledvik::sample_planner::engagement_bodies {

namespace {

namespace fs = std::filesystem;

// Also handed to safe_file_name when the save dialog's starting name is built, so a change of
// wording reaches that call as well as the filter list.
constexpr std::string_view dialog_filter_name = "Sample Planner engagement";
// Shared by the open and save commands for a dialog that fails to run. A cancelled dialog is not a
// failure and answers null instead.
constexpr std::string_view dialog_failed_code = "AUDIT_ENGAGEMENT_DIALOG_FAILED";

std::vector<platform::DialogFilter> engagement_filters() { return {{std::string(dialog_filter_name), {"json"}}}; }

// The set-up program's file name is never written: the planner's own file beside it is.
fs::path redirect_shared_name(const fs::path& target) {
  // Only the last component is compared and replaced, so the folder stays as chosen:
  // /a/engagement.json becomes engagement_file_name inside /a, and any other name passes through
  // unchanged.
  if (target.filename() == "engagement.json") return target.parent_path() / std::string(engagement_file_name);
  return target;
}

// Takes the writer by value because finish consumes it. A text that cannot be finished becomes a
// command error under project_error_code.
CommandAnswer written(json::TextWriter out) {
  auto text = std::move(out).finish();
  if (!text) return fail(audit_error(project_error_code, std::move(text).error()));
  return std::move(text).value();
}

// Writes a value only, so the caller must have written its key first. An absent text still gives
// an explicit null, which keeps the key in the reply.
void text_or_null(json::TextWriter& out, const std::optional<std::string>& text) {
  if (text) {
    out.text(*text);
  } else {
    out.null();
  }
}

CommandAnswer saved_reply(const fs::path& target, const sp::storage::SaveResult& saved) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  // The hand-off key is left out altogether when there are no outcomes, unlike
  // corruptActivePreservedAs below, which is written as null when absent.
  if (!saved.trial_balance_handoff.empty()) {
    out.key("trialBalanceHandoff");
    out.begin_array();
    for (const sp::PublicationOutcome& outcome : saved.trial_balance_handoff) {
      out.begin_object();
      out.key("readingId");
      out.text(outcome.reading_id);
      out.key("status");
      out.text(outcome.status);
      out.key("message");
      out.text(outcome.message);
      out.end_object();
    }
    out.end_array();
  }
  out.key("path");
  out.text(papers::path_text(target));
  out.key("priorValidBackupWritten");
  out.boolean(saved.prior_valid_backup_written);
  out.key("corruptActivePreservedAs");
  text_or_null(out, saved.corrupt_active_preserved_as);
  out.end_object();
  return written(std::move(out));
}

}  // namespace

// Opening and saving both check documents through this one validator. The static is built on the
// first call and lives to the end of the program, so the returned reference can be kept.
const sp::engagement::ProjectValidator& project_validator() {
  static const sp::engagement::ProjectValidator validate = [](const sp::project::AuditProject& project) {
    return sp::project::validate_project_document(project);
  };
  return validate;
}

// Builds the whole engagement as one JSON value. The opening uses it directly, and
// engagement_reply falls back to it when the spliced text is refused.
Result<json::Value, CommandError> engagement_value(const Engagement& engagement) {
  auto value = sp::engagement::engagement_result_to_value(engagement);
  if (!value) return fail(audit_error("AUDIT_PROJECT_EVIDENCE_INVALID", std::move(value).error()));
  return std::move(value).value();
}

namespace {

// What stands in the engagement's value where a project's text goes.
constexpr std::string_view project_slot_head = "\"ledvik:project-slot:";

// The head keeps its opening quote because it is searched for in finished JSON text. That quote is
// dropped here since the JSON writer adds its own: slot 3 is the string ledvik:project-slot:3.
std::string project_slot(std::size_t n) { return std::string(project_slot_head.substr(1)) + std::to_string(n); }

}  // namespace

// texts and holders run in parallel: texts[k] belongs to accounts[holders[k]]. Accounts without a
// project are skipped, so projects on accounts 0 and 2 of three give holders 0 and 2. The first
// project that cannot be written ends the whole call with its error.
WrittenProjects reply_projects(const std::vector<sp::engagement::EngagementAccount>& accounts) {
  // The lists detached as engagement_value detaches them, each project's
  // text written straight from it.
  ReplyProjects out;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    if (!accounts[i].project) continue;
    // The page may name the project by its key when it asks for its evidence.
    hold_project(*accounts[i].project);
    // The detaching works on this copy, so the caller's engagement keeps its lists. It must come
    // before the text is written, which needs both the detached project and what was detached.
    sp::project::AuditProject project = *accounts[i].project;
    const auto detached = sp::engagement::detach_project_evidence(project);
    auto text = sp::engagement::project_text_with_counts(project, detached);
    if (!text) return fail(text.error());
    out.texts.push_back(std::move(*text));
    out.holders.push_back(i);
  }
  return out;
}

Result<std::string, EngagementTextRefusal> engagement_reply_text(const Engagement& engagement) {
  return engagement_reply_text(engagement, reply_projects(engagement.accounts));
}

// Serialises the engagement with a short placeholder string for each project, then copies that
// text out with the project texts in place of the placeholders. Any mismatch between the
// engagement and the texts handed in is refused rather than guessed at, and engagement_reply then
// takes its slower route.
Result<std::string, EngagementTextRefusal> engagement_reply_text(const Engagement& engagement,
                                                                 WrittenProjects written) {
  // The rest of the engagement is small: its value is written with a slot
  // where each project's text goes.
  if (!written) return fail(EngagementTextRefusal(written.error()));
  const auto not_laid_out = [] { return fail(EngagementTextRefusal(EngagementTextNotLaidOut())); };
  const std::vector<std::string>& projects = written->texts;
  const std::vector<std::size_t>& holders = written->holders;
  Engagement copy = engagement;
  for (const std::size_t i : holders) {
    // The holders may come from a caller, so each index is checked before use. Emptying the
    // projects in the copy keeps their full contents out of the value built below.
    if (i >= copy.accounts.size()) return not_laid_out();
    copy.accounts[i].project.reset();
  }
  for (const sp::engagement::EngagementAccount& account : copy.accounts) {
    if (account.project) return not_laid_out();  // a project not written beforehand
  }
  json::Value value = sp::engagement::engagement_to_value(copy);
  json::Object* members = value.as_object();
  const auto accounts = members != nullptr ? members->find("accounts") : json::Object::iterator();
  json::Array* list = members != nullptr && accounts != members->end() ? accounts->second.as_array() : nullptr;
  // The list must match the accounts one for one, since the holders checked against copy.accounts
  // are used to index it below.
  if (list == nullptr || list->size() != copy.accounts.size()) return not_laid_out();
  for (std::size_t k = 0; k < holders.size(); ++k) {
    json::Object* account = (*list)[holders[k]].as_object();
    if (account == nullptr) return not_laid_out();
    // Sets the slot whether or not the emptied project left a key behind. If an account is listed
    // twice, the later slot replaces the earlier, and the count of slots below then falls short
    // and is refused.
    account->insert_or_assign("project", json::Value(project_slot(k)));
  }
  auto rest = json::to_compact_text(value);
  if (!rest) return not_laid_out();
  // Each slot met once, in the accounts' order, and nowhere else.
  std::vector<std::size_t> at;
  // This search also finds the marker in ordinary text of the engagement that happens to contain
  // it. The extra hit makes the count differ from the number of projects, so the text is refused
  // instead of being spliced in the wrong place.
  for (std::size_t from = rest->find(project_slot_head); from != std::string::npos;
       from = rest->find(project_slot_head, from + 1)) {
    at.push_back(from);
  }
  if (at.size() != projects.size()) return not_laid_out();
  std::size_t length = rest->size();
  // Slightly more than is needed, as the slots themselves are counted too, so the appends below
  // never have to grow the string.
  for (const std::string& text : projects) length += text.size();
  std::string out;
  out.reserve(length);
  std::size_t done = 0;
  for (std::size_t k = 0; k < at.size(); ++k) {
    const std::string slot = "\"" + project_slot(k) + "\"";
    // The closing quote is part of the comparison, so slot 1 is not taken for slot 12. Holders out
    // of account order are caught here as well: with holders 2 and 0, the first slot met is number
    // 1, not 0.
    if (rest->compare(at[k], slot.size(), slot) != 0) return not_laid_out();
    // The quotes go with the slot, because the project's text is itself JSON. With slot 0 found at
    // 40, characters 0 to 39 are copied, the project follows, and done moves to 63, past the
    // slot's 23 characters.
    out.append(*rest, done, at[k] - done).append(projects[k]);
    done = at[k] + slot.size();
  }
  out.append(*rest, done, std::string::npos);
  return out;
}

namespace {

// Head of a chain of nested watches, one chain per thread, so a watch sees only replies made on
// its own thread.
thread_local EngagementReplyWatch* innermost_reply_watch = nullptr;

}  // namespace

EngagementReplyWatch::EngagementReplyWatch() : outer_(innermost_reply_watch) { innermost_reply_watch = this; }

// Restores the watch that was innermost before this one, so watches must end in the reverse order
// of their making and on the same thread.
EngagementReplyWatch::~EngagementReplyWatch() { innermost_reply_watch = outer_; }

// Every watch in the chain is told, not just the innermost. With two nested watches, one reply
// that fell back adds one to both counts and one refusal to both lists; an empty argument means
// the direct text was used.
void EngagementReplyWatch::note(const std::optional<EngagementTextRefusal>& fell_back) {
  for (EngagementReplyWatch* watch = innermost_reply_watch; watch != nullptr; watch = watch->outer_) {
    ++watch->replies_;
    if (fell_back) watch->fell_back_.push_back(*fell_back);
  }
}

CommandAnswer engagement_reply(const Engagement& engagement) {
  return engagement_reply(engagement, reply_projects(engagement.accounts));
}

// Tries the spliced text first and builds the full JSON value only if that is refused. The refusal
// itself goes to the watches alone; the caller sees an error only if the fallback fails too.
CommandAnswer engagement_reply(const Engagement& engagement, WrittenProjects projects) {
  auto straight = engagement_reply_text(engagement, std::move(projects));
  EngagementReplyWatch::note(straight ? std::nullopt : std::optional(straight.error()));
  if (straight) return std::move(straight).value();
  LEDVIK_TRY(json::Value value, engagement_value(engagement));
  auto text = json::to_compact_text(value);
  if (!text) return fail(audit_error(project_error_code, std::move(text).error()));
  return std::move(text).value();
}

// Yields the engagement in two forms: the JSON value for the reply and the typed document for
// callers that go on working with it. The typed one leaves the callback through the captured
// optional.
Result<OpenedFile, CommandError> open_engagement_file(const fs::path& path) {
  // Each project's rows digested once across the opening's checks (its
  // validation and the retained reconciliation's), and the digests' states
  // past them carried to the next command while the page holds the lists.
  const sp::project::KeptDigestScope kept;
  std::optional<Engagement> typed;
  sp::working_paper::EngagementOpener opener;
  opener.reject_shared_client_paper = [](const fs::path& at) { return sp::storage::reject_shared_client_paper(at); };
  opener.open_with_recovery = [&typed](const fs::path& at) -> Result<EngagementOpenResult, CommandError> {
    auto opened = sp::storage::open_project_with_recovery(at, project_validator());
    if (!opened) return fail(CommandError(opened.error()));
    // The value must be made before the document is moved into typed below, which would leave
    // nothing to build it from.
    LEDVIK_TRY(json::Value value, engagement_value(opened->document));
    EngagementOpenResult result{std::string(), std::move(value), std::move(opened->recovery_notice),
                                opened->recovered_from_backup, std::move(opened->corrupt_evidence_file_name)};
    typed = std::move(opened->document);
    return result;
  };
  LEDVIK_TRY(EngagementOpenResult result, sp::working_paper::open_project_at_path(path, opener));
  // typed is filled only by the open_with_recovery callback, so a successful result has to have
  // come through it.
  return OpenedFile{std::move(result), std::move(*typed)};
}

CommandAnswer opened_reply(const EngagementOpenResult& opened) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("path");
  out.text(opened.path);
  out.key("engagement");
  out.value(opened.engagement);
  out.key("recoveryNotice");
  text_or_null(out, opened.recovery_notice);
  out.key("recoveredFromBackup");
  out.boolean(opened.recovered_from_backup);
  out.key("corruptEvidenceFileName");
  text_or_null(out, opened.corrupt_evidence_file_name);
  out.end_object();
  return written(std::move(out));
}

Result<sp::storage::SaveResult, CommandError> save_engagement_file(const fs::path& target,
                                                                   const Engagement& engagement) {
  auto saved = sp::storage::freeze_trial_balance_reference(target, engagement, project_validator());
  if (!saved) {
    sp::ValidationIssue issue = std::move(saved).error();
    // An issue without a field is reduced to its code and message, while one that names a field
    // goes whole to issue_error.
    if (!issue.field) return fail(CommandError(issue.code, issue.message));
    return fail(issue_error(std::move(issue)));
  }
  return std::move(saved).value();
}

CommandAnswer open_audit_engagement() {
  platform::OpenDialogOptions options;
  options.title = "Open Sample Planner engagement";
  options.filters = engagement_filters();
  LEDVIK_TRY(fs::path start, resolve_documents_client_root());
  options.default_path = start;
  auto chosen = platform::open_dialog(options);
  if (!chosen) return fail(audit_error(dialog_failed_code, std::move(chosen).error()));
  // Cancelling is a successful answer whose JSON text is null, kept apart from the dialog failing
  // above.
  if (!*chosen) return std::string("null");
  const std::vector<fs::path>& picked = **chosen;
  if (picked.size() != 1 || !picked.front().is_absolute()) {
    return fail(coded_error("AUDIT_ENGAGEMENT_OPEN_PATH_INVALID", "The selected engagement path is invalid."));
  }
  LEDVIK_TRY(OpenedFile opened, open_engagement_file(picked.front()));
  return opened_reply(opened.result);
}

// Arguments are the engagement, the current path and a suggested name, in that order. A current
// path is used without asking; failing that, a launch with both client and year end saves into the
// client folder under the standard name; otherwise the user picks the file.
CommandAnswer save_audit_engagement(DecodedArguments& args) {
  // Each project's rows digested, populations proved and previews made once
  // across the save's validations of the document it writes.
  const sp::project::KeptDigestScope kept;
  const Engagement& engagement = args.get<Engagement>(0);
  fs::path target;
  if (const std::string* current = args.find<std::string>(1)) {
    target = redirect_shared_name(*current);
  } else if (core::launch_engagement_client() && core::launch_engagement_year_end()) {
    LEDVIK_TRY(fs::path folder, resolve_documents_client_root());
    target = folder / std::string(engagement_file_name);
  } else {
    const std::string* suggested = args.find<std::string>(2);
    // A missing or blank suggestion gives way to the standard file name. The view points into
    // args, which outlives it.
    const std::string_view proposal =
        suggested != nullptr && !text::is_blank(*suggested) ? std::string_view(*suggested) : engagement_file_name;
    platform::SaveDialogOptions options;
    options.title = "Save Sample Planner engagement";
    options.filters = engagement_filters();
    LEDVIK_TRY(fs::path start, resolve_documents_client_root());
    options.default_path = start / sp::safe_file_name(proposal, dialog_filter_name, "json");
    auto chosen = platform::save_dialog(options);
    if (!chosen) return fail(audit_error(dialog_failed_code, std::move(chosen).error()));
    if (!*chosen) return std::string("null");
    if (!(*chosen)->is_absolute()) {
      return fail(coded_error("AUDIT_ENGAGEMENT_SAVE_PATH_INVALID", "The selected engagement save path is invalid."));
    }
    target = redirect_shared_name(**chosen);
  }
  // Checked on the final target, after any change of name and before anything is written, so all
  // three ways of choosing the path pass through it.
  LEDVIK_TRY_VOID(sp::storage::reject_shared_client_paper(target));
  LEDVIK_TRY(sp::storage::SaveResult saved, save_engagement_file(target, engagement));
  return saved_reply(target, saved);
}

}  // namespace ledvik::sample_planner::engagement_bodies
