/*
 * Takes, waits for and probes locks that cover a whole file, using Linux open-file-description
 * locks. Such a lock belongs to the open description and not to the process, so two handles within
 * one process conflict just as two processes do. Each function therefore opens the path anew and
 * repeats calls that a signal interrupted. On success the descriptor passes to a FileLock, which
 * unlocks and closes it; on failure it is closed before returning.
 */
#include "ledvik/platform/files/file_lock.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace ledvik::platform {

namespace {

std::string os_error_text(int error) { return std::generic_category().message(error); }

struct flock whole_file(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;  // to the end of the file, however far it grows
  range.l_pid = 0;  // required for open-file-description locks
  return range;
}

}  // namespace

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(other.fd_), mode_(other.mode_), path_(std::move(other.path_)) {
  // The source now counts as holding nothing, so its release() returns at once and the descriptor
  // is closed by one owner.
  other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far goes first; overwriting fd_ would leak its descriptor and leave that
    // file locked.
    release();
    fd_ = other.fd_;
    mode_ = other.mode_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() noexcept {
  if (fd_ < 0) return;
  // Unlock explicitly before closing: the description could still be shared
  // with a child that was forked a moment ago and has not reached exec yet.
  struct flock range = whole_file(F_UNLCK);
  (void)::fcntl(fd_, F_OFD_SETLK, &range);
  ::close(fd_);
  fd_ = -1;
}

ledvik::Result<FileLock, LockError> try_lock_file(const std::filesystem::path& path, LockMode mode,
                                                  bool create_if_missing) {
  int flags = O_RDWR | O_CLOEXEC | O_NOCTTY;
  if (create_if_missing) flags |= O_CREAT;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ledvik::fail(LockError{LockFailure::Other, os_error_text(errno)});

  struct flock range = whole_file(mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK);
  int rc = -1;
  do {
    rc = ::fcntl(fd, F_OFD_SETLK, &range);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    // Saved because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    // POSIX lets a conflicting lock be reported with either code, so both mean that someone else
    // holds it.
    const LockFailure kind =
        (error == EAGAIN || error == EACCES) ? LockFailure::HeldElsewhere : LockFailure::Other;
    return ledvik::fail(LockError{kind, os_error_text(error)});
  }
  return FileLock(fd, mode, path);
}

ledvik::Result<FileLock, LockError> wait_for_exclusive_lock(const std::filesystem::path& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_CREAT, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ledvik::fail(LockError{LockFailure::Other, os_error_text(errno)});

  struct flock range = whole_file(F_WRLCK);
  int rc = -1;
  do {
    // Sleeps until the lock is granted. A signal handler can end the sleep with EINTR, and the
    // loop then starts waiting again.
    rc = ::fcntl(fd, F_OFD_SETLKW, &range);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    const int error = errno;
    ::close(fd);
    return ledvik::fail(LockError{LockFailure::Other, os_error_text(error)});
  }
  return FileLock(fd, LockMode::Exclusive, path);
}

ledvik::Result<bool, LockError> file_lock_held_elsewhere(const std::filesystem::path& path) {
  int fd = -1;
  do {
    // Without O_CREAT a missing file is an error and stays missing. O_NONBLOCK keeps the open from
    // waiting on a FIFO.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ledvik::fail(LockError{LockFailure::Other, os_error_text(errno)});
  // An exclusive lock would conflict with every lock another handle holds.
  struct flock range = whole_file(F_WRLCK);
  int rc = -1;
  do {
    rc = ::fcntl(fd, F_OFD_GETLK, &range);
  } while (rc < 0 && errno == EINTR);
  const int error = errno;
  ::close(fd);
  if (rc < 0) return ledvik::fail(LockError{LockFailure::Other, os_error_text(error)});
  // The kernel sets l_type to F_UNLCK when nothing conflicts and otherwise describes a blocking
  // lock. Nothing is taken here, so the answer can be out of date as soon as it is returned.
  return range.l_type != F_UNLCK;
}

}  // namespace ledvik::platform
