#pragma once
// Heading and label words shared by the source reading: the comparison forms
// of headings, the total and balance vocabularies, the amount words of a
// heading and its currency or unit qualifier, account code synthesis and the
// money-text normalisation of cached formula values.
//
// Pure functions of their text; none fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ledvik::ledger_source {

enum class AmountWord : std::uint8_t { debit, credit, cumulative };

// The white-space-separated words joined by single spaces, ASCII letters
// lower-cased; other characters kept. "  Debit   Amount " gives "debit amount".
// The import foundation's `normalise_amount_heading`.
[[nodiscard]] std::string normalise_heading(std::string_view text);

// Trimmed, ASCII letters lower-cased, only ASCII letters and digits kept:
// "Grand Total" gives "grandtotal". The import foundation's `fold_heading_text`.
[[nodiscard]] std::string compact_heading(std::string_view text);

// Total, subtotal, grand total, end of report, report footer, or a label that
// begins with one of the run-together balance words: `import::is_summary_label`.
[[nodiscard]] bool is_total_heading(std::string_view text);

// A non-empty code built from an account name; the same name always gives
// the same code ("UNCODED" when nothing can be built).
[[nodiscard]] std::string synthesise_account_code(std::string_view name);

// The amount word a heading names: Debit, Credits, Debiet, Debit amount (ZAR),
// Saldo, Running balance, Balance LCY (`import::amount_heading_role`).
[[nodiscard]] std::optional<AmountWord> amount_heading_word(std::string_view heading);

struct AmountQualifier {
  std::string currency;              // three upper-case letters
  std::optional<std::string> units;  // "units"
  friend bool operator==(const AmountQualifier&, const AmountQualifier&) = default;
};

// "Debit ZAR", "Debit (LCY)", "Credit (ZAR, units)". Wider than
// `import::amount_heading_qualifier`, which knows only ZAR and LCY: any three
// letters in brackets are read here ("Debit (USD)"), around white space too.
[[nodiscard]] std::optional<AmountQualifier> parse_amount_qualifier(std::string_view heading);

// A heading that carries a currency or unit qualifier of any kind.
[[nodiscard]] bool is_qualified_amount_heading(std::string_view heading);

// "unit", "units", "amount units", "currency", "amount currency",
// "source currency", "functional currency": `import::is_amount_metadata_heading`.
[[nodiscard]] bool is_currency_or_unit_heading(std::string_view heading);

// The cached value of a formula cell as an amount text: empty stays empty;
// at most two places keeps the trimmed text; within 0.0005 of its two-place
// value gives that value; anything else is unreadable (no value).
[[nodiscard]] std::optional<std::string> normalise_money_text(std::string_view text);

}  // namespace ledvik::ledger_source
