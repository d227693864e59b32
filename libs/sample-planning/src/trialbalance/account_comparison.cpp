/*
 * Reconciles trial balance lines with ledger account summaries, one account at a time. Both sides
 * are first keyed by folded account code into maps that point into the caller's vectors. Two
 * passes then move entries to a shared key, by name and by slash-joined number. A last loop looks
 * each reported key up on both sides, picks an outcome and adds to the running totals. The order
 * matters: duplicates must be known before a key moves, and the selected set must follow each
 * move, because it decides what is reported. A sum outside the decimal range fails the whole
 * report.
 */
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"

#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {

namespace t = ledvik::text;

using LedgerMap = std::map<std::string, const LedgerAccountSummary*>;
using LineMap = std::map<std::string, const TrialBalanceAccountLine*>;
using Tally = std::map<std::string, std::size_t, std::less<>>;

std::string_view trimmed(std::string_view text) { return t::trim_white_space(text); }

// A missing name and a blank one both come out empty, so callers test just for empty. The view
// points into the account's own string and must not outlive it.
std::string_view trimmed_name(const std::optional<std::string>& name) {
  return name ? trimmed(*name) : std::string_view();
}

// These overloads let the templates below read a ledger entry and a trial balance entry in the
// same way.
std::string_view name_of(const LedgerAccountSummary* s) { return trimmed_name(s->account_name); }
std::string_view name_of(const TrialBalanceAccountLine* l) { return trimmed_name(l->name); }
std::string_view code_of(const LedgerAccountSummary* s) { return s->account_code; }
std::string_view code_of(const TrialBalanceAccountLine* l) { return l->code; }

// Counts map entries rather than input rows: rows that fell on the same key count once, under the
// name of the last row. Names are compared exactly apart from outer white space.
template <class Map>
Tally name_tally(const Map& map) {
  Tally tally;
  for (const auto& [key, entry] : map) {
    const std::string_view name = name_of(entry);
    if (!name.empty()) ++tally[std::string(name)];
  }
  return tally;
}

std::size_t count_of(const Tally& tally, std::string_view name) {
  const auto at = tally.find(name);
  return at == tally.end() ? 0 : at->second;
}

// Inserts the new key just when the old one was selected, so moving an account never adds one that
// nobody asked for.
void replace_selected(std::set<std::string>& selected, const std::string& from, const std::string& to) {
  if (selected.erase(from) > 0) selected.insert(to);
}

class Comparison {
 public:
  // Compact folding makes 1000-01 and 1000 01 the same key; Plain keeps them apart.
  explicit Comparison(bool literal) : fold_(literal ? t::MatchFold::Plain : t::MatchFold::Compact) {}

  [[nodiscard]] std::string fold(std::string_view text) const { return t::fold_match_text(text, fold_); }

  // Moves an account keyed by its name's short key on side `own` to the full
  // key, when the other side holds that full key for the same name.
  template <class Own, class Other>
  void move_name_keys(Own& own, const Other& other, const Tally& own_tally, const Tally& other_tally,
                      std::set<std::string>& selected) {
    // The keys are copied first because the loop erases from and inserts into the map it would
    // otherwise be walking.
    std::vector<std::string> keys;
    for (const auto& entry : own) keys.push_back(entry.first);
    for (const std::string& k : keys) {
      if (ambiguous.contains(k)) continue;
      const auto at = own.find(k);
      if (at == own.end()) continue;
      const std::string name(name_of(at->second));
      // A name identifies an account here only when it occurs exactly once on each side; otherwise
      // the match could join two different accounts.
      if (name.empty() || count_of(own_tally, name) != 1 || count_of(other_tally, name) != 1) continue;
      const std::string short_key = import::canonical_account_code(name);
      const std::string full_key = import::account_key(name);
      const std::string s = fold(short_key);
      const std::string f = fold(full_key);
      // Skips an entry not keyed by its name's short key, and one whose short and full keys fold
      // to the same text, where there is nothing to move.
      if (k != s || k == f) continue;
      // The target key must be free: emplace does not replace an existing entry, so the account
      // erased below would be lost.
      if (ambiguous.contains(f) || own.contains(f)) continue;
      if (!import::is_name_key_of(code_of(at->second), short_key, name)) continue;
      const auto there = other.find(f);
      if (there == other.end() || name_of(there->second) != name) continue;
      if (!import::is_name_key_of(code_of(there->second), full_key, name)) continue;
      // The pointer is copied out before erase, which invalidates the iterator.
      const auto entry = at->second;
      own.erase(at);
      own.emplace(f, entry);
      replace_selected(selected, k, f);
    }
  }

  // Folded keys met more than once on one side. The comparison fills this while keying; an account
  // under such a key is never moved, and its amounts are left out of the totals.
  std::set<std::string> ambiguous;

 private:
  t::MatchFold fold_;
};

// All ASCII digits groups under itself; digits/digits under the two joined.
std::optional<std::string> numeric_key(std::string_view key) {
  const std::string_view k = trimmed(key);
  if (t::is_all_ascii_digits(k)) return std::string(k);
  // Splits at the first slash, so a code with a second slash keeps it in the later part and gets
  // no key. 1000/001 gives 1000001, the same as the plain code 1000001.
  const std::size_t slash = k.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view before = k.substr(0, slash);
  const std::string_view after = k.substr(slash + 1);
  if (!t::is_all_ascii_digits(before) || !t::is_all_ascii_digits(after)) return std::nullopt;
  return std::string(before) + std::string(after);
}

// A group can hold several codes, as 1000/001 and 10/00001 both join to 1000001. They are all kept
// so that the caller can see the clash and leave them unpaired.
template <class Map>
std::map<std::string, std::vector<std::string>> numeric_groups(const Map& map) {
  std::map<std::string, std::vector<std::string>> groups;
  for (const auto& entry : map) {
    if (auto key = numeric_key(entry.first)) groups[*key].push_back(entry.first);
  }
  return groups;
}

// Running sums over the reported accounts. The range flag is never set back to true, so one check
// after several additions is enough.
struct Totals {
  Decimal trial_balance;
  Decimal ledger_movement;
  Decimal opening;
  Decimal expected_closing;
  Decimal difference;
  bool in_range = true;

  void add(Decimal& sum, const Decimal& amount) {
    auto next = sum.checked_add(amount);
    if (!next) {
      in_range = false;
      return;
    }
    sum = *next;
  }
};

}  // namespace

// An unreadable ledger amount, a duplicate or a missing account becomes that account's outcome;
// the call itself fails only when an amount leaves the decimal range.
Result<TrialBalanceReport> compare_trial_balance_accounts(const std::vector<LedgerAccountSummary>& summaries,
                                                          const std::vector<TrialBalanceAccountLine>& lines,
                                                          const std::vector<std::string>& selected_codes,
                                                          ComparisonBasis basis, bool literal_codes) {
  Comparison comparison(literal_codes);
  const bool opening_basis = basis == ComparisonBasis::OpeningPlusMovement;

  // 1. The selected set.
  std::set<std::string> selected;
  // Selected codes are folded like the account codes, or they would not find their keys; repeats
  // collapse in the set.
  for (const auto& code : selected_codes) selected.insert(comparison.fold(code));

  // 2. Keying; a key met twice on either side is ambiguous.
  LedgerMap ledger;
  LineMap line_map;
  for (const auto& summary : summaries) {
    // The later row replaces the earlier one, but the ambiguous mark keeps its amount from being
    // used. Its code and name can still be shown.
    auto [at, inserted] = ledger.insert_or_assign(comparison.fold(summary.account_code), &summary);
    if (!inserted) comparison.ambiguous.insert(at->first);
  }
  for (const auto& line : lines) {
    auto [at, inserted] = line_map.insert_or_assign(comparison.fold(line.code), &line);
    if (!inserted) comparison.ambiguous.insert(at->first);
  }

  // 3-5. Accounts keyed by their names.
  const Tally ledger_tally = name_tally(ledger);
  // Both tallies are taken before either move and stay right afterwards, since moving an entry
  // changes its key and not its name.
  const Tally line_tally = name_tally(line_map);
  comparison.move_name_keys(line_map, ledger, line_tally, ledger_tally, selected);
  comparison.move_name_keys(ledger, line_map, ledger_tally, line_tally, selected);

  // 6. Slash-joined numeric codes.
  if (literal_codes) {
    const auto ledger_groups = numeric_groups(ledger);
    const auto line_groups = numeric_groups(line_map);
    for (const auto& [numeric, ledger_keys] : ledger_groups) {
      const auto there = line_groups.find(numeric);
      // Pairs only one code with one code; with several on either side the number does not tell
      // which belong together.
      if (there == line_groups.end() || ledger_keys.size() != 1 || there->second.size() != 1) continue;
      const std::string& l = ledger_keys.front();
      const std::string& k = there->second.front();
      // Leaves codes that already match, or whose key is in use on the opposite side. If the
      // ledger already held k, the emplace below would drop the moved account.
      if (l == k || line_map.contains(l) || ledger.contains(k)) continue;
      if (comparison.ambiguous.contains(l) || comparison.ambiguous.contains(k)) continue;
      const auto summary_at = ledger.find(l);
      const auto line_at = line_map.find(k);
      if (summary_at == ledger.end() || line_at == line_map.end()) continue;
      const std::string_view ledger_name = name_of(summary_at->second);
      const std::string_view line_name = name_of(line_at->second);
      // Names can only veto a pairing, and only when both sides have one: Debtors pairs with
      // DEBTORS but not with Creditors.
      if (!ledger_name.empty() && !line_name.empty() && !t::equals_ignore_ascii_case(ledger_name, line_name)) continue;
      const auto summary = summary_at->second;
      ledger.erase(summary_at);
      // The ledger account takes the line's key, so selecting 1000001 now reports 1000/001.
      ledger.emplace(k, summary);
      replace_selected(selected, l, k);
    }
  }

  // 7. The accounts to report.
  std::vector<std::string> codes;
  // Without a selection the ledger decides, and lines that have no ledger account are not
  // reported. Either way the accounts come out in key order.
  if (!selected.empty()) {
    codes.assign(selected.begin(), selected.end());
  } else {
    for (const auto& entry : ledger) codes.push_back(entry.first);
  }

  // 8. One comparison per account.
  TrialBalanceReport report;
  report.basis = basis;
  Totals totals;
  bool all_agree = true;
  for (const std::string& c : codes) {
    const auto line_at = line_map.find(c);
    const auto summary_at = ledger.find(c);
    const TrialBalanceAccountLine* line = line_at == line_map.end() ? nullptr : line_at->second;
    const LedgerAccountSummary* summary = summary_at == ledger.end() ? nullptr : summary_at->second;
    const bool ambiguous = comparison.ambiguous.contains(c);
    const bool not_stated = line != nullptr && line->current_not_stated;

    AccountComparison account;
    std::optional<Decimal> current;
    Decimal opening;
    // Filled only from a line whose amount may be used, so the later tests on current also keep
    // ambiguous and unstated amounts out of the totals.
    if (line != nullptr && !ambiguous && !not_stated) {
      current = line->current;
      if (opening_basis) {
        if (line->prior) {
          opening = *line->prior;
        } else {
          account.opening_blank_read_as_nil = true;
        }
      }
    }
    std::optional<Decimal> movement;
    bool unreadable = false;
    if (summary != nullptr && !ambiguous) {
      movement = parse_decimal_text(summary->net_movement);
      unreadable = !movement;
    }

    std::optional<Decimal> expected;
    std::optional<Decimal> difference;
    // The order of these cases is a precedence: ambiguity hides everything else, and an unstated
    // amount comes before an unreadable or missing ledger account. Past the missing line case,
    // current is sure to hold a value.
    if (ambiguous) {
      account.outcome = ComparisonOutcome::AmbiguousAccount;
    } else if (not_stated) {
      account.outcome = ComparisonOutcome::CurrentAmountNotStated;
    } else if (summary != nullptr && unreadable) {
      account.outcome = ComparisonOutcome::InvalidLedgerAmount;
    } else if (line == nullptr) {
      account.outcome =
          summary != nullptr ? ComparisonOutcome::MissingFromTrialBalance : ComparisonOutcome::MissingFromLedger;
    } else if (summary == nullptr) {
      // No ledger account is acceptable when nothing moved: an opening of 50 and a current amount
      // of 50, or a current amount of 0 on the movement basis, where opening stays nil.
      if (*current == opening) {
        account.outcome = ComparisonOutcome::NoPostingsNoMovement;
        expected = opening;
        difference = Decimal(0);
      } else {
        account.outcome = ComparisonOutcome::MissingFromLedger;
      }
    } else {
      // On the movement basis opening is nil, so closing equals the movement. The difference is
      // trial balance less closing: 100 against 0 + 60 gives 40.
      auto closing = opening.checked_add(*movement);
      if (!closing) return fail(std::string(kAmountsOutOfRange));
      auto diff = current->checked_sub(*closing);
      if (!diff) return fail(std::string(kAmountsOutOfRange));
      expected = *closing;
      difference = *diff;
      account.outcome = diff->is_zero() ? ComparisonOutcome::Agrees : ComparisonOutcome::Differs;
    }

    // The line's own spelling is preferred; a selected code found on neither side is shown as its
    // folded key.
    account.account_code = line != nullptr ? std::string(trimmed(line->code))
                           : summary != nullptr ? summary->account_code
                                                : c;
    if (literal_codes && !ambiguous && line != nullptr && summary != nullptr &&
        t::ascii_lower(trimmed(line->code)) != t::ascii_lower(trimmed(summary->account_code))) {
      account.ledger_account_code = summary->account_code;
    }
    if (line != nullptr && line->name) {
      account.account_name = line->name;
    } else if (summary != nullptr && summary->account_name) {
      account.account_name = summary->account_name;
    }
    if (current) account.trial_balance = decimal_text(*current);
    // A stated prior is shown on both bases, even when the current amount is not stated. The nil
    // reading appears only on the opening basis.
    if (!ambiguous && line != nullptr) {
      if (line->prior) {
        account.prior_balance = decimal_text(*line->prior);
      } else if (account.opening_blank_read_as_nil) {
        account.prior_balance = "0";
      }
    }
    if (account.outcome == ComparisonOutcome::NoPostingsNoMovement) {
      account.ledger_movement = "0";
    } else if (movement && !ambiguous && !not_stated) {
      account.ledger_movement = decimal_text(*movement);
    }
    if (opening_basis && expected) account.expected_closing = decimal_text(*expected);
    if (difference) account.difference = decimal_text(*difference);

    // 9. Totals.
    if (current) {
      totals.add(totals.trial_balance, *current);
      if (opening_basis) totals.add(totals.opening, opening);
    }
    // An unreadable movement is absent here, so its line still counts in the trial balance total
    // with nothing against it.
    if (movement && !ambiguous && !not_stated && account.outcome != ComparisonOutcome::NoPostingsNoMovement) {
      totals.add(totals.ledger_movement, *movement);
    }
    if (opening_basis && expected) totals.add(totals.expected_closing, *expected);
    // On the opening basis the total sums the account differences, so an account without one, such
    // as one missing from a side, adds nothing.
    if (opening_basis && difference) totals.add(totals.difference, *difference);
    if (!totals.in_range) return fail(std::string(kAmountsOutOfRange));

    all_agree = all_agree && (account.outcome == ComparisonOutcome::Agrees ||
                              account.outcome == ComparisonOutcome::NoPostingsNoMovement);
    report.accounts.push_back(std::move(account));
  }

  if (!opening_basis) {
    // On the movement basis the difference is taken between the totals, so one-sided accounts do
    // count: 30 against 30 + 7 gives -7.
    auto difference = totals.trial_balance.checked_sub(totals.ledger_movement);
    if (!difference) return fail(std::string(kAmountsOutOfRange));
    totals.difference = *difference;
  }
  report.trial_balance_total = decimal_text(totals.trial_balance);
  report.ledger_movement_total = decimal_text(totals.ledger_movement);
  if (opening_basis) {
    report.opening_balance_total = decimal_text(totals.opening);
    report.expected_closing_total = decimal_text(totals.expected_closing);
  }
  report.difference_total = decimal_text(totals.difference);
  // A zero total is not enough, since opposite differences can cancel out; each account must
  // agree, and an empty report does not reconcile.
  report.reconciles = !report.accounts.empty() && all_agree;
  return report;
}

}  // namespace ledvik::sample_planning::trialbalance
