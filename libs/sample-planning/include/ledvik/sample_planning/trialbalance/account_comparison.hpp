#pragma once
// The trial balance set beside the accepted ledger, account by account, for
// the accounts of one audit section: the report the auditor reviews, records
// and later rebuilds byte for byte.
//
//   auto report = compare_trial_balance_accounts(summaries, reading.lines, scope_codes,
//                                                ComparisonBasis::Movement, true);
//   report->accounts;      // in ascending order of the folded codes
//   report->reconciles;    // every account agrees or has no postings and no movement
//
// Codes are matched after folding: with `literal_codes` by their trimmed,
// ASCII-lower-cased text, otherwise also without white space, "-" and "/".
// An account keyed by its name on one side finds its full name key on the
// other, and (literal codes only) a slash-joined numeric code such as
// 1000/001 finds 1000001. Duplicates are ambiguous and enter no total.
// Pure: the same inputs always give the same report.

#include <string>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"
#include "ledvik/sample_planning/trialbalance/report_records.hpp"
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"

namespace ledvik::sample_planning::trialbalance {

// Fails only when a total leaves the exact decimal range (kAmountsOutOfRange).
[[nodiscard]] Result<TrialBalanceReport> compare_trial_balance_accounts(
    const std::vector<LedgerAccountSummary>& summaries, const std::vector<TrialBalanceAccountLine>& lines,
    const std::vector<std::string>& selected_codes, ComparisonBasis basis, bool literal_codes);

}  // namespace ledvik::sample_planning::trialbalance
