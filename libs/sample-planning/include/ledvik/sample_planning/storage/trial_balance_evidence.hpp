#pragma once
// The trial-balance readings an engagement's projects rest on, kept as
// write-once evidence files in the engagement folder:
//
//   trial-balance-evidence/readings/<readingId>.json   the reading's canonical bytes
//   trial-balance-evidence/pending/<readingId>.json    the retry token of a staged reading
//   trial-balance-evidence/previous/<sha256>.bin       the shared trial balance as it was
//
//   LEDVIK_TRY(fs::path readings, evidence_folder(engagement_folder, "readings"));
//   LEDVIK_TRY_VOID(write_immutable_evidence(readings / (id + ".json"), bytes));
//
// An evidence file is written once: the bytes go to a temporary sibling,
// flushed, then are linked in under the final name without replacing
// anything, and the folder is flushed; a crash leaves either no file or the
// whole one, never a partial file that would refuse its reading for good. An
// identical existing file is accepted (and flushed again); a different one is
// kept untouched and the write fails. Evidence folders must be real folders,
// never links. Errors are AUDIT_TRIAL_BALANCE_STAGE_FAILED with the
// underlying text, or the path check's AUDIT_TRIAL_BALANCE_EVIDENCE_* codes.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/project/snapshot.hpp"
#include "ledvik/sample_planning/section_scope/scope_records.hpp"
#include "ledvik/sample_planning/storage/pending_publication.hpp"

namespace ledvik::sample_planning::storage {

inline constexpr std::string_view evidence_root_name = "trial-balance-evidence";
inline constexpr std::string_view stage_failed_code = "AUDIT_TRIAL_BALANCE_STAGE_FAILED";
inline constexpr std::string_view evidence_differs_message = "Existing immutable evidence differs; it was preserved.";
inline constexpr std::string_view not_ordinary_folder_message = "Evidence folders must be ordinary directories.";

// Creates the one folder when missing (not its parents); refuses a link or
// anything but a folder there.
[[nodiscard]] Result<void, ErrorRecord> ensure_ordinary_directory(const std::filesystem::path& folder);

// trial-balance-evidence/<name> in the engagement folder, both levels ensured.
[[nodiscard]] Result<std::filesystem::path, ErrorRecord> evidence_folder(const std::filesystem::path& engagement_folder,
                                                                         std::string_view name);

[[nodiscard]] Result<void, ErrorRecord> write_immutable_evidence(const std::filesystem::path& path,
                                                                 std::string_view bytes);

// The token's compact JSON (`write_pending_publication_json`) as a coded error record.
[[nodiscard]] Result<std::string, ErrorRecord> serialize_pending_publication(const PendingPublication& token);

// True when `previous` is absent or any member of the two scopes differs
// (version, both code lists, the PPE plan, the ledger reference, the TB-only
// review, present on one side only included), compared exactly: as their
// stored forms, byte for byte.
[[nodiscard]] bool section_scope_differs(const std::optional<section_scope::SectionAccountScope>& previous,
                                         const section_scope::SectionAccountScope& current);

// The sorted, distinct reading IDs of the reconciliation's reading reference
// and of every finalised snapshot's frozen reading.
[[nodiscard]] std::set<std::string> retained_reading_ids(
    const std::optional<import::ReadingReference>& reconciliation_reference,
    const std::vector<project::FinalisedSelectionSnapshot>& snapshots);

// The reading's native acceptance still stands, checked holding the registry
// throughout: an entry exists, and its remembered originating identity is the
// originating project's now, or (without one) names no saved reconciliation.
// Refusals are AUDIT_TRIAL_BALANCE_RECON_STALE on trialBalanceReconciliation.
[[nodiscard]] Result<void, ProjectError> check_native_acceptance(
    const std::string& reading_id, const std::optional<project::AuditProject>& originating,
    native_trial_balance::AcceptanceRegistry& registry = native_trial_balance::native_acceptance_registry());

// The project is valid (its first issue refuses), has its reconciliation and
// the accepted section import it was made from, and `reading` still
// reproduces that saved reconciliation.
[[nodiscard]] Result<void, ProjectError> check_retained_reconciliation(const project::AuditProject& project,
                                                                       const core::TrialBalanceV2Packet& reading);

// One "savedUnpublished" outcome with `message` per retained reading ID of
// every embedded project, account by account: what a save reports when the
// saved engagement's evidence did not verify again.
[[nodiscard]] std::vector<PublicationOutcome> collect_saved_unpublished(const engagement::Engagement& engagement,
                                                                        std::string_view message);

}  // namespace ledvik::sample_planning::storage
