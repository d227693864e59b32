#pragma once
// The workspace file and the company documents: the bodies of the four
// load and save commands, each under the storage lock for its whole work.
//
// `workspace.json` is made by the first load (one unnamed client company,
// or the older single-company document moved into the workspace) and
// replaced only by a save over the revision it last saw, raised by one, or
// by a load that normalises it at the same revision. A load first finishes
// or undoes company removals an interruption left in the staging folder.
// A company's `document.json` is stored as sent, after the workspace's
// revision, the company's membership and the document's own revision are
// checked. A stored document that is not a claim document (another shape,
// another program's file) is damaged as a cut one is: a load restores its
// backup or refuses naming it, and no save replaces it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "storage/workspace.hpp"

namespace ledvik::fuel_register {

inline constexpr std::string_view stale_workspace_message =
    "The Diesel workspace changed in another open Ledvik window. No stale data was saved. Reload Ledvik before "
    "continuing.";

struct WorkspaceLoadResult {
  DieselWorkspace workspace;
  std::optional<std::string> recovery_notice;
  std::string data_dir;
  bool migrated_legacy = false;
};
constexpr auto record_schema(records::For<WorkspaceLoadResult>) {
  namespace r = records;
  return r::schema<WorkspaceLoadResult>(
      "struct WorkspaceLoadResult", r::Unknown::Ignore,
      r::required("workspace", &WorkspaceLoadResult::workspace, r::record<DieselWorkspace>),
      r::optional("recoveryNotice", &WorkspaceLoadResult::recovery_notice, r::text, r::Absent::WriteNull),
      r::required("dataDir", &WorkspaceLoadResult::data_dir, r::text),
      r::required("migratedLegacy", &WorkspaceLoadResult::migrated_legacy, r::boolean));
}

struct DocumentLoadResult {
  json::Value document;  // null: never saved
  std::optional<std::string> recovery_notice;
  bool recovered_from_backup = false;
  std::string data_dir;
  std::string revision;  // the stored file's; empty while there is none
};

// What a company's document file must hold, as the messages name it.
inline constexpr std::string_view claim_document_words = "a company's claim document";

// The reply as the page receives it: {document, recoveryNotice, recoveredFromBackup, dataDir, revision}.
[[nodiscard]] Result<std::string> document_load_json(const DocumentLoadResult& result);

// The durable workspace at `path`, checked and normalised; a read or shape
// failure is "Cannot verify the workspace before {action}: {error}".
[[nodiscard]] Result<DieselWorkspace> load_durable_workspace(const std::filesystem::path& path,
                                                             std::string_view action);
// The same with the failure's whole prefix given.
[[nodiscard]] Result<DieselWorkspace> load_checked_workspace(const std::filesystem::path& path,
                                                             const std::string& prefix);
// Writes the workspace through the save guard, over the stored revision
// `read_at` only (none: only while there is no workspace file).
[[nodiscard]] Result<void> save_workspace_file(const std::filesystem::path& path, const DieselWorkspace& workspace,
                                               std::optional<std::uint64_t> read_at);
[[nodiscard]] Result<std::uint64_t> next_workspace_revision(std::uint64_t revision);

[[nodiscard]] Result<WorkspaceLoadResult> load_diesel_workspace(const std::filesystem::path& data_dir);
[[nodiscard]] Result<DieselWorkspace> save_diesel_workspace(const std::filesystem::path& data_dir,
                                                            std::uint64_t expected_revision, DieselWorkspace workspace);

[[nodiscard]] Result<DocumentLoadResult> load_diesel_document(const std::filesystem::path& data_dir,
                                                              std::string_view entity_id);
// Gives the stored file's new revision; refused with stale_file_message when
// the file is no longer at `expected_document_revision`.
[[nodiscard]] Result<std::string> save_diesel_document(const std::filesystem::path& data_dir,
                                                       std::string_view entity_id,
                                                       std::uint64_t expected_workspace_revision,
                                                       bool allow_unregistered_entity, const json::Value& document,
                                                       std::string_view expected_document_revision);

// The same save with only what changed since the file's stored revision
// (see document_changes.hpp) applied to the stored document: the file then
// holds what the save of the whole changed document would have written.
[[nodiscard]] Result<std::string> save_diesel_document_changes(const std::filesystem::path& data_dir,
                                                               std::string_view entity_id,
                                                               std::uint64_t expected_workspace_revision,
                                                               bool allow_unregistered_entity,
                                                               const json::Value& changes,
                                                               std::string_view expected_document_revision);

}  // namespace ledvik::fuel_register
