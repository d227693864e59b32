#pragma once
// Checks of a packet and workbook before they are published.
//
// A cleaned ledger made from a signed CSV carries its complete source
// population in both outputs: `signedSourcePopulation` in the packet and the
// sheet "_ledvik_signed_source" in the workbook. Before such a pair is
// published both are read back and proved to say what the population says:
//
//   check_signed_packet     the packet read back as typed records is
//                           consistent (version, physical row ownership,
//                           amount evidence, summary totals, CSV provenance),
//                           then check_signed_workbook
//   check_signed_workbook   the workbook read back carries the same version,
//                           source, basis, occurrences and displayed postings
//
// Refusals carry SIGNED_SOURCE_INVALID with the refusal text, also when the
// workbook we wrote cannot be read back or lacks a sheet: that is a failed
// check of our output, not a write failure. EXPORT_FAILED is left for a packet
// without what the check needs. Nothing is written.

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "publication/export_errors.hpp"
#include "publication/publication.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

// The signed-evidence services of the shared core library the checks rely on.
struct SignedEvidenceServices {
  // Nothing without a signed population; the population when it agrees with
  // the packet's records and summary; otherwise a refusal text.
  std::function<Result<std::optional<core::SignedPopulation>>(const json::Value& packet)> read_signed_population;
  // The original CSV still on disk, unchanged and agreeing with the occurrences.
  std::function<Result<void>(const core::SignedPopulation& population)> verify_signed_original_source;
  // The limits a source is opened under; the workbook we wrote from it is
  // read back under written_workbook_limits of these.
  import::SourceLimits source_limits{};
};

// The limits our own cleaned workbook is read back under: as many rows as a
// source may hold postings plus the evidence sheet's fixed rows (or the
// Cover's, should a source limit be smaller than that), and the
// bytes the written package holds (never less than a source may). Sources a
// user picks are still opened under the source limits alone.
[[nodiscard]] import::SourceLimits written_workbook_limits(const import::SourceLimits& source,
                                                          std::span<const std::uint8_t> written);

[[nodiscard]] Result<void, CommandError> check_signed_packet(std::string_view packet_bytes,
                                                            std::string_view workbook_bytes,
                                                            const SignedEvidenceServices& services);
// The same for a packet already read from its bytes; the value is given up
// once its typed records are read, so the packet is never held twice. When
// the packet read back is exactly `proved`'s and the workbook is the one it
// was proved against, its retention check and the workbook read-back are
// those already passed and are not run again; every other check is.
[[nodiscard]] Result<void, CommandError> check_signed_packet_value(json::Value&& packet,
                                                                  std::string_view workbook_bytes,
                                                                  const SignedEvidenceServices& services,
                                                                  const ProvedSignedPacket& proved = {});

[[nodiscard]] Result<void, CommandError> check_signed_workbook(std::string_view workbook_bytes,
                                                              const core::interchange::InterchangeFile& file,
                                                              const SignedEvidenceServices& services);

// The v3 checks: version and summary, date roles, the amount basis, row
// ownership, every posting's amount evidence under the evidence budget, and
// the summary totals (an empty as-shown side is refused). The CSV record and
// total checks themselves are the import foundation's interchange checks,
// shared with the sample planner.
[[nodiscard]] Result<void> check_amount_basis_packet(const core::interchange::InterchangeFile& file);

}  // namespace ledvik::ledger_tidy
