#pragma once
// Signed samples and the replacement of a stored sample packet.
//
// A signed packet ("ledvik.auditSample.v2-signed-source") carries the complete
// signed population and, per selected item and underlying line, its exact
// source occurrence. Before it is handed off, the population is re-derived
// from its original CSV file and every item must be one of its occurrences,
// owned by the same row, on its side, with the derived amount.
//
//   LEDVIK_TRY(auto population, check_signed_sample_packet(packet));
//   if (!population) ...  // not a signed sample (and no signed markers)
//   LEDVIK_TRY_VOID(check_sample_replacement(stored_packet_path, packet));
//
// A stored signed or legacy sample can only be replaced by a valid packet of
// the same kind bound to the same complete population; a missing, unreadable
// or foreign file without such content may be replaced.

#include <filesystem>
#include <optional>
#include <string_view>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::import {

inline constexpr std::string_view signed_sample_schema = "ledvik.auditSample.v2-signed-source";

// Reads the population, requires it to write back exactly as given, and
// proves it against its original file (read afresh on every call).
[[nodiscard]] Result<core::SignedPopulation> read_signed_population(const json::Value& value);

[[nodiscard]] Result<std::optional<core::SignedPopulation>> check_signed_sample_packet(
    const json::Value& packet);
// The same check given what core::find_evidence_members found in `packet`.
[[nodiscard]] Result<std::optional<core::SignedPopulation>> check_signed_sample_packet(
    const json::Value& packet, const core::EvidenceMembers& found);

[[nodiscard]] Result<void> check_sample_replacement(const std::filesystem::path& stored_packet,
                                                    const json::Value& packet);

}  // namespace ledvik::import
