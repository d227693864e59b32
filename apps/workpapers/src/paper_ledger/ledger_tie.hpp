#pragma once
// The tie of a paper's accounts to the cleaned general ledger that the ledger
// tidy left in the engagement folder: what the ledger moved on each account
// over the year, with one notice for the user. A missing or unusable ledger
// is an answer (source "missing" and why), not a failure.
//
//   LedgerTieResult tie = tie_paper_accounts(folder / cleaned_ledger_file_name, {"4000", "4000/01"});
//   tie.accounts[0].ledger_moved;   // "120.50": exact, as precise as its most precise amount
//
// Account codes match under the compact match fold (white space, "-" and "/"
// dropped, letter case ignored), so 4000-01, 4000 01 and 400001 are one
// account. Nothing is written.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::workpapers {

struct LedgerTieAccount {
  std::string account_code;  // the paper's code, trimmed
  std::string account_name;  // the first non-empty name among its records
  std::string ledger_moved;  // exact decimal text
  friend bool operator==(const LedgerTieAccount&, const LedgerTieAccount&) = default;
};

struct LedgerTieResult {
  std::string notice;
  std::string source;  // "cleaned-gl" or "missing"
  std::vector<LedgerTieAccount> accounts;
  std::optional<bool> balanced;
  std::optional<std::string> debit_total;
  std::optional<std::string> credit_total;
  friend bool operator==(const LedgerTieResult&, const LedgerTieResult&) = default;
};

constexpr auto record_schema(records::For<LedgerTieAccount>) {
  namespace r = records;
  using A = LedgerTieAccount;
  return r::schema<A>("struct LedgerTieAccount", r::Unknown::Ignore,
                      r::required("accountCode", &A::account_code, r::text),
                      r::required("accountName", &A::account_name, r::text),
                      r::required("ledgerMoved", &A::ledger_moved, r::text));
}

constexpr auto record_schema(records::For<LedgerTieResult>) {
  namespace r = records;
  using T = LedgerTieResult;
  using r::Absent;
  return r::schema<T>("struct LedgerTieResult", r::Unknown::Ignore, r::required("notice", &T::notice, r::text),
                      r::required("source", &T::source, r::text),
                      r::required("accounts", &T::accounts, r::list(r::record<LedgerTieAccount>)),
                      r::optional("balanced", &T::balanced, r::boolean, Absent::WriteNull),
                      r::optional("debitTotal", &T::debit_total, r::text, Absent::WriteNull),
                      r::optional("creditTotal", &T::credit_total, r::text, Absent::WriteNull));
}

inline constexpr std::string_view no_account_codes_notice =
    "There are no account codes on this paper to tie to the general ledger.";

// The notice of a ledger that could not be used.
[[nodiscard]] std::string ledger_tie_refusal_notice(LedgerRefusal refusal);

// The tie of the decoded ledger; the codes as the paper gives them.
[[nodiscard]] LedgerTieResult tie_ledger(const CleanedLedgerFile& ledger, const std::vector<std::string>& codes);

// The tie of the ledger at `path`, read through the GL analyser's reader; no
// codes kept answers at once, without opening the ledger.
[[nodiscard]] LedgerTieResult tie_paper_accounts(const std::filesystem::path& path,
                                                 const std::vector<std::string>& codes);

}  // namespace ledvik::workpapers
