/*
 * Fills a buffer from the kernel's random source and writes bytes as lowercase hex; the two
 * functions share no state.
 */
#include "ledvik/platform/random/random_bytes.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace ledvik::platform {

Result<void> fill_random_bytes(std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may hand over fewer bytes than asked, so each pass asks only for the rest, placed
    // after what has arrived.
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string(std::strerror(errno)));
    }
    filled += static_cast<std::size_t>(got);
  }
  return ok();
}

std::string lower_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

}  // namespace ledvik::platform
