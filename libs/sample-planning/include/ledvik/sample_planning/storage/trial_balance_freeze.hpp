#pragma once
// Every save of the engagement document: the trial-balance readings its
// projects refer to frozen as write-once evidence, the document saved, what
// was saved verified again, and at most one newly confirmed reading shared.
//
//   LEDVIK_TRY(SaveResult saved, freeze_trial_balance_reference(path, engagement, validate));
//   show(saved.trial_balance_handoff);   // {readingId, status, message} per reading
//
// Under the document-storage lock ("Document storage is busy."), the
// engagement folder's locks and the document's lock:
//   1. the path, the folder's identity and the save-conflict check;
//   2. a document outside any managed audit root is saved plainly;
//   3. every project is checked against the engagement as last saved: a
//      section scope against its full GL sidecar (and native authority when
//      it changed), a reconciliation reading retained (its evidence verified)
//      or new (its native acceptance fresh and its origin intact), and every
//      finalised snapshot's scope and frozen reading;
//   4. more than one new reading is refused ("Publish one confirmed
//      originating reading at a time."); nothing has been written so far;
//   5. the new reading is staged: the shared trial-balance.v1.json as it was
//      (previous/<sha256>.bin), the reading (readings/<id>.json) and its
//      retry token (pending/<id>.json), then every reading a snapshot freezes
//      for the first time; a failure here leaves what was written (identical
//      on a retry) and the document unchanged;
//   6. the document is saved against the bytes read in step 3;
//   7. the saved document is read back and its retained evidence verified;
//      then the staged reading is shared. A failed verification keeps the
//      save and reports every reading "savedUnpublished" with the reason.
// Refusals are coded errors; AUDIT_TRIAL_BALANCE_RECON_STALE names the field
// trialBalanceReconciliation.

#include <filesystem>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"

namespace ledvik::sample_planning::storage {

inline constexpr std::string_view freeze_busy_message = "Document storage is busy.";
inline constexpr std::string_view one_reading_at_a_time_message = "Publish one confirmed originating reading at a time.";
inline constexpr std::string_view no_fresh_acceptance_message =
    "This new reference has no fresh native acceptance. Reconcile again.";
inline constexpr std::string_view no_frozen_acceptance_message =
    "This new frozen reference has no native accepted reading.";

// The freezing save of the engagement document at `path`.
[[nodiscard]] Result<SaveResult, ValidationIssue> freeze_trial_balance_reference(
    const std::filesystem::path& path, const engagement::Engagement& engagement,
    const engagement::ProjectValidator& validate, const native_trial_balance::NativeState& state = {});

// The retained trial-balance evidence of a saved engagement verified again:
// each project's section scope (its native authority renewed when it still
// matches its account, withdrawn otherwise), its reconciliation reading and
// its snapshots' frozen readings; then each verified reading checked against
// its native acceptance, which marks that acceptance consumed. Nothing to do
// outside a managed audit root. The first failure is the result; the scope
// registry changes made before it stay.
[[nodiscard]] Result<void, ValidationIssue> verify_retained_trial_balance_evidence(
    const std::filesystem::path& path, const engagement::Engagement& engagement,
    const engagement::ProjectValidator& validate, const native_trial_balance::NativeState& state = {});

}  // namespace ledvik::sample_planning::storage
