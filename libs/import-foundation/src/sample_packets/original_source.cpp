#include "ledvik/import/sample_packets/original_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ledvik::import {

namespace {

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

}  // namespace

Result<std::string, OriginalSourceFailure> read_original_source_file(std::string_view path,
                                                                     std::uint64_t limit) {
  if (path.empty() || path.front() != '/' || path.size() > max_original_source_path_bytes ||
      path.find('\0') != std::string_view::npos) {
    return fail(OriginalSourceFailure::not_absolute);
  }
  const std::string name(path);

  struct stat inspected {};
  if (::lstat(name.c_str(), &inspected) != 0) return fail(OriginalSourceFailure::unavailable);
  if (!S_ISREG(inspected.st_mode) || static_cast<std::uint64_t>(inspected.st_size) > limit) {
    return fail(OriginalSourceFailure::not_bounded_regular);
  }

  int raw = -1;
  do {
    raw = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) {
    return fail(errno == ELOOP ? OriginalSourceFailure::not_bounded_regular
                               : OriginalSourceFailure::unavailable);
  }
  const Descriptor fd(raw);
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return fail(OriginalSourceFailure::unavailable);
  if (!S_ISREG(opened.st_mode)) return fail(OriginalSourceFailure::not_bounded_regular);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

  const std::uint64_t wanted = limit + 1;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(opened.st_size) + 1, wanted)));
  char buffer[64 * 1024];
  while (bytes.size() < wanted) {
    const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(wanted - bytes.size(), sizeof buffer));
    const ssize_t got = ::read(fd.get(), buffer, chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(OriginalSourceFailure::unreadable);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace ledvik::import
