/*
 * Checks the ledger's own printed figures against its classified rows. One check compares a
 * literal account total with the kept postings of its section; the other adds the kept postings of
 * an account to its opening balance and compares the result with its closing balance.
 * prove_account_controls gathers both kinds of line, in parallel for large populations, and then
 * checks the accounts that have exactly one opening and one closing line. Results are differences,
 * so zero means agreement. Where a condition is not met or a sum fails, no entry is written, which
 * means unchecked and not wrong.
 */
#include "ledvik/ledger_source/mapping/account_controls.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "ledvik/core/threads/in_blocks.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {
namespace {

constexpr std::string_view kAccountTotal = "Account total";
constexpr std::string_view kSectionScopePrefix = "account section: rows ";

// Folds only the letters A to Z and depends on no locale; other bytes have to match exactly.
bool equals_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Sums that cannot overflow in practice (each side is bounded by the amount
// limit); an overflow would leave the control unchecked.
std::optional<Decimal> add(const Decimal& a, const Decimal& b) {
  auto sum = a.checked_add(b);
  if (!sum) return std::nullopt;
  return *sum;
}

// Debit minus credit, so a credit balance is negative. A side that cannot be read counts as zero,
// which is why the balance lines are tested for usable amounts before this is called on them.
std::optional<Decimal> net(const ClassifiedRow& row) {
  auto diff = amount_or_zero(row.debit).checked_sub(amount_or_zero(row.credit));
  if (!diff) return std::nullopt;
  return *diff;
}

// The fate alone is not enough: the line must also carry the literal wording, a scope written for
// an account section, no formula, and two sides within the amount limit.
bool is_account_total_line(const ClassifiedRow& row) {
  return row.fate == RowFate::discardAuditTrailTotal && !row.control_formula && row.description &&
         equals_ascii_case(*row.description, kAccountTotal) && row.control_scope &&
         row.control_scope->size() >= kSectionScopePrefix.size() &&
         row.control_scope->starts_with(kSectionScopePrefix) && is_amount_within_limit(row.debit) &&
         is_amount_within_limit(row.credit);
}

// Rows belong together only when sheet, code and name all agree; the same code under another name
// counts as a different account.
bool same_frame(const ClassifiedRow& a, const ClassifiedRow& b) {
  return a.identity.sheet_name == b.identity.sheet_name && a.account_code == b.account_code &&
         a.account_name == b.account_name;
}

// The section heading that opens the total's section, when postings lie between.
std::optional<std::size_t> section_start(std::span<const ClassifiedRow> rows, std::size_t total) {
  const ClassifiedRow& row = rows[total];
  if (row.account_code.empty() || row.account_name.empty()) return std::nullopt;
  bool postings = false;
  // Walks back from the row just above the total and ends without a result at the first row of
  // another account. A total at position 0 has nothing above it.
  for (std::size_t i = total; i-- > 0;) {
    const ClassifiedRow& r = rows[i];
    if (!same_frame(r, row)) return std::nullopt;
    switch (r.fate) {
      case RowFate::keep: postings = true; break;
      // A closing balance or an earlier total has already ended a stretch of postings, so this
      // total must not reach across it.
      case RowFate::discardClosingBalance:
      case RowFate::discardAuditTrailTotal: return std::nullopt;
      // The nearest heading decides. With no kept row between it and the total there is nothing to
      // compare, and the total is left unchecked.
      case RowFate::discardSectionHeading: return postings ? std::optional<std::size_t>(i) : std::nullopt;
      default: break;
    }
  }
  return std::nullopt;
}

void check_section_total(std::span<const ClassifiedRow> rows, std::size_t total, AccountControls& out) {
  auto start = section_start(rows, total);
  if (!start) return;
  Decimal debits;
  Decimal credits;
  for (std::size_t i = *start + 1; i < total; ++i) {
    // A blocked row might hold an amount, so a sum without it would prove nothing. The backward
    // walk lets such rows pass; they are caught here.
    if (rows[i].fate == RowFate::blocked) return;
    if (rows[i].fate != RowFate::keep) continue;
    auto d = add(debits, amount_or_zero(rows[i].debit));
    auto c = add(credits, amount_or_zero(rows[i].credit));
    if (!d || !c) return;
    debits = *d;
    credits = *c;
  }
  // Printed total minus the sum of the postings, for each side on its own: a printed debit of 50
  // over postings of 30 gives 20.
  auto dd = amount_or_zero(rows[total].debit).checked_sub(debits);
  auto cd = amount_or_zero(rows[total].credit).checked_sub(credits);
  if (!dd || !cd) return;
  out.section_totals[total] = SectionTotalCheck{*dd, *cd};
}

// A balance line must have text on at least one side, because two blank sides would otherwise be
// taken as a balance of zero.
bool usable_balance_line(const ClassifiedRow& row) {
  return !row.date && !row.control_formula && is_amount_within_limit(row.debit) &&
         is_amount_within_limit(row.credit) && (!trimmed(row.debit).empty() || !trimmed(row.credit).empty());
}

// The group holds the positions of the rows with this account code. A return before the last line
// leaves the account without an entry.
void check_balance_pair(std::span<const ClassifiedRow> rows, const std::string& code,
                        const std::vector<std::size_t>& group, AccountControls& out) {
  std::optional<std::size_t> opening;
  std::optional<std::size_t> closing;
  std::size_t openings = 0;
  std::size_t closings = 0;
  std::size_t kept = 0;
  for (std::size_t p : group) {
    switch (rows[p].fate) {
      case RowFate::discardOpeningBalance: ++openings; opening = p; break;
      case RowFate::discardClosingBalance: ++closings; closing = p; break;
      case RowFate::keep: ++kept; break;
      default: break;
    }
  }
  // With two openings or closings it would be unclear which one applies, and without a kept row
  // there is no movement to check.
  if (openings != 1 || closings != 1 || kept == 0) return;
  const ClassifiedRow& open = rows[*opening];
  const ClassifiedRow& close = rows[*closing];
  // The opening must come first both in position and in original row number, so reordered rows are
  // not paired.
  if (*opening >= *closing || open.identity.original_row_number >= close.identity.original_row_number) return;
  if (!usable_balance_line(open) || !usable_balance_line(close)) return;
  if (open.identity.sheet_name != close.identity.sheet_name || open.account_name != close.account_name) return;
  // Each kept posting has to lie strictly between the two lines, on the same sheet and under the
  // same account name. One posting outside would make the sum cover something other than the
  // printed balances.
  for (std::size_t p : group) {
    if (rows[p].fate != RowFate::keep) continue;
    if (p <= *opening || p >= *closing || rows[p].identity.sheet_name != open.identity.sheet_name ||
        rows[p].account_name != open.account_name) {
      return;
    }
  }
  // Blocked rows do not prevent the comparison; they only mark its result as incomplete. A
  // carrying row of another account between the two lines does end the check.
  bool complete = true;
  for (std::size_t i = *opening + 1; i < *closing; ++i) {
    const ClassifiedRow& r = rows[i];
    if (r.identity.sheet_name != open.identity.sheet_name) return;
    const bool carries = r.fate == RowFate::keep || r.fate == RowFate::discardOpeningBalance ||
                         r.fate == RowFate::discardClosingBalance || r.fate == RowFate::discardSectionHeading;
    if (carries && !r.account_code.empty() && r.account_code != code) return;
    if (r.fate == RowFate::blocked) complete = false;
  }
  // The loop above saw just the rows between the balance lines; this one also finds blocked rows
  // of the account before or after them.
  for (std::size_t p : group) {
    if (rows[p].fate == RowFate::blocked) complete = false;
  }
  // Opening net plus each kept net, less the closing net. An opening debit of 100 with postings of
  // 50 debit and 30 credit comes to 120; a closing debit of 120 gives zero, and one of 110 gives
  // 10.
  auto difference = net(open);
  if (!difference) return;
  for (std::size_t p : group) {
    if (rows[p].fate != RowFate::keep) continue;
    auto n = net(rows[p]);
    if (!n) return;
    auto sum = add(*difference, *n);
    if (!sum) return;
    difference = *sum;
  }
  auto closing_net = net(close);
  if (!closing_net) return;
  auto result = difference->checked_sub(*closing_net);
  if (!result) return;
  out.balance_pairs[code] = BalancePairCheck{*opening, *closing, *result, complete};
}

}  // namespace

Decimal amount_or_zero(std::string_view text) {
  // Most sides are "0" or a plain amount written by the classification:
  // read as the money reader would read them, without its copies.
  if (text == "0") return Decimal{};
  // If the plain parse fails, the text still goes to the money reader below, and text that neither
  // can read becomes zero.
  if (is_plain_amount_text(text)) {
    if (auto value = Decimal::parse(text)) return *value;
  }
  return import::parse_money(text).value_or(Decimal{});
}

namespace {

// The opening and closing balance lines read with one account code.
struct BalanceLines {
  std::size_t openings = 0;
  std::size_t closings = 0;
};

// The balance lines of each account code and the literal account totals
// checked, over the rows from `from` to `to`.
struct Gathered {
  std::map<std::string, BalanceLines> lines;
  std::map<std::size_t, SectionTotalCheck> section_totals;
};

// Takes all the rows and not just its range, because the check of a total near the start of a
// range walks back into the rows before it.
Gathered gather_accounts(std::span<const ClassifiedRow> rows, std::size_t from, std::size_t to) {
  Gathered out;
  AccountControls totals;
  for (std::size_t i = from; i < to; ++i) {
    if (is_account_total_line(rows[i])) check_section_total(rows, i, totals);
    const RowFate fate = rows[i].fate;
    if (fate != RowFate::discardOpeningBalance && fate != RowFate::discardClosingBalance) continue;
    const std::string& code = rows[i].account_code;
    if (code.empty()) continue;
    // Entries arise only from balance lines, so an account without any never appears in the map.
    BalanceLines& lines = out.lines[code];
    ++(fate == RowFate::discardOpeningBalance ? lines.openings : lines.closings);
  }
  out.section_totals = std::move(totals.section_totals);
  return out;
}

using Groups = std::map<std::string, std::vector<std::size_t>>;

// The rows, in order, of each code of `paired` over the rows from `from` to `to`.
Groups gather_groups(std::span<const ClassifiedRow> rows, std::size_t from, std::size_t to,
                     const std::map<std::string, BalanceLines>& paired) {
  Groups out;
  // Rows of one account usually follow each other, so the last lookup is remembered. A null last
  // with last_code set means that this code is not paired, and the rest of its run is skipped
  // without another lookup. Pointers into the map stay valid as it grows, since std::map does not
  // move its elements.
  std::vector<std::size_t>* last = nullptr;
  const std::string* last_code = nullptr;
  for (std::size_t i = from; i < to; ++i) {
    const std::string& code = rows[i].account_code;
    if (code.empty()) continue;
    if (last_code == nullptr || *last_code != code) {
      if (!paired.contains(code)) {
        last = nullptr;
        last_code = &code;
        continue;
      }
      auto at = out.try_emplace(code).first;
      last = &at->second;
      last_code = &at->first;
    }
    if (last != nullptr) last->push_back(i);
  }
  return out;
}

// Below this the rows are gathered faster on one thread than in quarters.
constexpr std::size_t kRowsGatheredInQuarters = 16'384;

}  // namespace

AccountControls prove_account_controls(std::span<const ClassifiedRow> rows) {
  AccountControls out;
  // Gathering only reads the rows: a large population's quarters side by
  // side, each account's counts then added and its rows joined in quarter
  // order. Only an account with one opening and one closing line can form a
  // balance pair, so only such accounts have their rows gathered.
  const bool in_quarters = rows.size() >= kRowsGatheredInQuarters;
  // Used as a divisor only on the parallel path, where there are at least 16,384 rows, so it is
  // not zero there.
  const std::size_t quarter = rows.size() / 4;
  Gathered all;
  if (!in_quarters) {
    all = gather_accounts(rows, 0, rows.size());
  } else {
    std::array<Gathered, 4> quarters;
    core::run_in_quarters(rows.size(), [&](std::size_t from, std::size_t to) {
      // The start of the block picks the slot: with 16,384 rows a quarter is 4,096, and a start of
      // 8,192 goes to slot 2. Each block has to land in its own slot, since the slots are written
      // without a lock.
      quarters[from / quarter] = gather_accounts(rows, from, to);
    });
    all = std::move(quarters[0]);
    for (std::size_t q = 1; q < quarters.size(); ++q) {
      for (const auto& [code, lines] : quarters[q].lines) {
        BalanceLines& into = all.lines[code];
        into.openings += lines.openings;
        into.closings += lines.closings;
      }
      // The keys are row positions and each row belongs to one block, so merging meets no equal
      // keys.
      all.section_totals.merge(quarters[q].section_totals);
    }
  }
  out.section_totals = std::move(all.section_totals);
  // This has to wait until the counts are added up: an opening in the first quarter and its
  // closing in the last look incomplete within each quarter.
  std::erase_if(all.lines, [](const auto& entry) { return entry.second.openings != 1 || entry.second.closings != 1; });
  // The section totals are already in the result, so they are returned even when no account can
  // form a pair.
  if (all.lines.empty()) return out;
  Groups groups;
  if (!in_quarters) {
    groups = gather_groups(rows, 0, rows.size(), all.lines);
  } else {
    std::array<Groups, 4> quarters;
    core::run_in_quarters(rows.size(), [&](std::size_t from, std::size_t to) {
      // The blocks share all.lines, which is only read while they run.
      quarters[from / quarter] = gather_groups(rows, from, to, all.lines);
    });
    groups = std::move(quarters[0]);
    for (std::size_t q = 1; q < quarters.size(); ++q) {
      for (auto& [code, group] : quarters[q]) {
        std::vector<std::size_t>& into = groups[code];
        // Appending in quarter order keeps the positions of each account ascending, as they would
        // be from a single pass.
        into.insert(into.end(), group.begin(), group.end());
      }
    }
  }
  for (const auto& [code, group] : groups) check_balance_pair(rows, code, group, out);
  return out;
}

}  // namespace ledvik::ledger_source
