/*
 * Reads a part's header and gathers the parts into whole payloads. read_part_place checks the
 * header alone; UploadParts::take checks the place against what its upload holds, under one mutex,
 * and either appends, gives the finished payload or refuses. The first part reserves the payload's
 * full total in held_, and an upload that is finished, refused, idle or begun again goes through
 * give_up, which returns that total.
 */
#include "shell/upload_parts.hpp"

#include <charconv>
#include <utility>

#include "ledvik/platform/shell/loopback_server.hpp"

namespace ledvik::platform {

namespace {

constexpr std::size_t upload_name_limit = 64;

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Decimal digits only: no sign, no blanks, no leading zero but in "0".
std::optional<std::uint64_t> read_count(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit and reports a number past 64 bits, so
  // both are tested: "4x" ends early and is refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

PartRefusal not_following_on() {
  return {400, "The call's bytes came in parts that do not follow on; nothing was done."};
}

}  // namespace

std::optional<PartPlace> read_part_place(std::string_view value) {
  const std::size_t first = value.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = value.find(' ', first + 1);
  if (second == std::string_view::npos || value.find(' ', second + 1) != std::string_view::npos) return std::nullopt;
  const std::string_view upload = value.substr(0, first);
  if (upload.empty() || upload.size() > upload_name_limit) return std::nullopt;
  for (char c : upload) {
    if (!is_name_character(c)) return std::nullopt;
  }
  auto offset = read_count(value.substr(first + 1, second - first - 1));
  auto total = read_count(value.substr(second + 1));
  if (!offset || !total || *total == 0 || *offset >= *total) return std::nullopt;
  return PartPlace{std::string(upload), *offset, *total};
}

UploadParts::UploadParts(Limits limits) : limits_(limits) {}

ledvik::Result<std::optional<std::string>, PartRefusal> UploadParts::take(std::string_view command,
                                                                          const PartPlace& place, std::string part,
                                                                          Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto give_up = [this](auto at) {
    held_ -= static_cast<std::size_t>(at->second.total);
    uploads_.erase(at);
  };
  for (auto at = uploads_.begin(); at != uploads_.end();) {
    // Taken first, since give_up erases the entry `at` stands on.
    auto next = std::next(at);
    if (now - at->second.touched > limits_.idle) give_up(at);
    at = next;
  }

  auto found = uploads_.find(place.upload);
  if (place.offset == 0) {
    // A payload begun again under a name still held starts over.
    if (found != uploads_.end()) give_up(found);
    if (place.total > limits_.held) return ledvik::fail(PartRefusal{413, body_too_large_text()});
    // 503 is for a payload that can fit once others end; 413 above is for one that cannot fit at
    // all.
    if (uploads_.size() >= limits_.uploads || held_ + place.total > limits_.held) {
      return ledvik::fail(PartRefusal{503, "The window is busy"});
    }
    // Entered before the part is checked; a first part that is empty or too long is given up
    // below, and its reservation goes with it.
    found = uploads_.emplace(place.upload, Upload{std::string(command), place.total, std::string(), now}).first;
    held_ += static_cast<std::size_t>(place.total);
  } else if (found == uploads_.end()) {
    return ledvik::fail(not_following_on());
  }

  Upload& upload = found->second;
  // The bytes held never outgrow the total, so the subtraction cannot wrap. With 4 of 10 bytes
  // held, the next part must say offset 4 and bring 1 to 6 bytes.
  if (upload.command != command || upload.total != place.total || upload.bytes.size() != place.offset ||
      part.empty() || part.size() > upload.total - upload.bytes.size()) {
    give_up(found);
    return ledvik::fail(not_following_on());
  }
  if (upload.bytes.empty() && part.size() == upload.total) {
    upload.bytes = std::move(part);
  } else {
    // Room for the whole is made once, so the parts are never copied again.
    if (upload.bytes.empty()) upload.bytes.reserve(static_cast<std::size_t>(upload.total));
    upload.bytes.append(part);
  }
  upload.touched = now;
  if (upload.bytes.size() < upload.total) return std::optional<std::string>();
  // Moved out before give_up erases the entry; give_up counts by the total, so the emptied bytes
  // do not matter.
  std::string whole = std::move(upload.bytes);
  give_up(found);
  return std::optional<std::string>(std::move(whole));
}

std::size_t UploadParts::held_bytes() const {
  std::lock_guard lock(mutex_);
  return held_;
}

}  // namespace ledvik::platform
