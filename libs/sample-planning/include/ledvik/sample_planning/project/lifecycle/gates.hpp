#pragma once
// The gates every selection passes, and the words of the reconciliation
// exception.
//
//   LEDVIK_TRY_VOID(require_current_reconciliation(project, definition.account_codes));
//   auto gate = trial_balance_gate_error(outcome);      // empty code: sampling may go on
//   LEDVIK_TRY(std::string text, require_bounded_text("what you investigated", input, 20));
//
// The trial-balance gate asks the reconciliation authority (below) what only
// it can tell: whether a section scope still carries native authority, how a
// stored reconciliation folds its codes and what its differences amount to.
// A test hands in an authority of its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"

namespace ledvik::sample_planning::project {

// ---- Reconciliation outcome and its words ------------------------------------------------

// What the comparison of the trial balance with the ledger concluded.
enum class GateOutcome : std::uint8_t {
  Agrees = 0,               // nothing carried
  AccountsUnreadable = 1,   // one sentence per affected account
  NoThreshold = 2,          // the total of the absolute differences
  AtOrAboveThreshold = 3,   // the total and the threshold
  ExceptionRequired = 4,
  ExceptionCovers = 5,
  ExceptionStale = 6,       // one sentence per reason
};

struct ReconciliationAssessment {
  GateOutcome outcome = GateOutcome::Agrees;
  std::vector<std::string> sentences;
  std::optional<std::string> total;      // decimal text as the comparison wrote it
  std::optional<std::string> threshold;  // decimal text
};

// Empty code and message: sampling may go on.
struct GateError {
  std::string code;
  std::string message;
  [[nodiscard]] bool blocks() const noexcept { return !code.empty(); }
};

[[nodiscard]] GateError trial_balance_gate_error(const ReconciliationAssessment& assessment);

// Unicode scalar values of a UTF-8 text: every byte that does not continue a
// multi-byte sequence.
[[nodiscard]] std::size_t count_characters(std::string_view text) noexcept;

inline constexpr std::size_t bounded_text_limit = 4000;

// The text trimmed, or "Write {label} in at least {n} characters." (n > 1),
// "Write {label}." (n <= 1) or "Keep {label} under 4000 characters.".
[[nodiscard]] Result<std::string> require_bounded_text(std::string_view label, std::string_view text,
                                                       std::size_t minimum);

[[nodiscard]] std::string_view no_clearly_trivial_threshold() noexcept;

// "{role} to {date} (sheet {sheet}, measure {measure})", or nothing.
[[nodiscard]] std::optional<std::string> describe_trial_balance_source(
    const std::optional<core::Selection>& selection);

// ---- The reconciliation authority ----------------------------------------------------------

// What the trial-balance reconciliation code answers about a project. Every
// member is set in the authority of this build.
struct ReconciliationAuthority {
  // The scope's own rules: its version, its sampling codes against its plan,
  // its TB-only review.
  std::function<std::optional<ValidationIssue>(const SectionAccountScope&)> verify_section_scope;
  // verify_section_scope, then the eligible sampling accounts equal to the codes.
  std::function<std::optional<ValidationIssue>(const SectionAccountScope&, std::span<const std::string>)>
      verify_ppe_accounts_unchanged;
  // Whether the scope's digest is in the native registry (a project without
  // a scope passes).
  std::function<std::optional<ValidationIssue>(const AuditProject&)> require_native_section_scope;
  // Withdraws the scope's digest; never fails.
  std::function<void(const AuditProject&)> revoke_native_section_scope;
  // The reconciliation's code rule (true: literal identity), or its refusal.
  std::function<Result<bool, ValidationIssue>(const StoredTrialBalanceRecon&)> require_reconciliation;
  // The reconciliation's canonical codes for the given accounts, sorted and
  // without repeats.
  std::function<std::vector<std::string>(const trialbalance::TrialBalanceReport&, std::span<const std::string>, bool)>
      canonical_codes_in_scope;
  // The basis and completeness of the stored report for this project.
  std::function<std::optional<ValidationIssue>(const AuditProject&, const StoredTrialBalanceRecon&,
                                               std::span<const std::string>)>
      check_basis_and_report;
  // The differences under the engagement's clearly-trivial threshold.
  std::function<ReconciliationAssessment(const StoredTrialBalanceRecon&, const ResolvedEngagementFacts&)> assess;
  // Nothing while the legacy original source still matches its proof, else
  // the reason it does not.
  std::function<std::optional<std::string>(const core::LegacyPopulation&)> recheck_legacy_original_source;
  // A refusal note when the reading's measures do not suit a balance-sheet
  // section, else nothing.
  std::function<std::optional<std::string>(const trialbalance::TrialBalanceSheetReading&)> tie_out_basis_note;
};

[[nodiscard]] const ReconciliationAuthority& reconciliation_authority();

// ---- The gates -------------------------------------------------------------------------------

// AUDIT_PROJECT_STATE_REQUIRED "Current project state is missing '{member}'.", field the member.
using trialbalance::require_project_state;

// The stored reconciliation covers this accepted ledger and exactly the
// selected accounts, and lets sampling go on.
[[nodiscard]] Result<void, ValidationIssue> require_current_reconciliation(
    const AuditProject& project, std::span<const std::string> account_codes,
    const ReconciliationAuthority& authority = reconciliation_authority());

// The shape a legacy-alignment proof supports (no field on its refusals).
[[nodiscard]] Result<void, ValidationIssue> check_legacy_sample_evidence(
    const AuditProject& project, std::span<const PopulationDefinition> definitions);

// A selection aimed at completeness needs a recorded completeness population.
[[nodiscard]] Result<void, ValidationIssue> check_completeness_description(const AuditProject& project);

// The methodology against the project's objective and the engagement's
// materialities, as an issue.
[[nodiscard]] Result<void, ValidationIssue> check_methodology(std::string_view audit_objective,
                                                              const ResolvedEngagementFacts& engagement,
                                                              const RiskConfig& risk_config);

}  // namespace ledvik::sample_planning::project
