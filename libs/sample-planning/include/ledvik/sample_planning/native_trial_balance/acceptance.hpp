#pragma once
// Whether an accepted trial-balance reading's origin still stands, and the
// process's own record of the readings it accepted.
//
//   LEDVIK_TRY(OriginOutcome origin, check_trial_balance_origin(document_path, engagement, packet, validate));
//   LEDVIK_TRY_VOID(check_reading_against_native_acceptance(packet, folder));
//   if (!origin.sampling_allowed) ...;
//
// The engagement is the one loaded from the document path, its fingerprint
// verified as it is loaded (load_origin_engagement); the checks take what
// they read of it as an OriginEngagement (origin_engagement_of builds one
// from any engagement record with these members). The project validation is
// the caller's, handed in. Nothing here writes a file.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"
#include "ledvik/sample_planning/native_trial_balance/guarded_state.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"

namespace ledvik::sample_planning::native_trial_balance {

// The project validation: its issues in check order, none for a sound project.
using ProjectValidator = std::function<std::vector<ValidationIssue>(const project::AuditProject&)>;

// ---- Native acceptance registry -----------------------------------------------------

struct AcceptanceEntry {
  core::TrialBalanceV2Packet reading;
  std::optional<std::filesystem::path> retained_location;
  json::Value originating_snapshot;  // null for a reading accepted on its retained bytes
  bool retained = false;
  bool fresh = false;
};

using AcceptanceRegistry = GuardedState<std::map<std::string, AcceptanceEntry>>;

[[nodiscard]] AcceptanceRegistry& native_acceptance_registry();

inline constexpr std::string_view kAcceptanceUnavailable = "Native acceptance is unavailable.";

// The three registries a command works with; the process's by default.
struct NativeState {
  section_scope::NativeScopeRegistry& scopes = section_scope::native_scope_registry();
  AcceptanceRegistry& acceptances = native_acceptance_registry();
};

// ---- What the origin checks read of an engagement -------------------------------------

struct OriginAccount {
  std::string account_id;
  std::string account_name;
  std::vector<std::string> gl_account_codes;
  std::optional<PpeSamplingPlan> ppe_plan;
  std::optional<project::AuditProject> project;
};

struct OriginEngagement {
  std::string engagement_id;
  engagement::EngagementDetails details;
  std::vector<OriginAccount> accounts;
  std::optional<engagement::EngagementLedgerRef> ledger;
};

template <class Engagement>
[[nodiscard]] OriginEngagement origin_engagement_of(const Engagement& engagement) {
  OriginEngagement out{engagement.engagement_id, engagement.details, {}, engagement.ledger};
  out.accounts.reserve(engagement.accounts.size());
  for (const auto& account : engagement.accounts) {
    out.accounts.push_back(
        OriginAccount{account.account_id, account.account_name, account.gl_account_codes, account.ppe_plan,
                      account.project});
  }
  return out;
}

// The engagement document at `path` as the origin checks read it: the
// document loader reads and decodes it and verifies its fingerprint (schema
// and fingerprint versions, the fingerprint byte for byte, then every
// embedded project through `validate`), so a document changed outside the
// program is refused with the fingerprint check's message before any origin
// is looked at. The publication's loader.
[[nodiscard]] Result<OriginEngagement> load_origin_engagement(const std::filesystem::path& path,
                                                              const ProjectValidator& validate);

// ---- Checks ---------------------------------------------------------------------------

struct OriginOutcome {
  import::ReadingReference reference;
  bool sampling_allowed = false;
};

// The project is valid, its saved reconciliation reproduces the reading, and
// the assessment says whether it allows sampling.
[[nodiscard]] Result<OriginOutcome, ProjectError> check_originating_reconciliation(
    const project::AuditProject& project, const core::TrialBalanceV2Packet& packet, const ProjectValidator& validate,
    const NativeState& state = {});

// The originating account and project still belong to the engagement with
// the same account scope, GL and PPE plan, the section still cuts from its
// full GL, and the saved reconciliation still reproduces the reading.
// Refusals carry no field.
[[nodiscard]] Result<OriginOutcome, ProjectError> check_trial_balance_origin(
    const std::filesystem::path& document_path, const OriginEngagement& engagement,
    const core::TrialBalanceV2Packet& packet, const ProjectValidator& validate, const NativeState& state = {});

// A reading this process accepted must be the same packet; it is then marked
// retained in `folder`. A reading it never accepted is recorded as retained,
// never fresh.
[[nodiscard]] Result<void, ProjectError> check_reading_against_native_acceptance(
    const core::TrialBalanceV2Packet& packet, const std::filesystem::path& folder,
    AcceptanceRegistry& registry = native_acceptance_registry());

}  // namespace ledvik::sample_planning::native_trial_balance
