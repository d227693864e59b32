#pragma once
// The other side of a posting: a fixed ladder of rungs, from the contra
// account the ledger names down to finding nothing, stopping at the first
// that applies. A rung that only suggests candidates says so in its words;
// no candidate is ever chosen as the answer.
//
//   ContraExplanation side = find_other_side(*ledger, position);   // side.rung: "A" .. "F" or "batch"

#include <cstdint>

#include "gl_analyser/analysed_ledger/analysed_ledger.hpp"
#include "paper/analyser_records.hpp"

namespace ledvik::workpapers {

// The most legs a rung that lists candidates offers.
inline constexpr std::size_t max_other_side_legs = 8;

[[nodiscard]] ContraExplanation find_other_side(const AnalysedLedger& ledger, std::uint32_t position);

}  // namespace ledvik::workpapers
