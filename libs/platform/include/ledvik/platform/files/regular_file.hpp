#pragma once
// Reading a file named by a document or a page: only a regular file (never a
// FIFO, device or folder, which could block or never end), and never more
// than a limit. Symbolic links are followed unless the caller says not to.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

// Unreadable: the file was opened but a read of it failed.
enum class ReadFailure { NotFound, NotRegular, TooLarge, Unreadable, Other };

// No: a symbolic link at the path itself is refused as not regular (it is
// inspected without being followed, and a link swapped in after that is
// refused by the open).
enum class FollowLinks : std::uint8_t { Yes, No };

struct ReadError {
  ReadFailure kind;
  // Why, for the caller's own sentence: the operating system's reason
  // ("No such file or directory"), "not a regular file", or
  // "larger than {limit} bytes".
  std::string message;
};

// The whole content of the regular file at `path`, refused when it holds more
// than `limit` bytes (it reads at most limit + 1 bytes to find out).
ledvik::Result<std::string, ReadError> read_regular_file(const std::filesystem::path& path,
                                                         std::uint64_t limit,
                                                         FollowLinks follow = FollowLinks::Yes);

// The same file with the same checks, handed to `piece` as it is read (in
// pieces of at most 64 KiB, in order) rather than gathered: for a caller that
// only digests or scans the bytes. A file found larger than `limit` fails
// after the pieces read so far, so a caller acts on the bytes only once the
// read succeeds.
ledvik::Result<void, ReadError> read_regular_file_in_pieces(const std::filesystem::path& path,
                                                            std::uint64_t limit, FollowLinks follow,
                                                            const std::function<void(std::string_view)>& piece);

}  // namespace ledvik::platform
