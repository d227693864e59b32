#pragma once
// An instant of time kept in UTC with nanosecond precision, and its RFC 3339
// text.
//
// Reading takes a date, `T` (or `t`, or one space), hours, minutes and seconds
// of two digits each, an optional fraction of any length (digits past the
// ninth are dropped), then `Z`, `z`, the word UTC in any letter case or a
// numeric offset `+HH:MM` / `-HH:MM` of less than 24 hours. White space after
// the text is ignored; anything else, a date alone or a time without seconds
// is refused. The offset is applied and not kept.
//
// Writing (`format_rfc3339`) gives UTC with `Z`: "2024-03-01T08:00:00Z", and a fraction only when
// there are sub-second digits: 3 digits for whole milliseconds, 6 for whole
// microseconds, 9 otherwise ("...:27.120Z", "...:27.000001Z").

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ledvik::records {

struct UtcInstant {
  std::int64_t seconds = 0;       // since 1970-01-01T00:00:00Z
  std::uint32_t nanoseconds = 0;  // 0 to 999,999,999
  friend bool operator==(const UtcInstant&, const UtcInstant&) = default;
  friend auto operator<=>(const UtcInstant&, const UtcInstant&) = default;
};

// The instant of an RFC 3339 text, or nothing when it is not one. Years 0000
// to 9999.
[[nodiscard]] std::optional<UtcInstant> parse_rfc3339(std::string_view text) noexcept;

// The instant as RFC 3339 text in UTC (years outside 0000 to 9999 are written
// with as many digits as they need).
[[nodiscard]] std::string format_rfc3339(const UtcInstant& instant);

// The instant as a clock `offset_minutes` ahead of UTC shows it, with that
// offset written as +HH:MM or -HH:MM (UTC is "+00:00", never "Z"): the form
// of recorded times such as "2025-03-01T14:05:09.123+02:00". Offsets are
// expected within a day.
[[nodiscard]] std::string format_rfc3339_with_offset(const UtcInstant& instant, int offset_minutes);

}  // namespace ledvik::records
