/*
 * Tests whether an account's stated balances follow from its debits and credits under one sign
 * convention. Postings are taken in the given order: the first stated balance fixes the opening,
 * and later ones must equal the opening plus all movement so far. The result is a reconciliation,
 * the first divergence, or plain totals where no balance was stated.
 */
#include "ledvik/sample_planning/import/trust/running_balance.hpp"

namespace ledvik::sample_planning {

RunningBalanceOutcome prove_account_running_balance(const std::vector<AccountPosting>& postings,
                                                    SignConvention polarity) {
  Decimal movement_total;
  Decimal debit_total;
  Decimal credit_total;
  std::optional<Decimal> opening;
  std::uint32_t agreed = 0;
  for (const AccountPosting& p : postings) {
    // Taken before this posting is added, so an overflow can report the last balance that still
    // fitted.
    const Decimal last_balance = opening ? opening->checked_add(movement_total).value_or(movement_total) : movement_total;
    const auto movement = polarity == SignConvention::DebitPositive ? p.debit.checked_sub(p.credit)
                                                                    : p.credit.checked_sub(p.debit);
    auto total = movement ? movement_total.checked_add(*movement) : movement;
    auto debits = debit_total.checked_add(p.debit);
    auto credits = credit_total.checked_add(p.credit);
    std::optional<Decimal> expected;
    if (total && opening) {
      if (auto e = opening->checked_add(*total)) expected = *e;
    }
    if (!total || !debits || !credits || (opening && !expected)) {
      // The account leaves the decimal range here: it cannot agree with anything.
      return BalanceDiverged{p.row_number, last_balance.to_text(),
                             p.stated_balance ? p.stated_balance->to_text() : std::string()};
    }
    movement_total = *total;
    debit_total = *debits;
    credit_total = *credits;
    if (!p.stated_balance) continue;
    if (!opening) {
      // Works back to the opening: debits of 50.00 and 25.00 with 175.00 stated on the second give
      // 100.00.
      auto fixed = p.stated_balance->checked_sub(movement_total);
      if (!fixed) return BalanceDiverged{p.row_number, last_balance.to_text(), p.stated_balance->to_text()};
      opening = *fixed;
      continue;
    }
    if (*p.stated_balance != *expected) {
      return BalanceDiverged{p.row_number, expected->to_text(), p.stated_balance->to_text()};
    }
    // The row that fixed the opening is not counted, since it agrees by construction.
    ++agreed;
  }
  if (opening) {
    auto closing = opening->checked_add(movement_total);
    return BalanceReconciled{agreed, polarity, opening->to_text(), closing ? closing->to_text() : std::string()};
  }
  return NoRunningBalance{debit_total.to_text(), credit_total.to_text()};
}

}  // namespace ledvik::sample_planning
