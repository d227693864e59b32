#pragma once
// The ledger tidy's client folders: the program kit's client-folder checks
// and current-client watch, with the program's own home variable.

#include <filesystem>
#include <string_view>

#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"

namespace ledvik::ledger_tidy {

using program_kit::adopt_launcher_client;
using program_kit::client_change_json;
using program_kit::CommandError;
using program_kit::ClientPair;
using program_kit::engagement_unavailable;
using program_kit::hold_client_folder;
using program_kit::known_launch_client;
using program_kit::LaunchClient;
using program_kit::LauncherClientWatch;
using program_kit::papers_root_unavailable;
using program_kit::program_client_watch;
using program_kit::verify_client_engagement;

// Read after LEDVIK_PAPERS_ROOT and before the saved setting.
inline constexpr std::string_view client_folder_home_variables[] = {"LEDVIK_LT_HOME"};

[[nodiscard]] inline Result<std::filesystem::path, CommandError> resolve_client_papers_root(
    const std::filesystem::path& documents_folder) {
  return program_kit::resolve_client_papers_root(documents_folder, client_folder_home_variables);
}

[[nodiscard]] inline Result<std::filesystem::path, CommandError> resolve_client_folder(
    const std::filesystem::path& documents_folder, std::string_view client_name, std::string_view year_end) {
  return program_kit::resolve_client_folder(documents_folder, client_name, year_end, client_folder_home_variables);
}

}  // namespace ledvik::ledger_tidy
