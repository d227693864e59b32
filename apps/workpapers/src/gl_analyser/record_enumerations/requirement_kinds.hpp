#pragma once
// The kinds of a disclosure-checklist requirement and the reporting bases
// each stands for. The value sets themselves (framework, SME edition,
// presentation standard, ...) are read by the codecs of paper/value_sets.
//
//   LEDVIK_TRY(RequirementKind kind, requirement_kind_codec.read(value));   // "Sme2015"
//   std::optional<Applicability> bases = requirement_bases(kind);          // nothing: every basis
//
// No kind carries an effective window; a list left empty places no limit.

#include <cstdint>
#include <optional>

#include "ledvik/core/records/record.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

enum class RequirementKind : std::uint8_t { All, Sme, Sme2015, Sme2025, Ifrs, Ias1, Ifrs18 };
inline constexpr auto requirement_kind_codec = records::text_enum<RequirementKind>(
    "enum RequirementKind", "All", "Sme", "Sme2015", "Sme2025", "Ifrs", "Ias1", "Ifrs18");

// Nothing for "All" (no limit); otherwise the frameworks, SME editions and
// presentations the requirement applies to.
[[nodiscard]] std::optional<Applicability> requirement_bases(RequirementKind kind);

}  // namespace ledvik::workpapers
