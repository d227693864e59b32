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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The compact text of a population's units, exactly as units_codec writes
// the list, is taken in pieces: "[", the text of each chunk of
// units_text_chunk units (each after the first led by its comma), "]".
inline constexpr std::size_t units_text_chunk = 512;

// The lengths of those pieces. While a scope of built_unit_texts() lives,
// the build writes its units' text once, a few pieces at once, seals the
// fingerprint over it and keeps the pieces' lengths for the list: a writer
// that meets the same list again in the command (the answer that carries the
// population) counts it without writing it and writes its pieces at once,
// each straight into its place. Outside a scope the build streams the units
// into the fingerprint and keeps nothing.
struct UnitsTextLengths {
  std::vector<std::size_t> pieces;
  [[nodiscard]] std::size_t size() const noexcept {
    std::size_t n = 0;
    for (const std::size_t piece : pieces) n += piece;
    return n;
  }
};

// A kept entry's key: the very list it was written from (the key holds the
// list, so no other list can take its address while the entry is kept).
struct BuiltUnits {
  SharedUnits units;
  friend bool operator==(const BuiltUnits& a, const BuiltUnits& b) noexcept {
    return a.units.shares_with(b.units);
  }
};
using BuiltUnitTexts = core::KeptWhileScoped<BuiltUnits, std::shared_ptr<const UnitsTextLengths>>;
[[nodiscard]] BuiltUnitTexts& built_unit_texts();

// The lengths kept for `units` while a scope lives, or null.
[[nodiscard]] std::shared_ptr<const UnitsTextLengths> built_units_text(const SharedUnits& units);

// Writes the units' compact text into `place` (exactly lengths.size() bytes),
// its pieces at once, each at the offset the lengths give it. False when a
// piece does not come out at its length; `place` then holds nothing of use.
[[nodiscard]] bool write_units_text_into(char* place, const SharedUnits& units, const UnitsTextLengths& lengths,
                                         std::size_t blocks = 4);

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
