#include "ledvik/sample_planning/import/run/workbook_import.hpp"

#include <string>

#include "ledvik/sample_planning/import/run/file_import.hpp"

namespace ledvik::sample_planning {

Result<ImportResult, CommandError> import_reviewed_workbook(
    const std::filesystem::path& path, std::string_view expected_workbook_fingerprint, std::string_view sheet_name,
    std::uint32_t header_row, const ColumnMapping& mapping, const ImportConventions& conventions,
    const ImportRequirements& requirements, const ImportDecisionLedger& decisions) {
  const FileImportRequest request{std::string(expected_workbook_fingerprint), std::string(sheet_name), header_row,
                                  mapping, conventions, requirements, decisions};
  return import_reviewed_sheet(path, request,
                               "The source workbook changed after its structure was reviewed. Scan it again before "
                               "accepting the import.");
}

}  // namespace ledvik::sample_planning
