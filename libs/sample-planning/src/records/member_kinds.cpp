/*
 * Turns texts, single characters and instants between JSON values and the types that records hold.
 * A reader checks the JSON type first; a character or an instant is then checked as a value, and
 * the two failures are reported apart. Instants go through parse_rfc3339, which brings a timestamp
 * with its offset to UTC seconds and nanoseconds, while format_rfc3339 goes the other way and
 * writes UTC with a final Z.
 */
#include "ledvik/sample_planning/records/member_kinds.hpp"

#include <cstdio>

#include "ledvik/core/date/date.hpp"

namespace ledvik::sample_planning {

Result<TextSetCodec::type> TextSetCodec::read(const json::Value& v) const {
  const json::Array* a = v.as_array();
  if (a == nullptr) return fail(records::invalid_type(v, expected()));
  type out;
  for (const json::Value& e : *a) {
    auto t = records::text.read(e);
    // The first element that is not a readable text fails the whole read with that element's own
    // error, so no partly filled set is returned.
    if (!t) return fail(std::move(t).error());
    out.insert(std::move(t).value());
  }
  return out;
}

void TextSetCodec::write(json::TextWriter& out, const type& set) const {
  out.begin_array();
  for (const std::string& t : set) out.text(t);
  out.end_array();
}

json::Value TextSetCodec::to_value(const type& set) const {
  json::Array a;
  a.reserve(set.size());
  for (const std::string& t : set) a.emplace_back(t);
  return json::Value(std::move(a));
}

namespace {

// The number of UTF-8 characters of well-formed text (the reader has checked it).
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so only the first byte of each
    // character counts: é is C3 A9, where C3 counts and A9 does not, giving 1.
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++count;
  }
  return count;
}

// Reads exactly `count` digits from `at`. On false, `out` may hold zero or a partial number, so
// callers must not use it.
bool digits(std::string_view text, std::size_t at, std::size_t count, unsigned& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// Only `a` is folded to upper case, so `b` must be given in upper case already.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

Result<std::string> CharacterCodec::read(const json::Value& v) const {
  const std::string* t = v.as_text();
  if (t == nullptr) return fail(records::invalid_type(v, expected()));
  if (character_count(*t) != 1) return fail(records::invalid_value(v, expected()));
  return *t;
}

std::optional<Instant> parse_rfc3339(std::string_view text) noexcept {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test comes before the first index into the text: 19 characters reach to the end of
  // the seconds, so every fixed separator below is in range.
  if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
      !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day)) {
    return std::nullopt;
  }
  if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') return std::nullopt;
  if (!digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) ||
      text[16] != ':' || !digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  // A leap second, written as :60, is refused here.
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  std::size_t at = 19;
  std::uint32_t nanoseconds = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    std::size_t count = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // Digits after the ninth are read but dropped, not rounded, which keeps the number at
      // 999999999 at most and within 32 bits.
      if (count < 9) nanoseconds = nanoseconds * 10 + static_cast<std::uint32_t>(text[at] - '0');
      ++count;
      ++at;
    }
    if (count == 0) return std::nullopt;
    // Scales a short fraction up to nanoseconds: ".25" gives 25 with two digits, then seven more
    // tens make 250000000.
    for (std::size_t i = count; i < 9; ++i) nanoseconds *= 10;
  }
  std::int64_t offset_seconds = 0;
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
    ++at;
  } else if (at + 3 <= text.size() && equals_ignoring_case(text.substr(at, 3), "UTC")) {
    at += 3;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const bool negative = text[at] == '-';
    unsigned oh = 0, om = 0;
    // The bounds test on at + 3 must stay ahead of the index it guards.
    if (!digits(text, at + 1, 2, oh) || at + 3 >= text.size() || text[at + 3] != ':' ||
        !digits(text, at + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset_seconds = static_cast<std::int64_t>(oh) * 3600 + static_cast<std::int64_t>(om) * 60;
    if (negative) offset_seconds = -offset_seconds;
    at += 6;
  } else {
    return std::nullopt;
  }
  // Only spaces, tabs and line ends may follow the offset.
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return std::nullopt;
  }
  const auto date = Date::from_ymd(static_cast<int>(year), month, day);
  if (!date) return std::nullopt;
  const std::int64_t local = date->days_since_epoch() * 86400 +
                             static_cast<std::int64_t>(hour) * 3600 +
                             static_cast<std::int64_t>(minute) * 60 + second;
  // The offset is taken away to reach UTC: 1970-01-01T02:00:00+02:00 has 7200 local seconds, less
  // 7200, so 0.
  return Instant{local - offset_seconds, nanoseconds};
}

std::string format_rfc3339(const Instant& at) {
  std::int64_t days = at.seconds / 86400;
  std::int64_t rest = at.seconds % 86400;
  // Division rounds towards zero, so times before 1970 need moving to the day before: -1 gives day
  // 0 and rest -1, which become day -1 and rest 86399, or 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const auto date = Date::from_days_since_epoch(days);
  std::string out = date ? date->to_iso() : std::string("0000-01-01");
  char clock[16];
  std::snprintf(clock, sizeof clock, "T%02d:%02d:%02d", static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  out += clock;
  const std::uint32_t n = at.nanoseconds;
  if (n != 0) {
    char fraction[16];
    // The fraction takes the shortest of three, six or nine digits that loses nothing: 500000000
    // gives .500, 1000 gives .000001 and 1500 gives .000001500.
    if (n % 1000000 == 0) {
      std::snprintf(fraction, sizeof fraction, ".%03u", n / 1000000);
    } else if (n % 1000 == 0) {
      std::snprintf(fraction, sizeof fraction, ".%06u", n / 1000);
    } else {
      std::snprintf(fraction, sizeof fraction, ".%09u", n);
    }
    out += fraction;
  }
  out += 'Z';
  return out;
}

Result<Instant> InstantCodec::read(const json::Value& v) const {
  const std::string* t = v.as_text();
  if (t == nullptr) return fail(records::invalid_type(v, expected()));
  auto parsed = parse_rfc3339(*t);
  if (!parsed) return fail(records::invalid_value(v, expected()));
  return *parsed;
}

}  // namespace ledvik::sample_planning
