// Arbitrary formula texts parsed and checked over a small sheet of stored
// doubles, whole numbers, texts and formulas that refer to one another.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cells/formula_check.hpp"
#include "engine/money.hpp"
#include "formulas/formula.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::ageing;
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)parse_formula(text);

  const ValueView values(Rows{
      {CellValue{0.1}, CellValue{0.2}, CellValue{WholeNumber{ExactDecimal::from_integer(7)}}, CellValue{}},
      {CellValue{std::string("R 1,000.50")}, CellValue{true}, CellValue{-3.5e10}, CellValue{0.30000000000000004}},
  });
  FormulaView formulas(values);
  formulas.add_formula({1, 4}, text);       // D1: the fuzzed formula
  formulas.add_formula({3, 1}, "=D1*2");     // A3 refers to it
  formulas.add_formula({3, 2}, "=A3+" + text.substr(0, 200));
  const FormulaCheck check = verify_formulas(values, formulas, [](const CellValue& v) { return money(v); });
  if (check.verified.size() > 3 || check.issues.size() > 3) std::abort();
  return 0;
}
