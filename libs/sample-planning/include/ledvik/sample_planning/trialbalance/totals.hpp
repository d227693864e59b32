#pragma once
// Total rows, net-result rows and the foreign-currency footer of a trial
// balance: each is accepted only when proved against the accounts above it,
// cent for cent, or ends the reading with a message that names its row.
//
//   TotalsContext context{...};           // the reading's columns and dates
//   auto outcome = labelled_total_row(context, row, code, name, accounts);
//   // NetResult, Proved, or the refusal
//   "Row 12 is labelled \"Total\". It shows 1000.01, and the accounts above add
//    up to 1000. The totals do not match, so nothing was imported. ..."
//
// Columns count from 0; the messages give rows and columns from 1.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning::trialbalance {

// The name of the rate provider printed in the footer sentence.
inline constexpr std::string_view kFxRateProviderSiteName = "XE.com";
// The sentence that opens a foreign-currency footer, matched byte for byte.
[[nodiscard]] std::string fx_footer_sentence();

// The columns of the measures being read.
struct AmountRoles {
  std::optional<std::size_t> current_debit;
  std::optional<std::size_t> current_credit;
  std::optional<std::size_t> current_single;
  std::optional<std::size_t> prior_single;
  std::optional<std::size_t> prior_debit;
  std::optional<std::size_t> prior_credit;

  [[nodiscard]] bool current_is_pair() const noexcept { return current_debit && current_credit; }
  // Prior single, prior debit and prior credit, those present.
  [[nodiscard]] std::vector<std::size_t> prior_columns() const;
  // All six, those present, in the order above.
  [[nodiscard]] std::vector<std::size_t> role_columns() const;
};

struct TotalsContext {
  const std::vector<workbook::SheetRow>* rows = nullptr;  // the whole sheet, for neutral rows
  std::size_t code_column = 0;
  std::optional<std::size_t> name_column;
  AmountRoles roles;
  // The measures' columns and echo columns: current, its echo, prior, its echo.
  std::vector<std::size_t> selected_columns;
  std::set<Date> measure_dates;
};

using RowList = std::vector<const workbook::SheetRow*>;

// ---- Total rows ------------------------------------------------------------------

enum class TotalRowOutcome : std::uint8_t { NetResult, Proved };

// A row whose code is a total label (its name blank or also one), or whose
// code is empty and whose name begins with a report-control word.
[[nodiscard]] Result<TotalRowOutcome> labelled_total_row(const TotalsContext& context, const workbook::SheetRow& row,
                                                         std::string_view code, std::string_view name,
                                                         const RowList& account_rows);

// A row without code or name that holds amount evidence in `evidence_column`:
// a balanced grand total or a formula total, or the refusal.
[[nodiscard]] Result<void> unlabelled_amount_row(const TotalsContext& context, const workbook::SheetRow& row,
                                                 std::size_t evidence_column, const RowList& account_rows,
                                                 const RowList& net_result_rows);

// The row equals the account rows above it in every selected column; with
// SUM formulas, the accounts (and, with the sheet context, neutral rows) of
// exactly the summed range.
[[nodiscard]] bool prove_total_row(const TotalsContext& context, const workbook::SheetRow& row,
                                   const RowList& account_rows, bool with_sheet_context);

[[nodiscard]] std::string describe_unproved_total(const TotalsContext& context, const workbook::SheetRow& row,
                                                  std::string_view code, std::string_view name,
                                                  const RowList& account_rows);

// ---- Foreign-currency footer ----------------------------------------------------------

enum class FxFooterState : std::uint8_t { None, Sentence, Date, Rate };

struct FxFooter {
  FxFooterState state = FxFooterState::None;
  std::set<Date> dates_used;
};

// The next footer state for a footer row's code text. With the state None and
// any text but the sentence, the footer is unchanged and the row is the
// caller's to judge: `false` is returned.
[[nodiscard]] Result<bool> advance_fx_footer(FxFooter& footer, std::string_view code, std::uint32_t row_number,
                                             const std::set<Date>& measure_dates);
// The refusal for a footer that ends before its date and a rate.
[[nodiscard]] Result<void> finish_fx_footer(const FxFooter& footer);

[[nodiscard]] std::string fx_footer_interrupted(std::uint32_t row_number);
// "28 Feb 2025" or "28 February 2025".
[[nodiscard]] std::optional<Date> parse_footer_date(std::string_view text);
// "18.2345 USD (United States Dollar)".
[[nodiscard]] bool is_fx_rate_line(std::string_view text);

}  // namespace ledvik::sample_planning::trialbalance
