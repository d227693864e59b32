#pragma once
// Running the import again on a workbook the user reviewed: the sheet read
// afresh from disk, its bytes proved to be the ones that were scanned, then
// the import run with exactly the reviewed choices.
//
//   LEDVIK_TRY(ImportResult result, import_reviewed_workbook(path, fingerprint, "GL", 1, mapping,
//                                                            conventions, requirements, decisions));
//
// Refused, in this order: AUDIT_WORKBOOK_LOAD_FAILED with the loader's
// sentence, AUDIT_WORKBOOK_CHANGED_SINCE_SCAN, AUDIT_IMPORT_FAILED with the
// import's text. A number-parse failure reads as the Debit/Credit headings
// advice. Nothing is written.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning {

[[nodiscard]] Result<ImportResult, CommandError> import_reviewed_workbook(
    const std::filesystem::path& path, std::string_view expected_workbook_fingerprint, std::string_view sheet_name,
    std::uint32_t header_row, const ColumnMapping& mapping, const ImportConventions& conventions,
    const ImportRequirements& requirements, const ImportDecisionLedger& decisions);

}  // namespace ledvik::sample_planning
