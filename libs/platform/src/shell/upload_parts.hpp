#pragma once
// A byte payload sent in parts.
//
// The page's bridge sends a large byte payload (a working paper and its
// packet, hundreds of megabytes) as several requests, each a part of it in
// order, so that the browser never holds a copy of the whole while it is
// sent. Every part is a command call of its own, judged by the window's guard
// like any other, and names its place in the payload in one header:
//
//   X-Ledvik-Part: <upload> <offset> <total>
//
// `upload` names the payload (1 to 64 letters, digits or dashes), `offset` is
// where this part's bytes begin and `total` the payload's whole length, both
// decimal. The parts are gathered here, each appended where the last one
// ended; the command runs once the last byte is in, on the whole payload,
// exactly as if it had come in one request.
//
// A part that does not follow on (an unknown upload, another command, a gap
// or an overlap, bytes past the total) is refused and its upload given up. A
// total past the window's call limit, or more bytes held by unfinished
// uploads than that limit, is refused as too large. An upload nothing has
// been added to for a while is given up when the next part of any upload
// comes, so a page that went away mid-upload leaves nothing held for long.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

inline constexpr std::string_view upload_part_header = "x-ledvik-part";

struct PartPlace {
  std::string upload;
  std::uint64_t offset = 0;
  std::uint64_t total = 0;
};

// The header's value read strictly: three fields split by one space each.
[[nodiscard]] std::optional<PartPlace> read_part_place(std::string_view value);

struct PartRefusal {
  int status = 400;
  std::string text;
};

class UploadParts {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    std::size_t held;                   // a payload's most, and the most all unfinished uploads hold
    std::size_t uploads = 4;            // unfinished uploads at once
    std::chrono::milliseconds idle{60000};
  };

  explicit UploadParts(Limits limits);

  // Adds one part. Gives the whole payload once this part ends it, nothing
  // while more is to come, or the refusal to answer with.
  ledvik::Result<std::optional<std::string>, PartRefusal> take(std::string_view command, const PartPlace& place,
                                                               std::string part, Clock::time_point now);

  // Bytes held by unfinished uploads (for tests).
  [[nodiscard]] std::size_t held_bytes() const;

 private:
  struct Upload {
    std::string command;
    std::uint64_t total = 0;
    std::string bytes;
    Clock::time_point touched;
  };

  Limits limits_;
  mutable std::mutex mutex_;
  std::map<std::string, Upload, std::less<>> uploads_;
  std::size_t held_ = 0;  // the totals reserved by unfinished uploads
};

}  // namespace ledvik::platform
