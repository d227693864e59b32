#pragma once
// Dates and amounts read out of one ledger cell, exactly and without guessing.
//
// A text that could be read two ways, or that carries a symbol nobody
// confirmed, is refused with its reason. Amounts are exact decimals that keep
// the scale they were written with; nothing passes through binary floating
// point.
//
//   parse_amount_text("(1,234.56)", U'.', U',', {})   -> -1234.56
//   parse_amount_text("R 1,234.56", U'.', U',', {"R"}) -> 1234.56
//   parse_date_cell(cell("31/03/2024"), DateConvention::AutoSafe) -> 2024-03-31
//   parse_date_cell(cell("05/06/2024"), DateConvention::AutoSafe) -> Ambiguous

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/records/mapping/mapping.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning {

using workbook::SheetCell;
using workbook::SheetCellKind;
using workbook::SheetRow;

// The kind a stored snapshot gives a sheet cell.
[[nodiscard]] SourceValueKind source_value_kind(SheetCellKind kind) noexcept;
// The cell as a stored snapshot: its kind, its text as `raw` and its formula.
[[nodiscard]] SourceValueSnapshot snapshot_of(const SheetCell& cell);
// Empty kind, or text that is only white space.
[[nodiscard]] bool is_blank_cell(const SheetCell& cell) noexcept;

enum class DateFailure : std::uint8_t { Ambiguous, NumericNotDate, Unparseable };
enum class AmountFailure : std::uint8_t { Invalid, ConventionConflict, UnconfirmedSymbol };

[[nodiscard]] Result<Date, DateFailure> parse_date_cell(const SheetCell& cell,
                                                        DateConvention convention);

[[nodiscard]] Result<Decimal, AmountFailure> parse_amount_text(
    std::string_view text, char32_t decimal_separator, std::optional<char32_t> thousands_separator,
    const std::set<std::string>& accepted_tokens);

// An amount cell: absent (no cell, or a blank one), an exact decimal, or the
// blocked issue that names `field`.
struct AbsentAmount {};
using AmountCellReading = std::variant<AbsentAmount, Decimal, ImportIssue>;
[[nodiscard]] AmountCellReading parse_amount_cell(const SheetCell* cell,
                                                  const DecimalConvention& convention,
                                                  const std::set<std::string>& accepted_tokens,
                                                  const MappedField& field);

// The issue an amount failure raises for a cell's text.
[[nodiscard]] ImportIssue amount_failure_issue(AmountFailure failure, std::string_view text,
                                               const MappedField& field);

}  // namespace ledvik::sample_planning
