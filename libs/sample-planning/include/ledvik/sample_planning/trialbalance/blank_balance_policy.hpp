#pragma once
// Whether a trial-balance sheet proves itself complete and final, so that a
// blank balance cell may be read as a nil balance.
//
// A blank cell is otherwise a figure that is not stated. The proof is the
// sheet's own: a clean header area (no formulas, values or stray dates)
// titled exactly "Trial balance" or "Final trial balance", nothing in the
// title calling it partial or filtered, a separate name column and measures
// without conflicts. The policy made is bound to the selection's workbook
// fingerprint so that a later re-read can show it still applies.
//
//   auto policy = decide_blank_balance_policy(sheet.rows, evidence, true);
//   // {version 1, sourceFingerprint} or nothing

#include <optional>
#include <vector>

#include "ledvik/import/measures/measure_records.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning::trialbalance {

// Nothing whenever `evidence_flag` is false. Never fails.
[[nodiscard]] std::optional<import::BlankBalancePolicy> decide_blank_balance_policy(
    const std::vector<workbook::SheetRow>& rows, const import::SelectedEvidence& evidence, bool evidence_flag);

}  // namespace ledvik::sample_planning::trialbalance
