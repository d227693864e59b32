/*
 * Decides whether a trial balance reading can still be traced to the account it came from, and
 * remembers which readings have been retained. The origin check first compares the engagement's
 * account, scope, ledger and plan with the project, then hands over to the reconciliation check,
 * which reproduces the saved comparison from the packet. Both work on the caller's NativeState,
 * whose scope registry must hold the section scope before sampling is assessed. The acceptance
 * check is separate: it holds a packet to the first one recorded under the same reading id.
 */
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"

#include <algorithm>
#include <utility>

#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/trialbalance/difference_assessment.hpp"
#include "ledvik/sample_planning/trialbalance/reading_reproduction.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

namespace ledvik::sample_planning::native_trial_balance {

namespace {

Failure<ProjectError> stage_failure(std::string_view message) {
  return fail(field_error("AUDIT_TRIAL_BALANCE_STAGE_FAILED", message));
}

// Rebuilds the error from its code and message alone, so a field named deeper down is dropped. A
// success passes through unchanged.
template <class T>
Result<T, ProjectError> without_field(Result<T, ProjectError> result) {
  if (!result) return fail(field_error(result.error().code, result.error().message));
  return result;
}

// The order of the checks decides which message is reported when several things have changed at
// once. Later steps also dereference optionals that earlier ones have tested.
Result<OriginOutcome, ProjectError> origin_of(const std::filesystem::path& document_path,
                                              const OriginEngagement& engagement,
                                              const core::TrialBalanceV2Packet& packet,
                                              const ProjectValidator& validate, const NativeState& state) {
  const auto account = std::find_if(engagement.accounts.begin(), engagement.accounts.end(), [&](const auto& a) {
    return a.account_id == packet.reading.origin.account_id;
  });
  // An account that is still listed but has lost its project gets the same answer as a removed
  // account.
  if (account == engagement.accounts.end() || !account->project) {
    return stage_failure("The originating account was removed.");
  }
  const project::AuditProject& project = *account->project;
  // A matching engagement id is not enough. With the same id but a year end moved to 2026-02-28,
  // the project is still refused.
  if (project.engagement.engagement_id != engagement.engagement_id ||
      project.engagement.details.entity_name != engagement.details.entity_name ||
      project.engagement.details.financial_year_end != engagement.details.financial_year_end) {
    return stage_failure("The originating project belongs to a different engagement.");
  }
  // An account without GL codes skips this whole block, including the version test.
  if (!account->gl_account_codes.empty()) {
    const auto version = packet.reading.version;
    if (version != 2 && version != 3) {
      return stage_failure(import::fault_message(import::TrialBalanceReadingFault::UnsupportedVersion));
    }
    if (!project.trial_balance_reconciliation) return stage_failure("The saved comparison is missing.");
    // The scope is worked out again from the saved report and the account's present codes, then
    // must equal the list stored in the packet. Version 3 passes a different flag from version 2,
    // so the version has to be settled first.
    if (section_scope::canonical_codes_in_scope(project.trial_balance_reconciliation->report,
                                                account->gl_account_codes,
                                                version == 3) != packet.reading.origin.scope_account_codes) {
      return stage_failure("The engagement account scope changed.");
    }
  }
  // A project without a section scope has no ledger or PPE plan to compare, so it goes straight to
  // the reconciliation.
  if (!project.section_scope) return check_originating_reconciliation(project, packet, validate, state);
  const section_scope::SectionAccountScope& scope = *project.section_scope;
  // A missing ledger counts as a changed one. The records are compared whole, so a different row
  // count alone is enough to fail.
  if (!engagement.ledger || !(*engagement.ledger == scope.ledger)) {
    return stage_failure("The engagement GL changed. Prepare the full PPE section again.");
  }
  if (!account->ppe_plan || !(*account->ppe_plan == scope.ppe_plan)) {
    return stage_failure("The confirmed PPE sampling plan changed. Prepare the section and sampling scope again.");
  }
  if (!project.accepted_import) return stage_failure("The originating ledger is missing.");
  LEDVIK_TRY_VOID(section_scope::verify_full_gl_sidecar(document_path, project.engagement.engagement_id, scope,
                                                        *project.accepted_import));
  // Records the scope as verified in state.scopes. The reconciliation check passes that registry
  // to the assessment, so this step must come before it.
  LEDVIK_TRY_VOID(section_scope::require_native_scope_verification(project, state.scopes));
  return check_originating_reconciliation(project, packet, validate, state);
}

}  // namespace

Result<OriginEngagement> load_origin_engagement(const std::filesystem::path& path, const ProjectValidator& validate) {
  LEDVIK_TRY(engagement::LoadedEngagement loaded, engagement::load_engagement_document(path, validate));
  return origin_engagement_of(loaded.engagement);
}

// The registry is built on the first call and then shared by the whole process, so entries last
// until the process ends.
AcceptanceRegistry& native_acceptance_registry() {
  static AcceptanceRegistry registry;
  return registry;
}

// Can be called without the engagement checks, in which case the caller must have verified the
// section scope in state.scopes beforehand. Errors keep their field here.
Result<OriginOutcome, ProjectError> check_originating_reconciliation(const project::AuditProject& project,
                                                                     const core::TrialBalanceV2Packet& packet,
                                                                     const ProjectValidator& validate,
                                                                     const NativeState& state) {
  // An empty validator skips validation. When there are several issues, just the first is
  // returned.
  if (validate) {
    if (auto issues = validate(project); !issues.empty()) return fail(std::move(issues.front()));
  }
  if (!project.trial_balance_reconciliation) {
    return fail(trialbalance::recon_stale("The originating reconciliation is missing."));
  }
  if (!project.accepted_import) return fail(trialbalance::recon_stale("The originating ledger is missing."));
  LEDVIK_TRY_VOID(trialbalance::verify_saved_reconciliation(project, *project.trial_balance_reconciliation, packet));
  auto reference = import::read_trial_balance_packet(packet);
  if (!reference) return fail(trialbalance::recon_stale(import::fault_message(reference.error())));
  // Sampling that is not allowed, or an assessment that yields nothing, is not an error: the
  // origin stands and the flag is false.
  const auto assessment = trialbalance::assess_project_reconciliation(project, state.scopes);
  return OriginOutcome{std::move(reference).value(), assessment && assessment->sampling_allowed};
}

Result<OriginOutcome, ProjectError> check_trial_balance_origin(const std::filesystem::path& document_path,
                                                               const OriginEngagement& engagement,
                                                               const core::TrialBalanceV2Packet& packet,
                                                               const ProjectValidator& validate,
                                                               const NativeState& state) {
  return without_field(origin_of(document_path, engagement, packet, validate, state));
}

// The first packet seen for a reading id becomes the reference, and later ones must equal it in
// full.
Result<void, ProjectError> check_reading_against_native_acceptance(const core::TrialBalanceV2Packet& packet,
                                                                   const std::filesystem::path& folder,
                                                                   AcceptanceRegistry& registry) {
  // The callback returns nothing, so a mismatch is carried out through this flag and turned into
  // an error afterwards.
  bool differs = false;
  const bool available = registry.with([&](std::map<std::string, AcceptanceEntry>& entries) {
    const auto found = entries.find(packet.reading_id.hex);
    if (found == entries.end()) {
      entries.emplace(packet.reading_id.hex, AcceptanceEntry{packet, folder, json::Value(nullptr), true, false});
      return;
    }
    if (!(found->second.reading == packet)) {
      differs = true;
      return;
    }
    // The same packet retained again updates the location: "/papers/one" followed by "/papers/two"
    // leaves "/papers/two".
    found->second.retained = true;
    found->second.retained_location = folder;
  });
  // Tested before the flag, because differs means nothing if the entries could not be reached.
  if (!available) return fail(trialbalance::recon_stale(kAcceptanceUnavailable));
  if (differs) return fail(trialbalance::recon_stale("The saved reading differs from its native acceptance."));
  return ok();
}

}  // namespace ledvik::sample_planning::native_trial_balance
