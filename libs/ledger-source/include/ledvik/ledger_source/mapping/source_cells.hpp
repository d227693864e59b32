#pragma once
// Source cells: every value the mapping and the row classification look at,
// as the client's file shows it, and the small text readings built on them.
//
// A source sheet keeps its rows compactly: one 12-byte record per cell and
// one text pool per sheet, with the rare day-number hint and formula text in
// a side table, so that a full 8,000,000-cell sheet costs at most about
// 100 MB plus its texts (a workbook sheet's blanks past a row's last value
// are not stored). Rows and cells are read through light views:
//
//   for (std::size_t r = 0; r < sheet.row_count(); ++r) {
//     RowView row = sheet.row(r);
//     row.number();          // 1-based physical row
//     row[0].text;           // column A, "" when empty
//     row[0].excel_serial;   // a whole number that may be a day number
//     row[0].formula;        // the formula as the workbook gives it
//   }

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/ledger_source/mapping/layout_mapping.hpp"

namespace ledvik::ledger_source {

// ---- Fixed texts ---------------------------------------------------------------

inline constexpr std::string_view kFormulaWithoutCachedValue = "[formula without cached value]";
inline constexpr std::string_view kNumberOutsideDecimalRange = "[number outside supported decimal range]";

// ---- Cells ----------------------------------------------------------------------

// One cell as an owning value.
struct SourceCell {
  std::string text;
  std::optional<std::int64_t> excel_serial;  // always positive when present
  std::optional<std::string> formula;        // never empty when present
  friend bool operator==(const SourceCell&, const SourceCell&) = default;
};

// One cell viewed in its sheet; valid while the sheet lives.
struct CellView {
  std::string_view text;
  std::optional<std::int64_t> excel_serial;
  std::optional<std::string_view> formula;
  [[nodiscard]] bool has_formula() const noexcept { return formula.has_value(); }
  [[nodiscard]] SourceCell to_cell() const;
  friend bool operator==(const CellView&, const CellView&) = default;
};

enum class SourceSheetVisibility : std::uint8_t { visible, hidden, veryHidden, unknown };

// "visible", "hidden", "veryHidden", "unknown".
[[nodiscard]] std::string_view visibility_word(SourceSheetVisibility visibility) noexcept;

class SourceSheet;

// One row of a source sheet: its physical number and its cells from column A.
class RowView {
 public:
  RowView(const SourceSheet* sheet, std::size_t index) noexcept : sheet_(sheet), index_(index) {}
  [[nodiscard]] std::uint32_t number() const noexcept;
  [[nodiscard]] std::size_t size() const noexcept;
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] CellView operator[](std::size_t column) const noexcept;
  // The cell at the column, or nothing when the row does not reach it.
  [[nodiscard]] std::optional<CellView> at(std::size_t column) const noexcept;
  // The text of the cell at the column, "" when the row does not reach it.
  [[nodiscard]] std::string_view text(std::size_t column) const noexcept;
  [[nodiscard]] std::size_t index() const noexcept { return index_; }
  [[nodiscard]] const SourceSheet& sheet() const noexcept { return *sheet_; }

 private:
  const SourceSheet* sheet_;
  std::size_t index_;
};

class SourceSheet {
 public:
  SourceSheet() = default;
  SourceSheet(std::string name, SourceSheetVisibility visibility)
      : name_(std::move(name)), visibility_(visibility) {}

  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  [[nodiscard]] SourceSheetVisibility visibility() const noexcept { return visibility_; }
  [[nodiscard]] std::size_t row_count() const noexcept { return rows_.size(); }
  [[nodiscard]] bool empty() const noexcept { return rows_.empty(); }
  [[nodiscard]] RowView row(std::size_t index) const noexcept { return RowView(this, index); }
  // The cells stored (a workbook row's blanks past its last value are not).
  [[nodiscard]] std::size_t cell_count() const noexcept { return cells_.size(); }
  // The largest number of cells of any row (0 without rows).
  [[nodiscard]] std::size_t width() const noexcept { return width_; }

  // ---- Building (rows in ascending physical order) ----
  // Starts a new row; the cells added next belong to it.
  void begin_row(std::uint32_t number);
  // False when the sheet's text pool would pass 4 GiB; nothing is added then.
  bool add_cell(std::string_view text, std::optional<std::int64_t> excel_serial = std::nullopt,
                std::optional<std::string_view> formula = std::nullopt);
  bool add_cell(const SourceCell& cell) { return add_cell(cell.text, cell.excel_serial, cell.formula); }
  // Adds `count` empty cells to the current row.
  void add_empty_cells(std::size_t count);
  // A text stored once and then shared by several cells.
  struct PooledText {
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
  };
  [[nodiscard]] std::optional<PooledText> pool_text(std::string_view text);
  bool add_pooled_cell(PooledText text, std::optional<std::int64_t> excel_serial,
                       std::optional<std::string_view> formula);
  void reserve(std::size_t rows, std::size_t cells);

  // ---- Settling cells once the whole file is read ----
  // The sheet's name and visibility.
  void set_identity(std::string name, SourceSheetVisibility visibility);
  // Gives a cell already added (by its index among the cells added) a pooled text.
  void set_cell_text(std::size_t cell_index, PooledText text) noexcept;
  // Takes the day-number hint from a cell already added.
  void clear_excel_serial(std::size_t cell_index) noexcept;
  // Attaches a formula to the cell added last; a cell without a stored
  // value then reads as kFormulaWithoutCachedValue. False when the text
  // pool would pass 4 GiB.
  bool attach_formula(std::string_view formula, bool without_cached_value);
  // Every row reads as at least `width` cells, the ones past those added
  // being empty: a workbook sheet is a rectangle without storing its blanks.
  void pad_rows(std::size_t width) noexcept;

  // Same-source comparison: visibility, name, row count and every row's
  // number and cells (text byte for byte, serial and formula alike).
  friend bool operator==(const SourceSheet& a, const SourceSheet& b);

 private:
  friend class RowView;
  // A cell's extra is a day serial alone (most numbers), held in serials_,
  // or a formula with its serial, held in formulas_ and marked by the top bit.
  static constexpr std::uint32_t kNoExtra = 0xFFFFFFFFu;
  static constexpr std::uint32_t kFormulaExtra = 0x80000000u;
  struct CellRecord {
    std::uint32_t text_begin = 0;
    std::uint32_t text_size = 0;
    std::uint32_t extra = kNoExtra;
  };
  struct Formula {
    std::int64_t excel_serial = 0;  // 0 when absent
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
  };
  [[nodiscard]] Formula& formula_of(CellRecord& record);
  struct RowRecord {
    std::uint32_t number = 0;
    std::uint32_t first_cell = 0;
    std::uint32_t cell_count = 0;
  };
  [[nodiscard]] CellView view(std::size_t cell_index) const noexcept;

  std::string name_;
  SourceSheetVisibility visibility_ = SourceSheetVisibility::visible;
  std::string pool_;
  std::vector<CellRecord> cells_;
  std::vector<std::int64_t> serials_;  // 0 when absent
  std::vector<Formula> formulas_;
  std::vector<RowRecord> rows_;
  std::size_t width_ = 0;
  std::uint32_t padded_width_ = 0;
};

inline std::uint32_t RowView::number() const noexcept { return sheet_->rows_[index_].number; }

inline std::size_t RowView::size() const noexcept {
  const std::uint32_t stored = sheet_->rows_[index_].cell_count;
  return stored > sheet_->padded_width_ ? stored : sheet_->padded_width_;
}

inline CellView RowView::operator[](std::size_t column) const noexcept {
  const SourceSheet::RowRecord& row = sheet_->rows_[index_];
  if (column >= row.cell_count) return CellView{};
  return sheet_->view(row.first_cell + column);
}

inline std::optional<CellView> RowView::at(std::size_t column) const noexcept {
  if (column >= size()) return std::nullopt;
  return (*this)[column];
}

inline std::string_view RowView::text(std::size_t column) const noexcept {
  const SourceSheet::RowRecord& row = sheet_->rows_[index_];
  if (column >= row.cell_count) return {};
  const SourceSheet::CellRecord& record = sheet_->cells_[row.first_cell + column];
  return std::string_view(sheet_->pool_).substr(record.text_begin, record.text_size);
}

inline CellView SourceSheet::view(std::size_t cell_index) const noexcept {
  const CellRecord& record = cells_[cell_index];
  CellView view;
  view.text = std::string_view(pool_).substr(record.text_begin, record.text_size);
  if (record.extra == kNoExtra) return view;
  if (record.extra & kFormulaExtra) {
    const Formula& formula = formulas_[record.extra & ~kFormulaExtra];
    if (formula.excel_serial != 0) view.excel_serial = formula.excel_serial;
    view.formula = std::string_view(pool_).substr(formula.begin, formula.size);
  } else if (const std::int64_t serial = serials_[record.extra]; serial != 0) {
    view.excel_serial = serial;
  }
  return view;
}

// ---- Workbook values --------------------------------------------------------------

enum class StoredKind : std::uint8_t {
  integer,     // a whole number stored as an integer
  floating,    // a number stored as a floating-point value
  text,
  boolean,
  date_time,   // a date-time number in the workbook's date system
  iso_date_time,
  duration,
  error,
  empty,
};

// One stored workbook value, by kind.
struct StoredValue {
  StoredKind kind = StoredKind::empty;
  std::int64_t integer = 0;
  double number = 0;           // floating and date_time
  std::string_view text = {};  // text, iso_date_time, error; floating: the stored digits, when known
  bool boolean = false;
  bool date_1904 = false;      // date_time: the workbook's 1904 date system
};

[[nodiscard]] SourceCell cell_from_workbook_value(const StoredValue& value, std::optional<std::string_view> formula);

// The text of a floating-point cell value: exact decimal digits, storage
// noise within 0.0005 of two places removed, never an exponent.
[[nodiscard]] std::string number_text(double value);

// number_text of a number read from the stored text `stored` (`value` is
// that text read as a double), taken straight from the digits when they are
// a plain decimal of at most thirteen whole digits and two places.
[[nodiscard]] std::string stored_number_text(std::string_view stored, double value);

// stored_number_text of a plain decimal (at most thirteen whole digits and
// two places), as a part of `stored` (or "0"); nothing for any other text.
[[nodiscard]] std::optional<std::string_view> plain_number_text(std::string_view stored);

// A plain decimal's text as plain_number_text gives it and the double
// nearest its value (what reading the whole stored text gives); nothing for
// any other text.
struct PlainNumber {
  std::string_view text;
  double value = 0;
};
[[nodiscard]] std::optional<PlainNumber> read_plain_number(std::string_view stored);

// The calendar date of a day number, "YYYY-MM-DD"; nothing past year 999999.
[[nodiscard]] std::optional<std::string> date_of_day_number(double value, bool date_1904);

// ---- Text readings --------------------------------------------------------------------

[[nodiscard]] std::optional<std::string> format_iso_date(std::int64_t year, std::int64_t month, std::int64_t day);
[[nodiscard]] std::optional<std::string> read_date_text(std::string_view text, DateOrder order);

struct DateAlternatives {
  std::optional<std::string> day_first;
  std::optional<std::string> month_first;
};
[[nodiscard]] DateAlternatives read_date_alternatives(std::string_view trimmed);

[[nodiscard]] bool is_iso_date_text(std::string_view text);
[[nodiscard]] bool is_two_digit_first_date_text(std::string_view text);
[[nodiscard]] bool is_day_month_name_year_text(std::string_view text);
[[nodiscard]] std::optional<unsigned> month_from_name(std::string_view word);

[[nodiscard]] bool has_account_code_form(std::string_view text);
[[nodiscard]] bool is_account_code_token(std::string_view text);

struct CodeAndName {
  std::string code;
  std::string name;
  friend bool operator==(const CodeAndName&, const CodeAndName&) = default;
};
[[nodiscard]] std::optional<CodeAndName> split_code_and_name(std::string_view text);
[[nodiscard]] std::optional<CodeAndName> split_account_label(std::string_view text);

[[nodiscard]] bool is_spreadsheet_error_text(std::string_view text) noexcept;
[[nodiscard]] bool is_amount_within_limit(std::string_view text);
// Digits with no leading zero (a lone "0" aside), at most twelve of them,
// optionally "." and one to fifteen digits: an amount within the limit that
// reads back as exactly this text ("1500.50", "0.05", "7").
[[nodiscard]] bool is_plain_amount_text(std::string_view text) noexcept;

[[nodiscard]] bool is_account_total_caption(std::string_view text);
[[nodiscard]] bool is_report_title_text(std::string_view text);
[[nodiscard]] bool is_dc_caption(std::string_view text);
[[nodiscard]] bool is_signed_amount_caption(std::string_view text);
[[nodiscard]] bool matches_normalised_caption(std::string_view text, std::string_view lower_target);
[[nodiscard]] bool is_money_heading(std::string_view text);

// ---- Small shared text helpers ------------------------------------------------------

[[nodiscard]] std::string_view trimmed(std::string_view text) noexcept;
// Words split at Unicode white space, joined by single spaces.
[[nodiscard]] std::string join_words(std::string_view text);
[[nodiscard]] bool contains_white_space(std::string_view text);
// The text lower-cased code point by code point (text::lower_case), with a
// quick path for the ASCII text most cells hold.
[[nodiscard]] std::string lower_case_text(std::string_view text);
[[nodiscard]] bool is_ascii_text(std::string_view text) noexcept;

}  // namespace ledvik::ledger_source
