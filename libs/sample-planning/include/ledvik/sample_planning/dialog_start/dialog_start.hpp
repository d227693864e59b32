#pragma once
// The folder the planner's open and save dialogs start in: the folder where
// this client's engagement files live.
//
//   LEDVIK_TRY(auto folder, ledvik::sample_planning::client_documents_root(
//                               ledvik::platform::documents_folder()));
//
// With a launch client and year end (adopted in this process, else the launch
// environment) it is that engagement's folder; otherwise the papers root's
// `engagements` folder. The papers root is resolved without the legacy home
// names. Nothing is created and the folder need not exist.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning {

inline constexpr std::string_view no_documents_folder_message = "The Documents folder could not be found.";

// Fails with no_documents_folder_message when `documents` is absent, with the
// papers-root resolver's message when it cannot resolve, and with the folder
// naming message when the launch client cannot name one plain folder.
[[nodiscard]] Result<std::filesystem::path> client_documents_root(
    const std::optional<std::filesystem::path>& documents);

// The name a save dialog proposes: every " * / : < > ? \\ | and control
// character (below 32, 127 to 159) a space, the words joined by single
// spaces, a final "." and `extension` (in lower or upper case) taken off,
// trimmed, `fallback_stem` when nothing is left, cut to 150 characters, then
// "." and `extension` ("Client: 2025?" gives "Client 2025.json").
[[nodiscard]] std::string safe_file_name(std::string_view suggested, std::string_view fallback_stem,
                                         std::string_view extension);

}  // namespace ledvik::sample_planning
