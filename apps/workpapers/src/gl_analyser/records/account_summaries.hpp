#pragma once
// The account list of the GL analyser: one summary per account of the
// analysed ledger, in byte order of the account codes ("10", "100", "2").
//
//   LEDVIK_TRY(std::vector<AccountSummary> accounts, account_summaries(ledger));
//
// The totals are exact sums written with two decimals ("0.00" when zero,
// "-125.00" when negative); the name is the ledger's for the account, empty
// when it has none.

#include <string>
#include <vector>

#include "gl_analyser/analysed_ledger/analysed_ledger.hpp"
#include "ledvik/core/result.hpp"
#include "paper/analyser_records.hpp"

namespace ledvik::workpapers {

// A sum with two decimals: "0.00" for zero, "-125.00" when negative.
[[nodiscard]] std::string total_text(const Decimal& value);

// Fails only when an account's totals are too large to add.
[[nodiscard]] Result<std::vector<AccountSummary>> account_summaries(const AnalysedLedger& ledger);

}  // namespace ledvik::workpapers
