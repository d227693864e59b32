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
  PapersRootStatusReply reply;
  reply.root = papers::path_text(status->root);
  reply.suggested_default = papers::path_text(status->suggested_default);
  reply.legacy_root = papers::path_text(status->legacy_root);
  reply.legacy_has_papers = status->legacy_has_papers;
  reply.launch_client = std::move(status->launch_client);
  reply.launch_year_end = std::move(status->launch_year_end);
  return reply;
}

Result<PapersRootStatusReply, CommandError> set_papers_root(const ProgramFolders& folders, std::string_view path) {
  LEDVIK_TRY_VOID(program_kit::choose_papers_root(path, engagement_write_failed()));
  return build_records_review_status(folders);
}

std::string papers_root_status_json(const PapersRootStatusReply& status) {
  auto text = records::to_compact_text(status);
  // Paths are made well-formed before they get here; the record always writes.
  return text ? std::move(text).value() : std::string("null");
}

}  // namespace ledvik::records_review
