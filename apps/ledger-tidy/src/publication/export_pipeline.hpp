#pragma once
// The export: an accepted population becomes the cleaned-ledger workbook and
// the interchange packet, checked in memory, and published as one pair.
//
//   auto result = export_cleaned_ledger(std::move(population), source_path, digest,
//                                       "/clients/acme/cleaned-gl.xlsx", services);
//   // result->interchange_path == "/clients/acme/cleaned-gl.interchange.json"
//
// Nothing is written before publication: readiness, the packet, the
// workbook, the signed and legacy self-checks and the proof that the source
// on disk is still the one that was read all come first.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"
#include "ledvik/ledger_source/readiness/readiness.hpp"
#include "publication/export_errors.hpp"
#include "publication/packet_checks.hpp"
#include "publication/publication.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

// The parts of a mapped population that an export reads: the facts its
// readiness reads (cleaned_ledger_readiness), then what it writes.
struct ExportPopulation : PopulationReadiness {
  std::vector<ClassifiedRow> rows;  // every row, in population order
  std::vector<core::AmountEvidence> amount_evidence;
  std::vector<ControlCellEvidence> control_cells;
  std::optional<core::interchange::AmountBasis> amount_basis;
  std::optional<core::SignedAmountBasis> signed_amount_basis;  // the selected signed basis
  std::optional<core::SignedPopulation> signed_population;     // its native population
  std::optional<core::LegacyPopulation> legacy_population;
};

struct ExportResult {
  std::string template_path;
  std::string interchange_path;
  core::interchange::LedgerImportSummary summary;
};

// Everything the export relies on from the shared evidence checks.
struct ExportServices {
  SignedEvidenceServices signed_evidence;
  // A refusal text for a legacy population that does not hold.
  std::function<Result<void>(const json::Value& packet)> verify_legacy_population;
  // How publication checks what it is about to write; unset members are
  // filled from the two above.
  PublicationChecks publication;
  PublicationProbe probe;
};

// The export's services wired to the shared evidence checks:
//   read_signed_population         the interchange retention check: nothing for
//                                  a packet without signed evidence, the
//                                  population of a v4 packet whose records and
//                                  summary are exactly the ones it implies
//   verify_signed_original_source  the population proved again against its
//                                  original CSV, read without following links
//   verify_legacy_population       the interchange retention check of a v5
//                                  packet, which re-proves the original workbook
//   publication.check_plain_packet the same retention check of a packet with
//                                  neither population, from its typed records
[[nodiscard]] ExportServices shared_evidence_services();

// The checks publication runs: those the services name, the rest filled from
// the signed and legacy evidence services (the signed packet check trusting
// what `proved` names, see check_signed_packet_value).
[[nodiscard]] PublicationChecks publication_checks_for(const ExportServices& services,
                                                      const ProvedSignedPacket& proved = {});

// The posting's signed amount: exact debit less credit (an empty or
// unreadable side counting as zero), trailing fraction zeros removed, then at
// least two fraction digits ("1500.50", "-20.00", "0.125").
[[nodiscard]] std::string padded_signed_amount(std::string_view debit, std::string_view credit);

// The typed packet of a ready population (steps up to the self-checks).
[[nodiscard]] Result<core::interchange::InterchangeFile, CommandError> assemble_interchange(
    const ExportPopulation& population);

// The packet text of a ready population without a signed or legacy
// population, the same bytes write_interchange_packet gives its assembled
// packet, built with only `piece_records` records assembled at a time, so
// that the records are never held whole beside the text. With `checks`,
// each piece is checked beside its writing (check_plain_packet_piece).
struct PlainPacketText {
  Result<void, CommandError> assembled = ok();  // as assemble_interchange fails
  Result<void, CommandError> checked = ok();    // the first refusal
  Result<std::string> text = fail("not written");
};
inline constexpr std::size_t packet_piece_records = 4096;
[[nodiscard]] PlainPacketText plain_packet_text(const ExportPopulation& population, const PublicationChecks* checks,
                                                std::size_t piece_records = packet_piece_records);

[[nodiscard]] Result<ExportResult, CommandError> export_cleaned_ledger(ExportPopulation population,
                                                                      std::string_view source_path,
                                                                      std::string_view source_digest,
                                                                      std::string_view workbook_path,
                                                                      const ExportServices& services);

}  // namespace ledvik::ledger_tidy
