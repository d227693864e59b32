#include "ledvik/sample_planning/import/run/file_import.hpp"

#include <utility>

#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planning {

Result<workbook::SourceSheet, CommandError> load_reviewed_sheet(const std::filesystem::path& checked_path,
                                                                std::string_view sheet_name) {
  auto sheet = workbook::load_source_workbook(checked_path, sheet_name);
  if (!sheet) return fail(audit_error("AUDIT_WORKBOOK_LOAD_FAILED", sheet.error().text()));
  return std::move(sheet).value();
}

Result<FileImportRun, CommandError> run_file_import(const std::filesystem::path& checked_path,
                                                    const FileImportRequest& request) {
  LEDVIK_TRY(workbook::SourceSheet sheet, load_reviewed_sheet(checked_path, request.sheet_name));
  // Both digests are lower-case hex as written; any other spelling is a change.
  if (sheet.workbook_fingerprint != request.expected_workbook_fingerprint) {
    return fail(coded_error("AUDIT_WORKBOOK_CHANGED_SINCE_SCAN", workbook_changed_since_scan_message));
  }
  ImportRunInput input;
  input.file_name = sheet.file_name;
  input.workbook_fingerprint = sheet.workbook_fingerprint;
  input.sheet_name = sheet.sheet_name;
  input.header_row = request.header_row;
  input.sheet_width = sheet.column_count;
  input.scanned_rows = sheet.rows;
  input.mapping = request.mapping;
  input.conventions = request.conventions;
  input.requirements = request.requirements;
  input.decisions = request.decisions;
  input.from_interchange = false;
  auto imported = run_ledger_import(input);
  if (!imported) return fail(audit_error("AUDIT_IMPORT_FAILED", imported.error().display()));
  auto fingerprint = accepted_import_fingerprint(*imported);
  if (!fingerprint) return fail(issue_error(std::move(fingerprint).error()));
  return FileImportRun{std::move(imported).value(), std::move(fingerprint).value()};
}

}  // namespace ledvik::sample_planning
