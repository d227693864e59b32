/*
 * Decides from a cell's formula, type, formatted text and raw value whether it is filled and
 * whether it is text, and prepares labels and formulas for comparison in one letter case.
 */
#include "opening_balance/source/layout_cells.hpp"

#include <algorithm>

#include "ledvik/core/text/unicode.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {

bool is_non_empty_cell(const SourceCell& cell) {
  // A formula or error counts even when it shows nothing.
  if (cell.formula || cell.cell_type == "e" || !text::is_blank(cell.formatted)) return true;
  if (!cell.raw) return false;
  if (cell.raw->is_number() || cell.raw->is_bool()) return true;
  const std::string* t = cell.raw->as_text();
  return t && !text::is_blank(*t);
}

bool is_text_cell(const SourceCell& cell) {
  const std::string* raw = cell.raw ? cell.raw->as_text() : nullptr;
  if (!raw || cell.formula || cell.cell_type == "b" || cell.cell_type == "d" || cell.cell_type == "e") {
    return false;
  }
  const std::string_view trimmed = text::trim_white_space(*raw);
  // The shown text must equal the stored one, apart from outer white space.
  if (trimmed.empty() || text::trim_white_space(cell.formatted) != trimmed) return false;
  // "1,000.00" and a lone "-" are therefore not text, while "(500)" is, because of its brackets.
  return !std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
    return text::is_ascii_digit(c) || c == '+' || c == '-' || c == ',' || c == '.';
  });
}

std::string cell_label_text(const SourceRow& row, std::uint32_t column) {
  const SourceCell* cell = cell_in_column(row, column);
  if (!cell) return {};
  std::string_view t = text::trim_white_space(cell->formatted);
  // The raw value is used only when the formatted text is blank and the raw value is text; a raw
  // number gives an empty label.
  if (t.empty() && cell->raw && cell->raw->as_text()) t = text::trim_white_space(*cell->raw->as_text());
  return text::ascii_lower(t);
}

std::string formula_body(std::string_view formula) {
  std::string_view t = text::trim_white_space(formula);
  while (!t.empty() && t.front() == '=') t.remove_prefix(1);
  return text::ascii_upper(text::trim_white_space(t));
}

}  // namespace ledvik::engagement_setup::opening_balance
