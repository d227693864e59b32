#pragma once
// The frozen trial-balance evidence a finalised sample carries (the
// `frozenTrialBalance` of each side's workbook), read back strictly and
// proved against the native snapshot it names.
//
//   auto evidence = require_valid_reading_context(decode_frozen_reading_context(value));
//   LEDVIK_TRY(auto reading, verify_retained_reading_identity(folder, reference.reading_id.hex));
//   LEDVIK_TRY_VOID(require_frozen_reconciliation(project.project_id, snapshot, reading));
//   LEDVIK_TRY(auto rebuilt, verify_frozen_selection(project, *evidence, workbook, pair_id));
//
// The retained reading is the engagement's write-once evidence file
// trial-balance-evidence/readings/<readingId>.json: it must be exactly the
// reading its identifier names, in its canonical bytes, and the snapshot's
// reconciliation must still reproduce from it. Those two checks report the
// trial-balance codes (AUDIT_TRIAL_BALANCE_STAGE_FAILED, _RECON_STALE); a
// caller proving a sample re-codes them as it needs.
//
// Every record is read as an object (an unknown key, a repeated key, a
// missing required member or a member of the wrong type refused) or as the
// array of its members in order. Nothing is normalised on reading: whether
// the values are right is decided by the comparison with the snapshot.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

struct FrozenReadingContext {
  std::uint8_t version = 1;
  std::string project_id;
  std::string account_id;
  std::string snapshot_id;
  std::string snapshot_fingerprint;
  friend bool operator==(const FrozenReadingContext&, const FrozenReadingContext&) = default;
};

struct FrozenTrialBalanceAccount {
  std::string account_code;
  std::optional<std::string> account_name;
  std::optional<std::string> current;
  std::optional<std::string> prior;
  std::optional<std::string> opening;
  std::optional<std::string> ledger_movement;
  std::optional<std::string> expected_closing;
  bool opening_blank_read_as_nil = false;
  friend bool operator==(const FrozenTrialBalanceAccount&, const FrozenTrialBalanceAccount&) = default;
};

struct FrozenTrialBalanceEvidence {
  std::uint8_t version = 1;
  FrozenReadingContext context;
  import::ReadingReference reading_reference;
  core::SelectedEvidence measure_evidence;
  std::string source_file;
  std::string sheet_name;
  std::string actor;
  std::string reconciled_at;
  std::optional<std::vector<FrozenTrialBalanceAccount>> comparisons;  // none: not given
  friend bool operator==(const FrozenTrialBalanceEvidence&, const FrozenTrialBalanceEvidence&) = default;
};

constexpr auto record_schema(records::For<FrozenReadingContext>) {
  namespace r = records;
  using C = FrozenReadingContext;
  return r::positional_schema<C>("struct FrozenReadingContext", r::Unknown::Refuse,
                                 r::required("version", &C::version, r::u8),
                                 r::required("projectId", &C::project_id, r::text),
                                 r::required("accountId", &C::account_id, r::text),
                                 r::required("snapshotId", &C::snapshot_id, r::text),
                                 r::required("snapshotFingerprint", &C::snapshot_fingerprint, r::text));
}

constexpr auto record_schema(records::For<FrozenTrialBalanceAccount>) {
  namespace r = records;
  using A = FrozenTrialBalanceAccount;
  using r::Absent;
  return r::positional_schema<A>(
      "struct FrozenTrialBalanceAccount", r::Unknown::Refuse, r::required("accountCode", &A::account_code, r::text),
      r::optional("accountName", &A::account_name, r::text, Absent::WriteNull),
      r::optional("current", &A::current, r::text, Absent::WriteNull),
      r::optional("prior", &A::prior, r::text, Absent::WriteNull),
      r::optional("opening", &A::opening, r::text, Absent::WriteNull),
      r::optional("ledgerMovement", &A::ledger_movement, r::text, Absent::WriteNull),
      r::optional("expectedClosing", &A::expected_closing, r::text, Absent::WriteNull),
      r::defaulted("openingBlankReadAsNil", &A::opening_blank_read_as_nil, r::boolean, false));
}

constexpr auto record_schema(records::For<FrozenTrialBalanceEvidence>) {
  namespace r = records;
  using E = FrozenTrialBalanceEvidence;
  using r::Absent;
  return r::positional_schema<E>(
      "struct FrozenTrialBalanceEvidence", r::Unknown::Refuse, r::required("version", &E::version, r::u8),
      r::required("context", &E::context, r::record<FrozenReadingContext>),
      r::required("readingReference", &E::reading_reference, r::record<import::ReadingReference>),
      r::required("measureEvidence", &E::measure_evidence, r::record<core::SelectedEvidence>),
      r::required("sourceFile", &E::source_file, r::text), r::required("sheetName", &E::sheet_name, r::text),
      r::required("actor", &E::actor, r::text), r::required("reconciledAt", &E::reconciled_at, r::text),
      r::optional("comparisons", &E::comparisons, r::list(r::record<FrozenTrialBalanceAccount>), Absent::Omit));
}

inline constexpr std::string_view frozen_reading_invalid = "The frozen reading metadata is invalid or unsupported.";

// The record, or the reading failure (whose wording is never shown).
[[nodiscard]] Result<FrozenTrialBalanceEvidence> decode_frozen_reading_context(const json::Value& value);

// The record, or AUDIT_SHARED_READING_CONTEXT_INVALID with frozen_reading_invalid.
[[nodiscard]] Result<FrozenTrialBalanceEvidence, CommandError> require_valid_reading_context(
    Result<FrozenTrialBalanceEvidence> decoded);

// The evidence a snapshot of `project_id` freezes, or none when its
// reconciliation, reading reference or measure evidence is missing.
[[nodiscard]] std::optional<FrozenTrialBalanceEvidence> frozen_evidence_of(std::string_view project_id,
                                                                          const project::FinalisedSelectionSnapshot& snapshot);

inline constexpr std::string_view retained_identity_invalid = "The retained reading identity is invalid.";
inline constexpr std::string_view retained_reading_differs =
    "The immutable reading differs from its identity or canonical bytes.";
inline constexpr std::string_view frozen_reconciliation_missing = "The frozen reconciliation is missing.";

// The retained reading `reading_id` (64 lower-case hex digits) of the
// engagement folder, parsed, once its packet names that identifier and its
// file holds exactly the packet's canonical bytes.
[[nodiscard]] Result<core::TrialBalanceV2Packet, ProjectError> verify_retained_reading_identity(
    const std::filesystem::path& engagement_folder, std::string_view reading_id);

// The snapshot's reconciliation, which must be there, reproduced from the
// retained reading against the ledger, scope and details the snapshot was
// finalised with; the saved-reconciliation check's refusal unchanged.
[[nodiscard]] Result<void, ProjectError> require_frozen_reconciliation(
    std::string_view project_id, const project::FinalisedSelectionSnapshot& snapshot,
    const core::TrialBalanceV2Packet& reading);

// The sample side's frozen evidence, project and selection metadata and
// selected items against the native snapshot the evidence names; gives the
// rebuilt evidence.
[[nodiscard]] Result<FrozenTrialBalanceEvidence, CommandError> verify_frozen_selection(
    const project::AuditProject& project, const FrozenTrialBalanceEvidence& evidence, const json::Value& workbook,
    const std::optional<std::string>& pair_id);

// The packet's `samplingAccountCodes` elements as texts, or
// AUDIT_SHARED_READING_CONTEXT_INVALID "The sampling scope is invalid." at the
// first element that is not a string.
[[nodiscard]] Result<std::vector<std::string>, CommandError> read_sampling_account_codes(const json::Array& codes);

}  // namespace ledvik::sample_planning::shared_reading_verification
