#pragma once
// Control rows: totals written as formulas over the amount column (SUM), a
// subtotal (SUBTOTAL 9), the visible rows only (SUBTOTAL 109), or the
// difference of the control directly above. Recognition is structural; a
// cached value is never compared with the postings here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

inline constexpr std::string_view kScopeFullPopulation = "full population";
inline constexpr std::string_view kScopeSubtotal = "subtotal";
inline constexpr std::string_view kScopeVisibleOnly = "visible only";
inline constexpr std::string_view kScopeDifference = "difference";
inline constexpr std::string_view kControlSeparator = " | ";

struct RecognisedControl {
  std::string formula;  // one formula, or two joined by " | "
  std::string scope;
  friend bool operator==(const RecognisedControl&, const RecognisedControl&) = default;
};

enum class AmountCellKind : std::uint8_t { blank, amount, controlFormula, otherFormula };

struct AmountCellClass {
  AmountCellKind kind = AmountCellKind::blank;
  std::string scope;    // control formula only
  std::string formula;  // control and other formula: the text as stored
};

// "A" for 0, "Z" for 25, "AA" for 26, "ZZ" for 701, "AAA" for 702.
[[nodiscard]] std::string column_letters(std::uint32_t index);
// Trimmed, leading "=" skipped, then white space and "$" dropped and ASCII upper-cased.
[[nodiscard]] std::string normalise_formula(std::string_view formula);

struct CellReference {
  std::string letters;
  std::uint32_t row = 0;
};
[[nodiscard]] std::optional<CellReference> parse_cell_reference(std::string_view text);
[[nodiscard]] bool is_column_range(std::string_view range, std::uint32_t column);

[[nodiscard]] AmountCellClass classify_amount_cell(const RowView& row, std::uint32_t column);
[[nodiscard]] std::optional<RecognisedControl> combine_control_cells(const AmountCellClass& debit,
                                                                     const AmountCellClass& credit);
[[nodiscard]] std::optional<RecognisedControl> recognise_control_row(const SourceSheet& sheet, const RowView& row,
                                                                     const LayoutMapping& mapping);
[[nodiscard]] bool is_control_row(const SourceSheet& sheet, const RowView& row, const LayoutMapping& mapping);

struct SummaryTotalsHeader {
  std::uint32_t row_number = 0;
  std::size_t account_code = 0;
  std::size_t account_name = 0;
  std::size_t reporting_period = 0;
  std::size_t debit_total = 0;
  std::size_t credit_total = 0;
  friend bool operator==(const SummaryTotalsHeader&, const SummaryTotalsHeader&) = default;
};
[[nodiscard]] std::optional<SummaryTotalsHeader> find_summary_totals_header(const RowView& row);

[[nodiscard]] bool row_has_text(const SourceSheet& sheet);
[[nodiscard]] std::optional<std::string_view> cell_text(const RowView& row, std::size_t column);

// ---- Control-total arithmetic over classified rows ----

// Trailing zeros removed but never fewer than two places: 12.5 -> "12.50".
[[nodiscard]] std::string money_text(const Decimal& value);
// Sum of debit less credit; unreadable or blank sides count as zero. No value
// when the sum does not fit.
[[nodiscard]] std::optional<Decimal> net_of_rows(std::span<const ClassifiedRow> rows,
                                                 std::span<const std::size_t> positions);
[[nodiscard]] std::optional<Decimal> sum_of_debits(std::span<const ClassifiedRow> rows,
                                                   std::span<const std::size_t> positions);
[[nodiscard]] std::optional<Decimal> sum_of_credits(std::span<const ClassifiedRow> rows,
                                                    std::span<const std::size_t> positions);
[[nodiscard]] std::vector<std::size_t> kept_rows(std::span<const ClassifiedRow> rows);

// Steps through row positions to the next row with one fate.
class FateIterator {
 public:
  FateIterator(std::span<const ClassifiedRow> rows, std::span<const std::size_t> positions, RowFate fate)
      : rows_(rows), positions_(positions), fate_(fate) {}
  [[nodiscard]] std::optional<std::size_t> next();

 private:
  std::span<const ClassifiedRow> rows_;
  std::span<const std::size_t> positions_;
  RowFate fate_;
  std::size_t at_ = 0;
};
[[nodiscard]] inline FateIterator next_kept(std::span<const ClassifiedRow> rows, std::span<const std::size_t> p) {
  return FateIterator(rows, p, RowFate::keep);
}
[[nodiscard]] inline FateIterator next_closing(std::span<const ClassifiedRow> rows, std::span<const std::size_t> p) {
  return FateIterator(rows, p, RowFate::discardClosingBalance);
}
[[nodiscard]] inline FateIterator next_opening(std::span<const ClassifiedRow> rows, std::span<const std::size_t> p) {
  return FateIterator(rows, p, RowFate::discardOpeningBalance);
}

}  // namespace ledvik::ledger_source
