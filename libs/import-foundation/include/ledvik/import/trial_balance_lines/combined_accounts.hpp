#pragma once
// Combined account identities and slash dates.
//
// Many trial balances put code and name in one column ("1000 Bank",
// "1000 001 Sundry debtors"). resolve_combined_accounts splits every entry of
// such a column the one obvious way, or the whole sheet consistently the
// second way (two-token codes), or refuses the sheet: a split is never guessed
// entry by entry.
//
//   resolve_combined_accounts({"1000 Bank", "2000 Debtors"})
//     -> {{"1000", "Bank"}, {"2000", "Debtors"}}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::import {

struct CombinedAccount {
  std::string code;
  std::string name;
  friend bool operator==(const CombinedAccount&, const CombinedAccount&) = default;
};

// Every entry's code and name in entry order, or the one refusal message.
[[nodiscard]] Result<std::vector<CombinedAccount>> resolve_combined_accounts(
    const std::vector<std::string>& entries);

// The identity two combined codes share when they name one account: the code
// without its white space, lower-cased ("1000 001" and "1000001" are one).
[[nodiscard]] std::string combined_account_identity(std::string_view code);

// Whether the accepted rows of a combined-column source keep distinct
// identities (a row without a code has none). The split itself is the
// layout's; this only refuses two rows that became one account.
[[nodiscard]] bool check_combined_account_rows(const std::vector<std::string_view>& accepted_codes);

// Non-empty segments of ASCII letters and digits between '.', '/' and '-'.
[[nodiscard]] bool is_account_code_shape(std::string_view text);

// "1000/010 /001 Bank charges" gives code "1000/010 /001" and name "Bank
// charges". Such entries exist only to be recognised: the resolution refuses them.
[[nodiscard]] std::optional<CombinedAccount> split_slash_continued_code(std::string_view text);

// Exactly "dd/mm/yyyy" (or "mm/dd/yyyy" when the day does not come first).
[[nodiscard]] std::optional<Date> parse_slash_date(std::string_view text, bool day_first);

// The write of a byte-counting sink: adds the length to the total, or fails
// with "Evidence size overflow" and leaves the total unchanged.
[[nodiscard]] Result<void> add_evidence_size(std::uint64_t& total, std::string_view bytes);

}  // namespace ledvik::import
