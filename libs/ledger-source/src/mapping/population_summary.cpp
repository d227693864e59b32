#include "ledvik/ledger_source/mapping/population_summary.hpp"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "ledvik/ledger_source/mapping/row_walk.hpp"

namespace ledvik::ledger_source {
namespace {

void add_into(Decimal& total, const Decimal& amount) {
  // Totals are bounded by the amount limit times the row limit, far inside
  // the decimal's range; an overflow would leave the total as it stood.
  if (auto sum = total.checked_add(amount)) total = *sum;
}

// Inserts the text unless it is the one inserted last: the rows of one
// account mostly come together.
void insert_code(std::set<std::string>& codes, const std::string*& last, const std::string& code) {
  if (last != nullptr && *last == code) return;
  last = &*codes.insert(code).first;
}

}  // namespace

std::optional<std::string_view> discard_kind_key(RowFate fate) noexcept {
  switch (fate) {
    case RowFate::discardOpeningBalance: return "OPENING_BALANCE";
    case RowFate::discardClosingBalance: return "CLOSING_BALANCE";
    case RowFate::discardSectionHeading: return "SECTION_HEADING";
    case RowFate::discardAuditTrailTotal: return "AUDIT_TRAIL_TOTAL";
    case RowFate::discardPageHeader: return "PAGE_HEADER";
    case RowFate::discardTitle: return "TITLE";
    case RowFate::keep:
    case RowFate::blocked: return std::nullopt;
  }
  return std::nullopt;
}

core::interchange::LedgerImportSummary summarise_population(std::span<const ClassifiedRow> rows,
                                                            const std::vector<ColumnAssignment>& columns,
                                                            const AccountControls& controls) {
  core::interchange::LedgerImportSummary summary;
  std::set<std::string> accounts;
  const std::string* last_account = nullptr;
  Decimal debits;
  Decimal credits;
  bool dated_role = false;
  for (const ClassifiedRow& row : rows) {
    if (row.fate == RowFate::keep) {
      insert_code(accounts, last_account, row.account_code);
      const Decimal debit = amount_or_zero(row.debit);
      const Decimal credit = amount_or_zero(row.credit);
      add_into(debits, debit);
      add_into(credits, credit);
      ++summary.transactions;
      if (debit.is_zero() && credit.is_zero()) {
        ++summary.zero_amount_transactions;
      }
      if (row.account_code_synthesised) ++summary.synthesised_account_codes;
      if (row.date) {
        if (!summary.period_from || *row.date < *summary.period_from) summary.period_from = *row.date;
        if (!summary.period_to || *row.date > *summary.period_to) summary.period_to = *row.date;
      }
      if (row.date_role) dated_role = true;
    } else if (row.fate == RowFate::blocked) {
      ++summary.blocked;
    } else if (auto key = discard_kind_key(row.fate)) {
      ++summary.discarded[std::string(*key)];
    }
  }
  for (const auto& [kind, count] : summary.discarded) summary.discarded_total += count;
  summary.accounts = accounts.size();
  summary.debit_total = debits.to_text();
  summary.credit_total = credits.to_text();
  summary.balanced = debits == credits;

  std::set<std::string> broken;
  for (const auto& [position, check] : controls.section_totals) {
    if (!check.debit_difference.is_zero() || !check.credit_difference.is_zero()) {
      broken.insert(rows[position].account_code);
    }
  }
  for (const std::string& code : accounts) {
    if (broken.contains(code)) {
      ++summary.accounts_diverged;
      continue;
    }
    auto pair = controls.balance_pairs.find(code);
    if (pair == controls.balance_pairs.end()) continue;
    if (!pair->second.difference.is_zero()) {
      ++summary.accounts_diverged;
    } else if (pair->second.complete) {
      ++summary.accounts_reconciled;
    }
  }
  summary.accounts_without_running_balance = has_role(columns, AssignmentRole::cumulative) ? 0 : summary.accounts;
  summary.reconciliation_complete =
      summary.blocked == 0 && summary.accounts >= 1 && summary.accounts_reconciled == summary.accounts;
  summary.interchange_version = std::string(dated_role ? core::interchange::version_dates
                                                       : core::interchange::version_plain);
  return summary;
}

std::vector<SynthesisedAccount> find_synthesised_accounts(std::span<const ClassifiedRow> rows) {
  std::map<std::pair<std::string, std::string>, std::uint64_t> postings;
  for (const ClassifiedRow& row : rows) {
    if (row.fate == RowFate::keep && row.account_code_synthesised) ++postings[{row.account_code, row.account_name}];
  }
  std::vector<SynthesisedAccount> out;
  out.reserve(postings.size());
  for (const auto& [account, count] : postings) out.push_back(SynthesisedAccount{account.first, account.second, count});
  return out;
}

std::uint64_t count_accounts_without_controls(std::span<const ClassifiedRow> rows) {
  std::set<std::string> kept;
  std::set<std::string> controlled;
  const std::string* last_kept = nullptr;
  const std::string* last_controlled = nullptr;
  for (const ClassifiedRow& row : rows) {
    if (row.fate == RowFate::keep) {
      insert_code(kept, last_kept, row.account_code);
    } else if (row.fate == RowFate::discardOpeningBalance || row.fate == RowFate::discardClosingBalance ||
               (row.fate == RowFate::discardAuditTrailTotal && row.control_scope &&
                row.control_scope->starts_with(kAccountSectionScopePrefix))) {
      insert_code(controlled, last_controlled, row.account_code);
    }
  }
  std::uint64_t without = 0;
  for (const std::string& code : kept) {
    if (!controlled.contains(code)) ++without;
  }
  return without;
}

std::vector<ClassifiedRow> kept_row_copies(std::span<const ClassifiedRow> rows) {
  std::vector<ClassifiedRow> out;
  for (const ClassifiedRow& row : rows) {
    if (row.fate == RowFate::keep) out.push_back(row);
  }
  return out;
}

std::vector<ClassifiedRow> first_rows(std::span<const ClassifiedRow> rows, std::size_t count) {
  return std::vector<ClassifiedRow>(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(std::min(count, rows.size())));
}

}  // namespace ledvik::ledger_source
