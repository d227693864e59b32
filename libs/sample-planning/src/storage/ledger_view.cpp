/*
 * Condenses an import into the figures and lists of a ledger view. Row counts come from the
 * import's summary, while blocked-row messages and account movements are worked out from the rows
 * themselves.
 */
#include "ledvik/sample_planning/storage/ledger_view.hpp"

#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"

namespace ledvik::sample_planning::storage {

// Drops empty messages, so the caller's joining adds no stray spaces.
std::vector<std::string> row_issue_texts(const std::vector<ImportIssue>& issues) {
  std::vector<std::string> texts;
  for (const ImportIssue& issue : issues) {
    if (!issue.message.empty()) texts.push_back(issue.message);
  }
  return texts;
}

Result<LedgerView, ErrorRecord> build_ledger_view(const engagement::EngagementLedgerRef& ledger,
                                                  std::vector<std::string> disclosure, const ImportResult& import) {
  LedgerView view;
  view.ledger = ledger;
  view.disclosure = std::move(disclosure);
  view.ready_rows = import.summary.ready;
  view.review_rows = import.summary.review;
  // Both kinds of exclusion form one figure: 3 structural and 2 by the user give 5.
  view.set_aside_rows = import.summary.structural_excluded + import.summary.user_excluded;
  view.blocked_rows = import.summary.blocked;
  for (const ImportedRow& row : import.rows.get()) {
    // Caps the list only; blocked_rows keeps the summary's full count and can exceed the entries
    // listed.
    if (view.blocked.size() == listed_blocked_rows) break;
    if (row.classification != RowClassification::Blocked) continue;
    std::string message;
    // Issues "A", "" and "B" become "A B"; a blocked row without any text is still listed, with an
    // empty message.
    for (const std::string& text : row_issue_texts(row.issues)) {
      if (!message.empty()) message += ' ';
      message += text;
    }
    view.blocked.push_back({row.identity.original_row_number, std::move(message)});
  }
  auto movements = trialbalance::ordered_account_movements(import.rows.get());
  if (!movements) return fail(ErrorRecord{"AUDIT_LEDGER_VIEW_FAILED", movements.error()});
  view.accounts.reserve(movements->size());
  // The loop takes non-const references so the strings and totals can be moved out; movements is
  // spent afterwards.
  for (auto& m : *movements) {
    view.accounts.push_back({std::move(m.account_code), std::move(m.account_name), m.row_count,
                             std::move(m.debit_total), std::move(m.credit_total), std::move(m.net_movement),
                             std::move(m.absolute_monetary_value)});
  }
  return view;
}

}  // namespace ledvik::sample_planning::storage
