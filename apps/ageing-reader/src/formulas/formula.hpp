#pragma once
// The reader's own small formula language: what an age analysis needs to
// prove its totals and no more. Numbers, cell references and ranges of the
// same sheet, unary + and -, the four arithmetic operators, brackets and SUM.
// Anything else is refused with a reason, never evaluated.
//
// Limits: a formula of at most 10,000 characters and 2,000 parse nodes,
// brackets and signs nested at most 64 deep, ranges of at most 100,000 cells.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cells/sheet_view.hpp"
#include "engine/exact_decimal.hpp"
#include "formulas/bounded.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::ageing {

inline constexpr std::size_t kFormulaLengthLimit = 10'000;
inline constexpr std::size_t kFormulaNodeLimit = 2'000;
inline constexpr std::size_t kFormulaNestingLimit = 64;
inline constexpr std::uint64_t kFormulaRangeLimit = 100'000;

struct FormulaNode {
  enum class Kind : std::uint8_t { Number, Reference, Range, Plus, Minus, Add, Subtract, Multiply, Divide, Sum };
  Kind kind = Kind::Number;
  ExactDecimal number;                 // Number
  CellAddress first;                   // Reference, Range
  CellAddress last;                    // Range
  std::vector<std::uint32_t> children;  // operands, or SUM's arguments
};

struct Formula {
  std::vector<FormulaNode> nodes;
  std::uint32_t root = 0;
};

// The formula's text with or without its leading "=", parsed; or the reason
// it is refused.
[[nodiscard]] Result<Formula> parse_formula(std::string_view text);

// The value of one referenced cell, with its bound (the caller counts the
// reference depth and memoises).
using CellResolver = std::function<Result<Bounded>(CellAddress)>;

[[nodiscard]] Result<Bounded> evaluate_formula(const Formula& formula, const CellResolver& cell,
                                               DecimalContext context);

}  // namespace ledvik::ageing
