#pragma once
// Whole-file locks that never wait, and one exclusive form that waits.
//
// A lock is held on an open file description (Linux open-file-description
// locks over the whole file), so it excludes other processes and other
// handles of this same process alike: two windows of one program cannot both
// hold the exclusive lock of one file. The descriptor is close-on-exec, so a
// started child never inherits a lock.
//
//   auto lock = ledvik::platform::try_lock_file(path, LockMode::Exclusive);
//   if (!lock && lock.error().kind == LockFailure::HeldElsewhere) ...  // try again later
//
// The lock file is only a token: its content is never read or written, and it
// is not deleted when the lock is released.

#include <filesystem>
#include <string>
#include <utility>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

enum class LockMode { Shared, Exclusive };
enum class LockFailure { HeldElsewhere, Other };

struct LockError {
  LockFailure kind;
  // The operating system's reason ("Is a directory", "Permission denied",
  // "Resource temporarily unavailable"), for the caller's own sentence.
  std::string message;
};

class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  [[nodiscard]] bool held() const { return fd_ >= 0; }
  [[nodiscard]] LockMode mode() const { return mode_; }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Unlocks and closes. Releasing twice, or a moved-from lock, does nothing.
  void release() noexcept;

 private:
  friend ledvik::Result<FileLock, LockError> try_lock_file(const std::filesystem::path&, LockMode,
                                                           bool);
  friend ledvik::Result<FileLock, LockError> wait_for_exclusive_lock(const std::filesystem::path&);
  FileLock(int fd, LockMode mode, std::filesystem::path path)
      : fd_(fd), mode_(mode), path_(std::move(path)) {}

  int fd_ = -1;
  LockMode mode_ = LockMode::Shared;
  std::filesystem::path path_;
};

// Opens the file for reading and writing (creating it, but not its folder,
// when `create_if_missing`) and locks it at once, or fails: HeldElsewhere when
// another handle holds a conflicting lock, Other for every other reason (the
// path is a folder, the folder is missing, no permission).
ledvik::Result<FileLock, LockError> try_lock_file(const std::filesystem::path& path, LockMode mode,
                                                  bool create_if_missing = true);

// Opens the file for reading and writing (creating it, but not its folder)
// and takes the exclusive lock, waiting as long as another handle holds a
// lock on it. The same open-file-description lock as `try_lock_file`, so the
// two forms exclude each other and `file_lock_held_elsewhere` sees it. Fails
// (Other) when the file cannot be opened or the lock cannot be taken for a
// reason other than another holder (for example a deadlock the system
// detects).
ledvik::Result<FileLock, LockError> wait_for_exclusive_lock(const std::filesystem::path& path);

// Whether another handle holds any lock on the file, asked on a read-only
// handle: the file is never created, changed or locked by the question.
// Fails (Other) when the file cannot be opened.
ledvik::Result<bool, LockError> file_lock_held_elsewhere(const std::filesystem::path& path);

}  // namespace ledvik::platform
