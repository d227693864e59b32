#pragma once
// What the engagement command bodies share: the engagement as the page
// receives it, the embedded projects' check, opening an engagement file
// (the shared client paper refused, recovery from the backup) and saving one.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"
#include "errors/audit_error.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"
#include "ledvik/sample_planning/working_paper/working_paper_opening.hpp"

namespace ledvik::sample_planner::engagement_bodies {

namespace sp = sample_planning;
using sp::engagement::Engagement;
using sp::working_paper::EngagementOpenResult;

inline constexpr std::string_view engagement_file_name = sp::engagement::engagement_file_name;

// validate_project_document for every embedded project.
[[nodiscard]] const sp::engagement::ProjectValidator& project_validator();

// The engagement as the page receives it (its lists in the evidence cache).
[[nodiscard]] Result<json::Value, CommandError> engagement_value(const Engagement& engagement);
[[nodiscard]] CommandAnswer engagement_reply(const Engagement& engagement);
// engagement_reply's text, byte for byte the page form's compact text, with
// each project's text written straight from the project (its lists detached
// into the evidence cache) instead of from the engagement's whole value;
// nothing where it cannot be written so (the value's way then says why).
[[nodiscard]] std::optional<std::string> engagement_reply_text(const Engagement& engagement);

// The texts of the accounts' projects as engagement_reply_text writes them,
// with the place of each holder in `accounts`; none when one cannot be
// written so. It reads `accounts` only, so it may be written while the rest
// of the engagement (its fingerprint) changes on another thread.
struct ReplyProjects {
  std::vector<std::string> texts;
  std::vector<std::size_t> holders;
};
[[nodiscard]] std::optional<ReplyProjects> reply_projects(const std::vector<sp::engagement::EngagementAccount>& accounts);
// engagement_reply_text with the projects' texts written beforehand from
// the same accounts.
[[nodiscard]] std::optional<std::string> engagement_reply_text(const Engagement& engagement,
                                                               std::optional<ReplyProjects> projects);
// engagement_reply with the projects' texts written beforehand from the same accounts.
[[nodiscard]] CommandAnswer engagement_reply(const Engagement& engagement, std::optional<ReplyProjects> projects);

// An opened engagement file with the typed engagement beside its page form.
struct OpenedFile {
  EngagementOpenResult result;
  Engagement engagement;
};

// The shared client paper refused, then the file or its last valid backup.
[[nodiscard]] Result<OpenedFile, CommandError> open_engagement_file(const std::filesystem::path& path);

// {"path","engagement","recoveryNotice","recoveredFromBackup","corruptEvidenceFileName"}
[[nodiscard]] CommandAnswer opened_reply(const EngagementOpenResult& opened);

// The engagement written to `target` by the storage layer's freezing save
// (the sections' trial-balance readings frozen and at most one shared); its
// refusal as a coded error, the issue listed when it names a field.
[[nodiscard]] Result<sp::storage::SaveResult, CommandError> save_engagement_file(const std::filesystem::path& target,
                                                                                 const Engagement& engagement);

[[nodiscard]] CommandAnswer open_audit_engagement();
[[nodiscard]] CommandAnswer save_audit_engagement(DecodedArguments& args);
[[nodiscard]] CommandAnswer open_launch_engagement(const PlannerCommand& command);

}  // namespace ledvik::sample_planner::engagement_bodies
