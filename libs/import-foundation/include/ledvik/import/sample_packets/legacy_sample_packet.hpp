#pragma once
// Legacy samples: audit samples drawn from a printed legacy ledger.
//
// A legacy packet ("ledvik.auditSample.v3-legacy-alignment") carries the
// complete legacy population with its alignment proof, and every selected
// item and underlying line carries the legacy occurrence it was drawn from.
// `check_legacy_sample_packet` re-reads and re-proves the original workbook,
// then requires every item to be an unchanged posting of the proof, on its
// side, with the amounts the posting yields.
//
//   LEDVIK_TRY(auto population, check_legacy_sample_packet(packet));
//   if (!population) ...  // no legacy content at all
//
// Every failure is one message; nothing is written.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::import {

inline constexpr std::string_view legacy_sample_schema = "ledvik.auditSample.v3-legacy-alignment";
inline constexpr std::string_view legacy_worksheet_name = "Legacy worksheet";

// Every posting of a proof by its row, with its block (a later posting of the
// same row replaces an earlier one).
using PostingIndex =
    std::map<std::uint32_t, std::pair<const core::BlockProof*, const core::PostingProof*>>;
[[nodiscard]] PostingIndex index_postings(const core::AlignmentProof& proof);

struct LegacyAmounts {
  Decimal signed_amount;  // debit minus credit
  Decimal exposure;       // |debit| + |credit|
};

[[nodiscard]] Result<std::optional<core::LegacyPopulation>> check_legacy_sample_packet(
    const json::Value& packet);
// The same check given what core::find_evidence_members found in `packet`,
// for a caller that has walked it once for every check of one command.
[[nodiscard]] Result<std::optional<core::LegacyPopulation>> check_legacy_sample_packet(
    const json::Value& packet, const core::EvidenceMembers& found);

// Reads the population, requires it to write back exactly as given, and
// re-proves it against its original file.
[[nodiscard]] Result<core::LegacyPopulation> read_legacy_population_evidence(const json::Value& value);

// Re-reads the population's original workbook and re-proves it.
[[nodiscard]] Result<void> read_legacy_original_source(const core::LegacyPopulation& population);

// An item's occurrence (null when missing), checked against the indexed
// posting and block it names.
[[nodiscard]] Result<core::LegacyOccurrence> resolve_legacy_occurrence(
    const json::Value& occurrence, const core::NativeFingerprint& population_fingerprint,
    const PostingIndex& postings);

[[nodiscard]] Result<LegacyAmounts> legacy_occurrence_amounts(const core::LegacyOccurrence& occurrence);

[[nodiscard]] bool legacy_item_source_matches(const json::Value& source,
                                              const core::LegacyOccurrence& occurrence);

// Absent reads as "0"; otherwise the text as an exact decimal.
[[nodiscard]] Result<Decimal> parse_legacy_amount(const std::optional<std::string>& text);

}  // namespace ledvik::import
