#include "ledvik/platform/files/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

namespace ledvik::platform {

namespace {

ReadError os_failure(int error) {
  const ReadFailure kind =
      (error == ENOENT || error == ENOTDIR) ? ReadFailure::NotFound : ReadFailure::Other;
  return {kind, std::generic_category().message(error)};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// Opens the file as the two readers above describe; `reserve` hears the
// file's stated size before the first piece.
ledvik::Result<void, ReadError> read_checked_pieces(const std::filesystem::path& path, std::uint64_t limit,
                                                    FollowLinks follow,
                                                    const std::function<void(std::uint64_t)>& reserve,
                                                    const std::function<void(std::string_view)>& piece) {
  const auto not_regular = [] {
    return ReadError{ReadFailure::NotRegular, "not a regular file"};
  };
  const auto too_large = [limit] {
    return ReadError{ReadFailure::TooLarge, "larger than " + std::to_string(limit) + " bytes"};
  };
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (follow == FollowLinks::No) {
    // Inspected without following a link, so a link, a FIFO or an oversized
    // file is refused before anything is opened.
    struct stat inspected {};
    if (::lstat(path.c_str(), &inspected) != 0) return ledvik::fail(os_failure(errno));
    if (!S_ISREG(inspected.st_mode)) return ledvik::fail(not_regular());
    if (static_cast<std::uint64_t>(std::max<off_t>(inspected.st_size, 0)) > limit) {
      return ledvik::fail(too_large());
    }
    flags |= O_NOFOLLOW;
  }

  // O_NONBLOCK keeps the open itself from waiting on a FIFO with no writer;
  // the type is checked on the open descriptor, so a swap after a stat
  // cannot slip a different kind of file in.
  int raw = -1;
  do {
    raw = ::open(path.c_str(), flags);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) {
    if (follow == FollowLinks::No && errno == ELOOP) return ledvik::fail(not_regular());
    return ledvik::fail(os_failure(errno));
  }
  Descriptor fd(raw);

  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return ledvik::fail(os_failure(errno));
  if (!S_ISREG(info.st_mode)) return ledvik::fail(not_regular());
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status >= 0) (void)::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);

  // The size is only a hint: the file may grow or shrink while it is read.
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
  if (size > limit) return ledvik::fail(too_large());

  const std::uint64_t wanted =
      limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  reserve(std::min<std::uint64_t>(size + 1, wanted));
  char buffer[64 * 1024];
  std::uint64_t total = 0;
  while (total < wanted) {
    const std::uint64_t room = wanted - total;
    const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(room, sizeof buffer));
    const ssize_t got = ::read(fd.get(), buffer, chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ledvik::fail(ReadError{ReadFailure::Unreadable, std::generic_category().message(errno)});
    }
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    if (total > limit) return ledvik::fail(too_large());
    piece(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  return ledvik::ok();
}

}  // namespace

ledvik::Result<std::string, ReadError> read_regular_file(const std::filesystem::path& path,
                                                         std::uint64_t limit, FollowLinks follow) {
  std::string out;
  LEDVIK_TRY_VOID(read_checked_pieces(
      path, limit, follow, [&](std::uint64_t size) { out.reserve(static_cast<std::size_t>(size)); },
      [&](std::string_view bytes) { out.append(bytes); }));
  return out;
}

ledvik::Result<void, ReadError> read_regular_file_in_pieces(const std::filesystem::path& path,
                                                            std::uint64_t limit, FollowLinks follow,
                                                            const std::function<void(std::string_view)>& piece) {
  return read_checked_pieces(path, limit, follow, [](std::uint64_t) {}, piece);
}

}  // namespace ledvik::platform
