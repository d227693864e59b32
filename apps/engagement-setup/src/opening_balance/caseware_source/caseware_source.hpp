#pragma once
// The re-check of a CaseWare working trial balance read with full precision:
// the group lines (bold numbered captions in the account column), their
// sections and subtotals, the display moves of groups printed under another
// parent, the empty hierarchies, the profit line, the report metadata and the
// repeated headers are derived again from the stored header cells and rows,
// and the answer is yes only when every stored row agrees with them.
//
// Amounts are signed 128-bit counts of 10^-12; only the display-subtotal
// test compares a cached value with the binary64 tolerance written beside it.

#include <vector>

#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

[[nodiscard]] bool verify_caseware_source(const CasewarePrecisionContext& context,
                                          const ImportSelection& selection,
                                          const std::vector<SourceCell>& header_cells,
                                          const std::vector<SourceRow>& rows);

}  // namespace ledvik::engagement_setup::opening_balance
