#pragma once
// Column headings reduced to the sixteen ledger fields they name.
//
// A heading is trimmed, cut before a trailing parenthesised note, folded to
// its ASCII letters and digits and looked up as a whole word in a fixed
// English and Afrikaans synonym table:
//
//   canonical_heading_field("Debit (ZAR)")   -> "debit"
//   canonical_heading_field("Lopende saldo") -> "running_balance"
//   canonical_heading_field("(Debit)")       -> none
//
// `account_code_matches` asks whether an account entry carries a code that is
// already in matching form.

#include <optional>
#include <string>
#include <string_view>

namespace ledvik::sample_planning {

// "date", "debit", ... "cost_centre": the keys of a layout proposal's columns.
[[nodiscard]] std::optional<std::string_view> canonical_heading_field(std::string_view heading);

// The folded lookup key of a heading ("" when it folds to nothing or is
// wholly parenthesised).
[[nodiscard]] std::string heading_key(std::string_view heading);

// The number of folded keys the synonym table holds.
[[nodiscard]] std::size_t heading_synonym_count() noexcept;

// True when `entry_code` is present and its matching form under
// `literal_identity` equals `folded_code` byte for byte.
[[nodiscard]] bool account_code_matches(bool literal_identity, std::string_view folded_code,
                                        const std::optional<std::string>& entry_code);

}  // namespace ledvik::sample_planning
