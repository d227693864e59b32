#include "ledvik/sample_planning/dialog_start/dialog_start.hpp"

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/papers/root/papers_root.hpp"

namespace ledvik::sample_planning {

Result<std::filesystem::path> client_documents_root(const std::optional<std::filesystem::path>& documents) {
  if (!documents) return fail(std::string(no_documents_folder_message));
  LEDVIK_TRY(auto root, papers::resolve_papers_root(*documents, {}));
  const auto client = core::launch_engagement_client();
  const auto year_end = core::launch_engagement_year_end();
  if (client && year_end) return papers::engagement_folder(root, *client, *year_end);
  return root / papers::engagements_folder_name;
}

}  // namespace ledvik::sample_planning
