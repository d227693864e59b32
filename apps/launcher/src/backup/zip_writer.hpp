#pragma once
// Writing a zip archive to an open file, one entry after another.
//
// Every entry is deflated at level 6 with the same fixed settings, so that
// the same bytes always give the same entry: last modified 1980-01-01
// 00:00:00, made on Unix as a regular file with permissions 644, no
// encryption, no extra fields, the language-encoding flag only on a name that
// is not plain ASCII. An entry of 4 GiB or more is refused; the zip64 records
// appear only where an offset or the entry count needs them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ledvik/core/result.hpp"

namespace ledvik::launcher {

class ZipWriter {
 public:
  // Writes from the start of an empty file, which must allow writing at an
  // offset (a regular or memory file); the descriptor stays the caller's.
  explicit ZipWriter(int fd) : fd_(fd) {}

  // Adds one entry holding `bytes`; fails with the reason only.
  [[nodiscard]] Result<void> add(std::string_view name, std::span<const std::uint8_t> bytes);
  // Writes the central directory and the end records.
  [[nodiscard]] Result<void> finish();

 private:
  struct Central {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
  };
  [[nodiscard]] Result<void> write(std::span<const std::uint8_t> bytes);
  [[nodiscard]] Result<void> write_at(std::span<const std::uint8_t> bytes, std::uint64_t offset);

  int fd_;
  std::uint64_t position_ = 0;
  std::vector<Central> entries_;
  std::vector<std::uint8_t> deflated_;
};

}  // namespace ledvik::launcher
