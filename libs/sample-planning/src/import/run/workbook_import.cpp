/*
 * Loads one sheet of a workbook from disk, confirms that the file is still the one that was
 * reviewed, and runs the import on it. Failures of each step become a CommandError with its own
 * code.
 */
#include "ledvik/sample_planning/import/run/workbook_import.hpp"

#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planning {

Result<ImportResult, CommandError> import_reviewed_workbook(
    const std::filesystem::path& path, std::string_view expected_workbook_fingerprint, std::string_view sheet_name,
    std::uint32_t header_row, const ColumnMapping& mapping, const ImportConventions& conventions,
    const ImportRequirements& requirements, const ImportDecisionLedger& decisions) {
  auto sheet = workbook::load_source_workbook(path, sheet_name);
  if (!sheet) return fail(audit_error("AUDIT_WORKBOOK_LOAD_FAILED", sheet.error().text()));
  // Must come before the import: the header row, column mapping and decisions point at positions
  // in the reviewed workbook, and could fit different content in a changed one.
  if (sheet->workbook_fingerprint != expected_workbook_fingerprint) {
    return fail(coded_error("AUDIT_WORKBOOK_CHANGED_SINCE_SCAN",
                            "The source workbook changed after its structure was reviewed. Scan it again before "
                            "accepting the import."));
  }
  auto result = run_workbook_import(*sheet, {header_row, mapping, conventions, requirements, decisions});
  if (!result) return fail(audit_error("AUDIT_IMPORT_FAILED", result.error().display()));
  return std::move(*result);
}

}  // namespace ledvik::sample_planning
