#pragma once
// Dating a sheet's measures from the engagement's year end.
//
// A measure is only ever given the year end Y or the prior year end P (Y less
// twelve months), and only when its evidence agrees: its own headings naming
// a twelve-month range, the years and months in its headings, or the report's
// title lines and sheet name. Missing, conflicting or ambiguous evidence
// leaves it undated for the user to choose.
//
//   auto evidence = read_measure_headings(cells, "TB", "2024-02-29");
//   // a column headed "2023": asOf 2023-02-28, role "comparative",
//   // asOfBasis: heading "2023"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/import/measures/measure_records.hpp"

namespace ledvik::import {

// Builds the sheet's measures and, with a valid year end and a heading row,
// dates them.
[[nodiscard]] SheetMeasureEvidence read_measure_headings(const std::vector<ObservedCell>& cells,
                                                         std::string_view sheet_name,
                                                         const std::optional<std::string>& year_end);

// Dates already built measures (the part of read_measure_headings after the build).
void date_sheet_measures(SheetMeasureEvidence& evidence, const std::vector<ObservedCell>& cells,
                         std::string_view year_end);

// Undated, unconflicted, not relative prior, no period-bearing heading; with a
// preliminary present its role must be "preliminary" or "reported", otherwise "unknown".
[[nodiscard]] bool is_undated_report_candidate(const Measure& measure, bool preliminary_present);

// A selection for a sheet with exactly one preliminary measure, or none.
[[nodiscard]] std::optional<Selection> suggest_preliminary_selection(std::string_view year_end,
                                                                     std::string_view prior_date,
                                                                     std::string_view source_fingerprint,
                                                                     std::string_view sheet_name,
                                                                     const std::vector<Measure>& measures);

[[nodiscard]] std::vector<Measure> measures_with_role(const std::vector<Measure>& measures, std::string_view role);

}  // namespace ledvik::import
