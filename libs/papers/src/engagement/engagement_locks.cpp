#include "ledvik/papers/engagement/engagement_locks.hpp"

#include <sys/stat.h>

#include <string>
#include <system_error>

#include "ledvik/papers/engagement/engagement_folder.hpp"

namespace ledvik::papers {

namespace {

namespace fs = std::filesystem;

// A path taken apart: whether it starts at `/`, and its names (`..` kept,
// `.` and doubled separators dropped).
struct PathParts {
  bool absolute = false;
  std::vector<fs::path> names;

  [[nodiscard]] fs::path rebuilt(std::size_t count) const {
    fs::path out = absolute ? fs::path("/") : fs::path();
    for (std::size_t i = 0; i < count; ++i) out /= names[i];
    return out;
  }
};

PathParts split(const fs::path& path) {
  PathParts parts;
  parts.absolute = path.has_root_directory();
  for (const fs::path& part : path.relative_path()) {
    if (part.empty() || part == ".") continue;
    parts.names.push_back(part);
  }
  return parts;
}

}  // namespace

HeldLocks& HeldLocks::operator=(HeldLocks&& other) noexcept {
  if (this != &other) {
    release();
    locks_ = std::move(other.locks_);
    other.locks_.clear();
  }
  return *this;
}

HeldLocks::~HeldLocks() { release(); }

void HeldLocks::release() noexcept {
  for (auto it = locks_.rbegin(); it != locks_.rend(); ++it) it->release();
  locks_.clear();
}

void release_file_locks(HeldLocks& locks) noexcept { locks.release(); }

namespace {

fs::path document_lock_file(const fs::path& path) {
  fs::path lock_file = path;
  lock_file += ".lock";
  return lock_file;
}

}  // namespace

Result<platform::FileLock> acquire_document_lock(const fs::path& path, platform::LockMode mode) {
  const fs::path lock_file = document_lock_file(path);
  // A lock file the system cannot name is refused before its folder is made.
  LEDVIK_TRY_VOID(check_name_room(lock_file));
  const fs::path folder = lock_file.parent_path();
  if (!folder.empty()) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail("Cannot create lock directory: " + error.message());
  }
  auto lock = platform::try_lock_file(lock_file, mode);
  if (!lock) {
    if (lock.error().kind == platform::LockFailure::HeldElsewhere) {
      return fail(std::string(being_saved_message));
    }
    return fail("Cannot open document lock: " + lock.error().message);
  }
  return std::move(lock).value();
}

fs::path canonical_papers_root(const fs::path& papers_root) {
  const PathParts parts = split(papers_root);
  const fs::path rebuilt = parts.rebuilt(parts.names.size());
  std::error_code error;
  fs::path resolved = fs::canonical(rebuilt, error);
  if (!error) return resolved;
  if (!parts.names.empty()) {
    fs::path parent = fs::canonical(parts.rebuilt(parts.names.size() - 1), error);
    if (!error) return parent / parts.names.back();
  }
  return rebuilt;
}

namespace {

fs::path store_lock_name(const fs::path& papers_root) {
  fs::path store = canonical_papers_root(papers_root);
  store += ".audit-store";
  return store;
}

}  // namespace

Result<HeldLocks> lock_papers_root_store(const fs::path& papers_root) {
  HeldLocks held;
  LEDVIK_TRY(platform::FileLock store_lock,
             acquire_document_lock(store_lock_name(papers_root), platform::LockMode::Shared));
  held.add(std::move(store_lock));
  return held;
}

namespace {

Result<HeldLocks> lock_engagement_folder(const fs::path& engagement_folder, bool must_exist) {
  const PathParts parts = split(engagement_folder);
  const std::size_t n = parts.names.size();
  if (n == 0) return fail(std::string(no_parent_folder_message));
  const fs::path& name = parts.names.back();
  if (name == "..") return fail(std::string(no_folder_name_message));
  // The papers root is the parent of `engagements`; a relative path with
  // nothing above `engagements` names no folder.
  if (n < 2 || (n == 2 && !parts.absolute)) return fail(std::string(no_papers_folder_message));
  if (name.native().size() > engagement_folder_name_limit) {
    return fail(std::string(engagement_name_too_long_message));
  }
  const fs::path engagements = parts.rebuilt(n - 1);
  const fs::path root = parts.rebuilt(n - 2);
  const fs::path folder = parts.rebuilt(n);
  const fs::path store = store_lock_name(root);
  const fs::path engagement_lock_path = engagements / ".locks" / name;
  // Both lock files, and the documents the folder is to hold, must have names
  // the system takes; otherwise nothing is made, not even the store lock.
  LEDVIK_TRY_VOID(check_name_room(document_lock_file(store)));
  LEDVIK_TRY_VOID(check_name_room(document_lock_file(engagement_lock_path)));
  LEDVIK_TRY_VOID(check_name_room(folder, 0, engagement_document_room));
  // No lock file is left behind for an engagement that is not there, nor for
  // something other than a folder (a link, a file) standing in its place.
  struct stat info {};
  const bool there = ::lstat(folder.c_str(), &info) == 0;
  if ((must_exist && !there) || (there && !S_ISDIR(info.st_mode))) {
    return fail(std::string(engagement_unavailable_message));
  }

  LEDVIK_TRY(HeldLocks held, lock_papers_root_store(root));
  // Should this fail, `held` releases the store lock on the way out.
  LEDVIK_TRY(platform::FileLock engagement_lock,
             acquire_document_lock(engagement_lock_path, platform::LockMode::Exclusive));
  held.add(std::move(engagement_lock));
  return held;
}

}  // namespace

Result<HeldLocks> open_engagement_locks(const fs::path& engagement_folder) {
  return lock_engagement_folder(engagement_folder, false);
}

Result<HeldLocks> open_existing_engagement_locks(const fs::path& engagement_folder) {
  return lock_engagement_folder(engagement_folder, true);
}

}  // namespace ledvik::papers
