#pragma once
// Small Unicode and ASCII helpers over UTF-8 text.
//
// Texts are std::string / std::string_view holding UTF-8. The helpers that
// walk code points treat a byte that does not begin a valid sequence as one
// character of its own that is neither white space nor alphanumeric, so that
// they never fail and never read past the end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ledvik::text {

// ---- UTF-8 ------------------------------------------------------------------

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;
[[nodiscard]] inline bool is_valid_utf8(const std::uint8_t* data, std::size_t size) noexcept {
  return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
}

// The code point that starts at bytes[pos] and its length in bytes. An
// invalid or truncated sequence gives no code point and a length of 1.
struct Decoded {
  std::optional<char32_t> code_point;
  std::size_t length = 1;
};
[[nodiscard]] Decoded decode_utf8_at(std::string_view bytes, std::size_t pos) noexcept;

namespace utf8_detail {

// Unicode's table of well-formed byte sequences: the sequence length a lead
// byte starts and the range its second byte must fall in (every later byte is
// 0x80 to 0xBF). Length 0: the byte cannot start a multi-byte sequence. The
// narrowed second-byte ranges shut out overlong forms, surrogates and values
// above U+10FFFF. Inline, because the JSON reader and writer step through
// every text with it.
struct Lead {
  unsigned char low;
  unsigned char high;
  std::size_t length;
};

constexpr Lead lead_of(unsigned char b) noexcept {
  if (b >= 0xC2 && b <= 0xDF) return {0x80, 0xBF, 2};
  if (b == 0xE0) return {0xA0, 0xBF, 3};
  if (b == 0xED) return {0x80, 0x9F, 3};
  if (b >= 0xE1 && b <= 0xEF) return {0x80, 0xBF, 3};
  if (b == 0xF0) return {0x90, 0xBF, 4};
  if (b >= 0xF1 && b <= 0xF3) return {0x80, 0xBF, 4};
  if (b == 0xF4) return {0x80, 0x8F, 4};
  return {0, 0, 0};
}

// How many of the `available` bytes at `s` (s[0] >= 0x80) belong to a
// well-formed start of a sequence.
inline std::size_t well_formed_prefix(const unsigned char* s, std::size_t available) noexcept {
  const Lead lead = lead_of(s[0]);
  if (lead.length == 0) return 0;
  std::size_t i = 1;
  for (; i < lead.length && i < available; ++i) {
    const unsigned char low = i == 1 ? lead.low : 0x80;
    const unsigned char high = i == 1 ? lead.high : 0xBF;
    if (s[i] < low || s[i] > high) return i;
  }
  return i;
}

// The length of the well-formed sequence at `s` (s[0] >= 0x80), or 0.
inline std::size_t sequence_length(const unsigned char* s, std::size_t available) noexcept {
  const Lead lead = lead_of(s[0]);
  if (lead.length == 0 || available < lead.length) return 0;
  return well_formed_prefix(s, lead.length) == lead.length ? lead.length : 0;
}

}  // namespace utf8_detail

// The length of the well-formed sequence that starts at bytes[pos] (1 for
// ASCII), or 0 when it is malformed, cut short or pos is at the end.
[[nodiscard]] inline std::size_t utf8_sequence_length(std::string_view bytes,
                                                      std::size_t pos) noexcept {
  if (pos >= bytes.size()) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  return s[0] < 0x80 ? 1 : utf8_detail::sequence_length(s, bytes.size() - pos);
}

// How many bytes from bytes[pos] on begin a well-formed sequence: its whole
// length when it is complete, all the bytes left when it is well-formed but
// cut short by the end, otherwise the offset of its first bad byte (0 when
// bytes[pos] cannot start a sequence). Tells a reader where to report a fault.
[[nodiscard]] inline std::size_t utf8_well_formed_prefix(std::string_view bytes,
                                                         std::size_t pos) noexcept {
  if (pos >= bytes.size()) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  return s[0] < 0x80 ? 1 : utf8_detail::well_formed_prefix(s, bytes.size() - pos);
}

// All code points, or no value when the bytes are not valid UTF-8.
[[nodiscard]] std::optional<std::u32string> decode_utf8(std::string_view bytes);

// The bytes with each byte that begins no well-formed sequence replaced by
// U+FFFD (a file name read from the system, say).
[[nodiscard]] std::string with_broken_utf8_replaced(std::string_view bytes);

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
// The full lower-case mapping of the text with its one context rule: a
// capital sigma that ends a word (a cased letter before it, skipping
// case-ignorable characters, and none after it) becomes final sigma U+03C2,
// every other one U+03C3 ("ΟΔΟΣ" -> "οδος" with a final ς, "Σ" alone -> "σ").
// Otherwise as lower_case; invalid bytes are copied unchanged and count as
// neither cased nor case-ignorable.
[[nodiscard]] std::string lower_case_in_context(std::string_view text);

// ---- Normalisation and folding ------------------------------------------------

// The Unicode compatibility normalisation (NFKC) of the text: full-width
// digits become ASCII digits, a no-break space becomes a space, ligatures are
// split, and composed characters are composed. An invalid byte becomes U+FFFD.
[[nodiscard]] std::string normalise_compatibility(std::string_view text);
// The Unicode full case folding of the text, without locale: the form in which
// two texts that differ only in letter case compare equal ("Straße" and
// "STRASSE" both give "strasse"). An invalid byte becomes U+FFFD.
[[nodiscard]] std::string fold_case(std::string_view text);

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
