#include "engagement/engagement_file.hpp"

#include <system_error>
#include <utility>

#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

Result<std::optional<Engagement>, CommandError> read_engagement_file(const fs::path& path) {
  auto text = platform::read_regular_file(path, max_engagement_file_bytes);
  if (!text && text.error().kind != platform::ReadFailure::TooLarge) return std::optional<Engagement>();
  if (text) {
    auto engagement = read_engagement_text(*text);
    if (engagement) return std::optional<Engagement>(std::move(engagement).value());
  }
  // Moved aside, never overwritten; a failed rename leaves it where it is.
  fs::path aside = path;
  aside += ".corrupt";
  std::error_code ignored;
  fs::rename(path, aside, ignored);
  return fail(engagement_decode_failed());
}

Result<PapersRootStatus, CommandError> workpapers_papers_root_status(const fs::path& documents_folder,
                                                                     const fs::path& legacy_folder) {
  LEDVIK_TRY(program_kit::PapersRootStatus status,
             program_kit::build_papers_root_status(documents_folder, legacy_folder, workpapers_home_variables));
  PapersRootStatus reply;
  reply.root = papers::path_text(status.root);
  reply.suggested_default = papers::path_text(status.suggested_default);
  reply.legacy_root = papers::path_text(status.legacy_root);
  reply.legacy_has_papers = status.legacy_has_papers;
  reply.launch_client = std::move(status.launch_client);
  reply.launch_year_end = std::move(status.launch_year_end);
  return reply;
}

}  // namespace ledvik::workpapers
