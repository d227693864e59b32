#pragma once
// Opening a section's working paper after its sample was saved, and opening
// the planner's engagement file.
//
//   LEDVIK_TRY(std::string kind, working_paper_kind(destination));
//   LEDVIK_TRY(auto folder, check_saved_engagement(root, client, year_end));
//   auto environment = working_paper_launch_environment(root, client, year_end, kind);
//
//   LEDVIK_TRY(EngagementOpenResult opened, open_project_at_path(path, opener));
//   add_recovery_notice(opened, "A Tidy interchange is beside this engagement ...");
//
// The checks return their message as plain text and change nothing; the
// commands turn them into coded refusals. Nothing is created: a missing
// folder is reported, not made.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning::working_paper {

// The statement kind the workpapers program opens for a destination, matched
// exactly; "Choose one of the supported working papers." otherwise.
[[nodiscard]] Result<std::string> working_paper_kind(std::string_view destination);

// The engagement folder, resolved, when the client and year end name a saved
// engagement inside the papers root's "engagements" folder.
[[nodiscard]] Result<std::filesystem::path> check_saved_engagement(const std::filesystem::path& papers_root,
                                                                   std::string_view client_name,
                                                                   std::string_view year_end);

// LEDVIK_PAPERS_ROOT always; LEDVIK_ENGAGEMENT_CLIENT and _YEAR_END (trimmed)
// only together and when both are non-empty; LEDVIK_STATEMENT_KIND (trimmed)
// when non-empty.
[[nodiscard]] std::map<std::string, std::string> working_paper_launch_environment(
    const std::filesystem::path& papers_root, std::string_view client_name, std::string_view year_end,
    std::string_view statement_kind);

// ---- Opening the engagement file -----------------------------------------------------

struct EngagementOpenResult {
  std::string path;
  json::Value engagement;
  std::optional<std::string> recovery_notice;
  bool recovered_from_backup = false;
  std::optional<std::string> corrupt_evidence_file_name;
};

// The storage services the opening relies on.
struct EngagementOpener {
  // Refuses the shared client paper (AUDIT_ENGAGEMENT_SHARED_CLIENT_FILE).
  std::function<Result<void, errors::CommandError>(const std::filesystem::path&)> reject_shared_client_paper;
  // The document opened from the path or its last valid backup, with the
  // recovery facts; a refusal's code and message.
  std::function<Result<EngagementOpenResult, errors::CommandError>(const std::filesystem::path&)> open_with_recovery;
};

// {"path", "engagement", "recoveryNotice", "recoveredFromBackup",
// "corruptEvidenceFileName"}, the path's invalid bytes replaced.
[[nodiscard]] Result<EngagementOpenResult, errors::CommandError> open_project_at_path(
    const std::filesystem::path& path, const EngagementOpener& opener);

// Appends `text` to the notice after one space; a blank notice is replaced.
void add_recovery_notice(EngagementOpenResult& result, std::string_view text);

// The open result as the page reads it, keys in the order above.
[[nodiscard]] json::Value engagement_open_result_to_value(const EngagementOpenResult& result);

}  // namespace ledvik::sample_planning::working_paper
