/*
 * Moves whole files through a raw descriptor, looping until the system has taken or given all the
 * bytes, since one call may handle only a part. Writing goes on from the descriptor's position;
 * reading names its own offset and leaves that position alone.
 */
#include "backup/file_io.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ledvik::launcher {

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(std::string(std::strerror(errno)));
    }
    // Without this, a descriptor that takes nothing would keep the loop turning forever.
    if (wrote == 0) return fail(std::string("no bytes could be written"));
    done += static_cast<std::size_t>(wrote);
  }
  return ok();
}

Result<std::string> read_to_end(int fd, std::uint64_t expected, std::uint64_t limit, ReadEnd& end) {
  end = ReadEnd::Complete;
  if (expected > limit) {
    end = ReadEnd::TooLarge;
    return fail(std::string());
  }
  // Room to see the end of the file without moving what was read.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(expected) + 65536);
  bytes.resize(static_cast<std::size_t>(expected));
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      // The file may have grown since it was measured.
      if (bytes.size() > limit) {
        end = ReadEnd::TooLarge;
        return fail(std::string());
      }
      // One byte past the limit is enough to tell: with a limit of 100 the buffer stops at 101,
      // and a 101st byte means TooLarge.
      bytes.resize(std::min<std::uint64_t>(limit + 1, bytes.size() + 65536));
    }
    const ssize_t got = ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string(std::strerror(errno)));
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  if (have > limit) {
    end = ReadEnd::TooLarge;
    return fail(std::string());
  }
  bytes.resize(have);
  return bytes;
}

}  // namespace ledvik::launcher
