/*
 * Removes one client company from the workspace in steps that can be undone until the last. Under
 * the storage lock, the proposed next workspace is checked against the stored one and, if a backup
 * is given, the company's document and files against that backup. The company folder is then
 * renamed into a staging folder, the new workspace is written, and only then is the staged folder
 * deleted. If the workspace cannot be written, the folder is renamed back. A hook can stop the
 * removal between these steps, leaving the disk as it stands at that point.
 */
#include "storage/removal.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "storage/state_files.hpp"
#include "storage/workspace_store.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;

namespace {

// With no hook set the removal runs straight through; a hook that is set decides for each point
// whether to stop there.
bool stops_at(RemovalPoint point) { return removal_stop_hook() && removal_stop_hook()(point); }

// The pointer leads into the workspace's own list, so it holds only while that list is not
// changed. An unknown id gives null.
const WorkspaceEntityMeta* entry_of(const DieselWorkspace& workspace, std::string_view id) {
  for (const WorkspaceEntityMeta& entry : workspace.entities) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// Takes null as "not a client", so a lookup's result can be passed in unchecked.
bool is_client(const WorkspaceEntityMeta* entry) { return entry != nullptr && entry->kind == WorkspaceEntityKind::Client; }

// Transition steps 3 to 10: the next workspace differs from the stored one
// only by the removal.
Result<void> check_transition(const DieselWorkspace& stored, const DieselWorkspace& next, const std::string& id) {
  // The proposed workspace carries the revision it was based on, not the next one; remove_company
  // raises it just before writing.
  if (next.revision != stored.revision) return fail(std::string(stale_workspace_message));
  if (!is_client(entry_of(stored, stored.active_entity_id)) || stored.demo_session) {
    return fail(std::string("Return fully to client data before removing a company."));
  }
  const WorkspaceEntityMeta* removed = entry_of(stored, id);
  if (removed == nullptr) return fail(std::string("That company is not in the durable workspace."));
  if (removed->kind != WorkspaceEntityKind::Client) {
    return fail(std::string("The sample demo cannot be removed as a client company."));
  }
  if (next.demo_session) return fail(std::string("A company-removal transition cannot contain sample-demo state."));
  if (entry_of(next, id) != nullptr) return fail(std::string("The removed company is still present in the next workspace."));
  bool other_client = false;
  // Compares whole entries, so even a renamed company besides the removed one stops the removal.
  // The loop also notes whether another client remains, which decides below whether a new company
  // may or must be added.
  for (const WorkspaceEntityMeta& entry : stored.entities) {
    if (entry.id == id) continue;
    if (entry.kind == WorkspaceEntityKind::Client) other_client = true;
    const WorkspaceEntityMeta* kept = entry_of(next, entry.id);
    if (kept == nullptr || !(*kept == entry)) {
      return fail(std::string("The company-removal transition changed another company."));
    }
  }
  std::vector<const WorkspaceEntityMeta*> added;
  for (const WorkspaceEntityMeta& entry : next.entities) {
    if (entry_of(stored, entry.id) == nullptr) added.push_back(&entry);
  }
  // Cannot wrap below zero, since the removed company was found in the stored list. With three
  // companies and another client left, next must hold exactly two and nothing new. When the only
  // entry is removed, remaining is 0 and next must hold one new client. Checking the size as well
  // as the additions also catches a kept company listed twice.
  const std::size_t remaining = stored.entities.size() - 1;
  if (other_client) {
    if (!added.empty() || next.entities.size() != remaining) {
      return fail(std::string("The company-removal transition unexpectedly added a company."));
    }
  } else if (added.size() != 1 || added.front()->kind != WorkspaceEntityKind::Client ||
             next.entities.size() != remaining + 1) {
    return fail(std::string("Removing the last company must create exactly one empty client workspace."));
  }
  // Removing a company that is not active must leave the active one alone; removing the active one
  // must hand over to a client that is in the next workspace.
  if (stored.active_entity_id != id) {
    if (next.active_entity_id != stored.active_entity_id) {
      return fail(std::string("Removing an inactive company cannot switch the active company."));
    }
  } else if (!is_client(entry_of(next, next.active_entity_id))) {
    return fail(std::string("The next active company is not a valid retained client."));
  }
  return ok();
}

// Step 12: the stored document and files are exactly what the backup holds.
Result<void> check_against_backup(const fs::path& company, const BackupArchives& archive) {
  auto document = read_state_json(company / "document.json");
  if (!document) return fail("Cannot verify the company document before removal: " + document.error());
  // Compared as JSON values, so a different layout of the same document does not count as a
  // change.
  if (!(*document == archive.document)) {
    return fail(std::string("The company changed after its Excel backup was created. Create a new backup before removing it."));
  }
  LEDVIK_TRY(std::vector<RetainedFile> stored, collect_retained_files(company));
  std::vector<RetainedFile> archived = archive.files;
  // Both lists are sorted by path first, so the order in which the folder and the archive list
  // their files cannot make equal sets look different.
  const auto by_path = [](const RetainedFile& a, const RetainedFile& b) { return a.relative_path < b.relative_path; };
  std::stable_sort(stored.begin(), stored.end(), by_path);
  std::stable_sort(archived.begin(), archived.end(), by_path);
  if (stored != archived) {
    return fail(std::string(
        "The company files changed after the Excel backup was created. Create a new complete backup before removing it."));
  }
  return ok();
}

std::string os_reason(int error) { return std::generic_category().message(error); }

}  // namespace

Result<std::optional<fs::path>> resolve_staging_root(const fs::path& data_dir, bool create) {
  const fs::path root = data_dir / "retention-delete-staging";
  struct stat info {};
  // lstat does not follow links, so a symbolic link in this place is seen as a link and refused
  // below as not being a directory.
  if (::lstat(root.c_str(), &info) != 0) {
    // Kept at once, since later calls may overwrite errno.
    const int error = errno;
    if (error != ENOENT) return fail("Cannot inspect the company-removal staging folder: " + os_reason(error));
    // A missing folder is no failure when the caller only looks: the result is a success without a
    // path.
    if (!create) return std::optional<fs::path>();
    std::error_code ec;
    fs::create_directory(root, ec);
    if (ec) return fail("Cannot create the company-removal staging folder: " + ec.message());
    // The first lstat failed and left info unfilled, so the new folder is inspected before its
    // type is tested.
    if (::lstat(root.c_str(), &info) != 0) {
      return fail("Cannot inspect the company-removal staging folder: " + os_reason(errno));
    }
  }
  if (!S_ISDIR(info.st_mode)) {
    return fail(std::string("The company-removal staging folder is not a regular directory; no company data was changed."));
  }
  std::error_code ec;
  // Both paths are resolved before they are compared, so a link somewhere above the data directory
  // does not make its own subfolder look as if it lay outside.
  const fs::path data = fs::canonical(data_dir, ec);
  if (ec) return fail("Cannot verify the Diesel data directory: " + ec.message());
  const fs::path canonical = fs::canonical(root, ec);
  if (ec) return fail("Cannot verify the company-removal staging folder: " + ec.message());
  if (canonical.parent_path() != data) {
    return fail(std::string(
        "The company-removal staging folder is outside the Diesel data directory; no company data was changed."));
  }
  return std::optional<fs::path>(root);
}

Result<EntityRemovalResult> remove_company(const fs::path& data_dir, std::string_view entity_id, DieselWorkspace next,
                                           const std::optional<BackupArchives>& archive) {
  LEDVIK_TRY(std::string id, validate_company_id(entity_id));
  LEDVIK_TRY(CheckedWorkspace checked, validate_workspace(std::move(next)));
  // A workspace that validation had to alter is refused, so what gets written is what the caller
  // proposed, apart from the revision.
  if (checked.changed) return fail(std::string("The next workspace must use the current schema."));
  const DieselWorkspace& proposed = checked.workspace;
  // The stored workspace is read inside the lock, so the checks, the move and the write all work
  // from the same reading.
  return with_storage_lock<EntityRemovalResult>(data_dir, [&]() -> Result<EntityRemovalResult> {
    const fs::path workspace_file = data_dir / "workspace.json";
    LEDVIK_TRY(DieselWorkspace stored, load_durable_workspace(workspace_file, "company removal"));
    LEDVIK_TRY_VOID(check_transition(stored, proposed, id));
    LEDVIK_TRY(fs::path company, resolve_company_folder(data_dir, id));
    if (archive) LEDVIK_TRY_VOID(check_against_backup(company, *archive));
    LEDVIK_TRY(std::optional<fs::path> root, resolve_staging_root(data_dir, true));
    const fs::path staged = *root / id;
    struct stat info {};
    // Anything already at the destination stops the removal. Rename alone would not be enough,
    // since on POSIX it may replace an empty directory.
    if (::lstat(staged.c_str(), &info) == 0) {
      return fail(std::string(
          "A protected staging folder already exists for this company. Restart Ledvik to reconcile it before removing "
          "the company again."));
    }
    if (errno != ENOENT) return fail("Cannot inspect the company-removal staging destination: " + os_reason(errno));
    std::error_code ec;
    if (fs::exists(staged, ec)) return fail(std::string("Could not reserve a safe company-removal staging folder."));
    DieselWorkspace written = proposed;
    // Worked out before the folder moves, so a failure here needs nothing undone.
    LEDVIK_TRY(written.revision, next_workspace_revision(proposed.revision));

    // The folder moves before the workspace is written because a rename can be reversed if that
    // write fails.
    fs::rename(company, staged, ec);
    if (ec) return fail("Cannot stage the company folder for safe removal: " + ec.message());
    // Returns without moving the folder back: the workspace still lists the company while its
    // folder lies in staging.
    if (stops_at(RemovalPoint::Staged)) return fail(std::string("Stopped after staging."));
    // A stop at this point stands in for a failed write, so it runs through the same restore as a
    // real one.
    Result<void> saved = stops_at(RemovalPoint::Writing) ? Result<void>(fail(std::string("stopped before writing.")))
                                                         : save_workspace_file(workspace_file, written, stored.revision);
    if (!saved) {
      fs::rename(staged, company, ec);
      // Both errors are reported, as the company's files now remain in the staging folder while
      // the workspace still names the company.
      if (ec) {
        return fail("The workspace was not changed, but the company folder could not be restored from staging. Save "
                    "error: " +
                    saved.error() + " Restore error: " + ec.message());
      }
      return fail("The company folder was restored because the workspace could not be saved: " + saved.error());
    }
    if (stops_at(RemovalPoint::Written)) return fail(std::string("Stopped after writing the workspace."));
    EntityRemovalResult out{false, std::move(written)};
    if (stops_at(RemovalPoint::Deleting)) {
      out.cleanup_pending = true;
    } else {
      // The company has already left the workspace here, so a failed deletion does not fail the
      // removal; it is reported as cleanup still pending.
      fs::remove_all(staged, ec);
      out.cleanup_pending = static_cast<bool>(ec);
    }
    return out;
  });
}

Result<EntityRemovalResult> remove_company_with_backup(const fs::path& data_dir, std::string_view entity_id,
                                                       const fs::path& backup_path, std::uint64_t expected_bytes,
                                                       std::string_view expected_sha256, DieselWorkspace next) {
  // Checked before the lock is taken and before anything moves; remove_company then compares the
  // archive's contents with the stored company.
  LEDVIK_TRY(BackupArchives archive, verify_saved_company_backup(data_dir, backup_path, expected_bytes, expected_sha256));
  return remove_company(data_dir, entity_id, std::move(next), archive);
}

}  // namespace ledvik::fuel_register
