#pragma once
// The proof that an import without a signed population holds no signed-source
// marker anywhere.
//
// The import's own members are inspected without its rows as a value; then
// every row (and every complete row of an account scope) is checked from its
// typed fields, a row holding source evidence by scanning the members its
// record writer gives, so no value tree of a row or of the ledger is built.

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning {

// Nothing, or the marker refusal's message.
[[nodiscard]] Result<void> refuse_unsigned_import_markers(const ImportResult& import);

}  // namespace ledvik::sample_planning
