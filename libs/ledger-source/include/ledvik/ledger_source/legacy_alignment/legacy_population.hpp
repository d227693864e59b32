#pragma once
// The population of a legacy workbook: shown row by row as blocked until its
// alignment proof has confirmed the physical debit, credit and running
// balance columns, and read straight from the proof once the confirmed
// layout still fits it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "ledvik/ledger_source/mapping/mapped_population.hpp"

namespace ledvik::ledger_source {

inline constexpr std::string_view kLegacyRefusal =
    "The legacy source proof requires the unchanged physical column roles and complete original rows. Reload the "
    "source to restore its proved reading.";
inline constexpr std::string_view kLegacyBlockNote =
    "Every exact source transition and both side-bearing boundaries proved; posting sides remain unchanged.";
inline constexpr std::string_view kLegacyContinuityNote =
    "Both source sides remain absent. Same-account preceding posting and exactly unchanged original running "
    "balance establish continuity, not literal zeros.";
inline constexpr std::string_view kLegacyControlScope =
    "Original physical legacy cells; header alignment and per-account running proof retained in the versioned "
    "packet";

[[nodiscard]] std::string inspection_status_text(const LegacyInspection& inspection);
[[nodiscard]] MappedPopulation build_inspection_population(const OpenedSource& source);
[[nodiscard]] bool mapping_fits_legacy_proof(const core::AlignmentProof& proof, const LayoutMapping& mapping);
[[nodiscard]] std::vector<ClassifiedRow> placeholder_rows(const OpenedSource& source, std::uint32_t first,
                                                          std::uint32_t last);
// Physical row number to the cells of that control row.
using LegacyControlRows = std::map<std::uint32_t, std::vector<ControlCell>>;
[[nodiscard]] std::vector<ControlCellEvidence> build_legacy_control_cells(const LegacyControlRows& control_rows,
                                                                          const std::vector<ClassifiedRow>& rows,
                                                                          std::uint32_t debit_column,
                                                                          std::uint32_t credit_column);
[[nodiscard]] Decimal legacy_debit_total(const std::vector<core::BlockProof>& blocks);
[[nodiscard]] Decimal legacy_credit_total(const std::vector<core::BlockProof>& blocks);

// The legacy-aligned population, the inspection population with the legacy
// refusal, or the plain inspection population.
[[nodiscard]] MappedPopulation read_legacy_population(const OpenedSource& source, const LayoutMapping& mapping,
                                                      const std::vector<FateOverride>& overrides);

}  // namespace ledvik::ledger_source
