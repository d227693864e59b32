#pragma once
// The small questions every recogniser asks about a row or a label: does it
// read as a title, a total or an account name; which date does the row
// carry; which text stands in a role's column; would the packet reader drop
// this posting.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

// An ASCII letter, or an alphabetic character above U+00A9.
[[nodiscard]] bool has_letter(std::string_view text);
// Trimmed, one trailing ":" dropped and trimmed again, equal ignoring ASCII case.
[[nodiscard]] bool label_equals(std::string_view label, std::string_view phrase);
[[nodiscard]] bool is_title_like(std::string_view text);
[[nodiscard]] bool is_total_like(std::string_view text);
[[nodiscard]] bool is_name_like(std::string_view text);

[[nodiscard]] std::optional<std::string> row_date(const RowView& row, const LayoutMapping& mapping);
// The trimmed text of the role's one column; nothing when no column or
// several carry the role, the row is too short or the text is blank.
[[nodiscard]] std::optional<std::string_view> role_text(const RowView& row,
                                                        const std::vector<ColumnAssignment>& columns,
                                                        AssignmentRole role);
[[nodiscard]] std::optional<std::size_t> first_filled_cell(const RowView& row);
[[nodiscard]] bool has_formula_serial_or_error_cell(const RowView& row);
[[nodiscard]] bool has_account_code_token_cell(const RowView& row);
[[nodiscard]] bool is_labelled_balance_line(const RowView& row, const std::vector<ColumnAssignment>& columns,
                                            std::size_t label_column, std::span<const std::string_view> captions);
// True when the downstream packet reader would drop the posting as a total line.
[[nodiscard]] bool is_packet_reader_excluded(const ClassifiedRow& row);

// The text reads as an amount other than zero.
[[nodiscard]] bool is_nonzero_amount(std::string_view text);

// A cell that is "filled" for the recognisers: a formula, a day-number hint
// or non-blank text.
[[nodiscard]] bool is_marked_cell(const CellView& cell);
[[nodiscard]] bool is_blank_cell_text(const CellView& cell);

}  // namespace ledvik::ledger_source
