#pragma once
// Building a population from an accepted import, and proving a stored one.
//
//   LEDVIK_TRY(PopulationResult population, build_population(import, definition));
//   if (auto proved = validate_integrity(population); !proved)
//     report(proved.error().message);
//
// The build files every source row into one stage of the bridge (by
// reference: a row is copied once, into its line), keeps the rows of the
// chosen accounts on the chosen side, groups them into units in byte order of
// their keys, totals every stage exactly, checks the balance and the control
// total and seals the result with the population fingerprint: SHA-256 of the
// fingerprint input's compact text, streamed through a 64 KiB buffer. The
// same import and definition always give the same result, byte for byte.
// A legacy-aligned import builds like a preflight import: its population
// names the preflight contract its rows follow, and the legacy proof stays
// with the accepted import.
//
// Refusals, in the order the build meets them: the import version, the
// sampling unit, a side chosen for grouped units, an empty side, unmatched
// account codes, a decimal text (source rows in import order, then the
// expected net), a total too large to hold exactly, a missing unit key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/threads/kept_while_scoped.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning {

inline constexpr std::string_view population_unit_id_version = "audit-population-unit-v1";

struct PopulationBuildError {
  enum class Kind : std::uint8_t {
    SamplingUnitMismatch,
    UnsupportedImportVersion,
    MissingUnitKey,
    UnparseableDecimal,
    FingerprintFailed,
    NoRowsForAccountCodes,
    EmptySide,
    SidesNeedLineUnits,
    TotalTooLarge,
  };
  Kind kind = Kind::SamplingUnitMismatch;
  std::string message;
  friend bool operator==(const PopulationBuildError&, const PopulationBuildError&) = default;
};

struct PopulationIntegrityError {
  enum class Kind : std::uint8_t {
    UnsupportedVersion,
    InvalidFingerprint,
    UnitWithoutLines,
    InadmissibleLine,
    DuplicateLine,
    BridgeMismatch,
  };
  Kind kind = Kind::UnsupportedVersion;
  std::string message;
  friend bool operator==(const PopulationIntegrityError&, const PopulationIntegrityError&) = default;
};

[[nodiscard]] Result<PopulationResult, PopulationBuildError> build_population(
    const ImportResult& import, const PopulationDefinition& definition);

// Version, fingerprint recomputed from the stored members, every unit with a
// line, every line admitted and in one unit only, the bridge's eligible rows
// equal to the lines. While a scope of proved_populations() lives, a
// population proved sound is remembered and an equal one (every member
// equal, its units compared by identity first) passes without being proved
// again.
[[nodiscard]] Result<void, PopulationIntegrityError> validate_integrity(
    const PopulationResult& population);

// The populations validate_integrity has proved sound while a scope lives.
using ProvedPopulations = core::KeptWhileScoped<PopulationResult, bool>;
[[nodiscard]] ProvedPopulations& proved_populations();

// The places of the population's units ordered by their ids' bytes, units
// with the same id in population order.
[[nodiscard]] std::vector<std::size_t> unit_id_order(const PopulationResult& population);

// The population fingerprint over the result's members (all but its stored
// fingerprint), or the writer's message.
[[nodiscard]] Result<std::string> population_fingerprint(const PopulationResult& population);

// The unit identifier: SHA-256 over the framed parts "audit-population-unit-v1",
// workbook fingerprint, sheet name, sampling unit tag, group key and the row
// ids of the lines in line order.
[[nodiscard]] std::string population_unit_id(std::string_view workbook_fingerprint,
                                             std::string_view sheet_name, SamplingUnitKind unit,
                                             std::string_view group_key,
                                             const std::vector<PopulationLine>& lines);

// ---- The methodology against the project -------------------------------------------------

// What the check reads of a risk methodology: the audit objective and the
// materialities it restates, as entered.
struct MethodologyStatement {
  std::string_view audit_objective;
  std::optional<std::string_view> materiality;
  std::optional<std::string_view> performance_materiality;
};

// What the check reads of the engagement facts a project holds.
struct EngagementMaterialities {
  Decimal overall_materiality;
  Decimal performance_materiality;
};

// A refusal on one field of the project: {code, message, field}.
struct ProjectFieldError {
  std::string code;
  std::string message;
  std::optional<std::string> field;
  friend bool operator==(const ProjectFieldError&, const ProjectFieldError&) = default;
};

inline constexpr std::string_view methodology_mismatch_code =
    "AUDIT_METHODOLOGY_PROJECT_DETAILS_MISMATCH";

// The methodology's objective must be the project's, byte for byte, and a
// materiality it states must equal the engagement's in value.
[[nodiscard]] Result<void, ProjectFieldError> check_methodology_matches_project(
    std::string_view project_audit_objective, const EngagementMaterialities& engagement,
    const MethodologyStatement& methodology);

}  // namespace ledvik::sample_planning
