#pragma once
// What the engagement command bodies share: the engagement as the page
// receives it, the embedded projects' check, opening an engagement file
// (the shared client paper refused, recovery from the backup) and saving one.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"
#include "errors/audit_error.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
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

// The engagement's own text could not be laid out around its projects'
// texts: a project's slot text met elsewhere in it (an account named so,
// say), or its accounts not as the projects' texts were written from.
struct EngagementTextNotLaidOut {
  bool operator==(const EngagementTextNotLaidOut&) const = default;
};
// Why an engagement's reply text was not written straight: a project's text
// refused (and why), or the engagement's own text not laid out.
using EngagementTextRefusal = std::variant<sp::engagement::StraightTextRefusal, EngagementTextNotLaidOut>;

// The texts of the accounts' projects as engagement_reply_text writes them,
// with the place of each holder in `accounts`; the first project's refusal
// when one cannot be written so. It reads `accounts` only, so it may be
// written while the rest of the engagement (its fingerprint) changes on
// another thread.
struct ReplyProjects {
  std::vector<std::string> texts;
  std::vector<std::size_t> holders;
};
using WrittenProjects = Result<ReplyProjects, sp::engagement::StraightTextRefusal>;
[[nodiscard]] WrittenProjects reply_projects(const std::vector<sp::engagement::EngagementAccount>& accounts);

// engagement_reply's text, byte for byte the page form's compact text, with
// each project's text written straight from the project (its lists detached
// into the evidence cache) instead of from the engagement's whole value; why
// not where it cannot be written so (the value's way then says what is
// wrong, where something is).
[[nodiscard]] Result<std::string, EngagementTextRefusal> engagement_reply_text(const Engagement& engagement);
// engagement_reply_text with the projects' texts written beforehand from
// the same accounts.
[[nodiscard]] Result<std::string, EngagementTextRefusal> engagement_reply_text(const Engagement& engagement,
                                                                               WrittenProjects projects);

// The engagement's reply: engagement_reply_text, or where that refuses the
// same bytes by way of the engagement's whole value (which says what is
// wrong, where something is).
[[nodiscard]] CommandAnswer engagement_reply(const Engagement& engagement);
// engagement_reply with the projects' texts written beforehand from the same accounts.
[[nodiscard]] CommandAnswer engagement_reply(const Engagement& engagement, WrittenProjects projects);

// While one is alive, each engagement reply written on its thread is noted
// in it (and in the watches it was made inside): how many were written, and
// why each one written by way of the engagement's value was not written
// straight. The reply's bytes are the same either way.
class EngagementReplyWatch {
 public:
  EngagementReplyWatch();
  ~EngagementReplyWatch();
  EngagementReplyWatch(const EngagementReplyWatch&) = delete;
  EngagementReplyWatch& operator=(const EngagementReplyWatch&) = delete;

  [[nodiscard]] std::size_t replies() const { return replies_; }
  [[nodiscard]] const std::vector<EngagementTextRefusal>& fell_back() const { return fell_back_; }

  // A reply written on this thread, and why it fell back if it did.
  static void note(const std::optional<EngagementTextRefusal>& fell_back);

 private:
  EngagementReplyWatch* outer_;
  std::size_t replies_ = 0;
  std::vector<EngagementTextRefusal> fell_back_;
};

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
