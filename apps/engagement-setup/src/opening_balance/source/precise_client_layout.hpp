#pragma once
// The layout re-check of a client's own export read with full precision
// (precision version 1, no CaseWare context): every row the user did not
// decide by hand agrees with its cells, and the only automatic exclusions are
// numeric preamble rows, empty parent accounts whose children follow, and the
// three rows of a repeated net profit (or loss) summary equal to the accepted
// total above it.

#include <vector>

#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

[[nodiscard]] bool check_precise_client_layout(const ImportSelection& selection,
                                               const std::vector<SourceCell>& header_cells,
                                               const std::vector<SourceRow>& rows);

}  // namespace ledvik::engagement_setup::opening_balance
