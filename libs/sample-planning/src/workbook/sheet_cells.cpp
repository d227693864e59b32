#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/workbook/row_blocks.hpp"

namespace ledvik::sample_planning::workbook {
namespace {

namespace wb = import::workbook;
using Magnitude = Decimal::Magnitude;

constexpr Magnitude kMaxMagnitude = Decimal::kMaxMagnitude;
constexpr Magnitude kDoublePrecision = Magnitude{1} << 52;

// A decimal under construction: magnitude / 10^scale, with its sign.
struct Exact {
  Magnitude magnitude = 0;
  unsigned scale = 0;
  bool negative = false;
};

void drop_digit_half_up(Exact& d) {
  const Magnitude rest = d.magnitude % 10;
  d.magnitude = d.magnitude / 10 + (rest >= 5 ? 1 : 0);
  --d.scale;
}

void trim_zeros(Exact& d) {
  while (d.scale > 0 && d.magnitude % 10 == 0) {
    d.magnitude /= 10;
    --d.scale;
  }
  if (d.magnitude == 0) {
    d.scale = 0;
    d.negative = false;
  }
}

Decimal to_decimal(const Exact& d) {
  // Every Exact built here is within range; from_parts only refuses beyond it.
  return Decimal::from_parts(d.magnitude, d.scale, d.negative).value();
}

// The exact binary value of a finite double as a decimal of at most 96 bits
// and 28 places, then cut to the 16 significant digits a double carries.
std::optional<Exact> exact_decimal(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = 0;  // value = mantissa * 2^exponent
  if (biased == 0) {
    exponent = -1074;
  } else {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  Exact d;
  d.negative = negative;
  if (mantissa == 0) return Exact{};
  if (exponent >= 0) {
    const int width = 64 - std::countl_zero(mantissa);
    if (width + exponent > 96) return std::nullopt;
    d.magnitude = static_cast<Magnitude>(mantissa) << exponent;
    return d;
  }
  // mantissa * 2^-k: halve while even; otherwise trade a factor of two for a
  // decimal place (x/2 = 5x/10) while the magnitude keeps within 96 bits, and
  // drop the lowest binary digit when it would not.
  Magnitude m = mantissa;
  unsigned k = static_cast<unsigned>(-exponent);
  unsigned scale = 0;
  while (k > 0) {
    if ((m & 1) == 0) {
      m >>= 1;
    } else if (m <= kMaxMagnitude / 5) {
      m *= 5;
      ++scale;
    } else {
      m >>= 1;
    }
    --k;
  }
  d.magnitude = m;
  d.scale = scale;
  while (d.scale > Decimal::kMaxScale) drop_digit_half_up(d);
  while (d.scale > 0 && d.magnitude >= kDoublePrecision) drop_digit_half_up(d);
  trim_zeros(d);
  return d;
}

Magnitude power_of_ten(unsigned n) {
  Magnitude p = 1;
  for (unsigned i = 0; i < n; ++i) p *= 10;
  return p;
}

// The double written with 15 significant digits, read back exactly.
Result<std::string> fifteen_digits(double value) {
  char buffer[40];
  const int written = std::snprintf(buffer, sizeof buffer, "%.14e", value);
  if (written <= 0 || static_cast<std::size_t>(written) >= sizeof buffer) {
    return fail(std::string(exceeds_decimal_precision));
  }
  std::string_view text(buffer, static_cast<std::size_t>(written));
  Exact d;
  std::size_t i = 0;
  if (text[i] == '-') {
    d.negative = true;
    ++i;
  }
  int digits_after_point = 0;
  bool after_point = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    d.magnitude = d.magnitude * 10 + static_cast<unsigned>(text[i] - '0');
    if (after_point) ++digits_after_point;
  }
  int exponent = 0;
  std::from_chars(text.data() + i + 1 + (text[i + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  int shift = exponent - digits_after_point;  // value = magnitude * 10^shift
  while (shift < 0 && d.magnitude % 10 == 0 && d.magnitude != 0) {
    d.magnitude /= 10;
    ++shift;
  }
  if (d.magnitude == 0) return std::string("0");
  if (shift >= 0) {
    for (int s = 0; s < shift; ++s) {
      if (d.magnitude > kMaxMagnitude / 10) return fail(std::string(exceeds_decimal_precision));
      d.magnitude *= 10;
    }
    if (d.magnitude > kMaxMagnitude) return fail(std::string(exceeds_decimal_precision));
  } else {
    if (static_cast<unsigned>(-shift) > Decimal::kMaxScale) return fail(std::string(exceeds_decimal_precision));
    d.scale = static_cast<unsigned>(-shift);
  }
  trim_zeros(d);
  return to_decimal(d).to_normalized_text();
}

std::string shortest_plain_text(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return {};
  return wb::plain_decimal_text(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

SheetCell text_cell(SheetCellKind kind, std::string text) {
  SheetCell cell;
  cell.kind = kind;
  cell.text = std::move(text);
  return cell;
}

// Whole cents written as a normalised decimal ("435", "-0.3", "1500.5").
std::string cents_text(std::int64_t cents) {
  const bool negative = cents < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string out = std::to_string(magnitude / 100);
  const auto fraction = static_cast<unsigned>(magnitude % 100);
  if (fraction != 0) {
    out += '.';
    out += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
  }
  if (negative && magnitude != 0) out.insert(out.begin(), '-');
  return out;
}

// The common case, decided without the exact expansion: a double below a
// hundred thousand million that is the nearest double to a whole number of
// cents (at most thirteen significant digits). Its exact value lies within
// half a unit in the last place of those cents (under 1e-5), and its
// sixteen-digit cut within 6e-5 more, so each branch of the full rule gives
// those cents: a cut of at most two places is them (two multiples of a cent
// lie a cent apart), a snap rounds to them, and the fifteen-digit form is
// them (they need no more digits, and the double lies far within half a unit
// of the fifteenth).
std::optional<std::string> nearest_cents(double value) {
  if (!(std::fabs(value) < 1e11)) return std::nullopt;
  const double cents = std::nearbyint(value * 100.0);
  if (cents / 100.0 != value) return std::nullopt;
  return cents_text(static_cast<std::int64_t>(cents));
}

}  // namespace

Result<std::string> decimal_text_from_float(double value) {
  if (!std::isfinite(value)) return fail(std::string(non_finite_number));
  if (auto cents = nearest_cents(value)) return std::move(*cents);
  return detail::decimal_text_by_expansion(value);
}

Result<std::string> detail::decimal_text_by_expansion(double value) {
  if (!std::isfinite(value)) return fail(std::string(non_finite_number));
  const std::optional<Exact> exact = exact_decimal(value);
  if (!exact) return fifteen_digits(value);
  if (exact->scale <= 2) return to_decimal(*exact).to_normalized_text();

  // Snap to whole cents when the decimal lies within the double's own
  // precision of them (and well inside half a tenth of a cent).
  const Magnitude unit = power_of_ten(exact->scale - 2);
  Magnitude cents = exact->magnitude / unit;
  if ((exact->magnitude % unit) * 2 >= unit) ++cents;
  Exact snapped{cents, 2, exact->negative};
  const Magnitude gap_magnitude = cents * unit >= exact->magnitude ? cents * unit - exact->magnitude
                                                                  : exact->magnitude - cents * unit;
  const Decimal gap = to_decimal(Exact{gap_magnitude, exact->scale, false});
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::optional<Exact> ulp = exact_decimal(std::ldexp(1.0, biased - 1075));
  Decimal tolerance = Decimal::from_parts(1, 8, false).value();
  if (ulp) {
    const Decimal unit_in_last_place = to_decimal(*ulp);
    if (unit_in_last_place > tolerance) tolerance = unit_in_last_place;
  }
  if (gap < Decimal::from_parts(5, 4, false).value() && gap <= tolerance) {
    trim_zeros(snapped);
    return to_decimal(snapped).to_normalized_text();
  }
  return fifteen_digits(value);
}

CellValue cell_value(const wb::Cell& cell, DateSystem date_system) {
  CellValue v;
  switch (cell.kind()) {
    case wb::CellKind::empty:
      return v;
    case wb::CellKind::text:
      v.kind = CellValue::Kind::text;
      v.text = cell.stored_text();
      return v;
    case wb::CellKind::boolean:
      v.kind = CellValue::Kind::boolean;
      v.boolean = cell.boolean_value();
      return v;
    case wb::CellKind::error:
      v.kind = CellValue::Kind::error;
      v.text = cell.stored_text();
      return v;
    case wb::CellKind::iso_date:
      v.kind = CellValue::Kind::iso_date_time;
      v.text = cell.stored_text();
      return v;
    case wb::CellKind::number:
      if (cell.number_storage() == wb::NumberStorage::integer) {
        const std::string_view digits = cell.stored_text();
        std::int64_t whole = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
        if (error == std::errc() && end == digits.data() + digits.size()) {
          v.kind = CellValue::Kind::integer;
          v.integer = whole;
          return v;
        }
      }
      [[fallthrough]];
    case wb::CellKind::date_time:
    case wb::CellKind::duration: {
      const std::optional<double> number = cell.number_value();
      if (!number) {
        // The reader refuses numbers it cannot parse; keep the stored text if one slips through.
        v.kind = CellValue::Kind::text;
        v.text = cell.stored_text();
        return v;
      }
      v.kind = cell.kind() == wb::CellKind::number ? CellValue::Kind::floating : CellValue::Kind::serial;
      v.number = *number;
      v.date_system = date_system;
      return v;
    }
  }
  return v;
}

SheetCell convert_cell_value(const CellValue& value) {
  switch (value.kind) {
    case CellValue::Kind::empty:
      return SheetCell{};
    case CellValue::Kind::text:
    case CellValue::Kind::iso_duration:
      return text_cell(SheetCellKind::text, std::string(value.text));
    case CellValue::Kind::integer:
      return text_cell(SheetCellKind::number, std::to_string(value.integer));
    case CellValue::Kind::floating: {
      if (!std::isfinite(value.number)) return text_cell(SheetCellKind::error, std::string(non_finite_number));
      auto text = decimal_text_from_float(value.number);
      if (!text) return text_cell(SheetCellKind::error, std::move(text).error());
      return text_cell(SheetCellKind::number, std::move(text).value());
    }
    case CellValue::Kind::boolean:
      return text_cell(SheetCellKind::boolean, value.boolean ? "true" : "false");
    case CellValue::Kind::error:
      return text_cell(SheetCellKind::error, std::string(value.text));
    case CellValue::Kind::serial: {
      SheetCell cell = text_cell(SheetCellKind::dateTime, shortest_plain_text(value.number));
      if (auto when = wb::serial_date_time(value.number, value.date_system)) {
        cell.native_date = Date::from_ymd(static_cast<int>(when->year), when->month, when->day);
      }
      return cell;
    }
    case CellValue::Kind::iso_date_time: {
      SheetCell cell = text_cell(SheetCellKind::dateTime, std::string(value.text));
      const std::string_view text = value.text;
      const bool on_boundary =
          text.size() == 10 || (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) != 0x80);
      if (text.size() >= 10 && on_boundary) cell.native_date = parse_iso(text.substr(0, 10));
      return cell;
    }
  }
  return SheetCell{};
}

FormulaPositions collect_formula_positions(const wb::Sheet& sheet, FormulaScope scope) {
  FormulaPositions positions;
  std::optional<std::uint32_t> first_row;
  for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
    const wb::Cell cell = sheet.cell(i);
    const auto formula = cell.formula();
    if (!formula || formula->empty()) continue;
    if (!first_row) first_row = cell.row();
    if (scope == FormulaScope::Top && cell.row() - *first_row >= 30) break;
    const std::string_view trimmed = text::trim_white_space(*formula);
    if (trimmed.empty()) continue;
    positions.emplace(std::pair{cell.row(), cell.column()}, std::make_shared<const std::string>(trimmed));
  }
  return positions;
}

SourceSheet build_source_sheet(std::string file_name, std::string workbook_fingerprint, std::string sheet_name,
                               SheetVisibility visibility, const wb::Sheet& values,
                               const FormulaPositions& formulas, std::optional<std::uint32_t> row_limit) {
  SourceSheet out;
  out.file_name = std::move(file_name);
  out.workbook_fingerprint = std::move(workbook_fingerprint);
  out.sheet_name = std::move(sheet_name);
  out.visibility = visibility;

  // The used area: the value cells' rectangle and every formula position.
  bool any = false;
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
  std::uint32_t first_column = 0;
  std::uint32_t last_column = 0;
  auto include = [&](std::uint32_t row, std::uint32_t column) {
    if (!any) {
      first_row = last_row = row;
      first_column = last_column = column;
      any = true;
      return;
    }
    first_row = std::min(first_row, row);
    last_row = std::max(last_row, row);
    first_column = std::min(first_column, column);
    last_column = std::max(last_column, column);
  };
  for (std::size_t i = 0; i < values.cell_count(); ++i) {
    const wb::Cell cell = values.cell(i);
    if (cell.kind() != wb::CellKind::empty) include(cell.row(), cell.column());
  }
  for (const auto& [position, text] : formulas) include(position.first, position.second);
  if (!any) return out;
  out.row_count = last_row + 1;
  out.column_count = last_column + 1;

  std::uint32_t deliver = out.row_count - first_row;
  if (row_limit && *row_limit < deliver) deliver = *row_limit;
  out.rows.resize(deliver);
  const DateSystem date_system = values.date_system();
  // The reader's cells are in row-major order: one walk serves every row of
  // a chunk, and chunks of rows are converted at once.
  core::run_in_chunks(deliver, row_block_count(deliver), 2048, [&](std::size_t, std::size_t begin, std::size_t end) {
    const auto first = static_cast<std::uint32_t>(first_row + begin);
    auto formula = formulas.lower_bound(std::pair{first, std::uint32_t{0}});
    std::size_t next = values.row_cells(first).first;
    for (std::size_t offset = begin; offset < end; ++offset) {
      const auto row = static_cast<std::uint32_t>(first_row + offset);
      SheetRow& target = out.rows[offset];
      target.original_row_number = row + 1;
      target.cells.resize(out.column_count);
      for (; next < values.cell_count() && values.cell(next).row() == row; ++next) {
        const wb::Cell cell = values.cell(next);
        if (cell.kind() == wb::CellKind::empty) continue;
        target.cells[cell.column()] = convert_cell_value(cell_value(cell, date_system));
      }
      for (; formula != formulas.end() && formula->first.first == row; ++formula) {
        target.cells[formula->first.second].formula_text = formula->second;
      }
    }
  });
  return out;
}

}  // namespace ledvik::sample_planning::workbook
