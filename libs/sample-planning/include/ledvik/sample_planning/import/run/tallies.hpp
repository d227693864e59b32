#pragma once
// Small shared checks and counts over import records.
//
//   summarize_import_rows(rows)                   -> {sourceRows, ready, ...}
//   date_distribution_by_month(rows, Posting)     -> {"2024-03": 12, ...}
//   index_decisions_by_row(list)                  -> row number -> decision
//   require_nonblank_value("import file name", v) -> trimmed v, or an error
//
// `ProjectError` is the coded error record the import checks return: a code
// in capitals, one sentence and, where it helps, the path of the offending
// member ("import.rows").

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning {

// The validation issue of the coded errors (errors/coded_errors.hpp).
using ProjectError = ValidationIssue;

// The value trimmed of Unicode white space; AUDIT_REQUIRED_VALUE_MISSING
// "A nonblank {label} is required." when nothing is left.
[[nodiscard]] Result<std::string, ProjectError> require_nonblank_value(std::string_view label,
                                                                       std::string_view value);

// Exactly 64 bytes of 0-9 and a-f.
[[nodiscard]] bool is_lower_sha256_hex(std::string_view text) noexcept;

[[nodiscard]] ImportSummary summarize_import_rows(const std::vector<ImportedRow>& rows);
// The same of the rows picked, in their order, as if they were one list.
[[nodiscard]] ImportSummary summarize_import_rows(const std::vector<const ImportedRow*>& rows);

// Rows counted by the year and month (first 7 bytes) of the required date,
// else of the first date the row has (transaction, posting, document).
[[nodiscard]] std::map<std::string, std::uint64_t> date_distribution_by_month(
    const std::vector<ImportedRow>& rows, std::optional<DateRole> required);
[[nodiscard]] std::map<std::string, std::uint64_t> date_distribution_by_month(
    const std::vector<const ImportedRow*>& rows, std::optional<DateRole> required);

// Row number to decision; where one row is named twice the later decision of
// the stably sorted list stays, so the index is then shorter than the list.
using DecisionIndex = std::map<std::uint32_t, std::reference_wrapper<const RowDecision>>;
[[nodiscard]] DecisionIndex index_decisions_by_row(const std::vector<RowDecision>& decisions);

// The fields a mapping maps (the records' own rule, under this name for the
// import checks).
[[nodiscard]] MappedFieldSet mapped_fields_of_mapping(const ColumnMapping& mapping);

}  // namespace ledvik::sample_planning
