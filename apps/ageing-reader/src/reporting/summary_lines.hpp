#pragma once
// Plain-text lines describing one raw reading: its source and status, its
// totals and as-at date, what meets the long-outstanding threshold (largest
// first, at most `limit`), its warnings and issues, and, when the reading
// carries them, its comparison and its balance review.

#include <cstddef>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"

namespace ledvik::ageing {

[[nodiscard]] std::vector<std::string> summary_lines(const json::Value& report, std::size_t limit = 10);

}  // namespace ledvik::ageing
