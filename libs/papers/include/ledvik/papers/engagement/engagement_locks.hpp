#pragma once
// The locks of one save into an engagement folder.
//
// A save takes two whole-file locks and never waits for either:
//   - the store lock, shared: `<canonical papers root>.audit-store.lock`,
//     beside the papers root, so savers of different engagements run together;
//   - the engagement lock, exclusive: `engagements/.locks/<folder name>.lock`,
//     so two windows or programs never save one engagement at once.
//
//   LEDVIK_TRY_VOID(check_engagement_identity(root, client, year_end));
//   LEDVIK_TRY(auto folder, engagement_folder(root, client, year_end));
//   LEDVIK_TRY(HeldLocks locks, open_engagement_locks(folder));
//   ... write the documents ...
//   release_file_locks(locks);   // or let `locks` go out of scope
//
// The locks exclude other processes and other handles of this process alike;
// their descriptors are close-on-exec, so a program started while they are
// held never inherits them. Lock files are created when missing, left empty
// and never deleted.

#include <filesystem>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/files/file_lock.hpp"

namespace ledvik::papers {

inline constexpr std::string_view being_saved_message =
    "This engagement is being saved in another window. Wait for it to finish and try again.";
inline constexpr std::string_view no_parent_folder_message = "The engagement has no parent folder.";
inline constexpr std::string_view no_folder_name_message = "The engagement has no folder name.";
inline constexpr std::string_view no_papers_folder_message = "The engagement has no Ledvik folder.";

// Locks held for one operation; they are released when the holder is
// destroyed, last lock first.
class HeldLocks {
 public:
  HeldLocks() = default;
  HeldLocks(HeldLocks&&) noexcept = default;
  HeldLocks& operator=(HeldLocks&& other) noexcept;
  HeldLocks(const HeldLocks&) = delete;
  HeldLocks& operator=(const HeldLocks&) = delete;
  ~HeldLocks();

  void add(platform::FileLock lock) { locks_.push_back(std::move(lock)); }
  // Unlocks and closes every lock, last first. A second call does nothing.
  void release() noexcept;

  [[nodiscard]] const std::vector<platform::FileLock>& locks() const { return locks_; }

 private:
  std::vector<platform::FileLock> locks_;
};

// One lock on the file named `path` with `.lock` appended (its folder created
// when missing), taken at once or refused: being_saved_message when another
// handle holds a conflicting lock, name_too_long_message (engagement_folder.hpp)
// before anything is made when the system cannot name the lock file,
// "Cannot create lock directory: {e}" or "Cannot open document lock: {e}"
// otherwise.
[[nodiscard]] Result<platform::FileLock> acquire_document_lock(const std::filesystem::path& path,
                                                      platform::LockMode mode);

// The store lock of the papers root alone (shared), for a save of a document
// that lies in the root itself rather than in one engagement's folder.
[[nodiscard]] Result<HeldLocks> lock_papers_root_store(const std::filesystem::path& papers_root);

// The store lock (shared, as lock_papers_root_store takes it for the folder's
// papers root) and the engagement lock (exclusive) of the engagement folder,
// store lock first. On any failure nothing stays locked. Before any lock
// file or folder is made: a folder name too long to be one is
// engagement_name_too_long_message; a lock file the system cannot name, or a
// folder path leaving no room for its documents (engagement_document_room),
// is name_too_long_message; a link or a file standing where the folder
// belongs is engagement_unavailable_message. The folder itself need not be
// there yet (a save that makes it takes these locks first).
[[nodiscard]] Result<HeldLocks> open_engagement_locks(const std::filesystem::path& engagement_folder);

// The same locks for a save into an engagement that must already be there:
// a folder that is not (itself, not a link) is engagement_unavailable_message
// before any lock file or folder is made, so a refused client leaves nothing.
[[nodiscard]] Result<HeldLocks> open_existing_engagement_locks(const std::filesystem::path& engagement_folder);

// The papers root of an engagement folder in the form the store lock is named
// after: resolved through the file system, else its parent resolved and its
// name joined, else as written (without `.` parts or doubled separators).
[[nodiscard]] std::filesystem::path canonical_papers_root(const std::filesystem::path& papers_root);

// Unlocks every lock, last first.
void release_file_locks(HeldLocks& locks) noexcept;

}  // namespace ledvik::papers
