#pragma once
// Reading the original source file a retained population names.
//
// The path comes from a stored document, so it is treated as outside input:
// it must be absolute, it is inspected without following links, only a
// regular file is opened (a FIFO or device can never block the worker, and a
// link swapped in after the inspection is refused by the open itself), and at
// most the limit plus one byte is read.

#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::import {

inline constexpr std::uint64_t max_original_source_bytes = 52'428'800;
inline constexpr std::size_t max_original_source_path_bytes = 4'096;

enum class OriginalSourceFailure : std::uint8_t {
  not_absolute,     // relative, or longer than 4,096 bytes
  unavailable,      // cannot be inspected or opened
  not_bounded_regular,  // a folder, a link, another kind of file, or over the limit
  unreadable,       // a read failed
};

// The file's bytes, all of them; a file that grew past the limit after it was
// inspected is refused as over the limit.
[[nodiscard]] Result<std::string, OriginalSourceFailure> read_original_source_file(
    std::string_view path, std::uint64_t limit = max_original_source_bytes);

}  // namespace ledvik::import
