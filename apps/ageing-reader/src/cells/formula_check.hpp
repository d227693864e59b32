#pragma once
// The formula-cache check: Excel saves beside each formula the value it last
// calculated. The reader recomputes the formulas it understands with exact
// decimals and an error bound for what Excel held as doubles, and compares.
// A proven formula gives its exact value to the grid; any other becomes an
// issue on its cell:
//   FORMULA_CACHE_MISSING      (cell)                     no saved value; the computed one is used
//   FORMULA_ROUNDING_UNCERTAIN (cell, bound)              they differ and the tolerance exceeds 0.000001
//   FORMULA_CACHE_STALE        (cell, cached, calculated) they differ by more than the tolerance
//   FORMULA_UNVERIFIED         (cell, message)            the formula or its saved value cannot be checked
// Nothing here stops the reading.

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "cells/sheet_view.hpp"
#include "engine/exact_decimal.hpp"
#include "engine/issue.hpp"
#include "engine/review_required.hpp"

namespace ledvik::ageing {

inline constexpr int kFormulaReferenceDepthLimit = 100;

using MoneyParser = std::function<Reading<std::optional<ExactDecimal>>(const CellValue&)>;

struct FormulaCheck {
  std::map<CellAddress, ExactDecimal> verified;
  std::vector<Issue> issues;
};

// Each formula cell of `formulas`, in its order, against the saved values;
// `parse_money` reads a saved or referenced value as an amount.
[[nodiscard]] FormulaCheck verify_formulas(const ValueView& values, const FormulaView& formulas,
                                           const MoneyParser& parse_money);

}  // namespace ledvik::ageing
