/*
 * Interprets the headings of amount columns and tidies money text for the ledger mapping. Folding
 * of headings, summary labels, account codes and money parsing are delegated to the import
 * library, so those rules are shared with it. The parts worked out here are the currency or unit
 * qualifier of a heading and the rounding of amounts with too many decimals. The qualified-heading
 * test first tries the qualifier parser, which in turn asks for the amount word when there are no
 * brackets.
 */
#include "ledvik/ledger_source/mapping/heading_words.hpp"

#include <array>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"
#include "ledvik/import/measures/heading_reading.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"

namespace ledvik::ledger_source {
namespace {

// The size test must come first, because the unsigned subtraction would wrap for a suffix longer
// than the text.
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Splits on white space (Unicode), keeping every other byte.
template <typename F>
void for_each_word(std::string_view text, F&& f) {
  std::size_t pos = 0;
  // npos means the scan is between words; otherwise this is the byte offset where the current word
  // began.
  std::size_t word_start = std::string_view::npos;
  while (pos < text.size()) {
    text::Decoded d = text::decode_utf8_at(text, pos);
    // Bytes that do not decode have no code point and so count as part of a word, which keeps them
    // in the output.
    bool space = d.code_point && text::is_white_space(*d.code_point);
    if (space) {
      if (word_start != std::string_view::npos) {
        f(text.substr(word_start, pos - word_start));
        word_start = std::string_view::npos;
      }
    } else if (word_start == std::string_view::npos) {
      word_start = pos;
    }
    pos += d.length;
  }
  // The last word has no space after it to trigger the call in the loop.
  if (word_start != std::string_view::npos) f(text.substr(word_start));
}

bool is_three_letters(std::string_view text) {
  return text.size() == 3 && text::is_ascii_letter(text[0]) && text::is_ascii_letter(text[1]) &&
         text::is_ascii_letter(text[2]);
}

}  // namespace

std::string normalise_heading(std::string_view text) { return import::normalise_amount_heading(text); }

std::string compact_heading(std::string_view text) { return import::fold_heading_text(text); }

bool is_total_heading(std::string_view text) { return import::is_summary_label(text); }

std::string synthesise_account_code(std::string_view name) { return import::canonical_account_code(name); }

std::optional<AmountWord> amount_heading_word(std::string_view heading) {
  const std::optional<import::AmountHeadingRole> role = import::amount_heading_role(heading);
  if (!role) return std::nullopt;
  switch (*role) {
    case import::AmountHeadingRole::Debit: return AmountWord::debit;
    case import::AmountHeadingRole::Credit: return AmountWord::credit;
    case import::AmountHeadingRole::Cumulative: return AmountWord::cumulative;
  }
  // The switch has no default, so a role value outside the three named ones ends here as no amount
  // word.
  return std::nullopt;
}

std::optional<AmountQualifier> parse_amount_qualifier(std::string_view heading) {
  const std::size_t open = heading.find('(');
  if (open == std::string_view::npos) {
    if (!amount_heading_word(heading)) return std::nullopt;
    const std::string norm = normalise_heading(heading);
    // The space in the suffix makes the code a separate word, so a longer word that merely ends in
    // the same letters does not count.
    if (ends_with(norm, " zar")) return AmountQualifier{"ZAR", std::nullopt};
    if (ends_with(norm, " lcy")) return AmountQualifier{"LCY", std::nullopt};
    return std::nullopt;
  }
  std::string_view trimmed = text::trim_white_space(heading);
  if (trimmed.empty() || trimmed.back() != ')') return std::nullopt;
  // The bracket is searched for again because trimming may have removed leading space, which would
  // make the first offset wrong.
  const std::size_t open_in_trimmed = trimmed.find('(');
  // The two extra characters taken off are the brackets. For "Debit (ZAR)" the size is 11 and the
  // bracket is at 6, which leaves 11 - 6 - 2 = 3 characters.
  std::string_view inside = trimmed.substr(open_in_trimmed + 1, trimmed.size() - open_in_trimmed - 2);
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Splits at commas and normalises each part, so "ZAR, units" gives "zar" and "units". Empty
  // brackets give one empty part, which no later test accepts.
  while (true) {
    std::size_t comma = inside.find(',', start);
    parts.push_back(normalise_heading(inside.substr(start, comma == std::string_view::npos ? inside.npos
                                                                                           : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Any three ASCII letters pass as a code; there is no list of currencies to check against.
  if (parts.size() == 1 && is_three_letters(parts[0])) {
    return AmountQualifier{text::ascii_upper(parts[0]), std::nullopt};
  }
  if (parts.size() == 2 && is_three_letters(parts[0]) && parts[1] == "units") {
    return AmountQualifier{text::ascii_upper(parts[0]), std::string("units")};
  }
  return std::nullopt;
}

bool is_qualified_amount_heading(std::string_view heading) {
  if (parse_amount_qualifier(heading)) return true;
  std::string rest(heading);
  // This phrase is a note and not a qualifier, so it is removed before the bracket test below. The
  // match is exact, and 10 is the length of the phrase.
  for (std::size_t at = rest.find("(if avail)"); at != std::string::npos; at = rest.find("(if avail)")) {
    rest.erase(at, 10);
  }
  if (rest.find('(') != std::string::npos) return true;
  static constexpr std::array<std::string_view, 9> kWords = {"lcy",   "acy",      "zar",      "usd", "eur",
                                                             "gbp",   "units",    "currency", "thousands"};
  bool found = false;
  // Whole words are compared, so "usd" counts in "Amount USD" but not inside a longer word. The
  // normalised string is a temporary that lives until the call ends, so the views passed to the
  // lambda must not be kept.
  for_each_word(normalise_heading(rest), [&](std::string_view word) {
    for (std::string_view w : kWords) {
      if (word == w) found = true;
    }
  });
  return found;
}

bool is_currency_or_unit_heading(std::string_view heading) { return import::is_amount_metadata_heading(heading); }

std::optional<std::string> normalise_money_text(std::string_view text) {
  std::string_view trimmed = text::trim_white_space(text);
  // Blank text is a valid empty amount and gives an empty string, while nullopt is kept for text
  // that cannot be accepted.
  if (trimmed.empty()) return std::string();
  std::optional<Decimal> value = import::parse_money(trimmed);
  if (!value) return std::nullopt;
  // Trailing zeros do not count as decimals, so "12.5000" passes. The text is returned as typed
  // apart from the trim, separators included.
  if (value->normalized().scale() <= 2) return std::string(trimmed);
  Decimal two = value->round_dp(2, RoundingMode::HalfAwayFromZero);
  auto distance = value->checked_sub(two);
  if (!distance) return std::nullopt;
  static const Decimal kLimit = *Decimal::parse("0.0005");
  // Only a tiny excess is rounded away. 1,250.0004 is 0.0004 from 1250.00 and becomes "1250",
  // while 1.2345 is 0.0045 from 1.23 and is refused. The limit itself is refused too.
  if (distance->abs() < kLimit) return two.to_normalized_text();
  return std::nullopt;
}

}  // namespace ledvik::ledger_source
