#pragma once
// Proving the sample packet that travels with an exported selection workbook
// against the project's newest frozen selection: the same project, the same
// finalised runs in the same pairing and order, the same sides, client, year
// and working paper and, for a packet bound to a trial-balance reading, the
// reading this process accepted, its account scope, the PPE scope and the
// comparison figures.
//
//   LEDVIK_TRY_VOID(verify_export_packet(project, packet_bytes));
//
// The first failing rule ends the check with AUDIT_SHARED_READING_CONTEXT_INVALID
// and its text, unless a called check's own error passes through. It shares
// its comparisons with the hand-off's checks (packet_checks, bound_sample) in
// its own order. Reads the project, the packet and, for a bound snapshot, one
// entry of the native acceptance record and the reading retained where it
// says; writes nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

// A sample packet read from its bytes for the checks of an export or of a
// save to the Ledvik folder, with what its one walk for evidence members
// found. It is read strictly (refused as `json::read_strict_json_value`
// refuses it, word for word), but the workbooks' lists of mapping and import
// issues, which no check reads, are only checked and stand null in `packet`.
// A packet carrying signed or legacy evidence anywhere is read whole, since
// their checks look at every member.
struct CheckedSamplePacket {
  json::Value packet;
  core::EvidenceMembers found;
};
[[nodiscard]] Result<CheckedSamplePacket, std::string> read_sample_packet_for_checks(std::string_view packet_bytes);

// `registry` is the process's record of accepted readings unless a test hands in its own.
[[nodiscard]] Result<void, CommandError> verify_export_packet(
    const project::AuditProject& project, std::string_view packet_bytes,
    native_trial_balance::AcceptanceRegistry& registry = native_trial_balance::native_acceptance_registry());

// A packet proved by verify_export_packet: its value as read (as
// read_sample_packet_for_checks reads it), and the bound
// snapshots whose accepted readings were proved, in the order proved (what a
// later moment of the same command may find changed: the process's record of
// accepted readings and the retained files).
struct VerifiedExportPacket {
  json::Value packet;
  std::vector<std::string> bound_snapshot_ids;
};

// verify_export_packet for a project that passed validate_project_document
// in this command a moment before: the same checks in the same order, with the
// same errors, that validation not run again.
[[nodiscard]] Result<VerifiedExportPacket, CommandError> verify_export_packet_of_valid_project(
    const project::AuditProject& project, std::string_view packet_bytes,
    native_trial_balance::AcceptanceRegistry& registry = native_trial_balance::native_acceptance_registry());

// verify_export_packet_of_valid_project's checks of a packet already read
// (by an earlier run of the same checks in this command, from the same bytes):
// the same checks in the same order, with the same errors, the bytes not read
// again.
[[nodiscard]] Result<void, CommandError> verify_read_export_packet(
    const project::AuditProject& project, const json::Value& packet,
    native_trial_balance::AcceptanceRegistry& registry = native_trial_balance::native_acceptance_registry());

// What of a packet proved by verify_export_packet_of_valid_project a later
// moment of the same command may find changed, proved again on the same
// project and packet: for each bound snapshot in the order proved, the
// accepted reading behind it (held by this process, read again where it was
// retained, the frozen reconciliation reproduced from it). Every other rule
// is one of the project and the packet alone, which have not changed, so
// where those were proved this refuses as the whole check would.
[[nodiscard]] Result<void, CommandError> verify_export_packet_readings_again(
    const project::AuditProject& project, const VerifiedExportPacket& verified,
    native_trial_balance::AcceptanceRegistry& registry = native_trial_balance::native_acceptance_registry());

// One side's decoded reading context: its snapshot, for a bound snapshot the
// accepted reading behind it (held by this process, read again where it was
// retained, the frozen reconciliation reproduced from it), then the frozen
// selection against the side's workbook. Gives the verified context.
[[nodiscard]] Result<FrozenTrialBalanceEvidence, CommandError> verify_side_reading_context(
    const project::AuditProject& project, const FrozenTrialBalanceEvidence& context, const json::Value& workbook,
    const std::optional<std::string>& pair_id, native_trial_balance::AcceptanceRegistry& registry);

}  // namespace ledvik::sample_planning::shared_reading_verification
