#pragma once
// Small word tests the engine's readers share: on keys (case-folded texts),
// a word is whole when no letter or digit touches it on either side.

#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ledvik::ageing {

[[nodiscard]] inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

[[nodiscard]] inline bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || (static_cast<unsigned char>(c) & 0x80) != 0;
}

[[nodiscard]] inline bool has_word(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool start = at == 0 || !is_word_char(text[at - 1]) || !is_word_char(word.front());
    const std::size_t end = at + word.size();
    const bool finish = end == text.size() || !is_word_char(text[end]) || !is_word_char(word.back());
    if (start && finish) return true;
  }
  return false;
}

[[nodiscard]] inline bool has_any_word(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (has_word(text, word)) return true;
  }
  return false;
}

[[nodiscard]] inline bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (contains(text, part)) return true;
  }
  return false;
}

// `text` starts with `label` and the label ends at a word's end.
[[nodiscard]] inline bool starts_with_word(std::string_view text, std::string_view label) {
  if (!text.starts_with(label)) return false;
  return text.size() == label.size() || !is_word_char(text[label.size()]) || !is_word_char(label.back());
}

}  // namespace ledvik::ageing
