#pragma once
// What the reader offers its callers, in one include: the engine's
// `read_report`, `parse_grid`, `Grid` and `ReviewRequired`, the reading
// interface (`read_ageing`, `AgeingResult`, `Reason`, `explain`), the
// comparison and the command adapter.

#include "api/reading.hpp"     // IWYU pragma: export
#include "api/reasons.hpp"     // IWYU pragma: export
#include "comparison/comparison.hpp"  // IWYU pragma: export
#include "desktop/adapter.hpp"        // IWYU pragma: export
#include "engine/grid_reading.hpp"    // IWYU pragma: export
#include "engine/review_required.hpp" // IWYU pragma: export
#include "engine/source.hpp"          // IWYU pragma: export
