#pragma once
// An accepted full ledger cut to one section's accounts.
//
//   folded_ledger_account_codes(rows, true)   -> the codes in matching form
//   check_section_scope_current(rows)         -> refused while a row is blocked
//   slice_import_to_codes(import, {"4000"})   -> the section's import, or the
//                                                requested codes no row carries
//
// A slice is a pure function of the full import and the codes: slicing again
// gives the same record and so the same fingerprint. It keeps the decisions
// of the rows it keeps, in their stored order, so that it validates on its
// own.

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning {

[[nodiscard]] std::set<std::string> folded_ledger_account_codes(const std::vector<ImportedRow>& rows,
                                                                bool literal_identity);

[[nodiscard]] Result<void, ProjectError> check_section_scope_current(const std::vector<ImportedRow>& rows);

// The slice, or the requested codes (ascending) that no row carries exactly.
[[nodiscard]] Result<ImportResult, std::vector<std::string>> slice_import_to_codes(
    const ImportResult& import, const std::set<std::string>& codes);

[[nodiscard]] std::string missing_account_code_message(const std::vector<std::string>& codes);

}  // namespace ledvik::sample_planning
