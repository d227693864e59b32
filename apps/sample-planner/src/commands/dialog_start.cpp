/*
 * Finds the folder the dialogs start in from a Documents folder, and turns a failure's plain
 * sentence into a coded error.
 */
#include "commands/dialog_start.hpp"

#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/sample_planning/dialog_start/dialog_start.hpp"

namespace ledvik::sample_planner {

Result<std::filesystem::path, CommandError> documents_client_root_in(
    const std::optional<std::filesystem::path>& documents) {
  auto folder = sample_planning::client_documents_root(documents);
  // The sentence becomes the message unchanged; only the code is added here.
  if (!folder) return fail(audit_error(folder_unavailable_code, std::move(folder).error()));
  return std::move(folder).value();
}

Result<std::filesystem::path, CommandError> resolve_documents_client_root() {
  return documents_client_root_in(platform::documents_folder());
}

}  // namespace ledvik::sample_planner
