#pragma once
// Where the planner's open and save dialogs start: the launch engagement's
// folder, or the papers root's `engagements` folder, whether or not it exists.
// A caller that gets the error shows no dialog and answers with the error.

#include <filesystem>
#include <optional>

#include "errors/audit_error.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planner {

inline constexpr std::string_view folder_unavailable_code = "AUDIT_LEDVIK_FOLDER_UNAVAILABLE";

// The same for a given Documents folder (absent: none could be found).
[[nodiscard]] Result<std::filesystem::path, CommandError> documents_client_root_in(
    const std::optional<std::filesystem::path>& documents);

// With the user's Documents folder.
[[nodiscard]] Result<std::filesystem::path, CommandError> resolve_documents_client_root();

}  // namespace ledvik::sample_planner
