#pragma once
// Whether the columns a snapshot chose as its balance state balances at the
// balance date, re-derived from the stored header cells and the measure
// evidence alone, and the small text readers the other layout checks share:
// the year-end date reader, the debit and credit side words and the
// working-trial-balance heading test.
//
// Lower-casing here is ASCII only; "contains" is a plain substring test.
//
//   read_year_end_date("Balance 28 Feb 2024", true)   -> "2024-02-28"
//   side_word("Credits")                              -> Side::Credit

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

enum class Side : std::uint8_t { Debit, Credit };

// The present columns among signed, debit and credit, in that order.
[[nodiscard]] std::vector<std::uint32_t> selected_amount_columns(const ImportSelection& selection);

// A cell address's column (A = 1, base 26) and row: one or more capitals
// and a decimal row number; nothing else.
struct CellPosition {
  std::uint32_t column = 0;
  std::uint32_t row = 0;
};
[[nodiscard]] std::optional<CellPosition> read_cell_address(std::string_view address);

// "YYYY-MM-DD" of the first date the text names: after "year end:" when it
// says so; ISO or day/month/year tokens first, then day-and-month-name
// windows ("28 February 2024"; in lenient mode "28 Feb 2024" too).
[[nodiscard]] std::optional<std::string> read_year_end_date(std::string_view text, bool lenient);

// Debit when only the words dr, debit, debits occur; credit when only cr,
// credit, credits do; else none.
[[nodiscard]] std::optional<Side> side_word(std::string_view text);

// One trimmed cell text is "account", one "prelim" and one begins "rep",
// without regard to ASCII case.
[[nodiscard]] bool has_working_trial_balance_headings(const std::vector<SourceCell>& cells);

// A two-heading closing measure: "Balance" over "Period: a .. b" whose one
// reading spans exactly one year ending on the balance date.
[[nodiscard]] bool is_balance_period_pair(const ImportSelection& selection);

// The chosen columns state balances at the expected date, and the measure
// evidence (when present) agrees with the header cells.
[[nodiscard]] bool recognise_selected_columns(const ImportSelection& selection,
                                              const std::vector<SourceCell>& header_cells,
                                              std::string_view expected_balance_date);

}  // namespace ledvik::engagement_setup::opening_balance
