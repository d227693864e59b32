/*
 * Turns A1 references into row and column numbers and back, and answers lookups in the saved
 * values and the formulas. Views count from 1 while the rows are stored from 0, so each lookup
 * tests for zero before it subtracts one.
 */
#include "cells/sheet_view.hpp"

namespace ledvik::ageing {

std::optional<CellAddress> parse_reference(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '$') ++i;
  std::uint32_t column = 0;
  std::size_t letters = 0;
  while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) {
    const char upper = text[i] >= 'a' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
    // Letters count in base 26 with A as 1: "AB" is 1 * 26 + 2 = 28.
    column = column * 26 + static_cast<std::uint32_t>(upper - 'A' + 1);
    ++letters;
    ++i;
    if (letters > 3) return std::nullopt;
  }
  if (letters == 0) return std::nullopt;
  if (i < text.size() && text[i] == '$') ++i;
  std::uint64_t row = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    row = row * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Leading zeros count as digits too, so "A00000001" is refused.
    if (++digits > 7) return std::nullopt;
  }
  if (i != text.size() || digits == 0 || row < 1 || row > kLargestReferenceRow) return std::nullopt;
  return CellAddress{static_cast<std::uint32_t>(row), column};
}

std::string coordinate(CellAddress address) {
  std::string letters;
  // Subtracting one first makes up for the missing zero digit: 28 gives B, then 1 gives A, so
  // "AB".
  for (std::uint32_t c = address.column; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters + std::to_string(address.row);
}

const CellValue& ValueView::value(CellAddress address) const {
  // Static, so the returned reference outlives the call.
  static const CellValue kEmpty;
  if (address.row == 0 || address.row > rows_.size()) return kEmpty;
  const Row& row = rows_[address.row - 1];
  if (address.column == 0 || address.column > row.size()) return kEmpty;
  return row[address.column - 1];
}

void FormulaView::add_formula(CellAddress address, std::string formula) {
  auto [it, added] = formulas_.insert_or_assign(key(address), std::move(formula));
  // Adding an address again replaces its text and keeps its first place in the order.
  if (added) order_.push_back(address);
}

const std::string* FormulaView::formula(CellAddress address) const {
  const auto it = formulas_.find(key(address));
  return it == formulas_.end() ? nullptr : &it->second;
}

Cell FormulaView::cell(CellAddress address) const {
  if (const std::string* f = formula(address)) return {coordinate(address), CellValue{*f}, 'f'};
  return {coordinate(address), values_->value(address), 'n'};
}

}  // namespace ledvik::ageing
