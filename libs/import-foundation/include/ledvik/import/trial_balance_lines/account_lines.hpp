#pragma once
// Trial-balance account lines: the rows below a trial balance's header turned
// into account lines under a reading plan, and the small predicates with which
// the trial-balance reading recognises totals and page furniture.
//
// Nothing here repairs a row. A row whose amounts do not read exactly is not
// a line: its number is reported in `skipped_rows`. Rows that are plainly not
// accounts (blank rows, a bare "Total" code) are passed over without a report.
//
//   ReadingPlan plan;
//   plan.header_row = 4;  plan.code_column = 0;  plan.name_column = 1;
//   plan.current_debit = 2;  plan.current_credit = 3;
//   auto read = read_account_lines(rows, plan);
//   // read.lines: code, name, exact balance (debit minus credit)
//   // read.skipped_rows: rows with an unreadable amount

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"

namespace ledvik::import {

// One cell of a sheet row: its display text and whether the workbook stored a
// value there (a number, date or other value) even when the text is empty.
struct SheetCell {
  std::string text;
  bool stored_value = false;
};

// A sheet row: its number (from 1) and its cells, position 0 being column A.
struct SheetRow {
  std::uint32_t number = 0;
  std::vector<SheetCell> cells;
};

enum class IdentityLayout : std::uint8_t { Separate, Combined };

// Which cells of a row hold what. Positions index a row's cells from 0.
struct ReadingPlan {
  // Row number of the header row; with separate columns only rows after it
  // are read.
  std::uint32_t header_row = 0;
  IdentityLayout identity_layout = IdentityLayout::Separate;
  std::optional<std::size_t> code_column;
  std::optional<std::size_t> name_column;
  // The code cell holds code and name ("1000 Bank"), split with split_code_name_cell.
  bool split_code_cell = false;
  // Blank current-balance cells read as a zero balance marked blank, and an
  // account may be identified by its name alone.
  bool blank_balance_policy = false;
  // The current balance: a debit/credit pair, or one signed column.
  std::optional<std::size_t> current_debit;
  std::optional<std::size_t> current_credit;
  std::optional<std::size_t> current_signed;
  // The prior balance, optional: one signed column, or a debit/credit pair.
  std::optional<std::size_t> prior_debit;
  std::optional<std::size_t> prior_credit;
  std::optional<std::size_t> prior_signed;
};

struct AccountLine {
  std::string code;
  std::optional<std::string> name;
  Decimal balance;
  std::optional<Decimal> prior;
  bool blank = false;  // the balance cells were blank and the balance taken as zero

  friend bool operator==(const AccountLine&, const AccountLine&) = default;
};

struct AccountLinesReading {
  std::vector<AccountLine> lines;          // in row order
  std::vector<std::uint32_t> skipped_rows;  // row numbers, in row order
};

[[nodiscard]] AccountLinesReading read_account_lines(const std::vector<SheetRow>& rows,
                                                     const ReadingPlan& plan);

// Removes lines whose code is a total row label and whose name is absent or
// also a total row label; the rest keep their order.
void drop_total_lines(std::vector<AccountLine>& lines);

// The hand-off form of a line: amounts as normalised decimal text.
struct AccountTextLine {
  std::string code;
  std::optional<std::string> name;
  std::string balance;
  std::optional<std::string> prior;
  bool balance_equals_prior = false;  // against zero when there is no prior

  friend bool operator==(const AccountTextLine&, const AccountTextLine&) = default;
};

// Lines whose code, folded in plain mode, is among `left_out` (given folded)
// are dropped.
[[nodiscard]] std::vector<AccountTextLine> account_lines_as_text(
    const std::vector<AccountLine>& lines, const std::vector<std::string>& left_out);

// ---- Label predicates -------------------------------------------------------

// Trimmed, ASCII-lower-cased text is exactly total, totals, totaal, grand
// total, grand totals, report total, groot totaal or report totals.
[[nodiscard]] bool is_total_row_label(std::string_view text);
// Trimmed, lower-cased text begins with total, subtotal, net profit, ... .
[[nodiscard]] bool is_total_like_label(std::string_view text);
// Trimmed, ASCII-lower-cased text is exactly total or totals.
[[nodiscard]] bool is_total_word(std::string_view text);

struct CodeAndName {
  std::string code;
  std::optional<std::string> name;
  friend bool operator==(const CodeAndName&, const CodeAndName&) = default;
};

// "1000 Bank" gives 1000 and Bank. The code (up to the first white space)
// must hold an ASCII digit; a code of only digits and full stops needs a name
// after exactly one white-space character.
[[nodiscard]] std::optional<CodeAndName> split_code_name_cell(std::string_view text);

// A line's name when canonical_account_code of the name equals the line's code.
[[nodiscard]] std::optional<std::string> name_matching_code(const AccountLine& line);

// ---- Amounts ------------------------------------------------------------------

enum class AmountPairState : std::uint8_t { Absent, Unreadable, Present };
struct AmountPair {
  AmountPairState state = AmountPairState::Absent;
  Decimal balance;  // debit minus credit when present
};

// Both cells empty: absent. A non-empty cell that is not money: unreadable.
// Otherwise debit minus credit, an empty side counting as zero.
[[nodiscard]] AmountPair read_amount_pair(const std::vector<SheetCell>& cells,
                                          std::optional<std::size_t> debit,
                                          std::optional<std::size_t> credit);

// The plan's six amount positions that are set, in the plan's order (current
// debit, credit, signed, then prior debit, credit, signed).
[[nodiscard]] std::vector<std::size_t> present_amount_columns(const ReadingPlan& plan);
[[nodiscard]] std::vector<std::size_t> present_positions(
    const std::vector<std::optional<std::size_t>>& positions);

// ---- Walking a sheet ----------------------------------------------------------

// A cell met while walking a sheet: row number, column from 1, trimmed text.
struct SheetCellAt {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::string text;
  friend bool operator==(const SheetCellAt&, const SheetCellAt&) = default;
};

// Steps through a sheet's rows and cells, row by row.
class SheetCellCursor {
 public:
  explicit SheetCellCursor(const std::vector<SheetRow>& rows) : rows_(&rows) {}
  // The next cell whose trimmed text is not empty, or none at the end.
  [[nodiscard]] std::optional<SheetCellAt> next_sheet_cell();

 private:
  const std::vector<SheetRow>* rows_;
  std::size_t row_ = 0;
  std::size_t cell_ = 0;
};

// Each cell that has text or a stored value, with its position.
[[nodiscard]] std::vector<std::pair<std::size_t, SheetCell>> non_empty_cells(
    const std::vector<SheetCell>& cells);

// ---- Page furniture -------------------------------------------------------------

// Every cell of the rows is empty: no text and no stored value.
[[nodiscard]] bool rows_are_blank(const std::vector<SheetRow>& rows);
// Position by position, the same positions with the same trimmed text.
[[nodiscard]] bool repeated_rows_equal(const std::vector<std::pair<std::size_t, SheetCell>>& a,
                                       const std::vector<std::pair<std::size_t, SheetCell>>& b);
// The shape dd/mm/yyyy hh:mm:ss, character by character (the caller checks the length).
[[nodiscard]] bool is_print_timestamp(std::string_view text);
// An ASCII letter or another alphabetic character.
[[nodiscard]] bool has_letter(std::string_view text);
// The parts before and after the first " of ".
[[nodiscard]] std::optional<std::pair<std::string, std::string>> split_at_of(std::string_view text);
// Non-empty ASCII digits not beginning with 0.
[[nodiscard]] bool is_page_number(std::string_view text);
// "Page {n} of {m}" with both parts page numbers.
[[nodiscard]] bool is_page_footer(std::string_view text);

}  // namespace ledvik::import
