/*
 * Turns an amount typed by a user into plain digits with at most one decimal point, then into an
 * exact decimal. The text is trimmed, stripped of one leading currency letter, split at the point
 * and checked for grouping before its separators are dropped. An empty string from the first stage
 * means refusal, which the second stage turns into a message naming the field.
 */
#include "ledvik/core/amounts/amount_entry.hpp"

#include <utility>
#include <vector>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik {
namespace {

// Keeps empty pieces, so "5." gives "5" and "" and "1,,234" has an empty middle group; the callers
// rely on this to refuse such input.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A comma takes precedence over a space as the separator, so "1,234 567" fails because its second
// group is "234 567".
bool valid_integer_part(std::string_view integer) {
  char separator = 0;
  if (integer.find(',') != std::string_view::npos) {
    separator = ',';
  } else if (integer.find(' ') != std::string_view::npos) {
    separator = ' ';
  }
  if (separator == 0) return text::is_all_ascii_digits(integer);
  const auto groups = split(integer, separator);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::string_view group = groups[i];
    const bool length_ok = i == 0 ? (group.size() >= 1 && group.size() <= 3) : group.size() == 3;
    if (!length_ok || !text::is_all_ascii_digits(group)) return false;
  }
  return true;
}

}  // namespace

std::string normalise_amount_text(std::string_view input) {
  const std::string_view trimmed = text::trim_white_space(input);
  std::string spaced;
  spaced.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    // A no-break space is two bytes in UTF-8; both are replaced by one plain space, which can then
    // separate groups.
    if (trimmed[i] == '\xC2' && i + 1 < trimmed.size() && trimmed[i + 1] == '\xA0') {
      spaced.push_back(' ');
      ++i;
    } else {
      spaced.push_back(trimmed[i]);
    }
  }
  std::string_view amount = spaced;
  if (!amount.empty() && (amount.front() == 'R' || amount.front() == 'r')) amount.remove_prefix(1);
  amount = text::trim_white_space(amount);

  const auto pieces = split(amount, '.');
  // An empty first piece covers both an empty amount and one such as ".5".
  if (pieces.size() > 2 || pieces[0].empty()) return {};
  if (pieces.size() == 2) {
    const std::string_view decimals = pieces[1];
    if (decimals.size() < 1 || decimals.size() > 2 || !text::is_all_ascii_digits(decimals)) return {};
  }
  if (!valid_integer_part(pieces[0])) return {};

  std::string out;
  out.reserve(amount.size());
  for (const char c : amount) {
    if (c != ',' && c != ' ') out.push_back(c);
  }
  return out;
}

Result<Decimal> parse_decimal_input(std::string_view label, std::string_view input) {
  std::string message = "Please enter ";
  message += label;
  message += " as a valid amount.";

  const std::string normalised = normalise_amount_text(input);
  if (normalised.empty() || normalised.front() == '.' || normalised.back() == '.') {
    return fail(std::move(message));
  }
  std::size_t points = 0;
  for (const char c : normalised) {
    if (c == '.') {
      ++points;
    } else if (!text::is_ascii_digit(c)) {
      return fail(std::move(message));
    }
  }
  if (points > 1) return fail(std::move(message));
  // Digits alone do not guarantee a value: 79228162514264337593543950336 passes the checks above
  // but is too large for the decimal.
  auto value = Decimal::parse(normalised);
  if (!value) return fail(std::move(message));
  return *value;
}

}  // namespace ledvik
