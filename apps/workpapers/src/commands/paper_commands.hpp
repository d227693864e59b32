#pragma once
// The commands that load and save the window's statement paper:
//   load_paper   the saved paper of an engagement, with its ledger source and
//                reconciliation-review flag brought up to date (and stored
//                when either changed), or null when there is none
//   save_paper   the edited paper stored with a backup; a stale one refused
//   new_paper    the first paper of an engagement from the procedure library in use
//   seeded_procedures  the built-in procedure catalogue of the window's kind, at once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "library/procedure_basis.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

// Runs the command when it is one of these; false otherwise.
bool run_paper_command(std::string_view name, const platform::CommandCall& call);

// seeded_procedures, answered on the thread that received the call.
void seeded_procedures(const platform::Responder& responder);

// Whether a paper whose reconciliation was not made by the planner or by hand
// needs review: its trial-balance accounts are all covered by the shared
// trial balance's section, or by another kind's sample packet.
[[nodiscard]] bool reconciliation_needs_review(const Paper& paper, const std::filesystem::path& papers_root,
                                               std::string_view client_name, std::string_view year_end,
                                               const std::filesystem::path& folder,
                                               const StatementKindDescriptor& kind);

// The loading of a stored paper, the two derived fields refreshed.
[[nodiscard]] Result<std::optional<Paper>, program_kit::CommandError> load_statement_paper_for(
    const std::filesystem::path& papers_root, std::string_view client_name, std::string_view year_end,
    const StatementKindDescriptor& kind);

// A new, unstored paper of the kind for `basis`: the library in use's
// procedures that apply, the basis recorded with one history entry dated
// `today`, and the problem of an installed library that could not be used.
[[nodiscard]] Result<Paper, program_kit::CommandError> new_statement_paper(const std::filesystem::path& data_folder,
                                                                          const StatementKindDescriptor& kind,
                                                                          const BasisRequest& basis,
                                                                          const std::string& today);

}  // namespace ledvik::workpapers
