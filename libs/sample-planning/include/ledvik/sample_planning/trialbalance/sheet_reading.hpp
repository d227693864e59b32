#pragma once
// Reading a client's trial balance from the chosen sheet with its confirmed
// measures.
//
// The measure choice is checked again against the freshly loaded sheet, the
// blank-balance policy decided, and every row below the header walked: a
// repeated page heading, an unproved total, an unreadable amount, a stray
// footer, a skipped account or a colliding code ends the reading with one
// message that names the row. A reading is never partial.
//
//   auto reading = read_trial_balance_workbook(sheet, selection, "2025-02-28", true, true);
//   if (!reading) return refuse("AUDIT_TRIAL_BALANCE_MEASURE_INVALID", reading.error());
//   reading->lines;             // code, name, exact current and prior
//   reading->measure_evidence;  // with its blank-balance policy, if any

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/measures/measure_records.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning::trialbalance {

struct TrialBalanceAccountLine {
  std::string code;
  std::optional<std::string> name;
  Decimal current;
  std::optional<Decimal> prior;
  // The current amount was blank and is not a stated figure.
  bool current_not_stated = false;
  friend bool operator==(const TrialBalanceAccountLine&, const TrialBalanceAccountLine&) = default;
};

struct TrialBalancePeriodInfo {
  std::string current_year_end;
  std::string prior_year_end;  // empty without a prior date
  std::optional<std::string> source_reporting_date;
  std::optional<std::string> current_column_date;
  std::optional<std::string> prior_column_date;
  friend bool operator==(const TrialBalancePeriodInfo&, const TrialBalancePeriodInfo&) = default;
};

struct TrialBalanceSheetReading {
  std::vector<TrialBalanceAccountLine> lines;
  std::vector<std::uint32_t> skipped_rows;  // always empty in a reading returned
  TrialBalancePeriodInfo period_info;
  import::SelectedEvidence measure_evidence;
};

// The measure choice checked against the sheet: the one rule that both the
// reading below (its first step) and the measure chooser's readiness use, so
// the chooser never offers a choice that the reading then refuses. Answers
// the measure evidence, or the check's own sentence.
[[nodiscard]] Result<import::SelectedEvidence> check_measure_selection(const workbook::SourceSheet& sheet,
                                                                       const import::Selection& selection,
                                                                       std::string_view year_end);

// `evidence_flag` allows the blank-balance policy and the strict footer rows
// after a proved total; `literal_codes` folds codes by their trimmed,
// ASCII-lower-cased text for the duplicate tests (else the wide fold).
// A refusal is the plain message, for the caller to wrap in its own code.
[[nodiscard]] Result<TrialBalanceSheetReading> read_trial_balance_workbook(const workbook::SourceSheet& sheet,
                                                                           const import::Selection& selection,
                                                                           std::string_view year_end,
                                                                           bool evidence_flag, bool literal_codes);

}  // namespace ledvik::sample_planning::trialbalance
