/*
 * Turns a client name and year end into the path of that engagement's JSON file and leaves the
 * reading to read_engagement_file, whose result passes through unchanged; a refused folder ends
 * the call first.
 */
#include "engagement/client_engagement.hpp"

#include <string>

#include "engagement/engagement_file.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"

namespace ledvik::workpapers {

Result<std::optional<Engagement>, program_kit::CommandError> read_client_engagement(
    const std::filesystem::path& papers_root, std::string_view client_name, std::string_view year_end) {
  auto folder = papers::engagement_folder(papers_root, client_name, year_end);
  if (!folder) return fail(program_kit::path_not_permitted());
  return read_engagement_file(*folder / std::string(papers::engagement_document_name));
}

}  // namespace ledvik::workpapers
