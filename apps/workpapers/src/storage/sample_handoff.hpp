#pragma once
// Completing an adopted audit sample into the paper context the adoption
// commands answer: the engagement folder the sample names and the engagement
// stored there, each expense group completed the same way, the trial balance
// the sample is compared with, a receipt of what was picked up and the
// papers-root status.
//
//   LEDVIK_TRY(AdoptedSample adopted, adopt_planner_sample(bytes, false, kind.destination));
//   LEDVIK_TRY(PaperContext context, complete_sample_handoff(std::move(adopted), handoff_context, root));
//
// Nothing is written or locked here, and no engagement identity is checked
// (the paper's save does that). Errors pass through unchanged, the first one
// met wins: the engagement read, the expense groups in their order, the
// trial-balance hand-off (only without groups), the papers-root status.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit_sample/adoption.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/records/paper_context.hpp"

namespace ledvik::workpapers {

// What a command captures when it starts: the folders the papers-root
// status is built from, and the window's statement kind.
struct HandoffContext {
  std::filesystem::path documents_folder;
  std::filesystem::path data_folder;  // the program's own, looked at as the legacy folder
  StatementKindDescriptor kind;
};

// The shared trial balance's file name in an engagement folder.
inline constexpr std::string_view shared_trial_balance_file = "trial-balance.v1.json";

[[nodiscard]] Result<PaperContext, program_kit::CommandError> complete_sample_handoff(
    AdoptedSample sample, const HandoffContext& context, const std::filesystem::path& papers_root);
// The same, with the receipt's time given.
[[nodiscard]] Result<PaperContext, program_kit::CommandError> complete_sample_handoff(
    AdoptedSample sample, const HandoffContext& context, const std::filesystem::path& papers_root,
    const records::UtcInstant& taken_at);

// ---- The parts ---------------------------------------------------------------------

// The whole trial balance of an expenses sample: the groups' lines one after
// the other (a line two groups share appears twice), a "sharedV2" version 1
// provenance holding every group's readings in group order, and the first
// group's unavailable reason.
struct JoinedTrialBalance {
  std::vector<TrialBalanceLine> lines;
  TrialBalanceProvenance provenance;
  std::optional<std::string> reason;
};
[[nodiscard]] JoinedTrialBalance join_group_trial_balances(const std::vector<ExpenseGroupContext>& groups);

// The receipt of a hand-off: the sample file with the number of credit and
// debit items when there is one, and the trial balance's file with its lines
// when there are some: `shared_trial_balance_file` when they came from the
// shared trial balance ("sharedV2"), else the sample file. Nothing when
// neither is there. Journals are never named here.
[[nodiscard]] std::optional<ContextReceipt> handoff_receipt(std::string_view sample_file, std::size_t sample_items,
                                                            std::size_t trial_balance_lines,
                                                            std::string_view trial_balance_source,
                                                            const records::UtcInstant& taken_at);

}  // namespace ledvik::workpapers
