#pragma once
// The measure records the measure readers build and check: a heading cell as
// observed on a sheet, a candidate balance measure, the user's confirmed
// selection, the evidence kept with a trial-balance reading, and what one
// sheet offers as measures.
//
// Rows and columns count from 1 (column 1 is A). Dates are "YYYY-MM-DD" text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/trial_balance/measure_evidence.hpp"

namespace ledvik::import {

// The shared trial-balance evidence records, under the names the import
// foundation's readers use.
using ObservedCell = core::ObservedCell;
using Measure = core::Measure;
using Selection = core::Selection;
using BlankBalancePolicy = core::BlankBalancePolicy;
using SelectedEvidence = core::SelectedEvidence;

}  // namespace ledvik::import

namespace ledvik::import {

// What one sheet offers as balance measures: the heading row, the identity
// columns and one measure per amount column or debit/credit pair.
struct SheetMeasureEvidence {
  std::string version = "ledvik.measure-evidence.v1";
  std::string sheet_name;
  std::optional<std::uint32_t> header_row;
  std::optional<std::uint32_t> code_column;
  std::optional<std::uint32_t> name_column;
  bool name_column_inferred = false;
  std::optional<std::string> identity_layout;  // "combined"
  std::vector<Measure> measures;

  friend bool operator==(const SheetMeasureEvidence&, const SheetMeasureEvidence&) = default;
};

}  // namespace ledvik::import
