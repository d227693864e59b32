#pragma once
// Checks of a confirmed layout against the opened sheet, giving the short
// texts shown under "Still needed", and the recogniser of a sheet that holds
// only summary account totals.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

inline constexpr std::string_view kSummaryTotalsStillNeeded =
    "Summary account totals contain no original transaction detail. Obtain a transaction-level general ledger "
    "with each original posting's date, account and debit/credit or evidenced single amount; retain references "
    "and descriptions where supplied. Reporting periods and account totals cannot be expanded into postings or "
    "confirmed as a GL.";

[[nodiscard]] std::vector<std::string> check_role_uniqueness(const std::vector<ColumnAssignment>& columns);
[[nodiscard]] std::vector<std::string> check_header_and_width(const SourceSheet& sheet, const LayoutMapping& mapping);
[[nodiscard]] std::vector<std::string> list_still_needed_roles(const LayoutMapping& mapping);

struct SummaryTotalsLayout {
  std::uint32_t header_row = 0;
  std::size_t account_code = 0;
  std::size_t account_name = 0;
  std::size_t reporting_period = 0;
  std::size_t debit_total = 0;
  std::size_t credit_total = 0;
  std::vector<std::uint32_t> summary_rows;
  friend bool operator==(const SummaryTotalsLayout&, const SummaryTotalsLayout&) = default;
};
[[nodiscard]] std::optional<SummaryTotalsLayout> recognise_summary_totals(const SourceSheet& sheet);

// The row's cells at index plus shift, in list order, skipping indexes beyond the row.
[[nodiscard]] std::vector<CellView> select_mapped_cells(const RowView& row, const std::vector<std::uint32_t>& columns,
                                                        std::uint32_t shift);

}  // namespace ledvik::ledger_source
