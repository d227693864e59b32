/*
 * Turns a ledger source into rows plus disclosure lines and stores both in an engagement that
 * already exists on disk. The command checks its paths first, then reads and stores inside one
 * worker. There it picks a route: an interchange path first, then a mapping set by hand, then the
 * automatic reader with the user's answers. Both workbook routes meet in imported_sheet, while an
 * interchange brings its own rows. A failing step returns its CommandError unchanged up to the
 * command, and a success leaves as one JSON text.
 */
#include "commands/ledger_import.hpp"

#include <filesystem>
#include <span>
#include <system_error>

#include "command_records/result_records.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/program_kit/memory/memory_return.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/program_kit/publication/publication.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/ledger_reading/layout_reading.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/storage/ledger_adoption.hpp"
#include "ledvik/sample_planning/storage/ledger_import.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planner {

namespace fs = std::filesystem;
namespace sp = sample_planning;

CommandAnswer ledger_reply(Result<std::string> text) {
  // The error carried by text is dropped, so the caller sees the same code and message whichever
  // part of the reply failed.
  if (!text) return fail(coded_error(sp::project_error_code, sp::project_error_message));
  return std::move(text).value();
}

CommandError ledger_refusal(sp::ValidationIssue issue) {
  if (issue.field) return issue_error(std::move(issue));
  return CommandError(std::move(issue.code), std::move(issue.message));
}

sp::engagement::ProjectValidator planner_project_validator() {
  // The lambda captures nothing, so the validator stays valid after this call returns.
  return [](const sp::project::AuditProject& project) { return sp::project::validate_project_document(project); };
}

namespace {

constexpr std::string_view manual_disclosure = "Mapping set by the auditor on the adjust panel.";

// What the import stores: the rows and how the source was read.
struct ReadLedger {
  sp::ImportResult import;
  // Depends on the route: derived from the packet, the one fixed manual sentence, or the lines the
  // reader gave.
  std::vector<std::string> disclosure;
};

Result<ReadLedger, CommandError> from_interchange(const fs::path& path, bool manual) {
  // Only the presence of a mapping matters here. The refusal comes before the recovery below, so
  // nothing in the source's folder is touched.
  if (manual) {
    return fail(coded_error("AUDIT_INTERCHANGE_NO_ADJUST",
                            "A Ledger Tidy interchange has no layout to adjust. Import its original JSON with a "
                            "compatible Planner. A template copy cannot preserve a qualified source amount basis."));
  }
  // A Ledger Tidy save of the pair beside it that was killed is finished
  // first, so the interchange read is never the half of a swapped pair.
  (void)program_kit::recover_publications_in(path.parent_path(), [](const fs::path& workbook) {
    return fs::path(core::interchange::packet_path_for_workbook(workbook.string()));
  });
  // The recovery result was discarded, so a failed recovery does not stop the import by itself;
  // the read and the packet check decide.
  auto bytes = sp::interchange_import::read_interchange_bytes(path);
  if (!bytes) return fail(audit_error(bytes.error().code, bytes.error().message));
  // The digest is taken before the text goes, once parsed (its failure is
  // told after the packet's own); the parsed value's pages go back before
  // the rows are made.
  const std::span<const unsigned char> digestible(reinterpret_cast<const unsigned char*>(bytes->data()),
                                                  bytes->size());
  // digestible is only a view into bytes, and the next statement moves bytes away, so the hash
  // cannot be taken any later.
  auto digest = core::source_sha256_hex(digestible);
  auto packet = sp::interchange_import::read_checked_interchange(std::move(*bytes));
  if (!packet) return fail(audit_error("AUDIT_INTERCHANGE_INVALID", packet.error()));
  const std::string name = path.filename().string();
  // A path ending in a separator has an empty filename, and a file system may allow names that are
  // not UTF-8. Either way the rows are recorded under "interchange.json".
  const std::string file_name = name.empty() || !text::is_valid_utf8(name) ? "interchange.json" : name;
  if (!digest) return fail(audit_error("AUDIT_INTERCHANGE_UNAVAILABLE", "The interchange file could not be read: " + digest.error()));
  program_kit::give_memory_back();
  auto import = sp::storage::ledger_rows_from_interchange(*packet, file_name, *digest);
  if (!import) return fail(audit_error("AUDIT_INTERCHANGE_IMPORT_FAILED", import.error()));
  return ReadLedger{std::move(import).value(), sp::storage::interchange_read_disclosure(*packet)};
}

Result<sp::ImportResult, CommandError> imported_sheet(const fs::path& path, const std::string& sheet_name,
                                                      const std::optional<std::string>& expected_fingerprint,
                                                      const sp::WorkbookImportRequest& request) {
  auto sheet = sp::workbook::load_source_workbook(path, sheet_name);
  if (!sheet) return fail(audit_error("AUDIT_WORKBOOK_LOAD_FAILED", sheet.error().text()));
  // The fingerprint belongs to the sheet just loaded, the same one the rows are taken from, so the
  // check covers what is imported. A nullopt skips it.
  if (expected_fingerprint && sheet->workbook_fingerprint != *expected_fingerprint) {
    return fail(coded_error("AUDIT_WORKBOOK_CHANGED_SINCE_SCAN",
                            "The source workbook changed after its structure was reviewed. Read it again before "
                            "importing."));
  }
  // The template's instruction row is a note, never a GL line.
  const sp::workbook::SourceSheet read = sp::ledger_reading::without_template_note(std::move(sheet).value(), request.header_row);
  auto import = sp::run_workbook_import(read, request);
  if (!import) return fail(audit_error("AUDIT_IMPORT_FAILED", import.error().display()));
  return std::move(import).value();
}

Result<ReadLedger, CommandError> from_manual_mapping(const fs::path& path, const ImportFileRequest& manual) {
  // Filled by position, so the order must follow the members of WorkbookImportRequest.
  // from_reading fills the same type with empty decisions.
  const sp::WorkbookImportRequest request{manual.header_row, manual.mapping, manual.conventions, manual.requirements,
                                          manual.decisions};
  // Column indexes set by hand fit only the sheet they were set on. With account name at 4 and
  // debit at 5, a column inserted at the front afterwards would put the names at 5, so the
  // reviewed fingerprint goes along.
  LEDVIK_TRY(sp::ImportResult import,
             imported_sheet(path, manual.sheet_name, manual.expected_workbook_fingerprint, request));
  return ReadLedger{std::move(import), {std::string(manual_disclosure)}};
}

Result<ReadLedger, CommandError> from_reading(const fs::path& path, const std::map<std::string, std::string>& answers) {
  auto reading = sp::ledger_reading::read_engagement_ledger_source(
      path, sp::ledger_reading::ReadAnswers(answers.begin(), answers.end()));
  if (!reading) return fail(audit_error(reading.error().code, reading.error().message));
  sp::ledger_reading::LedgerRead& read = reading->read;
  // Tested before the mapping, so a user with an open question is told to answer it first. Both
  // refusals share one code and differ only in their message.
  if (!read.questions.empty()) {
    return fail(coded_error("AUDIT_LEDGER_READ_UNRESOLVED",
                            "The reader still has an open question; answer it (or use the adjust panel) before "
                            "importing."));
  }
  // Also guards the dereference of read.mapping below.
  if (!read.mapping) {
    return fail(coded_error("AUDIT_LEDGER_READ_UNRESOLVED",
                            "The sheet could not be read automatically; describe it on the adjust panel."));
  }
  const sp::WorkbookImportRequest request{read.header_row, *read.mapping, read.conventions, read.requirements, {}};
  // The nullopt turns the fingerprint comparison off, as this layout was worked out within the
  // same call and not in an earlier scan.
  LEDVIK_TRY(sp::ImportResult import, imported_sheet(path, read.sheet_name, std::nullopt, request));
  return ReadLedger{std::move(import), std::move(read.disclosure)};
}

Result<std::string> imported_reply(const sp::storage::ImportedLedger& imported) {
  LEDVIK_TRY(json::Value engagement, sp::engagement::engagement_result_to_value(imported.engagement));
  LEDVIK_TRY(std::string view, write_ledger_import_view_json(imported.view));
  LEDVIK_TRY(std::string engagement_text, json::to_compact_text(engagement));
  // Both parts are already complete JSON, so they are joined without escaping: {"a":1} and {"b":2}
  // give {"engagement":{"a":1},"view":{"b":2}}.
  return R"({"engagement":)" + engagement_text + R"(,"view":)" + view + "}";
}

}  // namespace

CommandAnswer import_engagement_ledger(const PlannerCommand& command, DecodedArguments& args) {
  const auto& opened = args.get<sp::engagement::Engagement>(0);
  const fs::path engagement_path(args.text(1));
  LEDVIK_TRY(std::string checked, sp::project::validate_ledger_source_path(args.text(2)));
  const std::string& actor = args.text(3);
  const auto& answers = args.get<std::map<std::string, std::string>>(4);
  // Null when no mapping was sent, which is what selects the automatic reader for a workbook.
  const ImportFileRequest* manual = args.find<ImportFileRequest>(5);
  std::error_code error;
  // The error_code overload returns false where the other would throw, so a missing file, a folder
  // and a failed lookup all get this answer.
  if (!fs::is_regular_file(engagement_path, error)) {
    return fail(coded_error("AUDIT_ENGAGEMENT_PATH_MISSING",
                            "Save the engagement before importing its ledger, so the ledger has somewhere to live."));
  }
  const fs::path source(checked);
  // Captures by reference, which holds because the outcome is back before this function's locals
  // go.
  auto outcome = run_worker([&]() -> Result<sp::storage::ImportedLedger, CommandError> {
    // A placeholder failure; each branch below overwrites it.
    Result<ReadLedger, CommandError> read = fail(CommandError());
    // Tested before manual, so a mapping sent with an interchange meets the refusal in
    // from_interchange and the file is never opened as a workbook.
    if (sp::interchange_import::is_interchange_path(source)) {
      read = from_interchange(source, manual != nullptr);
    } else if (manual != nullptr) {
      read = from_manual_mapping(source, *manual);
    } else {
      read = from_reading(source, answers);
    }
    if (!read) return fail(std::move(read).error());
    // Reached only once the rows are made, so a refusal on any route stores nothing in the
    // engagement.
    auto imported = sp::storage::import_ledger_into_engagement(engagement_path, opened, read->import,
                                                               std::move(read->disclosure), actor,
                                                               sp::project::utc_now(), planner_project_validator());
    if (!imported) return fail(ledger_refusal(std::move(imported).error()));
    return std::move(imported).value();
  });
  // Two layers of failure: the outer one means the worker itself stopped, the inner one is a
  // refusal from the import. The outer must be ruled out before the inner can be read.
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  if (!*outcome) return fail(std::move(*outcome).error());
  return ledger_reply(imported_reply(outcome->value()));
}

}  // namespace ledvik::sample_planner
