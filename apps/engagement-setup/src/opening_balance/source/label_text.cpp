/*
 * Splits label text into words and judges their shape. One word walker serves both the plain
 * split, which feeds the coded-label classification, and the folding of labels for comparison; the
 * two differ in whether U+FEFF also separates words. A separate search finds the nearest filled
 * cell to the right of a column. No state is kept between calls.
 */
#include "opening_balance/source/label_text.hpp"

#include <algorithm>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/trial_balance_lines/combined_accounts.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {

bool has_ascii_digit(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return text::is_ascii_digit(c); });
}

bool has_ascii_letter(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return text::is_ascii_letter(c); });
}

// At most three letters, so "AUD" qualifies and "ABCD" does not.
bool is_capital_letters(std::string_view word) {
  return !word.empty() && word.size() <= 3 &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Only digits, or one or two letters, a digit, then letters and digits.
bool is_number_like(std::string_view word) {
  if (text::is_all_ascii_digits(word)) return true;
  std::size_t letters = 0;
  while (letters < word.size() && text::is_ascii_letter(word[letters])) ++letters;
  // "FY2024" has two letters before its digit and passes; "FYE2024" has three and fails.
  if (letters < 1 || letters > 2 || letters >= word.size() || !text::is_ascii_digit(word[letters])) {
    return false;
  }
  return std::all_of(word.begin(), word.end(), [](char c) { return text::is_ascii_alphanumeric(c); });
}

// Calls `piece` with every run between separators (White_Space, and U+FEFF
// when asked).
template <class F>
void for_each_word(std::string_view t, bool byte_order_mark, F&& piece) {
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < t.size()) {
    const text::Decoded d = text::decode_utf8_at(t, at);
    // Bytes that do not decode have no code point and stay part of the word.
    const bool separator = d.code_point && (text::is_white_space(*d.code_point) ||
                                            (byte_order_mark && *d.code_point == U'\uFEFF'));
    if (separator) {
      if (at > start) piece(t.substr(start, at - start));
      start = at + d.length;
    }
    at += d.length;
  }
  // The last word has no separator after it, so it is handed over here.
  if (at > start) piece(t.substr(start, at - start));
}

}  // namespace

// The words are views into the given text, which must outlive them.
std::vector<std::string_view> white_space_words(std::string_view t) {
  std::vector<std::string_view> words;
  for_each_word(t, false, [&](std::string_view w) { words.push_back(w); });
  return words;
}

bool is_code_word(std::string_view word) { return import::is_account_code_shape(word); }

int classify_code_label(std::string_view t) {
  const std::vector<std::string_view> words = white_space_words(t);
  if (words.size() < 2 || !is_code_word(words[0])) return 0;
  const bool later_letters =
      std::any_of(words.begin() + 1, words.end(), [](std::string_view w) { return has_ascii_letter(w); });
  // A first word without digits counts only as short capitals with letters in a later word: "AUD
  // 100 Bank" goes on, "AUD 100 200" gives 0.
  if (!has_ascii_digit(words[0]) && !(is_capital_letters(words[0]) && later_letters)) return 0;
  if (!is_number_like(words[1]) || words.size() == 2) return 1;
  return has_ascii_letter(words[2]) ? 2 : 1;
}

const SourceCell* next_nonblank_cell(std::span<const SourceCell> cells, std::uint32_t after_column,
                                     std::uint32_t best_column, const SourceCell* best_cell) {
  for (const SourceCell& cell : cells) {
    if (cell.column_number <= after_column || text::is_blank(cell.formatted)) continue;
    // Strictly less, so a tie keeps the earlier cell, and a cell at or beyond the given best
    // column never replaces it.
    if (cell.column_number < best_column) {
      best_column = cell.column_number;
      best_cell = &cell;
    }
  }
  return best_cell;
}

std::string normalise_label(std::string_view t) {
  std::string joined;
  // Empty runs are never passed on, so no doubled, leading or trailing space can arise.
  for_each_word(t, true, [&](std::string_view w) {
    if (!joined.empty()) joined.push_back(' ');
    joined.append(w);
  });
  return text::lower_case(joined);
}

}  // namespace ledvik::engagement_setup::opening_balance
