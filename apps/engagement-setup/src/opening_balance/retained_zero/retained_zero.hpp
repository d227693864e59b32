#pragma once
// The re-check of the bold zero lines a CaseWare snapshot keeps as retained
// zero rows: the header is a dated CaseWare reporting header, every retained
// row (and every correction state naming one) still qualifies, the header
// and row cells are exactly those fingerprinted when the rows were retained,
// and the selection fingerprint covers the selection and the context.

#include <string_view>
#include <vector>

#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

[[nodiscard]] bool verify_retained_zero(const CasewarePrecisionContext& context,
                                        const ImportSelection& selection,
                                        const std::vector<SourceCell>& header_cells,
                                        const std::vector<SourceRow>& rows,
                                        std::string_view selection_fingerprint);

// The object the selection fingerprint of a CaseWare snapshot seals:
// {"casewarePrecisionContext": ..., "precisionVersion": 1, "selection": ...}.
[[nodiscard]] json::Value caseware_fingerprint_input(const ImportSelection& selection,
                                                     const CasewarePrecisionContext& context);

}  // namespace ledvik::engagement_setup::opening_balance
