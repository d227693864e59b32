#pragma once
// Importing a reviewed sheet straight from its workbook file: the sheet is
// loaded again, its bytes proved to be the ones the user's scan saw, the
// import run with the confirmed layout and row decisions, and the result
// fingerprinted for its acceptance.
//
//   LEDVIK_TRY(FileImportRun run, run_file_import(checked_path, request));
//   run.acceptance_fingerprint;   // what accepting the import must be given again
//
//   LEDVIK_TRY(ImportResult import, import_reviewed_sheet(checked_path, request));
//   LEDVIK_TRY(std::string reply, write_import_run_json(import));   // {import, acceptanceFingerprint}
//
// The file is read once: the fingerprint compared and the rows imported come
// from the same bytes. The load comes before the comparison, so a workbook
// whose sheet has gone is a load failure, not a change. Refusals are the
// command error records the page shows:
//   AUDIT_WORKBOOK_LOAD_FAILED          the loader's sentence
//   AUDIT_WORKBOOK_CHANGED_SINCE_SCAN   any difference from the expected digest, letter case included
//   AUDIT_IMPORT_FAILED                 the import engine's sentence
//   AUDIT_IMPORT_FINGERPRINT_FAILED     the writer's text, as the record's one issue

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning {

inline constexpr std::string_view workbook_changed_since_scan_message =
    "The source workbook changed after its structure was reviewed. Scan it again before importing.";

// The layout the user confirmed for one sheet, and the scan it was reviewed on.
struct FileImportRequest {
  std::string expected_workbook_fingerprint;
  std::string sheet_name;
  std::uint32_t header_row = 0;
  ColumnMapping mapping;
  ImportConventions conventions;
  ImportRequirements requirements;
  ImportDecisionLedger decisions;
};

struct FileImportRun {
  ImportResult import;
  std::string acceptance_fingerprint;
};

// The sheet named exactly `sheet_name` of the workbook at a checked path, or
// AUDIT_WORKBOOK_LOAD_FAILED with the loader's sentence.
[[nodiscard]] Result<workbook::SourceSheet, CommandError> load_reviewed_sheet(const std::filesystem::path& checked_path,
                                                                              std::string_view sheet_name);

// The load, the comparison with the scan and the import run; a change since
// the scan is refused with `changed_message`.
[[nodiscard]] Result<ImportResult, CommandError> import_reviewed_sheet(
    const std::filesystem::path& checked_path, const FileImportRequest& request,
    std::string_view changed_message = workbook_changed_since_scan_message);

// import_reviewed_sheet, then the acceptance fingerprint.
[[nodiscard]] Result<FileImportRun, CommandError> run_file_import(const std::filesystem::path& checked_path,
                                                                  const FileImportRequest& request);

// The run's compact JSON {import, acceptanceFingerprint}: the import written
// once, and its acceptance fingerprint taken from those same bytes.
[[nodiscard]] Result<std::string, CommandError> write_import_run_json(const ImportResult& import);

}  // namespace ledvik::sample_planning
