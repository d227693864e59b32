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
