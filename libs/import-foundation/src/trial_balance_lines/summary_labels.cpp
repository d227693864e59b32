/*
 * Recognises total and balance labels in sheet text and turns account codes into comparable keys.
 * Labels are matched on a folded form that keeps only ASCII letters and digits in lower case, so
 * spacing and punctuation do not matter. is_summary_row combines the label tests over the fields
 * of one row. The key functions reduce a code to upper-case runs joined by dashes, and
 * is_name_key_of uses both key forms to tell when a code and key match an account's name.
 */
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"

#include <array>
#include <cstdint>

#include "ledvik/core/text/unicode.hpp"
#include "measures/text_rules.hpp"

namespace ledvik::import {
namespace {

// Entries must be written in folded form, without spaces or capitals, because they are compared
// with folded text.
constexpr std::array<std::string_view, 5> kTotalLabels = {"total", "subtotal", "grandtotal",
                                                          "endofreport", "reportfooter"};
constexpr std::array<std::string_view, 7> kBalancePhrases = {
    "openingbalance", "closingbalance", "balancebroughtforward", "balancecarriedforward",
    "openingsaldo",   "sluitingsaldo",  "netchangeandendingbalance"};

bool folded_is_total(std::string_view folded) {
  for (auto label : kTotalLabels)
    if (folded == label) return true;
  return false;
}

bool folded_begins_with_balance_phrase(std::string_view folded) {
  for (auto phrase : kBalancePhrases)
    if (text::starts_with(folded, phrase)) return true;
  return false;
}

// Runs of ASCII letters and digits, upper-cased, joined by "-".
std::string canonical_code_text(std::string_view code) {
  std::string out;
  bool pending_separator = false;
  for (char c : code) {
    if (text::is_ascii_alnum(c)) {
      // A dash is written only when another letter or digit follows, so leading, trailing and
      // repeated marks leave no stray one: " 40-100 / a " gives "40-100-A".
      if (pending_separator && !out.empty()) out.push_back('-');
      pending_separator = false;
      out.push_back(text::ascii_upper(c));
    } else {
      pending_separator = true;
    }
  }
  return out;
}

// One or more words of ASCII letters and digits, each separated from the next
// by exactly " " or " - ".
bool is_plain_words(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (true) {
    const std::size_t start = i;
    while (i < n && text::is_ascii_alnum(text[i])) ++i;
    if (i == start) return false;
    if (i == n) return true;
    // The three-character separator is tried first; taking its space alone would make the
    // following dash fail as an empty word.
    if (text.substr(i, 3) == " - ") {
      i += 3;
    } else if (text[i] == ' ') {
      i += 1;
    } else {
      return false;
    }
  }
}

std::string fnv1a_hex(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    hash >>= 4;
  }
  return out;
}

}  // namespace

std::string fold_heading_text(std::string_view value) {
  std::string out;
  for (char c : text::trim(value)) {
    if (text::is_ascii_alnum(c)) out.push_back(text::ascii_lower(c));
  }
  return out;
}

bool is_total_label(std::string_view value) { return folded_is_total(fold_heading_text(value)); }

bool is_balance_label(std::string_view value) {
  // Folded as fold_heading_text folds, but only as far as the longest phrase
  // and "asat" after it reach: a longer text is decided by its first
  // characters.
  constexpr std::size_t kReach = 32;
  // Holds each phrase to 28 characters. Text cut at 33 then still leaves at least five after a
  // phrase, so a cut can never look like an exact match or a lone "s".
  static_assert([] {
    for (auto phrase : kBalancePhrases) if (phrase.size() + 4 > kReach) return false;
    return true;
  }());
  std::array<char, kReach + 1> folded{};
  std::size_t size = 0;
  for (char c : value) {
    if (!text::is_ascii_alnum(c)) continue;
    folded[size++] = text::ascii_lower(c);
    if (size == folded.size()) break;
  }
  const std::string_view compact(folded.data(), size);
  for (auto phrase : kBalancePhrases) {
    if (!compact.starts_with(phrase)) continue;
    const std::string_view rest = compact.substr(phrase.size());
    if (rest.empty() || rest == "s" || rest.starts_with("asat")) return true;
  }
  return false;
}

bool is_summary_label(std::string_view value) {
  // Folded as fold_heading_text folds, but only as far as a label or phrase
  // reaches: a text whose folded form runs longer equals no total label and
  // begins with a phrase exactly when its first folded characters do.
  constexpr std::size_t kReach = 32;
  static_assert([] {
    for (auto label : kTotalLabels) if (label.size() > kReach) return false;
    for (auto phrase : kBalancePhrases) if (phrase.size() > kReach) return false;
    return true;
  }());
  std::array<char, kReach> folded{};
  std::size_t size = 0;
  bool longer = false;
  for (char c : text::trim(value)) {
    if (!text::is_ascii_alnum(c)) continue;
    // A further letter or digit after 32 rules out a total label but not a balance phrase, which
    // needs only the beginning.
    if (size == kReach) {
      longer = true;
      break;
    }
    folded[size++] = text::ascii_lower(c);
  }
  const std::string_view prefix(folded.data(), size);
  return (!longer && folded_is_total(prefix)) || folded_begins_with_balance_phrase(prefix);
}

// A summary description, a total reference or a balance label in either account field settles it
// at once. A balance phrase in the reference alone is weaker: "Opening balance adjustment" stays a
// posting if the row has a date, a description, an entry type that is no summary label and a
// single nonzero side.
bool is_summary_row(const SummaryRowCandidate& row) {
  if (is_summary_label(row.description)) return true;
  if (is_total_label(row.reference) || is_balance_label(row.account) ||
      is_balance_label(row.account_name))
    return true;
  if (!is_summary_label(row.reference)) return false;
  const bool still_posting = row.single_nonzero_side && !text::is_blank(row.date) &&
                             !text::is_blank(row.entry_type) && !text::is_blank(row.description) &&
                             !is_summary_label(row.entry_type);
  return !still_posting;
}

std::string canonical_account_code(std::string_view code) {
  const std::string full = canonical_code_text(code);
  std::string out;
  int pieces = 0;
  std::size_t start = 0;
  // Each pass copies one dash-separated piece and at most four are kept, so "A-B-C-D-E" becomes
  // "A-B-C-D". After the last piece, start lies past the end and stops the loop.
  while (start <= full.size() && pieces < 4 && !full.empty()) {
    std::size_t end = full.find('-', start);
    if (end == std::string::npos) end = full.size();
    if (pieces > 0) out.push_back('-');
    out.append(full, start, end - start);
    ++pieces;
    start = end + 1;
  }
  if (out.size() > 32) out.resize(32);
  return out.empty() ? std::string("UNCODED") : out;
}

std::string account_key(std::string_view code) {
  std::string canonical = canonical_code_text(code);
  if (canonical.empty()) canonical = "UNCODED";
  const std::string_view trimmed = text::trim(code);
  // Plain words lose only case and separator style in the key. Other texts, such as "1000/200" and
  // "1000.200", would share "1000-200", so a hash of the trimmed source is added to tell them
  // apart.
  if (is_plain_words(trimmed)) return canonical;
  return canonical + "-" + fnv1a_hex(trimmed);
}

bool is_name_key_of(std::string_view code, std::string_view key, std::string_view name) {
  const std::string_view trimmed_name = text::trim(name);
  if (trimmed_name.empty()) return false;
  // Keys compare trimmed and ASCII upper-cased (the full key's hash suffix
  // is written in small letters).
  const auto normalise = [](std::string_view value) { return ::ledvik::text::ascii_upper(text::trim(value)); };
  const std::string short_key = normalise(canonical_account_code(trimmed_name));
  const std::string full_key = normalise(account_key(trimmed_name));
  const auto derived = [&](std::string_view value) {
    const std::string normalised = normalise(value);
    return normalised == short_key || normalised == full_key;
  };
  // Code and key may each be the short or the full form, but both must match the name; a real code
  // beside a name-made key gives false.
  return derived(code) && derived(key);
}

}  // namespace ledvik::import
