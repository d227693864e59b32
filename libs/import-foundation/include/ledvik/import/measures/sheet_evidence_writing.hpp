#pragma once
// The written form of one sheet's measure evidence, as the measure
// inspections of the programs answer it to their pages:
//
//   {"version", "sheetName", "headerRow", "codeColumn", "nameColumn",
//    "nameColumnInferred", "identityLayout" (left out when none), "measures"}
//
// with null for a heading row or column that was not found.
//
//   json::TextWriter out(json::TextStyle::Compact);
//   write_sheet_measure_evidence(out, evidence);

#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/measures/measure_records.hpp"

namespace ledvik::import {

void write_sheet_measure_evidence(json::TextWriter& out, const SheetMeasureEvidence& sheet);

}  // namespace ledvik::import
