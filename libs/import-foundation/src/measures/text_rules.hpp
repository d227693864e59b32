#pragma once
// Character rules shared by the heading, label and account-line readers:
// UTF-8 walking, Unicode white space and alphanumerics, trimming, splitting
// into words and lower-casing. Invalid UTF-8 bytes are taken as U+FFFD, which
// is neither white space nor a letter, so a damaged cell never gains words.

#include <string>
#include <string_view>
#include <vector>

namespace ledvik::import::text {

struct CodePoint {
  char32_t value;
  std::size_t offset;  // first byte in the text
  std::size_t length;  // bytes it takes
};

[[nodiscard]] std::vector<CodePoint> code_points(std::string_view text);
void append_utf8(std::string& out, char32_t c);

[[nodiscard]] bool is_white_space(char32_t c);
[[nodiscard]] bool is_alphabetic(char32_t c);
[[nodiscard]] bool is_alphanumeric(char32_t c);  // Unicode alphabetic or numeric

[[nodiscard]] inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
[[nodiscard]] inline bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] inline bool is_ascii_alnum(char c) { return is_ascii_digit(c) || is_ascii_letter(c); }
[[nodiscard]] inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] inline char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
[[nodiscard]] bool all_ascii_digits(std::string_view text);  // non-empty and only 0-9
[[nodiscard]] bool has_ascii_digit(std::string_view text);
[[nodiscard]] bool has_letter(std::string_view text);  // ASCII or any alphabetic character

// Unicode white space trimmed from both ends.
[[nodiscard]] std::string_view trim(std::string_view text);
[[nodiscard]] bool is_blank(std::string_view text);
// The pieces between runs of Unicode white space.
[[nodiscard]] std::vector<std::string_view> split_white_space(std::string_view text);

[[nodiscard]] std::string ascii_lower(std::string_view text);
// Full Unicode lower-case mapping, character by character, without context
// or locale rules.
[[nodiscard]] std::string full_lower(std::string_view text);

// Maximal runs of alphanumeric characters (any script) of the text, each
// lower-cased with the full mapping.
[[nodiscard]] std::vector<std::string> words_of(std::string_view text);
[[nodiscard]] bool has_any_word(std::string_view text, const std::vector<std::string_view>& words);

[[nodiscard]] bool contains(std::string_view text, std::string_view part);
[[nodiscard]] bool starts_with(std::string_view text, std::string_view prefix);

}  // namespace ledvik::import::text
