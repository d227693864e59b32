/*
 * Reads amounts typed as text into decimals and refuses anything it cannot read in full. The order
 * of steps in parse_money matters: outer white space and brackets go first, then one leading
 * currency mark, then the character check, the comma check and the decimal parser. Failure is an
 * empty result, so callers can tell it from zero.
 */
#include "ledvik/import/money/money.hpp"

#include <array>
#include <string>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::import {
namespace {

// Tried in this order, so that "ZAR" wins over "R".
constexpr std::array<std::string_view, 5> kCurrencyMarks{"ZAR", "R", "$", "\xC2\xA3", "\xE2\x82\xAC"};

// Removes one mark, and only at the front: "R 100" leaves "100", while "-R100" is returned
// unchanged and later refused for its letter.
std::string_view without_currency_mark(std::string_view text) {
  for (const std::string_view mark : kCurrencyMarks) {
    if (ledvik::text::starts_with_ignore_ascii_case(text, mark)) {
      return ledvik::text::trim_white_space(text.substr(mark.size()));
    }
  }
  return text;
}

// Keeps the characters an amount may hold, dropping white space; no value
// when any other character stands in the text.
std::optional<std::string> amount_characters(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const ledvik::text::Decoded d = ledvik::text::decode_utf8_at(text, pos);
    // Invalid UTF-8 makes the whole amount unreadable; it is not skipped.
    if (!d.code_point) return std::nullopt;
    const char32_t c = *d.code_point;
    if ((c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U',' || c == U'.') {
      kept.push_back(static_cast<char>(c));
    } else if (!ledvik::text::is_white_space(c)) {
      return std::nullopt;
    }
    pos += d.length;
  }
  return kept;
}

// Commas may only group the integer digits in threes.
bool valid_comma_grouping(std::string_view amount) {
  const std::size_t point = amount.find('.');
  if (point != std::string_view::npos && amount.find(',', point) != std::string_view::npos) {
    return false;
  }
  std::string_view integer = amount.substr(0, point);
  while (!integer.empty() && (integer.front() == '+' || integer.front() == '-')) integer.remove_prefix(1);
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t comma = integer.find(',', start);
    const std::string_view group = integer.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (first) {
      // The first group may have one to three digits and later ones exactly three: "1,234.50"
      // passes, but "1234,50" and "12,34" fail, so a decimal comma is never taken for grouping.
      if (group.empty() || group.size() > 3) return false;
    } else if (group.size() != 3 || !ledvik::text::is_all_ascii_digits(group)) {
      return false;
    }
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
    first = false;
  }
}

}  // namespace

std::optional<Decimal> parse_money(std::string_view input) {
  std::string_view text = ledvik::text::trim_white_space(input);

  bool bracketed = false;
  if (!text.empty() && text.front() == '(' && text.back() == ')' && text.size() >= 2) {
    text = ledvik::text::trim_white_space(text.substr(1, text.size() - 2));
    bracketed = true;
  }
  // Brackets are already gone, so "(R 100)" reads as -100, while "R (100)" fails on its bracket.
  text = without_currency_mark(text);
  if (text.empty()) return std::nullopt;

  auto amount = amount_characters(text);
  if (!amount) return std::nullopt;
  if (amount->find(',') != std::string::npos) {
    if (!valid_comma_grouping(*amount)) return std::nullopt;
    std::erase(*amount, ',');
  }

  auto value = Decimal::parse(*amount);
  if (!value) return std::nullopt;
  // Taking the absolute value first keeps "(-50)" at -50 instead of turning it positive.
  if (bracketed) return value->abs().negated();
  return *value;
}

// Only blank text counts as zero; unreadable text still gives no value.
std::optional<Decimal> parse_money_or_zero(std::string_view text) {
  if (ledvik::text::is_blank(text)) return Decimal();
  return parse_money(text);
}

// "ZAR" and "R" do not count here, and opening brackets are skipped, so "($5)" returns true.
bool starts_with_foreign_currency_mark(std::string_view input) noexcept {
  std::string_view text = ledvik::text::trim_white_space(input);
  while (!text.empty() && text.front() == '(') text.remove_prefix(1);
  text = ledvik::text::trim_white_space(text);
  return text.starts_with("$") || text.starts_with("\xC2\xA3") || text.starts_with("\xE2\x82\xAC");
}

}  // namespace ledvik::import
