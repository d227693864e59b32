#pragma once
// The exclusive, non-waiting lock a publication holds on the workbook path
// followed by ".lock". The ledger tidy takes it while it publishes its cleaned
// workbook and packet, and the sample planner takes the same lock while it
// adopts them, so the two exclude each other.
//
// The lock file is deleted when a publication finishes, so a plain lock on
// "whatever file the name opened" is not enough: a second publication could
// have opened the old file just before it was deleted and lock it after,
// while a third creates and locks a new one. After locking, the locked file
// must still be the one the path names (same device and inode); otherwise the
// lock is dropped and the name is opened again.

#include <cstdint>
#include <filesystem>
#include <string>

#include "ledvik/core/result.hpp"

namespace ledvik::papers {

enum class LockRefusal : std::uint8_t { HeldElsewhere, Other };

class PublicationLock {
 public:
  PublicationLock() = default;
  PublicationLock(PublicationLock&& other) noexcept;
  PublicationLock& operator=(PublicationLock&& other) noexcept;
  PublicationLock(const PublicationLock&) = delete;
  PublicationLock& operator=(const PublicationLock&) = delete;
  ~PublicationLock();

  [[nodiscard]] bool held() const noexcept { return fd_ >= 0; }

  // Unlocks and closes; the lock file stays.
  void release() noexcept;
  // Deletes the lock file while the lock is still held, then releases it.
  void remove_and_release() noexcept;

 private:
  friend Result<PublicationLock, LockRefusal> lock_publication(const std::filesystem::path&);
  PublicationLock(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
};

// The workbook path with ".lock" appended: "cleaned-gl.xlsx.lock".
[[nodiscard]] std::filesystem::path publication_lock_path(const std::filesystem::path& workbook_path);

// Opens or creates the lock file (and the folder above it) and locks it at
// once, or refuses: HeldElsewhere when another process or handle holds it.
[[nodiscard]] Result<PublicationLock, LockRefusal> lock_publication(const std::filesystem::path& lock_path);

}  // namespace ledvik::papers
