/*
 * Builds the account list by walking the ledger's account groups, adding up each group's postings
 * and sorting the finished summaries. Additions are checked, and the first account that overflows
 * ends the whole list with an error naming its code.
 */
#include "gl_analyser/records/account_summaries.hpp"

#include <algorithm>
#include <string>

namespace ledvik::workpapers {

std::string total_text(const Decimal& value) { return value.is_zero() ? std::string("0.00") : amount_text(value); }

namespace {

Result<AccountSummary> account_summary(const AnalysedLedger& ledger, const std::string& key,
                                       const Positions& positions) {
  // Needs at least one position; the caller skips empty groups. The first posting supplies the
  // account code.
  const AnalysedPosting& first = ledger.postings[positions.front()];
  const auto too_large = [&] { return fail("The totals of account " + first.account_code + " are too large to add."); };
  Decimal debit;
  Decimal credit;
  for (std::uint32_t at : positions) {
    const AnalysedPosting& p = ledger.postings[at];
    // Debits and credits are summed apart and netted only at the end: 100 and 1.25 against 0.25
    // give 101.25, 0.25 and a balance of 101.00.
    auto with_debit = debit.checked_add(p.debit);
    auto with_credit = credit.checked_add(p.credit);
    if (!with_debit || !with_credit) return too_large();
    debit = *with_debit;
    credit = *with_credit;
  }
  auto balance = debit.checked_sub(credit);
  if (!balance) return too_large();
  const auto name = ledger.account_names.find(key);
  return AccountSummary{first.account_code,
                        name == ledger.account_names.end() ? std::string() : name->second,
                        static_cast<std::uint32_t>(positions.size()),
                        total_text(debit),
                        total_text(credit),
                        total_text(*balance)};
}

}  // namespace

Result<std::vector<AccountSummary>> account_summaries(const AnalysedLedger& ledger) {
  std::vector<AccountSummary> accounts;
  accounts.reserve(ledger.account_groups.size());
  for (const auto& [key, positions] : ledger.account_groups) {
    if (positions.empty()) continue;
    LEDVIK_TRY(AccountSummary summary, account_summary(ledger, key, positions));
    accounts.push_back(std::move(summary));
  }
  // Summaries with equal codes keep the order in which their groups were visited.
  std::stable_sort(accounts.begin(), accounts.end(), [](const AccountSummary& a, const AccountSummary& b) {
    return a.account_code < b.account_code;
  });
  return accounts;
}

}  // namespace ledvik::workpapers
