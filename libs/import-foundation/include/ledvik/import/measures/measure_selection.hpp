#pragma once
// Checking the user's choice of measures on a trial-balance sheet.
//
// validate_measure_selection decides whether the chosen current measure (and
// comparative) can support a reconciliation with the ledger's movement for
// the engagement's reporting date. It answers the evidence to keep with the
// reading, or one plain sentence saying what is wrong.
//
//   auto evidence = validate_measure_selection(sheet, selection, fingerprint,
//                                              "movement", "2024-02-29");
//   if (!evidence) show(evidence.error());
//   // "The selected source headings conflict. Correct or re-export ..."

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/import/measures/measure_records.hpp"

namespace ledvik::import {

// `required` is the amount kind the caller needs ("movement" in every use);
// `reporting_date` the engagement's reporting date as "YYYY-MM-DD".
[[nodiscard]] Result<SelectedEvidence> validate_measure_selection(const SheetMeasureEvidence& evidence,
                                                                  const Selection& selection,
                                                                  std::string_view source_fingerprint,
                                                                  std::string_view required,
                                                                  std::string_view reporting_date);

// The sheets of one workbook as the measure inspection read them.
struct WorkbookMeasureInspection {
  std::string source_fingerprint;
  std::vector<SheetMeasureEvidence> sheets;
};

// A first choice when exactly one sheet has a usable current measure for the year end.
[[nodiscard]] std::optional<Selection> propose_measure_selection(const WorkbookMeasureInspection& inspection,
                                                                 std::string_view year_end);

// ---- Supporting rules ---------------------------------------------------------

// Reads as "%Y-%m-%d" and is written back the same ("2023-3-1" is not).
[[nodiscard]] bool canonical_date(std::string_view text);
[[nodiscard]] const Measure* find_measure(const SheetMeasureEvidence& evidence, std::string_view id);
// The measure's headings and date evidence fit the "YYYY-MM-DD" date.
[[nodiscard]] bool measure_dated_at(const Measure& measure, std::string_view date);
// The period start when canonical and not after the reporting date.
[[nodiscard]] std::optional<std::string> confirmed_period_start(const std::optional<std::string>& period_start,
                                                                std::string_view reporting_date);
[[nodiscard]] bool columns_overlap(const Measure& a, const Measure& b);
// No heading names a date, carries a workbook date or holds an unsettled date.
[[nodiscard]] bool headings_undated(const std::vector<ObservedCell>& cells);
[[nodiscard]] bool headings_name_year_or_month(const std::vector<ObservedCell>& cells);
// Measures free of conflicts, interval and interpretation, dated at the year
// end, not relative prior, with role closing, preliminary or reported.
[[nodiscard]] std::vector<const Measure*> current_measure_candidates(const std::vector<Measure>& measures,
                                                                     std::string_view year_end);

}  // namespace ledvik::import
