#include "ledvik/papers/publication/publication_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace ledvik::papers {
namespace {

// A finishing publication deletes the file between our open and our lock at
// most once per publication; a few tries are plenty.
constexpr int max_lock_attempts = 8;

}  // namespace

PublicationLock::PublicationLock(PublicationLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

PublicationLock& PublicationLock::operator=(PublicationLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

PublicationLock::~PublicationLock() { release(); }

void PublicationLock::release() noexcept {
  if (fd_ < 0) return;
  struct flock unlock {};
  unlock.l_type = F_UNLCK;
  unlock.l_whence = SEEK_SET;
  (void)::fcntl(fd_, F_OFD_SETLK, &unlock);
  (void)::close(fd_);
  fd_ = -1;
}

void PublicationLock::remove_and_release() noexcept {
  if (fd_ < 0) return;
  (void)::unlink(path_.c_str());
  release();
}

std::filesystem::path publication_lock_path(const std::filesystem::path& workbook_path) {
  std::filesystem::path lock = workbook_path;
  lock += ".lock";
  return lock;
}

Result<PublicationLock, LockRefusal> lock_publication(const std::filesystem::path& lock_path) {
  std::error_code ec;
  if (lock_path.has_parent_path()) {
    std::filesystem::create_directories(lock_path.parent_path(), ec);
    if (ec) return fail(LockRefusal::Other);
  }
  for (int attempt = 0; attempt < max_lock_attempts; ++attempt) {
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return fail(LockRefusal::Other);
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;  // l_start 0, l_len 0: the whole file
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      const int e = errno;
      ::close(fd);
      if (e == EAGAIN || e == EACCES) return fail(LockRefusal::HeldElsewhere);
      return fail(LockRefusal::Other);
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0) {
      ::close(fd);
      return fail(LockRefusal::Other);
    }
    if (::lstat(lock_path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      return PublicationLock(fd, lock_path);
    }
    // The file was deleted (or replaced) after we opened it: our lock guards
    // nothing. Drop it and open the name again.
    ::close(fd);
  }
  return fail(LockRefusal::Other);
}

}  // namespace ledvik::papers
