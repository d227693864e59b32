#pragma once
// Reading a sample's Excel workbook back before it is handed off.
//
// The hand-off gives the workbook bytes and the packet; the read-back opens
// the workbook in memory and proves that it shows exactly what the packet
// says. A signed sample's "_ledvik_signed_source" sheet must carry the same
// basis, source path and occurrences, and its selection sheets every item
// column by column; a legacy sample's evidence sheets must reproduce the
// legacy population and its selection sheets the items. Plain and
// expense-group packets are not read back.
//
//   LEDVIK_TRY_VOID(read_back_sample_workbook(workbook_bytes, packet));
//
// Selection cells are literal values: a formula, even with the right cached
// value, is refused.

#include <cstdint>
#include <span>
#include <string_view>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::import {

inline constexpr std::string_view signed_evidence_sheet_name = "_ledvik_signed_source";
inline constexpr std::string_view paired_overview_sheet_name = "Paired Run Overview";

[[nodiscard]] Result<void> read_back_sample_workbook(std::span<const std::uint8_t> bytes,
                                                     const json::Value& packet);
// The same given what core::find_evidence_members found in `packet`.
[[nodiscard]] Result<void> read_back_sample_workbook(std::span<const std::uint8_t> bytes, const json::Value& packet,
                                                     const core::EvidenceMembers& found);

// The value reached by the dotted key path ("source.rowNumber"), or null when
// a key is missing or a step is not an object.
[[nodiscard]] json::Value follow_json_path(const json::Value& value, std::string_view path);

}  // namespace ledvik::import
