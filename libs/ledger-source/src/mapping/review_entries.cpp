/*
 * Counts and pages the classified rows picked for review, either the blocked ones or the ones
 * discarded for another reason. Both functions number positions the same way: a selected row takes
 * one for itself and one for each of its continuation rows. A total from the count therefore
 * covers the same positions that a page offset steps through.
 */
#include "ledvik/ledger_source/mapping/review_entries.hpp"

#include "ledvik/ledger_source/mapping/row_tests.hpp"

namespace ledvik::ledger_source {
namespace {

bool selected(const ClassifiedRow& row, ReviewSelector selector) {
  if (selector == ReviewSelector::blocked) return row.fate == RowFate::blocked;
  return row.fate != RowFate::keep && row.fate != RowFate::blocked;
}

ReviewRowSummary summary_of(const ClassifiedRow& row) {
  return ReviewRowSummary{row.identity.workbook_fingerprint,
                          row.identity.sheet_name,
                          row.identity.original_row_number,
                          row.identity.normalized_row_id,
                          row.fate,
                          row.block_reason,
                          row.account_code,
                          row.account_name,
                          row.account_code_synthesised};
}

}  // namespace

std::size_t count_review_positions(const std::vector<ClassifiedRow>& rows, ReviewSelector selector) {
  std::size_t total = 0;
  for (const ClassifiedRow& row : rows) {
    if (selected(row, selector)) total += 1 + row.identity.continuation_rows.size();
  }
  return total;
}

std::vector<ReviewEntry> review_entries_page(const std::vector<ClassifiedRow>& rows, ReviewSelector selector,
                                             const SourceSheet* mapped_sheet, std::size_t offset) {
  std::vector<ReviewEntry> page;
  std::size_t position = 0;
  std::size_t taken = 0;
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const ClassifiedRow& row = rows[at];
    if (taken == kReviewPageSize) break;
    if (!selected(row, selector)) continue;
    const std::size_t positions = 1 + row.identity.continuation_rows.size();
    // With offset 5, a first row of 3 positions is skipped whole (0 + 3 <= 5). A second row of 4
    // is entered at position 3, and the inner loop passes over its first two.
    if (position + positions <= offset) {
      position += positions;
      continue;
    }
    for (std::size_t k = 0; k < positions && taken < kReviewPageSize; ++k, ++position) {
      if (position < offset) continue;
      // Counted before the sheet is consulted, so a position whose sheet row cannot be found still
      // uses up a place. The page is then shorter, but later offsets stay in step with the count.
      ++taken;
      const std::uint32_t number =
          k == 0 ? row.identity.original_row_number : row.identity.continuation_rows[k - 1];
      if (!mapped_sheet) continue;
      auto source_row = row_by_number(*mapped_sheet, number);
      if (!source_row) continue;
      ReviewEntry entry;
      entry.row = summary_of(row);
      entry.source_row.number = number;
      for (std::size_t c = 0; c < source_row->size(); ++c) entry.source_row.cells.push_back((*source_row)[c].to_cell());
      entry.continuation_count = row.identity.continuation_rows.size();
      // An index into all of rows, not into the selected ones.
      entry.owner = at;
      for (const core::CsvRecordSource& record : row.identity.csv_records) {
        if (record.record_number == number) {
          entry.source_csv_record = record;
          break;
        }
      }
      page.push_back(std::move(entry));
    }
  }
  return page;
}

}  // namespace ledvik::ledger_source
