#pragma once
// Putting a working paper's JSON backup where the user chooses, and showing
// the folder that holds a file:
//   backup_working_paper   the save dialog, then the paper's JSON written atomically
//   reveal_in_folder       the file manager opened on the folder holding a path

#include <filesystem>
#include <optional>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/desktop/open_with_desktop.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view file_gone_message = "That file is not on this computer anymore.";
inline constexpr std::string_view folder_not_opened_here_message = "The folder could not be opened on this computer.";

// The chosen path, or none when the user cancelled; BACKUP_WRITE_FAILED for
// any failure after the dialog (a text that is not JSON included).
[[nodiscard]] Result<std::optional<std::filesystem::path>, program_kit::CommandError> backup_working_paper(
    const json::Value& paper_json, std::string_view suggested_name);

// Opens the folder that contains `path` (a folder's own parent for a folder).
[[nodiscard]] Result<void> reveal_in_folder(const std::filesystem::path& path,
                                            const platform::DesktopHandler& handler = {});

// Runs the command when it is one of these; false otherwise.
bool run_backup_command(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers
