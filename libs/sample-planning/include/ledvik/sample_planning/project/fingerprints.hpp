#pragma once
// The fingerprints that seal a project to its controlled lifecycle, and the
// keys under which a clean validation is remembered.
//
//   history fingerprint   SHA-256 of ["audit-project-history-v1","<projectId>",[events...]]
//   state fingerprint     SHA-256 of the project's compact text without
//                         `trialBalanceReconciliation` and `projectFingerprint`,
//                         its `details` without `purpose`
//   snapshot fingerprint  SHA-256 of the snapshot's compact text without
//                         `engagement` and `snapshotFingerprint`
//
// All three are 64 lower-case hex digits over compact JSON with no salt or
// prefix; the state and snapshot inputs stream through 262,144-byte digest
// buffers and are never held whole, and inside a KeptDigestScope their
// imported rows are digested once (kept_digests.hpp). A cache key is a raw 32-byte digest that
// adds to a fingerprint exactly the members it leaves out, the stored
// fingerprint included.
//
// While a paired operation runs on this thread (PairedOperation), the state
// fingerprint is not refreshed: the operation recomputes it once at its end.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"

namespace ledvik::sample_planning::project {

using CacheKey = std::array<unsigned char, 32>;
class KeptDigestStream;

// AUDIT_PROJECT_FINGERPRINT_FAILED, field "projectFingerprint".
[[nodiscard]] Result<std::string, ValidationIssue> project_state_fingerprint(const AuditProject& project);
// The bytes the state fingerprint hashes, built whole (to inspect them).
[[nodiscard]] Result<std::string> project_state_fingerprint_input(const AuditProject& project);
// The state fingerprint's digest of `project` ended where its text reaches its
// first row list, for a digest writing that list to carry past it
// (KeptDigestStream::carry).
[[nodiscard]] std::unique_ptr<KeptDigestStream> state_digest_before_rows(const AuditProject& project);
// AUDIT_PROJECT_HISTORY_FINGERPRINT_FAILED, field "history".
[[nodiscard]] Result<std::string, ValidationIssue> history_fingerprint(std::string_view project_id,
                                                                      const std::vector<ProjectHistoryEvent>& history);
// The bytes the history fingerprint hashes.
[[nodiscard]] Result<std::string> history_fingerprint_input(std::string_view project_id,
                                                            const std::vector<ProjectHistoryEvent>& history);
// AUDIT_SNAPSHOT_SERIALISATION_FAILED, no field.
[[nodiscard]] Result<std::string, ValidationIssue> snapshot_fingerprint(const FinalisedSelectionSnapshot& snapshot);
// The same, the stream writing the snapshot's rows carrying `carried` past
// them (KeptDigestStream::carry).
[[nodiscard]] Result<std::string, ValidationIssue> snapshot_fingerprint(
    const FinalisedSelectionSnapshot& snapshot, std::span<KeptDigestStream* const> carried);
// The snapshot fingerprint's digest of `snapshot` ended where its text reaches
// its first row list, as state_digest_before_rows.
[[nodiscard]] std::unique_ptr<KeptDigestStream> snapshot_digest_before_rows(const FinalisedSelectionSnapshot& snapshot);

// Recompute and store; a failure leaves the stored value as it was. The state
// fingerprint does nothing, successfully, while a paired operation runs.
[[nodiscard]] Result<void, ValidationIssue> refresh_history_fingerprint(AuditProject& project);
[[nodiscard]] Result<void, ValidationIssue> refresh_project_fingerprint(AuditProject& project);

// SHA-256 of the state fingerprint, a zero byte and [stored projectFingerprint,
// details.purpose or null, trialBalanceReconciliation or null]; nothing when a
// part cannot be written.
[[nodiscard]] std::optional<CacheKey> project_cache_key(const AuditProject& project,
                                                        std::string_view state_fingerprint);
// SHA-256 of "finalised-snapshot", a zero byte, the snapshot fingerprint, a
// zero byte and [stored snapshotFingerprint, engagement facts].
[[nodiscard]] std::optional<CacheKey> snapshot_cache_key(const FinalisedSelectionSnapshot& snapshot,
                                                         std::string_view fingerprint);

// Raises this thread's count of paired operations for its lifetime, however
// the operation ends.
class PairedOperation {
 public:
  PairedOperation() noexcept;
  ~PairedOperation();
  PairedOperation(const PairedOperation&) = delete;
  PairedOperation& operator=(const PairedOperation&) = delete;
};
[[nodiscard]] bool project_fingerprint_deferred() noexcept;

}  // namespace ledvik::sample_planning::project
