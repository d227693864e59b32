/*
 * Recomputes a sheet's formulas and compares each result with the value saved beside it.
 * verify_formulas takes the formula cells in view order, asks one Calculator for the expected
 * value with its error bound, and turns the outcome into a verified value or an issue. Calculator
 * and the formula evaluator call each other: a reference comes back into calc one level deeper
 * until it ends at a saved value. The memo is shared by the whole run, so a cell that many
 * formulas refer to is worked out once.
 */
#include "cells/formula_check.hpp"

#include <unordered_map>
#include <unordered_set>

#include "formulas/bounded.hpp"
#include "formulas/formula.hpp"

namespace ledvik::ageing {

namespace {

// The column takes the low 20 bits and the row the bits above, so addresses stay distinct while
// columns are below 1,048,576. B3 gives 3 * 1,048,576 + 2 = 3,145,730.
std::uint64_t key(CellAddress a) { return (std::uint64_t{a.row} << 20) | a.column; }

// The bound of a saved value: a double's rounding doubt, none for anything
// stored exactly.
ExactDecimal stored_bound(const CellValue& value) {
  if (const double* d = std::get_if<double>(&value)) return rounding_bound(*d);
  return ExactDecimal();
}

class Calculator {
 public:
  Calculator(const ValueView& values, const FormulaView& formulas, const MoneyParser& parse_money)
      : values_(values), formulas_(formulas), parse_money_(parse_money) {}

  // One cell at `depth` references below the formula being checked;
  // each formula cell is worked out once.
  Result<Bounded> calc(CellAddress address, int depth) {
    const std::uint64_t k = key(address);
    if (const auto done = memo_.find(k); done != memo_.end()) return done->second;
    // A key still in progress means the reference path has come back to itself. The memo is asked
    // first, so a finished cell answers at any depth.
    if (depth > kFormulaReferenceDepthLimit || in_progress_.count(k) > 0) {
      return fail("Cycle or formula depth limit");
    }
    const std::string* text = formulas_.formula(address);
    if (text == nullptr) return value_cell(values_.value(address));
    // The mark must stand before formula_cell runs, because its references can lead back to this
    // key.
    in_progress_.insert(k);
    Result<Bounded> result = formula_cell(*text, depth);
    in_progress_.erase(k);
    memo_.insert_or_assign(k, result);
    return result;
  }

 private:
  Result<Bounded> value_cell(const CellValue& value) {
    // An empty cell counts as an exact zero, so =A1+1 over an empty A1 gives 1.
    if (is_empty_cell(value)) return Bounded{ExactDecimal(), ExactDecimal()};
    auto amount = parse_money_(value);
    if (!amount || !amount->has_value()) return fail("Non-numeric referenced cell");
    return Bounded{std::move(**amount), stored_bound(value)};
  }

  Result<Bounded> formula_cell(const std::string& text, int depth) {
    auto formula = parse_formula(text);
    if (!formula) return fail(std::move(formula).error());
    const CellResolver resolve = [this, depth](CellAddress a) { return calc(a, depth + 1); };
    return evaluate_formula(*formula, resolve, kExactContext);
  }

  const ValueView& values_;
  const FormulaView& formulas_;
  const MoneyParser& parse_money_;
  std::unordered_map<std::uint64_t, Result<Bounded>> memo_;
  std::unordered_set<std::uint64_t> in_progress_;
};

Issue issue(const char* code, const std::string& cell,
            std::initializer_list<std::pair<std::string, std::string>> more = {}) {
  Issue item{code, {{"cell", cell}}};
  item.fields.insert(item.fields.end(), more.begin(), more.end());
  return item;
}

}  // namespace

FormulaCheck verify_formulas(const ValueView& values, const FormulaView& formulas, const MoneyParser& parse_money) {
  static const ExactDecimal kUncertainTolerance = *ExactDecimal::parse("0.000001");
  FormulaCheck check;
  Calculator calculator(values, formulas, parse_money);
  for (const CellAddress address : formulas.formula_cells()) {
    const std::string cell = coordinate(address);
    auto expected = calculator.calc(address, 0);
    if (!expected) {
      check.issues.push_back(issue("FORMULA_UNVERIFIED", cell, {{"message", expected.error()}}));
      continue;
    }
    const CellValue& saved_value = values.value(address);
    auto saved = parse_money(saved_value);
    if (!saved) {
      check.issues.push_back(issue("FORMULA_UNVERIFIED", cell, {{"message", saved.error().message}}));
      continue;
    }
    if (!saved->has_value()) {
      check.issues.push_back(issue("FORMULA_CACHE_MISSING", cell));
      // The computed value is kept although the cell also gets an issue.
      check.verified.insert_or_assign(address, expected->value);
      continue;
    }
    const ExactDecimal& cached = **saved;
    const ExactDecimal tolerance = add(expected->error, stored_bound(saved_value), kExactContext);
    const ExactDecimal difference = subtract(expected->value, cached, kExactContext).absolute();
    // This test comes before the stale one: with so wide a tolerance a difference proves nothing.
    // An exact match passes whatever the tolerance.
    if (!difference.is_zero() && tolerance > kUncertainTolerance) {
      check.issues.push_back(issue("FORMULA_ROUNDING_UNCERTAIN", cell, {{"bound", plain_text(tolerance)}}));
    } else if (difference > tolerance) {
      check.issues.push_back(issue("FORMULA_CACHE_STALE", cell,
                                   {{"cached", plain_text(cached)}, {"calculated", plain_text(expected->value)}}));
    } else {
      check.verified.insert_or_assign(address, expected->value);
    }
  }
  return check;
}

}  // namespace ledvik::ageing
