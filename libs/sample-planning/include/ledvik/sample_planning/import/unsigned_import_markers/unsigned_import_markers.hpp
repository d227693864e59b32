#pragma once
// The proof that an import without a signed population holds no signed-source
// marker anywhere.
//
// The import's own members are inspected without its rows; then every row
// (and every complete row of an account scope) is turned into a value,
// inspected and dropped, so no value tree of the whole ledger is ever built.

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning {

// Nothing, or the marker refusal's message.
[[nodiscard]] Result<void> refuse_unsigned_import_markers(const ImportResult& import);

}  // namespace ledvik::sample_planning
