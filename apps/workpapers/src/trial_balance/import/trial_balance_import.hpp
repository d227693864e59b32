#pragma once
// Reading a paper's trial-balance lines: the measures of a workbook the user
// picked (inspected first, then read with the confirmed selection), or the
// trial balance the sampling program froze with this paper's directed
// sample. Every answered line carries the paper's movement test.
//
//   auto inspection = inspect_trial_balance_workbook(path, year_end);   // JSON text or {code, message}
//   auto read = import_selected_trial_balance(path, selection, year_end, test, codes);
//   auto adopted = adopt_trial_balance_if_present(root, client, year_end, test, codes, kind);
//
// Nothing is written on any path.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/import/measures/measure_records.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"
#include "trial_balance/handoff/handoff.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view selection_required_code = "TRIAL_BALANCE_SELECTION_REQUIRED";
inline constexpr std::string_view selection_required_message =
    "Choose and confirm the trial-balance measures before importing.";
inline constexpr std::string_view no_directed_packet_reason = "There is no directed Planner packet for this paper.";
inline constexpr std::string_view scope_differs_reason =
    "The requested account scope differs from the directed sample. Review the sample before adopting its trial "
    "balance.";

// The paper's movement test, its three figures as the page sent them.
struct MovementTest {
  std::string performance_materiality;
  std::string movement_percent;
  std::string movement_of_pm_percent;
};

// Whether a line's movement needs an explanation: both balances stated, and
// either a change over the percentage of the prior balance and over the
// threshold (performance materiality times its percentage), or, from a zero
// prior, a non-zero current balance over the threshold. A figure that does
// not read counts as 0; an empty percentage as 10.
[[nodiscard]] bool is_significant_movement(const TrialBalanceLine& line, const MovementTest& test);

// The comparison key of an account code: loose (white space, "-" and "/"
// dropped) or exact (trimmed, ASCII capitals made small).
[[nodiscard]] inline std::string account_match_key(std::string_view code, bool exact) {
  return text::fold_match_text(code, exact ? text::MatchFold::Plain : text::MatchFold::Compact);
}

// The lines whose loose code key is one of the requested codes' keys, in
// their order; all of them when none is requested.
[[nodiscard]] std::vector<TrialBalanceLine> keep_requested_accounts(std::vector<TrialBalanceLine> lines,
                                                                    const std::vector<std::string>& requested);

// Whether the requested codes cover exactly the sample's codes, by key; in
// exact mode no two requested codes may share a key.
[[nodiscard]] bool same_account_scope(const std::vector<std::string>& requested,
                                      const std::vector<std::string>& sampled, bool exact);

// The inspection answer: {sourceFingerprint, sheets, proposal?} as JSON text.
[[nodiscard]] Result<std::string, errors::CommandError> inspect_trial_balance_workbook(
    const std::filesystem::path& path, const std::optional<std::string>& year_end);

struct SelectedTrialBalance {
  std::vector<TrialBalanceLine> lines;
  import::SelectedEvidence measure_evidence;
};

// The selected sheet read with the confirmed measures, filtered to the
// requested accounts and tested.
[[nodiscard]] Result<SelectedTrialBalance, errors::CommandError> import_selected_trial_balance(
    const std::filesystem::path& path, const import::Selection& selection, std::string_view year_end,
    const MovementTest& test, const std::vector<std::string>& account_codes);

// The trial balance frozen with the directed sample of `kind` in the
// engagement's folder under `root`, read under the engagement's locks.
[[nodiscard]] Result<TrialBalanceHandoff, errors::CommandError> adopt_trial_balance_if_present(
    const std::filesystem::path& root, std::string_view client_name, std::string_view year_end,
    const MovementTest& test, const std::vector<std::string>& account_codes, const StatementKindDescriptor& kind);

// The written answers.
[[nodiscard]] Result<std::string> selected_trial_balance_json(const SelectedTrialBalance& read);
[[nodiscard]] Result<std::string> trial_balance_lines_json(const std::vector<TrialBalanceLine>& lines);
[[nodiscard]] Result<std::string> trial_balance_handoff_json(const TrialBalanceHandoff& handoff);

}  // namespace ledvik::workpapers
