#pragma once
// The proof that a stored import still agrees with itself before it is
// trusted again.
//
// `validate_import_record` checks, in a fixed order, the signed-source and
// legacy contracts and the refusal of stray signed markers, the complete
// ledger behind an account-scoped import, the version, both fingerprints, the
// file, sheet, header and row evidence, the mapping evidence, the decisions,
// every row's identity, decisions and classification, and the summary and
// month distribution. It changes nothing and returns the first failure.
//
//   if (auto checked = validate_import_record(import); !checked)
//     report(checked.error().code, checked.error().message, checked.error().field);

#include <optional>
#include <string>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning {

[[nodiscard]] Result<void, ProjectError> validate_import_record(const ImportResult& import);

// A list of copies of rows whose import passed `validate_import_record` in
// this process, such as a cut of an opened ledger's accepted import: each
// row's identity under that import's workbook fingerprint and sheet, and its
// classification, were checked then, on the very rows these copy, and so
// were its signed-source markers where that import refuses them. The proof
// holds for this one list alone (its rows are immutable): a list made
// otherwise, or with any row changed, is another list and is checked in full.
struct CheckedRowCopies {
  SharedRows rows;
  std::string workbook_fingerprint;
  std::string sheet_name;
  bool markers_checked = false;
};

// The proof for `copies`, which must hold copies of rows of `checked` (an
// import that passed `validate_import_record`), in `checked`'s order; nothing
// when their row numbers do not appear in `checked`'s rows in that order.
[[nodiscard]] std::optional<CheckedRowCopies> checked_row_copies(const ImportResult& checked,
                                                                const SharedRows& copies);

// `validate_import_record` with the per-row work the proof already did left
// out for the import's rows when they are the proof's list under the same
// workbook fingerprint and sheet: every other check, and every check of any
// other list (an account scope's complete rows), runs as ever, so the answer
// and the first failure are those of the plain validation.
[[nodiscard]] Result<void, ProjectError> validate_import_record(const ImportResult& import,
                                                              const CheckedRowCopies* copies);

// Whether `validate_import_record` refuses an import whose rows hold a
// signed-source marker: every import but a signed-source population, whose
// rows carry their signed evidence by right.
[[nodiscard]] inline bool import_rows_refuse_markers(const ImportResult& import) noexcept {
  return !import.signed_source_population;
}

// A decision names a row (not 0), has a reason and an actor, and its time is
// an RFC 3339 date-time with an offset.
[[nodiscard]] bool validate_row_decision(const RowDecision& decision);

// The accepted import's version and actor, its import, and its fingerprint.
// The first two alone are `validate_accepted_import_header`: all a ledger
// sealed from `accept_import_record` in this process still needs checked.
[[nodiscard]] Result<void, ProjectError> validate_accepted_import_header(const AcceptedImport& accepted);
[[nodiscard]] Result<void, ProjectError> validate_accepted_import(const AcceptedImport& accepted);

// The import validated and fingerprinted, accepted by `actor` at `at`. A
// caller that has just computed the import's acceptance fingerprint passes
// it as `known_fingerprint` and it is not computed again.
[[nodiscard]] Result<AcceptedImport, ProjectError> accept_import_record(
    ImportResult import, std::string actor, records::UtcInstant at,
    std::optional<std::string> known_fingerprint = std::nullopt);

}  // namespace ledvik::sample_planning
