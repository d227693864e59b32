/*
 * Names the folders a command needs, then answers both the status and the set command from them.
 * The folders are resolved once into a value, and the setter ends in the same status builder, so
 * its reply shows the root in force, which need not be the path just chosen.
 */
#include "commands/papers_root_commands.hpp"

#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "lib/application_config.hpp"
#include "storage/engagement_store.hpp"

namespace ledvik::records_review {

namespace fs = std::filesystem;

Result<ProgramFolders, CommandError> resolve_program_folders() {
  auto roaming = platform::roaming_app_data();
  if (!roaming) return fail(engagement_write_failed());
  LEDVIK_TRY(fs::path documents, command_documents_folder());
  return ProgramFolders{std::move(documents), *roaming / std::string(program_identifier)};
}

Result<PapersRootStatusReply, CommandError> build_records_review_status(const ProgramFolders& folders) {
  auto status =
      program_kit::build_papers_root_status(folders.documents, folders.legacy, records_review_home_variables);
  if (!status) return fail(papers_root_unavailable());
  return program_kit::papers_root_status_reply(std::move(*status));
}

Result<PapersRootStatusReply, CommandError> set_papers_root(const ProgramFolders& folders, std::string_view path) {
  // A refused choice returns here, before a status is built; the error passed in is the one such a
  // refusal carries.
  LEDVIK_TRY_VOID(program_kit::choose_papers_root(path, engagement_write_failed()));
  return build_records_review_status(folders);
}

}  // namespace ledvik::records_review
