#pragma once
// Small Unicode and ASCII helpers over UTF-8 text.
//
// Texts are std::string / std::string_view holding UTF-8. The helpers that
// walk code points treat a byte that does not begin a valid sequence as one
// character of its own that is neither white space nor alphanumeric, so that
// they never fail and never read past the end.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ledvik::text {

// ---- UTF-8 ------------------------------------------------------------------

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

// The code point that starts at bytes[pos] and its length in bytes. An
// invalid or truncated sequence gives no code point and a length of 1.
struct Decoded {
  std::optional<char32_t> code_point;
  std::size_t length = 1;
};
[[nodiscard]] Decoded decode_utf8_at(std::string_view bytes, std::size_t pos) noexcept;

// All code points, or no value when the bytes are not valid UTF-8.
[[nodiscard]] std::optional<std::u32string> decode_utf8(std::string_view bytes);

// Appends the UTF-8 form of one code point (U+FFFD for a surrogate or a
// value above U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// ---- Character properties ---------------------------------------------------

// Unicode White_Space: U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
[[nodiscard]] bool is_white_space(char32_t c) noexcept;

// Unicode Alphabetic, or a number of any script (general category Nd, Nl, No).
[[nodiscard]] bool is_alphanumeric(char32_t c) noexcept;
// Unicode Alphabetic.
[[nodiscard]] bool is_alphabetic(char32_t c) noexcept;

// The Unicode default full lower-case mapping of one code point, taken
// without context or locale: U+0130 gives "i" U+0307, a capital sigma always
// gives U+03C3. Appended to `out` as UTF-8.
void append_lower_case(std::string& out, char32_t c);
// Every code point of the text lower-cased as above, one at a time; invalid
// bytes are copied unchanged.
[[nodiscard]] std::string lower_case(std::string_view text);

// ---- White space --------------------------------------------------------------

// The text without Unicode white space at either end.
[[nodiscard]] std::string_view trim_white_space(std::string_view text) noexcept;
[[nodiscard]] std::string_view trim_white_space_start(std::string_view text) noexcept;
[[nodiscard]] std::string_view trim_white_space_end(std::string_view text) noexcept;
// True when the text is empty or only white space.
[[nodiscard]] bool is_blank(std::string_view text) noexcept;

// ---- ASCII --------------------------------------------------------------------

[[nodiscard]] constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool is_ascii_letter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] constexpr bool is_ascii_alphanumeric(char c) noexcept {
  return is_ascii_digit(c) || is_ascii_letter(c);
}
[[nodiscard]] constexpr char ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] constexpr char ascii_upper(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// Only A-Z / a-z change; every other byte is kept.
[[nodiscard]] std::string ascii_lower(std::string_view text);
[[nodiscard]] std::string ascii_upper(std::string_view text);
[[nodiscard]] bool equals_ignore_ascii_case(std::string_view a, std::string_view b) noexcept;
[[nodiscard]] bool starts_with_ignore_ascii_case(std::string_view text,
                                                 std::string_view prefix) noexcept;
[[nodiscard]] bool is_all_ascii_digits(std::string_view text) noexcept;  // false when empty

}  // namespace ledvik::text
