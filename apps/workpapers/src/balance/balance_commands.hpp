#pragma once
// The bodies of the balance paper's store commands, run on the command's task:
//   balance_load      the window kind's paper with its token, or null
//   balance_save      the paper saved into the engagement it names
//   balance_context   the client, year end and engagement the window serves
//   balance_recovery  the backup beside the paper with both files' tokens
//   balance_restore   that backup put back, the current bytes kept aside
//   balance_adopt_tb  the engagement's retained closing trial balances
// Every failure is answered as its sentence alone.

#include <filesystem>
#include <string_view>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view balance_engagement_invalid_message =
    "Select an existing valid client engagement from the Engagement Setup.";
inline constexpr std::string_view balance_identity_differs_message =
    "Selected engagement identity differs; no paper saved.";
inline constexpr std::string_view context_unreadable_message =
    "Engagement context is unreadable; existing file retained.";
inline constexpr std::string_view context_identity_message = "Engagement identity differs from the launch request.";
inline constexpr std::string_view context_write_message = "Cannot read engagement context.";

// `balance-<kind>-paper.json` in the folder.
[[nodiscard]] std::filesystem::path balance_paper_path(const std::filesystem::path& folder, std::string_view kind);

// True when `name` is one of the commands above (and it has been answered).
bool run_balance_command(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers
