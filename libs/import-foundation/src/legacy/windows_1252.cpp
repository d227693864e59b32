#include "ledvik/import/legacy/windows_1252.hpp"

#include <array>

namespace ledvik::import {
namespace {

// Code points of bytes 0x80 to 0x9F; 0 marks a byte the code page leaves unassigned.
constexpr std::array<char32_t, 32> kHighControlRange = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // Every assignment of the code page lies in the Basic Multilingual Plane.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::optional<std::string> decode_windows_1252(std::span<const std::uint8_t> bytes, Windows1252Nul nul) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    if (b == 0 && nul == Windows1252Nul::refuse) return std::nullopt;
    char32_t cp = b;
    if (b >= 0x80 && b <= 0x9F) {
      cp = kHighControlRange[static_cast<std::size_t>(b - 0x80)];
      if (cp == 0) return std::nullopt;
    }
    append_utf8(out, cp);
  }
  return out;
}

}  // namespace ledvik::import
