/*
 * Reads the bytes of an original source file named by an absolute path, up to a byte limit, and
 * folds the ways it can fail into fewer reasons.
 */
#include "ledvik/import/sample_packets/original_source.hpp"

#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::import {

Result<std::string, OriginalSourceFailure> read_original_source_file(std::string_view path,
                                                                     std::uint64_t limit) {
  // An embedded NUL would end the path early once it is used as a C string, so another file could
  // be opened.
  if (path.empty() || path.front() != '/' || path.size() > max_original_source_path_bytes ||
      path.find('\0') != std::string_view::npos) {
    return fail(OriginalSourceFailure::not_absolute);
  }
  auto bytes = platform::read_regular_file(std::string(path), limit, platform::FollowLinks::No);
  if (bytes) return std::move(bytes).value();
  switch (bytes.error().kind) {
    case platform::ReadFailure::NotRegular:
    case platform::ReadFailure::TooLarge: return fail(OriginalSourceFailure::not_bounded_regular);
    case platform::ReadFailure::Unreadable: return fail(OriginalSourceFailure::unreadable);
    // A missing file and other failures leave the switch and share one answer, unavailable.
    case platform::ReadFailure::NotFound:
    case platform::ReadFailure::Other: break;
  }
  return fail(OriginalSourceFailure::unavailable);
}

}  // namespace ledvik::import
