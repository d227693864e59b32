/*
 * Builds the shared failures and finds the folders and checklist content that commands need first.
 * The papers root is resolved from the Documents folder, while the data folder comes from the test
 * session or the roaming folder. A cause reported by a lower layer is replaced by one of the fixed
 * failures, and the checklist read answers with nothing instead of failing.
 */
#include "lib/command_failures.hpp"

#include <utility>

#include "engagement/engagement_file.hpp"
#include "gl_analyser/installed_pointer/installed_pointer.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "lib/application_config.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

CommandError excel_paper_write_failed() {
  // The sentence promises that the paper is intact, so return this only while that still holds.
  return {"EXPORT_WRITE_FAILED", "The Excel working paper could not be written. This paper was not wiped."};
}

CommandError engagement_not_found_error() {
  return {"ENGAGEMENT_DECODE_FAILED",
          "No engagement was found at that location. Please check you picked the right folder."};
}

Result<fs::path, CommandError> user_documents_folder() {
  auto documents = platform::documents_folder();
  if (!documents) return fail(engagement_write_failed());
  return std::move(*documents);
}

Result<fs::path, CommandError> require_papers_root() {
  // Returns early with the Documents failure, before any variable or setting is looked at.
  LEDVIK_TRY(fs::path documents, user_documents_folder());
  return program_kit::resolve_client_papers_root(documents, workpapers_home_variables);
}

Result<fs::path, CommandError> program_data_folder() {
  return program_data_folder_from(core::test_session_root(), platform::roaming_app_data());
}

Result<fs::path, CommandError> program_data_folder_from(const Result<std::optional<fs::path>>& test_session,
                                                         const std::optional<fs::path>& roaming_app_data) {
  // The session is judged before the roaming folder, so a refused session fails and never falls
  // through to the user's real data.
  if (!test_session) return fail(engagement_write_failed());
  // The first star opens the Result, the second the optional: "/session" gives
  // "/session/native/Paper".
  if (*test_session) return **test_session / "native" / "Paper";
  if (!roaming_app_data) return fail(engagement_write_failed());
  return *roaming_app_data / std::string(program_identifier);
}

std::optional<std::string> disclosure_library_pointer(const fs::path& library_base) {
  const LibraryPointer pointer = read_installed_pointer(library_base);
  // Only a fingerprint names a content file: any other text (a path step
  // among them) would lead the read out of the content folder.
  if (!pointer.current || !sample_planning::is_lower_sha256_hex(*pointer.current)) return std::nullopt;
  // The size limit and the regular-file rule are left to this read; either one failing gives
  // nothing.
  auto bytes = platform::read_regular_file(disclosure_library_dir(library_base, *pointer.current),
                                           max_installed_checklist_bytes);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

}  // namespace ledvik::workpapers
