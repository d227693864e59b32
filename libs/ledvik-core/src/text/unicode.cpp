#include "ledvik/core/text/unicode.hpp"

#include <unicode/uchar.h>

namespace ledvik::text {

// ---- UTF-8 ------------------------------------------------------------------

Decoded decode_utf8_at(std::string_view bytes, std::size_t pos) noexcept {
  Decoded invalid;
  if (pos >= bytes.size()) return invalid;
  const auto b0 = static_cast<unsigned char>(bytes[pos]);
  if (b0 < 0x80) return {static_cast<char32_t>(b0), 1};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1FU;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0FU;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07U;
    min = 0x10000;
  } else {
    return invalid;
  }
  if (bytes.size() - pos < length) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(bytes[pos + i]);
    if ((b & 0xC0U) != 0x80U) return invalid;
    cp = (cp << 6) | (b & 0x3FU);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalid;
  return {cp, length};
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Decoded d = decode_utf8_at(bytes, pos);
    if (!d.code_point) return false;
    pos += d.length;
  }
  return true;
}

std::optional<std::u32string> decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Decoded d = decode_utf8_at(bytes, pos);
    if (!d.code_point) return std::nullopt;
    out.push_back(*d.code_point);
    pos += d.length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// ---- Character properties ---------------------------------------------------

bool is_white_space(char32_t c) noexcept {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_alphabetic(char32_t c) noexcept {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_alphanumeric(char32_t c) noexcept {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (is_alphabetic(c)) return true;
  const auto category = u_charType(static_cast<UChar32>(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

void append_lower_case(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(ascii_lower(static_cast<char>(c)));
    return;
  }
  // The one unconditional lower-case mapping of more than one code point;
  // every other code point's full mapping is its simple mapping.
  if (c == 0x0130) {
    out.push_back('i');
    append_utf8(out, 0x0307);
    return;
  }
  append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
}

std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Decoded d = decode_utf8_at(text, pos);
    if (d.code_point) {
      append_lower_case(out, *d.code_point);
    } else {
      out.push_back(text[pos]);
    }
    pos += d.length;
  }
  return out;
}

// ---- White space --------------------------------------------------------------

namespace {

// Length of the white-space character that ends `text`, or 0.
std::size_t trailing_white_space_length(std::string_view text) noexcept {
  // A code point is at most four bytes; find the lead byte of the last one.
  const std::size_t limit = text.size() < 4 ? text.size() : 4;
  for (std::size_t length = 1; length <= limit; ++length) {
    const std::size_t start = text.size() - length;
    const auto byte = static_cast<unsigned char>(text[start]);
    if ((byte & 0xC0U) == 0x80U) continue;  // continuation byte: keep looking back
    const Decoded d = decode_utf8_at(text, start);
    if (d.code_point && d.length == length && is_white_space(*d.code_point)) return length;
    return 0;
  }
  return 0;
}

}  // namespace

std::string_view trim_white_space_start(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Decoded d = decode_utf8_at(text, pos);
    if (!d.code_point || !is_white_space(*d.code_point)) break;
    pos += d.length;
  }
  return text.substr(pos);
}

std::string_view trim_white_space_end(std::string_view text) noexcept {
  while (!text.empty()) {
    const std::size_t length = trailing_white_space_length(text);
    if (length == 0) break;
    text.remove_suffix(length);
  }
  return text;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  return trim_white_space_end(trim_white_space_start(text));
}

bool is_blank(std::string_view text) noexcept { return trim_white_space_start(text).empty(); }

// ---- ASCII --------------------------------------------------------------------

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && equals_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

bool is_all_ascii_digits(std::string_view text) noexcept {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

}  // namespace ledvik::text
