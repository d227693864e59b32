#pragma once
// The disclosure checklist commands: the one frame every paper command runs
// in (load the engagement's paper, change it, save it, reply with the whole
// view), opening the checklist and adopting the engagement's framework, and
// the firm checklist's preview, install and roll-back.
//
//   if (run_disclosure_command(name, call)) return;   // the dispatcher
//   LEDVIK_TRY(ChecklistView view, change_disclosure_paper(root, local, client, year_end, change));
//
// Failures reach the screen as the message text alone. Changes to one
// engagement's paper, and to the checklist pointer, are made one at a time
// within the program: each loads, changes and saves under a lock.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "disclosure/checklist_paper.hpp"
#include "disclosure/checklist_view.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

// A command's change to the loaded paper: true to save it, false to reply
// with the view of the paper as loaded; a failure refuses the change.
using DisclosureChange =
    std::function<Result<bool>(disclosure::Paper& paper, const std::optional<std::string_view>& local_checklist)>;

// Writes the paper into its own engagement folder, then builds its view; a
// view that cannot be built fails with the paper left saved.
[[nodiscard]] Result<disclosure::ChecklistView> save_paper_and_view(
    const std::filesystem::path& papers_root, const disclosure::Paper& paper,
    const std::optional<std::string_view>& local_checklist);

// Load (a new paper made and saved on first use), `change`, save and view,
// holding the engagement's lock throughout.
[[nodiscard]] Result<disclosure::ChecklistView> change_disclosure_paper(
    const std::filesystem::path& papers_root, const std::optional<std::string>& local_checklist,
    std::string_view client_name, std::string_view year_end, const DisclosureChange& change);

// The change of disclosure_open (none) and of disclosure_adopt_framework.
[[nodiscard]] Result<bool> open_paper(disclosure::Paper& paper, const std::optional<std::string_view>& local);
[[nodiscard]] DisclosureChange adopt_engagement_framework(const std::filesystem::path& papers_root);

// The firm checklist under the data folder: the message of an install or a roll-back.
[[nodiscard]] Result<std::string> install_disclosure_checklist(const std::filesystem::path& library_base,
                                                               std::string_view bytes, std::string_view sha256);
[[nodiscard]] Result<std::string> rollback_disclosure_checklist(const std::filesystem::path& library_base);

// The frame of a command: papers root, data folder, the checklist in use,
// then the work on the blocking pool; the reply is the view or the message.
void run_disclosure_paper_command(const platform::CommandCall& call, DisclosureChange change);
// The same for a change that needed the papers root itself: the root it was given.
void run_disclosure_paper_command(const platform::CommandCall& call, DisclosureChange change,
                                  const std::filesystem::path& papers_root);

// Answers the disclosure commands built here; false for any other name.
bool run_disclosure_command(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers
