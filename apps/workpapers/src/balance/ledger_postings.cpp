/*
 * Copies the kept rows of a ledger reading into flat posting records in one pass.
 */
#include "balance/ledger_postings.hpp"

namespace ledvik::workpapers {

std::vector<PaperLedgerPosting> paper_ledger_postings(std::span<const ledger_source::ClassifiedRow> rows) {
  std::vector<PaperLedgerPosting> postings;
  for (const ledger_source::ClassifiedRow& row : rows) {
    if (row.fate != ledger_source::RowFate::keep) continue;
    // After value_or(""), an absent date, description or reference can't be told from one that was
    // read as empty.
    postings.push_back({row.identity.original_row_number, row.account_code, row.account_name, row.date.value_or(""),
                        row.description.value_or(""), row.reference.value_or(""), row.debit, row.credit});
  }
  return postings;
}

}  // namespace ledvik::workpapers
