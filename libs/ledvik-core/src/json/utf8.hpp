#pragma once
// Well-formed UTF-8 (Unicode's table of well-formed byte sequences): no
// overlong forms, no surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ledvik::json::utf8 {

// The allowed range of the second byte after a lead byte, or {0, 0} when the
// byte cannot start a multi-byte sequence.
struct SecondRange {
  unsigned char low;
  unsigned char high;
  std::size_t length;
};

inline SecondRange second_range(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {0x80, 0xBF, 2};
  if (lead == 0xE0) return {0xA0, 0xBF, 3};
  if (lead == 0xED) return {0x80, 0x9F, 3};
  if (lead >= 0xE1 && lead <= 0xEF) return {0x80, 0xBF, 3};
  if (lead == 0xF0) return {0x90, 0xBF, 4};
  if (lead >= 0xF1 && lead <= 0xF3) return {0x80, 0xBF, 4};
  if (lead == 0xF4) return {0x80, 0x8F, 4};
  return {0, 0, 0};
}

// How many of the `available` bytes at `s` (s[0] >= 0x80) belong to a valid
// start of a sequence: the whole length when it is complete and well-formed.
inline std::size_t valid_prefix(const unsigned char* s, std::size_t available) {
  const SecondRange r = second_range(s[0]);
  if (r.length == 0) return 0;
  std::size_t i = 1;
  for (; i < r.length && i < available; ++i) {
    const unsigned char low = i == 1 ? r.low : 0x80;
    const unsigned char high = i == 1 ? r.high : 0xBF;
    if (s[i] < low || s[i] > high) return i;
  }
  return i;
}

// The length of the well-formed sequence at `s` (s[0] >= 0x80), or 0 when it
// is malformed or cut short.
inline std::size_t sequence_length(const unsigned char* s, std::size_t available) {
  const SecondRange r = second_range(s[0]);
  if (r.length == 0 || available < r.length) return 0;
  if (s[1] < r.low || s[1] > r.high) return 0;
  for (std::size_t i = 2; i < r.length; ++i) {
    if (s[i] < 0x80 || s[i] > 0xBF) return 0;
  }
  return r.length;
}

// Appends a scalar value (not a surrogate, at most U+10FFFF).
inline void append(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace ledvik::json::utf8
