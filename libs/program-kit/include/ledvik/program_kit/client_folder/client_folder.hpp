#pragma once
// The launch client's engagement folder: finding it under the papers root,
// checking that its `engagement.json` still names the client, and holding
// the engagement's document locks while the program reads or writes there.
//
//   LEDVIK_TRY(auto folder, resolve_client_folder(documents, client, year_end));
//   LEDVIK_TRY(auto held, hold_client_folder(folder / "ledger-tidy-session", client, year_end));
//   ... write into the folder ...   // `held` releases the locks when it goes
//
// Also the papers-root status the audit programs report to their pages.
//
// Every failure is ENGAGEMENT_UNAVAILABLE or PAPERS_ROOT_UNAVAILABLE; the
// underlying message (a file-system error, the lock refusal, the settings
// recovery message) is dropped. Nothing here waits or retries.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::program_kit {

// The client and year end this process works for, known only when both are.
struct LaunchClient {
  std::string client_name;
  std::string year_end;
};
[[nodiscard]] std::optional<LaunchClient> known_launch_client();

// ENGAGEMENT_UNAVAILABLE and PAPERS_ROOT_UNAVAILABLE, with their sentences.
[[nodiscard]] CommandError engagement_unavailable();
[[nodiscard]] CommandError papers_root_unavailable();

// The papers root as a program resolves it for client folders:
// LEDVIK_PAPERS_ROOT, then the program's own home variables in order, the
// saved setting, `Ledvik` in the documents folder. PAPERS_ROOT_UNAVAILABLE
// when the setting is damaged beyond its backup.
[[nodiscard]] Result<std::filesystem::path, CommandError> resolve_client_papers_root(
    const std::filesystem::path& documents_folder, std::span<const std::string_view> home_variables);

[[nodiscard]] Result<std::filesystem::path, CommandError> resolve_client_folder(
    const std::filesystem::path& documents_folder, std::string_view client_name, std::string_view year_end,
    std::span<const std::string_view> home_variables);

// The engagement folder's `engagement.json` read strictly (at most 16 MiB);
// ENGAGEMENT_UNAVAILABLE when it is missing, too large or not JSON.
[[nodiscard]] Result<json::Value, CommandError> read_engagement_document(
    const std::filesystem::path& engagement_folder);

// The text member `member` of the launch client's `engagement.json` under
// the papers root, trimmed; nothing without a launch client, a readable
// document, a text member or when it is blank.
[[nodiscard]] std::optional<std::string> launch_engagement_text(const std::filesystem::path& papers_root,
                                                                std::string_view member);

// `engagement.json` names exactly this client and year end (no trimming).
[[nodiscard]] Result<void, CommandError> verify_client_engagement(const std::filesystem::path& engagement_folder,
                                                                  std::string_view client_name,
                                                                  std::string_view year_end);

// Nothing without a launch client; otherwise the locks of the folder that
// holds `inner_folder`, after checking that folder's engagement.
[[nodiscard]] Result<std::optional<papers::HeldLocks>, CommandError> hold_client_folder(
    const std::filesystem::path& inner_folder, const std::optional<std::string>& client_name,
    const std::optional<std::string>& year_end);

// ---- Papers-root status ----------------------------------------------------------

// What an audit program reports of its papers root and launch values; each
// program writes it with members of its own added.
struct PapersRootStatus {
  std::filesystem::path root;
  std::filesystem::path suggested_default;  // `Ledvik` in the documents folder
  std::filesystem::path legacy_root;        // the legacy folder the caller gave
  bool legacy_has_papers = false;
  std::optional<std::string> launch_client;
  std::optional<std::string> launch_year_end;
};

// Whether `engagements` inside the folder can be listed and holds at least
// one real folder (a symbolic link to one does not count).
[[nodiscard]] bool holds_engagement_folders(const std::filesystem::path& legacy_folder);

// The status with the papers root of resolve_client_papers_root (its
// PAPERS_ROOT_UNAVAILABLE, nothing else computed, when that fails).
// `legacy_folder` is the program's own data folder; it is only looked at.
[[nodiscard]] Result<PapersRootStatus, CommandError> build_papers_root_status(
    const std::filesystem::path& documents_folder, const std::filesystem::path& legacy_folder,
    std::span<const std::string_view> home_variables);

// The reply of an audit program's papers_root_status and set_papers_root:
// the members in this order, absent texts written as null, the migration
// notice always null. A program that answers more derives from it and
// declares its schema as papers_root_status_schema<Its>(its members...),
// which come after these.
struct PapersRootStatusReply {
  bool configured = true;
  std::optional<std::string> root;
  std::string suggested_default;  // `Ledvik` in the documents folder
  std::string legacy_root;        // the legacy folder the caller gave
  bool legacy_has_papers = false;
  std::optional<std::string> migration_notice;
  std::optional<std::string> launch_client;
  std::optional<std::string> launch_year_end;
  friend bool operator==(const PapersRootStatusReply&, const PapersRootStatusReply&) = default;
};
template <class S = PapersRootStatusReply, class... More>
constexpr auto papers_root_status_schema(More... more) {
  namespace r = records;
  using B = PapersRootStatusReply;
  using Text = std::optional<std::string> S::*;
  return r::schema<S>("struct PapersRootStatus", r::Unknown::Refuse,
                      r::required("configured", static_cast<bool S::*>(&B::configured), r::boolean),
                      r::optional("root", static_cast<Text>(&B::root), r::text, r::Absent::WriteNull),
                      r::required("suggestedDefault", static_cast<std::string S::*>(&B::suggested_default), r::text),
                      r::required("legacyRoot", static_cast<std::string S::*>(&B::legacy_root), r::text),
                      r::required("legacyHasPapers", static_cast<bool S::*>(&B::legacy_has_papers), r::boolean),
                      r::optional("migrationNotice", static_cast<Text>(&B::migration_notice), r::text,
                                  r::Absent::WriteNull),
                      r::optional("launchClient", static_cast<Text>(&B::launch_client), r::text, r::Absent::WriteNull),
                      r::optional("launchYearEnd", static_cast<Text>(&B::launch_year_end), r::text,
                                  r::Absent::WriteNull),
                      more...);
}
constexpr auto record_schema(records::For<PapersRootStatusReply>) { return papers_root_status_schema(); }

// The reply of a built status: its paths as texts, its launch values.
[[nodiscard]] PapersRootStatusReply papers_root_status_reply(PapersRootStatus status);

// The reply's compact text (a derived reply's too).
template <class S>
[[nodiscard]] std::string papers_root_status_json(const S& reply) {
  auto text = records::to_compact_text(reply);
  // Paths are made well-formed before they get here; the record always writes.
  return text ? std::move(text).value() : std::string("null");
}

// ---- Choosing the papers root ------------------------------------------------------

// The checks and the save of an audit program's set_papers_root: in a test
// session only its `papers` folder may be chosen; the folder must be
// absolute and not `/` alone, and is probed writable (which makes its
// `engagements` folder); then it is saved as the setting, untrimmed, unless
// a legacy home variable decides the papers root. Every refusal or failure
// is `refused`, with nothing saved.
[[nodiscard]] Result<void, CommandError> choose_papers_root(std::string_view path, const CommandError& refused);

}  // namespace ledvik::program_kit
