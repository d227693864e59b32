#pragma once
// Review pages of the rows a layout discards or blocks: one entry per
// physical source row of every selected classified row (its own row, then
// the continuation rows it absorbed), beside the source row's cells as read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

inline constexpr std::size_t kReviewPageSize = 40;

enum class ReviewSelector : std::uint8_t { discarded, blocked };

struct ReviewRowSummary {
  std::string workbook_fingerprint;
  std::string sheet_name;
  std::uint32_t original_row_number = 0;
  std::string normalized_row_id;
  RowFate fate = RowFate::keep;
  std::optional<std::string> block_reason;
  std::string account_code;
  std::string account_name;
  bool account_code_synthesised = false;
  friend bool operator==(const ReviewRowSummary&, const ReviewRowSummary&) = default;
};

struct ReviewSourceRow {
  std::uint32_t number = 0;
  std::vector<SourceCell> cells;
  friend bool operator==(const ReviewSourceRow&, const ReviewSourceRow&) = default;
};

struct ReviewEntry {
  ReviewRowSummary row;
  ReviewSourceRow source_row;
  std::size_t continuation_count = 0;
  std::optional<core::CsvRecordSource> source_csv_record;
  std::size_t owner = 0;  // the classified row's position in the rows given
  friend bool operator==(const ReviewEntry&, const ReviewEntry&) = default;
};

// The number of review positions of the selector.
[[nodiscard]] std::size_t count_review_positions(const std::vector<ClassifiedRow>& rows, ReviewSelector selector);

// At most 40 entries from `offset` on; `mapped_sheet` is the mapping's sheet, if the source has it.
[[nodiscard]] std::vector<ReviewEntry> review_entries_page(const std::vector<ClassifiedRow>& rows,
                                                           ReviewSelector selector, const SourceSheet* mapped_sheet,
                                                           std::size_t offset);

}  // namespace ledvik::ledger_source
