#pragma once
// The texts of a trial balance's header area as lines to compare: the cells
// on or above the confirmed heading row, each reduced to its words joined by
// single spaces and lower-cased.
//
//   normalise_header_texts({{1, 1, "  Final  Trial\tBalance "}}, evidence)
//     -> {"final trial balance"}

#include <string>
#include <vector>

#include "ledvik/import/measures/measure_records.hpp"

namespace ledvik::import {

// One line per cell whose row is not below the evidence's heading row and
// whose text has a word (split on Unicode white space and U+FEFF), in the
// cells' order; cells without words give nothing.
[[nodiscard]] std::vector<std::string> normalise_header_texts(const std::vector<ObservedCell>& cells,
                                                              const SelectedEvidence& evidence);

}  // namespace ledvik::import
