/*
 * Implements the shared text rules on top of the core Unicode routines. Splitting, word and letter
 * tests first decode the text into code points that remember their byte positions, and then cut
 * the original bytes at those positions. Functions that return string views point into the
 * caller's text, which must outlive them; those that change letters return new strings.
 */
#include "measures/text_rules.hpp"

#include <algorithm>
#include <cstdint>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::import::text {

std::vector<CodePoint> code_points(std::string_view text) {
  std::vector<CodePoint> out;
  // A code point takes at least one byte, so the byte count is an upper bound and the vector never
  // has to grow.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto decoded = ledvik::text::decode_utf8_at(text, i);
    out.push_back({decoded.code_point.value_or(0xFFFD), i, decoded.length});
    i += decoded.length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) { ledvik::text::append_utf8(out, c); }

bool is_white_space(char32_t c) { return ledvik::text::is_white_space(c); }
bool is_alphabetic(char32_t c) { return ledvik::text::is_alphabetic(c); }
bool is_alphanumeric(char32_t c) { return ledvik::text::is_alphanumeric(c); }

bool all_ascii_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_ascii_digit(c); });
}

bool has_ascii_digit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return is_ascii_digit(c); });
}

bool has_letter(std::string_view text) {
  for (const auto& cp : code_points(text)) {
    // The cast to char is valid only below 0x80, where the value fits one byte; the rest goes to
    // the Unicode test.
    if (cp.value < 0x80 ? is_ascii_letter(static_cast<char>(cp.value)) : is_alphabetic(cp.value))
      return true;
  }
  return false;
}

std::string_view trim(std::string_view text) { return ledvik::text::trim_white_space(text); }

bool is_blank(std::string_view text) { return trim(text).empty(); }

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool in_word = false;
  for (const auto& cp : code_points(text)) {
    if (is_white_space(cp.value)) {
      if (in_word) out.push_back(text.substr(start, cp.offset - start));
      in_word = false;
    } else if (!in_word) {
      start = cp.offset;
      in_word = true;
    }
  }
  // A word that runs to the end has no white space after it to close it, so it is added here.
  if (in_word) out.push_back(text.substr(start));
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Bytes outside A to Z pass unchanged, which leaves multi-byte UTF-8 characters intact.
  for (auto& c : out) c = ascii_lower(c);
  return out;
}

std::string full_lower(std::string_view text) { return ledvik::text::lower_case(text); }

// Punctuation splits words and is dropped: "Adj's 2024" gives "adj", "s" and "2024".
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  bool in_word = false;
  for (const auto& cp : code_points(text)) {
    if (is_alphanumeric(cp.value)) {
      current.append(text.substr(cp.offset, cp.length));
      in_word = true;
    } else if (in_word) {
      out.push_back(full_lower(current));
      current.clear();
      in_word = false;
    }
  }
  if (in_word) out.push_back(full_lower(current));
  return out;
}

// Compares whole words, so "per" is not found in "period". The given words must be lower-case,
// since the text's words are.
bool has_any_word(std::string_view text, const std::vector<std::string_view>& words) {
  for (const auto& word : words_of(text)) {
    if (std::find(words.begin(), words.end(), word) != words.end()) return true;
  }
  return false;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// A text shorter than the prefix is no error: substr stops at the end and the comparison fails.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace ledvik::import::text
