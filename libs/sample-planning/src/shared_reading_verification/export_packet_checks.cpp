/*
 * Decides whether a sample packet is a faithful export of a project's newest frozen selection. A
 * packet given as bytes is first parsed and scanned for evidence members, while one already read
 * is only scanned; both then reach check_read_export_packet, which matches the sides to finalised
 * snapshots. When sides carry a frozen reading, each is also proved against the acceptance
 * registry and compared with the first. The ids of the bound snapshots proved can be kept, so that
 * the registry part alone can be repeated later.
 */
#include "ledvik/sample_planning/shared_reading_verification/export_packet_checks.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/passing_over.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"
#include "ledvik/sample_planning/shared_reading_verification/selection_evidence.hpp"
#include "shared_reading_verification/bound_steps.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

namespace {

namespace ntb = native_trial_balance;
namespace steps = bound_steps;

// Refusals made here share one code and differ only in their message. The default T suits
// functions that return nothing; a function that returns a value names its type.
template <class T = void>
Result<T, CommandError> refuse_export(std::string message) {
  return fail(CommandError(std::string(shared_context_invalid), std::move(message)));
}

// A called check's error under the shared code, its message kept.
template <class T>
Result<T, CommandError> recoded(Result<T, CommandError> checked) {
  if (!checked) return refuse_export<T>(std::move(checked).error().message);
  return checked;
}

// A reconciliation alone does not bind a snapshot; it must also name a reading.
// require_accepted_reading dereferences both optionals without asking, so it may be called only
// for a snapshot that passes this test.
bool is_bound(const FinalisedSelectionSnapshot& snapshot) {
  return snapshot.trial_balance_reconciliation && snapshot.trial_balance_reconciliation->reading_reference;
}

// The reading a bound snapshot names must be one this process accepted: read
// again from where it was retained when it was, then the snapshot's frozen
// reconciliation reproduced from it.
Result<void, CommandError> require_accepted_reading(std::string_view project_id, const FinalisedSelectionSnapshot& snapshot,
                                                    ntb::AcceptanceRegistry& registry) {
  const std::string& reading_id = snapshot.trial_balance_reconciliation->reading_reference->reading_id;
  std::optional<ntb::AcceptanceEntry> entry;
  // The entry is copied out inside the callback, so the verification below works on its own copy
  // after the registry's map is given back. An unavailable registry and an unknown reading stay
  // distinct: the first makes available false, the second leaves entry empty.
  const bool available = registry.with([&](std::map<std::string, ntb::AcceptanceEntry>& entries) {
    const auto found = entries.find(reading_id);
    if (found != entries.end()) entry = found->second;
  });
  if (!available) return refuse_export(std::string(ntb::kAcceptanceUnavailable));
  if (!entry) return refuse_export("This frozen reference has no native accepted-reading authority.");
  core::TrialBalanceV2Packet reading = std::move(entry->reading);
  // With a location, the reading verified from there replaces the one held in the entry. An entry
  // marked retained but without a location is refused rather than falling back to the held copy,
  // which is used only when neither is set.
  if (entry->retained_location) {
    auto retained = verify_retained_reading_identity(*entry->retained_location, reading_id);
    if (!retained) return refuse_export(std::move(retained).error().message);
    reading = std::move(retained).value();
  } else if (entry->retained) {
    return refuse_export("The retained reading location is missing.");
  }
  if (auto frozen = require_frozen_reconciliation(project_id, snapshot, reading); !frozen) {
    return refuse_export(std::move(frozen).error().message);
  }
  return ok();
}

// verify_read_export_packet's checks, on what the walk for evidence members
// found in the packet, naming in `bound` (when given) the snapshots whose
// accepted readings were proved, in the order proved.
Result<void, CommandError> check_read_export_packet(const AuditProject& project, const json::Value& packet,
                                                    const core::EvidenceMembers& found,
                                                    ntb::AcceptanceRegistry& registry,
                                                    std::vector<std::string>* bound);

}  // namespace

Result<CheckedSamplePacket, std::string> read_sample_packet_for_checks(std::string_view packet_bytes) {
  core::MarkerScanWatch passed;
  auto read = json::read_strict_json_value_passing_over(packet_bytes, "mappingAndImportIssues", &passed);
  if (!read) return fail(std::move(read).error());
  core::EvidenceMembers found = core::find_evidence_members(*read);
  // The walk sees only the built value, so markers inside the passed-over lists are known only to
  // the watch. Both sources must be joined before deciding that the shorter reading is enough.
  found.signed_found = found.signed_found || passed.signed_found();
  found.legacy_found = found.legacy_found || passed.legacy_found();
  if (!found.signed_found && !found.legacy_found) return CheckedSamplePacket{std::move(read).value(), found};
  read = json::Value();  // let go before the whole reading
  // A marker stands somewhere, so the packet is read again in full and the flags are taken from
  // that value. The packet and the flags returned together then describe the same tree.
  auto whole = json::read_strict_json_value(packet_bytes);
  if (!whole) return fail(std::move(whole).error());
  const core::EvidenceMembers whole_found = core::find_evidence_members(*whole);
  return CheckedSamplePacket{std::move(whole).value(), whole_found};
}

// Repeats only the registry part of an earlier check, in the order first proved, and stops at the
// first refusal. An id missing from the project is refused, but a found snapshot is taken to be
// bound still, so the project must hold it as it did then. An empty list passes without asking the
// registry.
Result<void, CommandError> verify_export_packet_readings_again(const AuditProject& project,
                                                               const VerifiedExportPacket& verified,
                                                               ntb::AcceptanceRegistry& registry) {
  for (const std::string& id : verified.bound_snapshot_ids) {
    const FinalisedSelectionSnapshot* snapshot = find_snapshot_by_id(project.finalised_snapshots, id);
    if (snapshot == nullptr) return refuse_export("The native frozen snapshot is missing.");
    LEDVIK_TRY_VOID(require_accepted_reading(project.project_id, *snapshot, registry));
  }
  return ok();
}

// An unbound snapshot names no reading, so the registry is asked only for a bound one. Either kind
// must then pass verify_frozen_selection, whose evidence is what the caller receives.
Result<FrozenTrialBalanceEvidence, CommandError> verify_side_reading_context(
    const AuditProject& project, const FrozenTrialBalanceEvidence& context, const json::Value& workbook,
    const std::optional<std::string>& pair_id, ntb::AcceptanceRegistry& registry) {
  const FinalisedSelectionSnapshot* snapshot = find_snapshot_by_id(project.finalised_snapshots, context.context.snapshot_id);
  if (snapshot == nullptr) return refuse_export<FrozenTrialBalanceEvidence>("The native frozen snapshot is missing.");
  if (is_bound(*snapshot)) LEDVIK_TRY_VOID(require_accepted_reading(project.project_id, *snapshot, registry));
  return verify_frozen_selection(project, context, workbook, pair_id);
}

// Only the first validation issue is reported, under the shared code. The packet and ids from the
// inner check are dropped here, so a caller that means to repeat the reading checks needs
// verify_export_packet_of_valid_project.
Result<void, CommandError> verify_export_packet(const AuditProject& project, std::string_view packet_bytes,
                                                ntb::AcceptanceRegistry& registry) {
  // Preconditions.
  if (auto issues = project::validate_project_document(project); !issues.empty()) {
    return refuse_export(std::move(issues.front().message));
  }
  LEDVIK_TRY_VOID(verify_export_packet_of_valid_project(project, packet_bytes, registry));
  return ok();
}

// The caller must have validated the project, because nothing on this path does so.
Result<VerifiedExportPacket, CommandError> verify_export_packet_of_valid_project(const AuditProject& project,
                                                                                std::string_view packet_bytes,
                                                                                ntb::AcceptanceRegistry& registry) {
  auto parsed = read_sample_packet_for_checks(packet_bytes);
  // The reader's own error is replaced by one fixed message, so callers do not see where the text
  // broke.
  if (!parsed) return refuse_export<VerifiedExportPacket>("The sample JSON is invalid.");
  VerifiedExportPacket verified{std::move(parsed->packet), {}};
  // Only the packet was moved out of parsed; its flags are a separate member and still hold. The
  // ids are filled in place and leave this function only if the whole check passes.
  LEDVIK_TRY_VOID(
      check_read_export_packet(project, verified.packet, parsed->found, registry, &verified.bound_snapshot_ids));
  return verified;
}

Result<void, CommandError> verify_read_export_packet(const AuditProject& project, const json::Value& packet,
                                                     ntb::AcceptanceRegistry& registry) {
  return check_read_export_packet(project, packet, core::find_evidence_members(packet), registry, nullptr);
}

namespace {

Result<void, CommandError> check_read_export_packet(const AuditProject& project, const json::Value& packet,
                                                    const core::EvidenceMembers& found,
                                                    ntb::AcceptanceRegistry& registry,
                                                    std::vector<std::string>* bound) {
  // This comes first so that the signed message wins where a legacy member stands too. The legacy
  // flag is not read here but travels on in found to verify_packet_sides.
  if (found.signed_found) return refuse_export(std::string(core::signed_artifacts_message));
  LEDVIK_TRY(const std::vector<std::string> intended, recoded(intended_export_snapshot_ids(project)));

  // Every side names one of the project's finalised runs, in pairing and order.
  const FinalisedSelectionSnapshot& newest = project.finalised_snapshots.back();
  const std::string purpose = newest.project_details.purpose.value_or(std::string());
  EngagementView view;
  // The view points at project rather than copying it. A pointer to its first account is passed on
  // below, so the list must not grow after this.
  view.accounts.push_back({project.engagement.account_id, &project, {}});
  LEDVIK_TRY(const std::vector<ResolvedFrozenRun> runs,
             verify_packet_sides(view, packet, purpose, &view.accounts.front(), &found));

  // The bound reading context.
  std::vector<std::string> matched;
  for (const ResolvedFrozenRun& run : runs) matched.push_back(run.snapshot->snapshot_id);
  // Vectors are compared, so number and order matter as well as the ids: if the newest run is the
  // unpaired run-3, intended holds run-3 alone and a packet naming run-2 is refused.
  if (matched != intended) {
    return refuse_export("The directed export differs from its intended newest frozen selection.");
  }
  const json::Value* sides_value = packet.find("sides");
  const json::Array* sides = sides_value == nullptr ? nullptr : sides_value->as_array();
  if (sides == nullptr) return refuse_export("The sample sides are missing.");
  // No side carries a frozen reading. That is accepted only if no intended snapshot is bound, and
  // the packet then passes here without the registry being asked.
  if (steps::bound_side_count(*sides) == 0) {
    const bool any_bound = std::any_of(intended.begin(), intended.end(), [&](const std::string& id) {
      const FinalisedSelectionSnapshot* snapshot = find_snapshot_by_id(project.finalised_snapshots, id);
      return snapshot != nullptr && is_bound(*snapshot);
    });
    if (any_bound) return refuse_export("A newly bound native export is missing its frozen reading metadata.");
    return ok();
  }
  LEDVIK_TRY(const steps::BoundScope scope, steps::read_bound_scope(packet, *sides, purpose));

  // These are declared outside the loop because they carry what earlier sides showed into the
  // checks of later ones.
  std::unordered_set<std::string> seen;
  steps::RichAccounts rich;
  std::optional<FrozenTrialBalanceEvidence> first;  // the first side's context as the sample gives it
  std::set<std::string> proved;
  for (const json::Value& side : *sides) {
    LEDVIK_TRY(steps::MatchedSide matched_side, steps::match_bound_side(view, side, seen));
    const FrozenTrialBalanceEvidence& context = matched_side.evidence;
    const json::Value& workbook = *side.find("workbook");
    LEDVIK_TRY(const FrozenTrialBalanceEvidence checked,
               verify_side_reading_context(project, context, workbook, scope.pair_id, registry));
    // An id is recorded only once its side has been verified, and only for a bound snapshot,
    // because verify_export_packet_readings_again expects a reading reference behind each id.
    if (bound != nullptr) {
      const FinalisedSelectionSnapshot* named = find_snapshot_by_id(project.finalised_snapshots, context.context.snapshot_id);
      if (named != nullptr && is_bound(*named)) bound->push_back(context.context.snapshot_id);
    }
    LEDVIK_TRY_VOID(steps::check_same_version(checked, scope));
    if (matched_side.snapshot->section_scope) {
      LEDVIK_TRY_VOID(steps::check_ppe_scope(packet, *matched_side.snapshot, scope));
    }
    LEDVIK_TRY_VOID(steps::check_reading_scope(checked, scope, purpose));
    // first is set only after this step, so the opening side is not compared with itself and each
    // later side is compared with the opening one.
    if (first) LEDVIK_TRY_VOID(steps::check_paired_reading(context, *first));
    LEDVIK_TRY_VOID(rich.check(workbook, context, scope.fold));
    if (!first) first = context;
    proved.insert(checked.context.snapshot_id);
  }
  LEDVIK_TRY_VOID(steps::check_pair_complete(project, scope.pair_id, sides->size()));
  // The earlier comparison covered the runs matched from the packet; this one covers the runs
  // whose evidence was verified. Sets suffice because order and number were settled there.
  if (proved != std::set<std::string>(intended.begin(), intended.end())) {
    return refuse_export("The export does not match the newest native frozen selection.");
  }
  return ok();
}

}  // namespace

}  // namespace ledvik::sample_planning::shared_reading_verification
