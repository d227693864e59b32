/*
 * Accepts a timestamp only if its text has the full date, time and offset layout and the instant
 * reader can parse it too. Fixed positions are checked first, then an optional fraction, then the
 * offset.
 */
#include "ledvik/sample_planning/sampling/timestamps.hpp"

#include "ledvik/core/records/instant.hpp"

namespace ledvik::sample_planning::sampling {

namespace {
// Returns false when the range runs past the end, so it may be called before the length is
// checked.
bool digits(std::string_view text, std::size_t from, std::size_t count) {
  if (from + count > text.size()) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}
}  // namespace

bool is_rfc3339_with_offset(std::string_view text) noexcept {
  // The shape here; the calendar and clock ranges by the instant reader.
  if (!digits(text, 0, 4) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2) || text[7] != '-' ||
      !digits(text, 8, 2) || (text[10] != 'T' && text[10] != 't') || !digits(text, 11, 2) || text[13] != ':' ||
      !digits(text, 14, 2) || text[16] != ':' || !digits(text, 17, 2)) {
    return false;
  }
  // First position after the seconds; the minimum of 20 characters fits 2024-01-15T10:00:00Z.
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return false;
  }
  // Takes the whole remainder, so extra text after Z or +02:00 is refused.
  const std::string_view offset = text.substr(at);
  const bool zulu = offset == "Z" || offset == "z";
  const bool numeric = offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') && digits(offset, 1, 2) &&
                       offset[3] == ':' && digits(offset, 4, 2);
  if (!zulu && !numeric) return false;
  return records::parse_rfc3339(text).has_value();
}

}  // namespace ledvik::sample_planning::sampling
