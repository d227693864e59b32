#pragma once
// The layout re-check of an ordinary trial-balance report (no precision
// version, no CaseWare context): every excluded row that carries an amount is
// a repeated printed-page header, a total that the accepted rows above it
// corroborate, or a row the user excluded by hand; footer notes carry no
// amounts; the measure's headings agree with its date; and a signed column
// headed Debit beside a Credit column holds the negated credits.
//
// Amounts are counted in hundredths; only the corroboration of a cached SUM
// value allows the binary64 tolerance written beside it.

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

[[nodiscard]] bool check_generic_layout(const ImportSelection& selection,
                                        const std::vector<SourceCell>& header_cells,
                                        const std::vector<SourceRow>& rows);

// "Total ...", "Subtotal ...", "Sub total", "Grand totals", and "Report
// total" when the signed cell holds a formula.
[[nodiscard]] bool is_total_wording(std::string_view label, bool signed_cell_has_formula);

// The row numbers of printed-page header blocks that repeat, two or more of
// them, with one title and page count and distinct page numbers.
[[nodiscard]] std::set<std::uint32_t> find_page_furniture(const ImportSelection& selection,
                                                          const std::vector<SourceCell>& header_cells,
                                                          const std::vector<SourceRow>& rows);

}  // namespace ledvik::engagement_setup::opening_balance
