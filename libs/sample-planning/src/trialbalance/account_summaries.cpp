/*
 * Adds up the imported rows into one summary per trimmed account code, in the order the codes
 * first appear, and refuses the whole list when a sum leaves the decimal range. While a
 * SharedRowMovements lives, the summaries for its rows are worked out on the first request and
 * copied out afterwards. Live scopes form a thread-local chain from the innermost outwards, so a
 * lookup searches the nested ones in turn and sums afresh when no scope holds the given vector.
 */
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"

#include <map>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {

struct RunningSummary {
  std::optional<std::string> name;
  std::uint64_t rows = 0;
  Decimal debit;
  Decimal credit;
  Decimal absolute;
};

// Adds the amount text to the sum; text that does not read adds nothing.
bool add_text(Decimal& sum, std::string_view text) {
  const auto amount = parse_decimal_text(text);
  if (!amount) return true;
  auto next = sum.checked_add(*amount);
  if (!next) return false;
  sum = *next;
  return true;
}

thread_local SharedRowMovements* innermost = nullptr;

Result<std::vector<LedgerAccountSummary>> sum_movements(const std::vector<ImportedRow>& rows) {
  std::map<std::string, RunningSummary, std::less<>> summaries;
  // Map iterators survive later insertions, so this list can keep the first-seen order while the
  // map finds codes.
  std::vector<decltype(summaries)::iterator> order;
  for (const ImportedRow& row : rows) {
    if (row.classification == RowClassification::StructuralExcluded ||
        row.classification == RowClassification::UserExcluded) {
      continue;
    }
    const auto& fields = row.normalized;
    if (!fields.account_code) continue;
    const std::string_view code = text::trim_white_space(*fields.account_code);
    if (code.empty()) continue;
    auto at = summaries.find(code);
    if (at == summaries.end()) {
      at = summaries.emplace(std::string(code), RunningSummary{}).first;
      order.push_back(at);
    }
    RunningSummary& summary = at->second;
    if (!summary.name && fields.account_name) {
      const std::string_view name = text::trim_white_space(*fields.account_name);
      if (!name.empty()) summary.name = std::string(name);
    }
    // A row without an amount is still counted; it just adds nothing to the sums.
    ++summary.rows;
    if (fields.amount) {
      if (!add_text(summary.debit, fields.amount->debit) || !add_text(summary.credit, fields.amount->credit) ||
          !add_text(summary.absolute, fields.amount->absolute)) {
        return fail(std::string(kAmountsOutOfRange));
      }
    }
  }
  std::vector<LedgerAccountSummary> out;
  out.reserve(order.size());
  for (const auto& at : order) {
    const RunningSummary& s = at->second;
    const auto net = s.debit.checked_sub(s.credit);
    if (!net) return fail(std::string(kAmountsOutOfRange));
    out.push_back(LedgerAccountSummary{at->first, s.name, s.rows, decimal_text(s.debit), decimal_text(s.credit),
                                       decimal_text(*net), decimal_text(s.absolute)});
  }
  return out;
}

}  // namespace

SharedRowMovements::SharedRowMovements(SharedRows rows) : rows_(std::move(rows)), outer_(innermost) {
  innermost = this;
}

// Restoring outer_ is right only when scopes end in reverse order of construction, on the thread
// that made them.
SharedRowMovements::~SharedRowMovements() { innermost = outer_; }

Result<std::vector<LedgerAccountSummary>> ordered_account_movements(const std::vector<ImportedRow>& rows) {
  for (SharedRowMovements* scope = innermost; scope != nullptr; scope = scope->outer_) {
    // Rows are matched by address, not content, so an equal copy of the vector is summed on its
    // own.
    if (&scope->rows_.get() != &rows) continue;
    // The whole Result is kept, so a refusal is also returned again without summing.
    if (!scope->movements_) scope->movements_ = sum_movements(rows);
    return *scope->movements_;
  }
  return sum_movements(rows);
}

}  // namespace ledvik::sample_planning::trialbalance
