#pragma once
// Removing a company: a guarded transition of the workspace that either
// completes or leaves the company as it was.
//
// Under the storage lock the stored workspace is checked against the next
// one the page sent (same revision, only the company gone, the others
// untouched, the last client replaced by one new empty client); with a
// backup, the stored document and files must still be exactly what the
// saved workbook archives. The company folder then moves whole into
// `retention-delete-staging`, the next workspace is written, and the staged
// folder is deleted. A failed write moves the folder back; a staged folder
// that cannot be deleted stays for the next start to finish.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "storage/retention_archive.hpp"
#include "storage/workspace.hpp"

namespace ledvik::fuel_register {

struct EntityRemovalResult {
  bool cleanup_pending = false;
  DieselWorkspace workspace;
};
constexpr auto record_schema(records::For<EntityRemovalResult>) {
  namespace r = records;
  return r::schema<EntityRemovalResult>(
      "struct EntityRemovalResult", r::Unknown::Ignore,
      r::required("cleanupPending", &EntityRemovalResult::cleanup_pending, r::boolean),
      r::required("workspace", &EntityRemovalResult::workspace, r::record<DieselWorkspace>));
}

// The staging root in the data folder: created as one directory when
// `create` is set and it is missing, else none when missing; refused when it
// is not a plain directory directly inside the data folder.
[[nodiscard]] Result<std::optional<std::filesystem::path>> resolve_staging_root(const std::filesystem::path& data_dir,
                                                                                bool create);

// The removal; `archive` is the saved backup's content, none for a removal
// without a backup.
[[nodiscard]] Result<EntityRemovalResult> remove_company(const std::filesystem::path& data_dir,
                                                         std::string_view entity_id, DieselWorkspace next,
                                                         const std::optional<BackupArchives>& archive);

// The page's command: the saved workbook verified and read, then the removal.
[[nodiscard]] Result<EntityRemovalResult> remove_company_with_backup(const std::filesystem::path& data_dir,
                                                                     std::string_view entity_id,
                                                                     const std::filesystem::path& backup_path,
                                                                     std::uint64_t expected_bytes,
                                                                     std::string_view expected_sha256,
                                                                     DieselWorkspace next);

// Tests only: asked at each point of the committed steps; true stops there.
// At `Staged` and `Written` the transition ends as if the process had ended
// (nothing undone); at `Writing` the workspace write fails; at `Deleting`
// the staged folder's deletion fails.
enum class RemovalPoint { Staged, Writing, Written, Deleting };
inline std::function<bool(RemovalPoint)>& removal_stop_hook() {
  static std::function<bool(RemovalPoint)> hook;
  return hook;
}

}  // namespace ledvik::fuel_register
