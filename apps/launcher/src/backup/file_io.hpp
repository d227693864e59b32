#pragma once
// Whole reads and writes on an open file, retried when interrupted; a
// failure is the system's reason alone, for the caller's own sentence.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::launcher {

enum class ReadEnd { Complete, TooLarge };

// Every byte of `bytes`, at the current position.
[[nodiscard]] Result<void> write_all(int fd, std::span<const std::uint8_t> bytes);
[[nodiscard]] inline Result<void> write_all(int fd, std::string_view text) {
  return write_all(fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The file from its first byte to its end, `expected` bytes long as far as
// its size says; `end` says TooLarge (and nothing is kept) once it holds
// more than `limit` bytes.
[[nodiscard]] Result<std::string> read_to_end(int fd, std::uint64_t expected, std::uint64_t limit, ReadEnd& end);

}  // namespace ledvik::launcher
