#pragma once
// Windows-1252 text of legacy worksheet files, decoded to UTF-8.
//
// Legacy Excel 4 worksheets store labels, font names and format strings as
// single bytes in code page 1252. Every byte maps to one character: bytes
// below 0x80 and from 0xA0 are the Latin-1 characters of the same value;
// 0x80 to 0x9F take the code page's own assignments (0x80 is the euro sign).
//
//   auto text = ledvik::import::decode_windows_1252(bytes);
//   if (!text) refuse();  // a NUL or an unassigned byte
//
// A NUL byte, or one of the five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D), gives no text: a source that holds one is
// not a faithful 1252 text and is refused rather than patched. A caller that
// refuses NULs with its own message keeps them (`Windows1252Nul::keep`): a
// NUL byte becomes U+0000 and only the unassigned bytes give no text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ledvik::import {

enum class Windows1252Nul : std::uint8_t { refuse, keep };

[[nodiscard]] std::optional<std::string> decode_windows_1252(std::span<const std::uint8_t> bytes,
                                                             Windows1252Nul nul = Windows1252Nul::refuse);

}  // namespace ledvik::import
