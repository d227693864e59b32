// The reconciliation authority of this build.
//
// The native scope registry, the reconciliation's code rules and its
// difference assessment belong to the trial-balance reconciliation code;
// until those land here, this authority answers only what the stored records
// prove on their own and refuses what it cannot prove:
//   - a scope is checked for its version and for sampling codes inside its
//     reconciliation codes; a scope never carries native authority;
//   - codes are folded as plain text and taken from the report's accounts;
//   - a reconciliation that does not agree is never waved through;
//   - a legacy original source is never taken as unchanged;
//   - a trial-balance reading's measures are not judged for the section.
#include <algorithm>
#include <set>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/sample_planning/project/lifecycle/gates.hpp"

namespace ledvik::sample_planning::project {

namespace {

std::string fold(std::string_view code) { return text::fold_match_text(code, text::MatchFold::Plain); }

std::set<std::string> folded(std::span<const std::string> codes) {
  return core::canonical_account_codes(codes, text::MatchFold::Plain);
}

ValidationIssue stale(std::string_view message) {
  return field_error("AUDIT_SECTION_SCOPE_STALE", message, "sectionScope");
}

std::optional<ValidationIssue> verify_scope(const SectionAccountScope& scope) {
  if (scope.version != 1 && scope.version != 2) return stale("This section scope version is unsupported.");
  const auto reconciled = folded(scope.reconciliation_account_codes);
  for (const auto& code : folded(scope.sampling_account_codes)) {
    if (!reconciled.contains(code)) return stale("The PPE full reconciliation and eligible sampling scopes disagree.");
  }
  return std::nullopt;
}

}  // namespace

const ReconciliationAuthority& reconciliation_authority() {
  static const ReconciliationAuthority authority{
      verify_scope,
      [](const SectionAccountScope& scope, std::span<const std::string> codes) -> std::optional<ValidationIssue> {
        if (auto refused = verify_scope(scope)) return refused;
        if (folded(scope.sampling_account_codes) != folded(codes)) {
          return stale("The eligible PPE sampling accounts changed. Prepare the section again before sampling.");
        }
        return std::nullopt;
      },
      [](const AuditProject& project) -> std::optional<ValidationIssue> {
        if (!project.section_scope) return std::nullopt;
        return stale(
            "The section scope has no native source authority. Prepare it from the engagement GL and reviewed TB "
            "source again.");
      },
      [](const AuditProject&) {},
      [](const StoredTrialBalanceRecon& recon) -> Result<bool, ValidationIssue> {
        if (recon.report.version != trialbalance::kTrialBalanceReportVersion) {
          return fail(field_error("AUDIT_TRIAL_BALANCE_RECON_INVALID",
                                  "The saved trial-balance reconciliation cannot be used.",
                                  "trialBalanceReconciliation"));
        }
        return false;
      },
      [](const trialbalance::TrialBalanceReport& report, std::span<const std::string> codes, bool) {
        std::vector<std::string> out;
        for (const auto& code : codes) {
          const std::string f = fold(code);
          std::string taken = f;
          for (const auto& account : report.accounts) {
            if (fold(account.account_code) == f) {
              taken = account.account_code;
              break;
            }
          }
          out.push_back(std::move(taken));
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
      },
      [](const AuditProject&, const StoredTrialBalanceRecon&, std::span<const std::string>)
          -> std::optional<ValidationIssue> { return std::nullopt; },
      [](const StoredTrialBalanceRecon& recon, const ResolvedEngagementFacts& facts) {
        ReconciliationAssessment a;
        a.total = recon.report.difference_total;
        if (!facts.details.clearly_trivial) {
          a.outcome = GateOutcome::NoThreshold;
        } else {
          a.threshold = facts.details.clearly_trivial->to_text();
          a.outcome = GateOutcome::AtOrAboveThreshold;
        }
        return a;
      },
      [](const core::LegacyPopulation&) -> std::optional<std::string> {
        return std::string("The legacy original source could not be checked against its proof.");
      },
      [](const trialbalance::TrialBalanceSheetReading&) -> std::optional<std::string> { return std::nullopt; }};
  return authority;
}

}  // namespace ledvik::sample_planning::project
