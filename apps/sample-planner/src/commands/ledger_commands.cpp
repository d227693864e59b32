/*
 * Answers the engagement-ledger commands, picked by name in run_ledger_command, with arguments
 * read by position. A handler settles paths and dialogs first and hands the long work to
 * run_worker, whose outcome has two layers: the outer one fails when the worker stopped, the inner
 * one when the library refused. Both are tested before the value is used. Removal and slicing
 * change their document in place inside the worker and then write the reply from that same object.
 * A cancelled dialog is a successful answer of the JSON text null, not a refusal.
 */
#include "commands/ledger_commands.hpp"

#include <filesystem>
#include <system_error>

#include "command_records/result_records.hpp"
#include "commands/dialog_start.hpp"
#include "commands/ledger_import.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/ledger_reading/layout_reading.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/section_scope/section_preparation.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/storage/shared_client_paper.hpp"
#include "ledvik/sample_planning/storage/trial_balance_freeze.hpp"

namespace ledvik::sample_planner {

namespace fs = std::filesystem;
namespace sp = sample_planning;
using sp::engagement::Engagement;
using sp::engagement::EngagementLedgerRef;
using sp::project::AuditProject;

namespace {

// ---- Reading a ledger source ------------------------------------------------------

constexpr std::string_view tidy_interchange_name = "cleaned-gl.interchange.json";

CommandError workbook_path_invalid() {
  return coded_error("AUDIT_WORKBOOK_PATH_INVALID", "The selected workbook path is invalid.");
}

Result<std::string, CommandError> checked_source(std::string_view path) {
  return sp::project::validate_ledger_source_path(path);
}

CommandAnswer write_reply(Result<std::string> text) { return ledger_reply(std::move(text)); }

// The reader on the blocking pool; its refusal is answered as it stands.
CommandAnswer read_source(const PlannerCommand& command, const std::string& checked,
                          const sp::ledger_reading::ReadAnswers& answers) {
  // The lambda holds its inputs by reference. That works because the outcome is taken here, before
  // this function returns and those inputs go out of scope.
  auto outcome = run_worker([&] { return sp::ledger_reading::read_engagement_ledger_source(checked, answers); });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  if (!*outcome) return fail(audit_error(outcome->error().code, outcome->error().message));
  return write_reply(records::to_compact_text(outcome->value()));
}

sp::ledger_reading::ReadAnswers read_answers(const std::map<std::string, std::string>& given) {
  return {given.begin(), given.end()};
}

CommandAnswer read_engagement_ledger_path(const PlannerCommand& command, const DecodedArguments& args) {
  LEDVIK_TRY(std::string checked, checked_source(args.text(0)));
  return read_source(command, checked, read_answers(args.get<std::map<std::string, std::string>>(1)));
}

CommandAnswer pick_and_read_engagement_ledger(const PlannerCommand& command) {
  LEDVIK_TRY(fs::path folder, resolve_documents_client_root());
  const fs::path tidy = folder / tidy_interchange_name;
  std::error_code error;
  std::string checked;
  // is_regular_file follows links, so a link to a regular file also takes this branch and is then
  // refused by checked_source; it does not fall through to the dialog. With the error code passed,
  // a missing file gives false and no exception.
  if (fs::is_regular_file(tidy, error)) {
    LEDVIK_TRY(checked, checked_source(tidy.native()));
  } else {
    platform::OpenDialogOptions options;
    options.title = "Import the engagement's general ledger";
    options.filters = {{"Excel workbook", {"xlsx", "xls"}}, {"Ledger Tidy interchange", {"json"}}};
    options.default_path = folder;
    auto chosen = platform::open_dialog(options);
    if (!chosen) return fail(workbook_path_invalid());
    // Three outcomes are kept apart: a dialog that failed is a refusal, a cancelled one answers
    // null, and a choice must be exactly one path that is not empty.
    if (!*chosen) return std::string("null");
    if ((*chosen)->size() != 1 || (*chosen)->front().empty()) return fail(workbook_path_invalid());
    const fs::path path = (*chosen)->front();
    // Comes before checked_source so that the shared client paper is refused under its own code
    // and not judged as a ledger source.
    LEDVIK_TRY_VOID(sp::storage::reject_shared_client_paper(path));
    LEDVIK_TRY(checked, checked_source(path.native()));
  }
  // No answers are given on a first reading, so what the reader cannot settle comes back as
  // questions. The page can then answer them through read_engagement_ledger_path.
  return read_source(command, checked, {});
}

// ---- View and removal ----------------------------------------------------------------

CommandAnswer get_engagement_ledger_view(const PlannerCommand& command, const DecodedArguments& args) {
  const fs::path engagement_path(args.text(0));
  const auto& reference = args.get<EngagementLedgerRef>(1);
  auto outcome = run_worker([&]() -> Result<sp::storage::LedgerView, CommandError> {
    auto opened = sp::storage::load_active_ledger(engagement_path, reference);
    // Carries over the code and message alone, turning the library's error into the command's
    // error type.
    if (!opened) return fail(CommandError(opened.error().code, opened.error().message));
    const sp::engagement::EngagementLedger& ledger = opened->document;
    auto view = sp::storage::build_ledger_view(reference, ledger.read_disclosure, ledger.accepted.import);
    if (!view) return fail(CommandError(view.error().code, view.error().message));
    return std::move(view).value();
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  if (!*outcome) return fail(std::move(*outcome).error());
  return write_reply(write_ledger_import_view_json(outcome->value()));
}

CommandAnswer engagement_answer(const Engagement& engagement) {
  auto value = sp::engagement::engagement_result_to_value(engagement);
  if (!value) return fail(coded_error(sp::project_error_code, sp::project_error_message));
  return write_reply(json::to_compact_text(*value));
}

CommandAnswer remove_engagement_ledger(const PlannerCommand& command, DecodedArguments& args) {
  // Taken out of the arguments because the worker changes it. The reply below is written from this
  // same object, so it shows the engagement after the detaching and the save.
  Engagement engagement = args.take<Engagement>(0);
  const fs::path engagement_path(args.text(1));
  auto outcome = run_worker([&]() -> Result<void, CommandError> {
    const sp::project::KeptDigestScope kept;  // each project's facts proved once across the save's checks
    const auto revoke = [](const AuditProject& project) { sp::project::revoke_native_section_scope(project); };
    // Detaching comes before the save and may refuse, as when finalised runs still need the
    // ledger. Returning here leaves the engagement file unwritten.
    if (auto detached = sp::storage::detach_ledger_from_engagement(engagement, revoke); !detached) {
      return fail(command_error_from_issues(std::move(detached).error()));
    }
    auto saved = sp::storage::freeze_trial_balance_reference(engagement_path, engagement, planner_project_validator());
    if (!saved) return fail(ledger_refusal(std::move(saved).error()));
    return ok();
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  if (!*outcome) return fail(std::move(*outcome).error());
  return engagement_answer(engagement);
}

// ---- Slicing to a section ------------------------------------------------------------

CommandAnswer slice_engagement_ledger_to_section(const PlannerCommand& command, DecodedArguments& args) {
  // The cut's rows are digested once for its acceptance and once for the
  // section's state; every later digest of them in the command resumes.
  const sp::project::KeptDigestScope kept;
  const auto& engagement = args.get<Engagement>(0);
  const fs::path engagement_path(args.text(1));
  AuditProject project = args.take<AuditProject>(2);
  const auto& codes = args.get<std::vector<std::string>>(3);
  const std::string& actor = args.text(4);
  // The review is optional: find gives a pointer, and the request carries it on as it is, where
  // get would need the argument to be there.
  const auto* review = args.find<sp::section_scope::TbOnlyScopeReview>(5);
  auto outcome = run_worker([&]() -> Result<void, CommandError> {
    const sp::section_scope::SectionRequest request{engagement, engagement_path, codes, actor, review, sp::project::utc_now()};
    return sp::section_scope::slice_engagement_ledger_to_section(project, request);
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  if (!*outcome) return fail(std::move(*outcome).error());
  auto reply = write_project_reply(sp::project::project_response(std::move(project)));
  // A reply that failed at its evidence step is answered with the fixed project error. A failure
  // at another step goes on to write_reply with its own message.
  if (!reply && reply.error().step == ProjectReplyFailure::Step::Evidence) {
    return fail(coded_error(sp::project_error_code, sp::project_error_message));
  }
  return write_reply(reply ? Result<std::string>(std::move(*reply)) : fail(std::move(reply).error().message));
}

// ---- The GL template -------------------------------------------------------------------

CommandAnswer save_gl_template(const DecodedArguments& args) {
  const auto& bytes = args.get<std::vector<std::uint8_t>>(0);
  // The size is tested first because bytes[1] is read next. The test looks at the opening pair and
  // nothing more: 80, 75 passes even alone, while 80, 76 and 75, 80 are refused before a dialog
  // opens.
  if (bytes.size() < 2 || bytes[0] != 0x50 || bytes[1] != 0x4B) {
    return fail(coded_error("AUDIT_TEMPLATE_BYTES_INVALID", "The template bytes are not a workbook."));
  }
  LEDVIK_TRY(fs::path folder, resolve_documents_client_root());
  platform::SaveDialogOptions options;
  options.title = "Save the Ledvik GL template";
  options.filters = {{"Excel workbook", {"xlsx"}}};
  options.default_path = folder / "Ledvik GL Template.xlsx";
  auto chosen = platform::save_dialog(options);
  // Cancelling is picked out first, since the next test treats a failed dialog and an empty path
  // alike. Swapped, that test would dereference a choice that was never made.
  if (chosen && !*chosen) return std::string("null");
  if (!chosen || (*chosen)->empty()) {
    return fail(coded_error("AUDIT_TEMPLATE_PATH_INVALID", "The selected template path is invalid."));
  }
  const fs::path& path = **chosen;
  // Written whole or not at all: a failed write leaves the chosen file as it was.
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto written = files::write_file_atomic(path, content); !written) {
    return fail(audit_error("AUDIT_TEMPLATE_WRITE_FAILED", std::move(written).error()));
  }
  // The answer is the saved path as a JSON string. A path need not be valid UTF-8, so it goes
  // through utf8_or_replacement before it is quoted.
  return platform::json_quote(platform::utf8_or_replacement(path.native()));
}

}  // namespace

std::optional<CommandAnswer> run_ledger_command(const PlannerCommand& command, DecodedArguments& args) {
  const std::string_view name = command.name;
  if (name == "pick_and_read_engagement_ledger") return pick_and_read_engagement_ledger(command);
  if (name == "read_engagement_ledger_path") return read_engagement_ledger_path(command, args);
  if (name == "import_engagement_ledger") return import_engagement_ledger(command, args);
  if (name == "get_engagement_ledger_view") return get_engagement_ledger_view(command, args);
  if (name == "remove_engagement_ledger") return remove_engagement_ledger(command, args);
  if (name == "slice_engagement_ledger_to_section") return slice_engagement_ledger_to_section(command, args);
  if (name == "save_gl_template") return save_gl_template(args);
  // A name from another group is not an error here: the empty optional leaves it to the caller. A
  // new ledger command needs its own line above this one to be reached.
  return std::nullopt;
}

}  // namespace ledvik::sample_planner
