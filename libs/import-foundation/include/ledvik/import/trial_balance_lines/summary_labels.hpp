#pragma once
// Summary-row labels and account code keys.
//
// Two small vocabularies the importers share. The first tells rows that are
// not postings (totals, report furniture, opening and closing balance lines)
// from real postings; the second turns an account code as written into a
// stable key, so that "1000/200" and "1000 - 200" are recognised as one
// account where that is safe.
//
//   is_total_label("Grand Total:")          -> true   (folds to "grandtotal")
//   is_balance_label("Closing balances")    -> true
//   canonical_account_code("a.b.c.d.e")     -> "A-B-C-D"
//   account_key("1000/200")                 -> "1000-200-" + 16 hex digits

#include <string>
#include <string_view>

namespace ledvik::import {

// The text trimmed, ASCII capitals lower-cased and every character that is
// not an ASCII letter or digit removed: "Balance b/f" gives "balancebf".
[[nodiscard]] std::string fold_heading_text(std::string_view text);

// Folded form is exactly total, subtotal, grandtotal, endofreport or reportfooter.
[[nodiscard]] bool is_total_label(std::string_view text);

// Folded form is a balance phrase alone, the phrase followed by "s", or the
// phrase followed by "asat" and anything.
[[nodiscard]] bool is_balance_label(std::string_view text);

// Folded form is a total label or begins with a balance phrase.
[[nodiscard]] bool is_summary_label(std::string_view text);

// What the caller knows of one row when it asks whether it is a summary row.
struct SummaryRowCandidate {
  std::string date;
  std::string entry_type;
  std::string description;
  // A document-reference text that begins with a balance phrase, else empty.
  std::string reference;
  std::string account;
  std::string account_name;
  // Exactly one of the row's two amount sides holds a non-zero amount.
  bool single_nonzero_side = false;
};

[[nodiscard]] bool is_summary_row(const SummaryRowCandidate& row);

// The code text with ASCII letters upper-cased, every other character a
// separator, runs of separators written as one "-", at most four pieces and
// 32 characters; "UNCODED" when nothing remains.
[[nodiscard]] std::string canonical_account_code(std::string_view code);

// The canonical code text, unshortened. When the trimmed text is anything but
// plain words of ASCII letters and digits separated by " " or " - ", the key
// also carries "-" and the FNV-1a hash of the trimmed text, so codes that
// differ only in punctuation keep distinct keys.
[[nodiscard]] std::string account_key(std::string_view code);

// Whether an account code and a key were derived from the account's name:
// the trimmed name is not empty, and the code and the key are both the
// name's canonical_account_code or its account_key, all compared trimmed
// and ASCII upper-cased. Lets a comparison move an account that a reader keyed by its
// name from the short key to the full one without touching real codes.
[[nodiscard]] bool is_name_key_of(std::string_view code, std::string_view key, std::string_view name);

}  // namespace ledvik::import
