// The reconciliation authority of this build: the section-scope checks and
// the native scope registry, the saved-reconciliation checks and the
// difference assessment of the trial-balance reconciliation code, and the
// recheck of a legacy ledger's original source (read again from its recorded
// path, bounded, and proved anew against the retained proof).
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"
#include "ledvik/sample_planning/project/lifecycle/gates.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/trialbalance/difference_assessment.hpp"
#include "ledvik/sample_planning/trialbalance/reading_reproduction.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

namespace ledvik::sample_planning::project {

namespace {

// Turns a result into the authority's convention, where no value means the check passed. Whatever
// the check returns on success is dropped; on failure the issue is moved out, so callers hand in
// temporaries.
template <class R>
std::optional<ValidationIssue> refusal_of(R&& result) {
  if (result) return std::nullopt;
  return std::move(result).error();
}

GateOutcome outcome_of(trialbalance::AssessmentState state) {
  using S = trialbalance::AssessmentState;
  // There is no default case, so that a compiler warning about unhandled enumerators can point out
  // a state added later.
  switch (state) {
    case S::Exact: return GateOutcome::Agrees;
    case S::IntegrityBlocked: return GateOutcome::AccountsUnreadable;
    case S::ClearlyTrivialMissing: return GateOutcome::NoThreshold;
    case S::AtOrAboveClearlyTrivial: return GateOutcome::AtOrAboveThreshold;
    case S::ReviewRequired: return GateOutcome::ExceptionRequired;
    case S::Accepted: return GateOutcome::ExceptionCovers;
    case S::AcceptanceStale: return GateOutcome::ExceptionStale;
  }
  // Reached only by a value outside the enumerators; it gets the same outcome as a blocked
  // integrity check, not one of agreement.
  return GateOutcome::AccountsUnreadable;
}

}  // namespace

// Built once, on the first call, and shared from then on. The functions are given by position, so
// their order has to follow the one ReconciliationAuthority expects; two with the same signature
// could be swapped without a compile error.
const ReconciliationAuthority& reconciliation_authority() {
  static const ReconciliationAuthority authority{
      [](const SectionAccountScope& scope) { return refusal_of(section_scope::verify_section_scope(scope)); },
      [](const SectionAccountScope& scope, std::span<const std::string> codes) {
        return refusal_of(trialbalance::verify_ppe_accounts_unchanged(scope, {codes.begin(), codes.end()}));
      },
      [](const AuditProject& project) { return refusal_of(trialbalance::require_native_section_scope(project)); },
      [](const AuditProject& project) {
        // The digest is the key to erase from the registry. If the recorded scope fails its check
        // there is no key, and the withdrawal ends quietly because this function reports nothing.
        auto digest = section_scope::check_recorded_section_scope(project);
        if (!digest) return;
        // A poisoned registry is left as it is: nothing can be withdrawn from it.
        (void)section_scope::native_scope_registry().with([&](auto& digests) { digests.erase(*digest); });
      },
      [](const StoredTrialBalanceRecon& recon) { return trialbalance::require_reconciliation(recon); },
      [](const trialbalance::TrialBalanceReport& report, std::span<const std::string> codes, bool literal) {
        return section_scope::canonical_codes_in_scope(report, {codes.begin(), codes.end()}, literal);
      },
      [](const AuditProject& project, const StoredTrialBalanceRecon& recon,
         std::span<const std::string> codes) -> std::optional<ValidationIssue> {
        // The basis follows from the project's purpose and is checked first, so a reconciliation
        // on the wrong basis is refused before its accounts are compared with the import.
        if (auto refused = refusal_of(trialbalance::check_reconciliation_basis(
                project, trialbalance::basis_for_purpose(project.details.purpose)))) {
          return refused;
        }
        // The completeness check below reads the import's rows, so a project without one has to
        // leave here.
        if (!project.accepted_import) return trialbalance::require_project_state("acceptedImport");
        return refusal_of(trialbalance::check_trial_balance_report_complete(
            recon, project.accepted_import->import.rows.get(), {codes.begin(), codes.end()}));
      },
      [](const StoredTrialBalanceRecon& recon, const ResolvedEngagementFacts& facts) {
        const auto assessed = trialbalance::assess_reconciliation_difference(recon, facts);
        ReconciliationAssessment a;
        // Sentences, total and threshold are carried for each outcome, so the gate can word its
        // message without assessing again.
        a.outcome = outcome_of(assessed.state);
        a.sentences = assessed.reasons;
        a.total = assessed.absolute_guard;
        a.threshold = assessed.clearly_trivial;
        return a;
      },
      [](const core::LegacyPopulation& population) -> std::optional<std::string> {
        // The result is turned round: a failed reading gives its error text, and a successful one
        // gives nothing, its content being dropped.
        if (auto unchanged = import::read_legacy_original_source(population); !unchanged) return unchanged.error();
        return std::nullopt;
      },
      [](const trialbalance::TrialBalanceSheetReading& reading) -> std::optional<std::string> {
        // Run only to learn whether the reading can be tied out on opening plus movement; the
        // lines it yields are thrown away.
        auto lines = trialbalance::tie_out_lines_for_basis(reading.lines, reading.measure_evidence,
                                                           trialbalance::ComparisonBasis::OpeningPlusMovement);
        if (!lines) return lines.error();
        return std::nullopt;
      }};
  return authority;
}

}  // namespace ledvik::sample_planning::project
