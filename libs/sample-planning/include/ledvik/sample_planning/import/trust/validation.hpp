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
