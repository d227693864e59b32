#include "ledvik/ledger_source/mapping/population_summary.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "ledvik/core/threads/in_blocks.hpp"
#include "ledvik/ledger_source/mapping/row_walk.hpp"

namespace ledvik::ledger_source {
namespace {

// Adds the amount unless the sum would overflow, which leaves the total as
// it stood; false then.
bool add_into(Decimal& total, const Decimal& amount) {
  auto sum = total.checked_add(amount);
  if (!sum) return false;
  total = *sum;
  return true;
}

// The codes last inserted into one set: the rows of one account mostly come
// together, or a few accounts take turns.
struct RecentCodes {
  std::array<const std::string*, 8> codes{};
  std::size_t next = 0;
};

// Inserts the text unless it is one of those inserted last.
void insert_code(std::set<std::string>& codes, RecentCodes& recent, const std::string& code) {
  for (const std::string* seen : recent.codes) {
    if (seen != nullptr && *seen == code) return;
  }
  recent.codes[recent.next++ % recent.codes.size()] = &*codes.insert(code).first;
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

namespace {

const Decimal kAmountLimit = Decimal(9'000'000'000'000LL);

// What the rows themselves add up to; the controls are weighed after.
struct RowTally {
  core::interchange::LedgerImportSummary summary;  // its counts, discards and period
  std::set<std::string> accounts;
  Decimal debits;
  Decimal credits;
  bool dated_role = false;
  bool overflowed = false;  // a sum left as it stood: the order of the rows then matters
  // What bounds every partial sum of the sides: their finest scale, and
  // whether each side is within the amount limit.
  unsigned finest_scale = 0;
  bool within_limit = true;
};

RowTally tally_rows(std::span<const ClassifiedRow> rows) {
  RowTally tally;
  core::interchange::LedgerImportSummary& summary = tally.summary;
  RecentCodes last_account;
  for (const ClassifiedRow& row : rows) {
    if (row.fate == RowFate::keep) {
      insert_code(tally.accounts, last_account, row.account_code);
      const Decimal debit = amount_or_zero(row.debit);
      const Decimal credit = amount_or_zero(row.credit);
      if (!add_into(tally.debits, debit)) tally.overflowed = true;
      if (!add_into(tally.credits, credit)) tally.overflowed = true;
      tally.finest_scale = std::max({tally.finest_scale, debit.scale(), credit.scale()});
      if (debit.abs() > kAmountLimit || credit.abs() > kAmountLimit) tally.within_limit = false;
      ++summary.transactions;
      if (debit.is_zero() && credit.is_zero()) {
        ++summary.zero_amount_transactions;
      }
      if (row.account_code_synthesised) ++summary.synthesised_account_codes;
      if (row.date) {
        if (!summary.period_from || *row.date < *summary.period_from) summary.period_from = *row.date;
        if (!summary.period_to || *row.date > *summary.period_to) summary.period_to = *row.date;
      }
      if (row.date_role) tally.dated_role = true;
    } else if (row.fate == RowFate::blocked) {
      ++summary.blocked;
    } else if (auto key = discard_kind_key(row.fate)) {
      ++summary.discarded[std::string(*key)];
    }
  }
  return tally;
}

// The tally of the rows that follow `into`'s, added to it.
void add_tally(RowTally& into, RowTally&& next) {
  core::interchange::LedgerImportSummary& a = into.summary;
  const core::interchange::LedgerImportSummary& b = next.summary;
  a.transactions += b.transactions;
  a.zero_amount_transactions += b.zero_amount_transactions;
  a.synthesised_account_codes += b.synthesised_account_codes;
  a.blocked += b.blocked;
  for (const auto& [kind, count] : b.discarded) a.discarded[kind] += count;
  if (b.period_from && (!a.period_from || *b.period_from < *a.period_from)) a.period_from = b.period_from;
  if (b.period_to && (!a.period_to || *b.period_to > *a.period_to)) a.period_to = b.period_to;
  into.accounts.merge(next.accounts);
  if (!add_into(into.debits, next.debits) || !add_into(into.credits, next.credits)) into.overflowed = true;
  into.overflowed = into.overflowed || next.overflowed;
  into.finest_scale = std::max(into.finest_scale, next.finest_scale);
  into.within_limit = into.within_limit && next.within_limit;
  into.dated_role = into.dated_role || next.dated_role;
}

// Below this the rows are tallied faster on one thread than in quarters.
constexpr std::size_t kRowsTalliedInQuarters = 16'384;

// Every sum of up to `count` sides within the amount limit fits the
// decimal at the scale, so no sum is ever cut to a coarser scale or refused.
bool sums_fit(std::uint64_t count, unsigned scale) {
  Decimal::Magnitude bound = static_cast<Decimal::Magnitude>(count) * 9'000'000'000'000u;
  if (bound > Decimal::kMaxMagnitude) return false;
  for (unsigned s = 0; s < scale; ++s) {
    bound *= 10;
    if (bound > Decimal::kMaxMagnitude) return false;
  }
  return true;
}

// The rows' tally, a large population's quarters side by side. Exact sums
// are the same in any order only while they fit: where a sum of the sides
// could need a coarser scale or be refused, the rows are tallied again in
// order, as one thread takes them.
RowTally tally_population(std::span<const ClassifiedRow> rows) {
  if (rows.size() < kRowsTalliedInQuarters) return tally_rows(rows);
  std::array<RowTally, 4> quarters;
  const std::size_t quarter = rows.size() / 4;
  core::run_in_quarters(rows.size(), [&](std::size_t from, std::size_t to) {
    quarters[from / quarter] = tally_rows(rows.subspan(from, to - from));
  });
  RowTally tally = std::move(quarters[0]);
  for (std::size_t q = 1; q < quarters.size(); ++q) add_tally(tally, std::move(quarters[q]));
  if (tally.overflowed || !tally.within_limit || !sums_fit(tally.summary.transactions, tally.finest_scale)) {
    return tally_rows(rows);
  }
  return tally;
}

}  // namespace

core::interchange::LedgerImportSummary summarise_population(std::span<const ClassifiedRow> rows,
                                                            const AccountControls& controls) {
  RowTally tally = tally_population(rows);
  core::interchange::LedgerImportSummary summary = std::move(tally.summary);
  const std::set<std::string>& accounts = tally.accounts;
  const Decimal& debits = tally.debits;
  const Decimal& credits = tally.credits;
  const bool dated_role = tally.dated_role;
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
  // Every account falls in one group: proved by its controls, differing from
  // them, or not proved by any (none printed, or none that could be checked).
  summary.accounts_without_running_balance = summary.accounts - summary.accounts_reconciled - summary.accounts_diverged;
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
  struct Codes {
    std::set<std::string> kept;
    std::set<std::string> controlled;
  };
  auto gather = [rows](std::size_t from, std::size_t to) {
    Codes codes;
    RecentCodes last_kept;
    RecentCodes last_controlled;
    for (const ClassifiedRow& row : rows.subspan(from, to - from)) {
      if (row.fate == RowFate::keep) {
        insert_code(codes.kept, last_kept, row.account_code);
      } else if (row.fate == RowFate::discardOpeningBalance || row.fate == RowFate::discardClosingBalance ||
                 (row.fate == RowFate::discardAuditTrailTotal && row.control_scope &&
                  row.control_scope->starts_with(kAccountSectionScopePrefix))) {
        insert_code(codes.controlled, last_controlled, row.account_code);
      }
    }
    return codes;
  };
  // A large population's quarters side by side; the codes are sets, so
  // their union is the same in any order.
  Codes all;
  if (rows.size() < kRowsTalliedInQuarters) {
    all = gather(0, rows.size());
  } else {
    std::array<Codes, 4> quarters;
    const std::size_t quarter = rows.size() / 4;
    core::run_in_quarters(rows.size(), [&](std::size_t from, std::size_t to) {
      quarters[from / quarter] = gather(from, to);
    });
    for (Codes& codes : quarters) {
      all.kept.merge(codes.kept);
      all.controlled.merge(codes.controlled);
    }
  }
  const std::set<std::string>& kept = all.kept;
  const std::set<std::string>& controlled = all.controlled;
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
