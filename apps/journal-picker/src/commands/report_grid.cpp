/*
 * Turns the first sheet of a workbook into a rectangular grid of text and writes that grid as
 * JSON. The bytes pass a container check before the workbook reader sees them, and both steps use
 * the same limits. The grid is then sized from the sheet's used range and filled cell by cell,
 * each kind of cell having its own text form. Numbers take the longest path: they go through an
 * exact decimal, so that rounding noise can be dropped without changing digits that were really
 * entered. Refusals keep their own code where one is known and otherwise become
 * WORKBOOK_READ_FAILED.
 */
#include "commands/report_grid.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"

namespace ledvik::journal_picker {

namespace wb = import::workbook;

namespace {

constexpr std::string_view formula_without_value = "[formula without cached value]";
constexpr std::string_view number_out_of_range = "[number outside supported decimal range]";
// The grid stores blank cells too, so a single cell far from the origin could demand a huge one;
// this bounds rows times columns, not filled cells.
constexpr std::uint64_t most_grid_cells = 5'000'000;
constexpr std::size_t significant_digits = 28;

CommandError workbook_read_failed() {
  return {"WORKBOOK_READ_FAILED", "The workbook could not be read. Please choose an Excel file (.xlsx or .xls) and try again."};
}

CommandError refusal_error(import::WorkbookRefusal refusal, const import::LimitReached& reached = {}) {
  return {std::string(import::workbook_refusal_code(refusal)), import::workbook_refusal_message(refusal, reached)};
}

// The plain decimal text as a decimal of at most 28 significant digits,
// rounded half away from zero where the text holds more; nothing when its
// whole part alone is too long.
std::optional<Decimal> bounded_decimal(const std::string& plain) {
  std::string_view text = plain;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  // A lone zero is not a significant digit, so for 0.00123 the count starts in the fraction.
  const std::size_t whole_digits = whole == "0" ? 0 : whole.size();
  // A whole part of 29 digits still goes on, and Decimal::parse decides whether it fits; 30 digits
  // or more end here.
  if (whole_digits > significant_digits + 1) return std::nullopt;
  std::size_t keep = fraction.size();
  if (whole_digits > 0) {
    // Three whole digits leave room for 25 decimal places. The test against 28 also keeps the
    // unsigned subtraction from wrapping when there are 29.
    keep = std::min(keep, whole_digits >= significant_digits ? 0 : significant_digits - whole_digits);
  } else {
    // An all-zero fraction has no first other digit, and the minimum turns that npos into the
    // fraction's length.
    const std::size_t zeros = std::min(fraction.find_first_not_of('0'), fraction.size());
    keep = std::min(keep, zeros + significant_digits);
  }
  keep = std::min<std::size_t>(keep, Decimal::kMaxScale);
  std::string kept(whole);
  if (keep > 0) kept += "." + std::string(fraction.substr(0, keep));
  auto value = Decimal::parse(kept);
  if (!value) return std::nullopt;
  Decimal result = *value;
  // The first dropped digit alone decides. Rounding works on the value without its sign, so adding
  // one unit in the last kept place moves negative numbers away from zero too.
  if (keep < fraction.size() && fraction[keep] >= '5') {
    auto unit = Decimal::from_parts(1, static_cast<unsigned>(keep), false);
    if (!unit) return std::nullopt;
    auto up = result.checked_add(*unit);
    if (!up) return std::nullopt;
    result = *up;
  }
  return negative ? result.negated() : result;
}

// The whole days of a serial as YYYY-MM-DD in the workbook's date system; a
// negative serial counts as day 0. The 1900 system counts a 29 February 1900
// (day 60), so its days from 61 on lie one day nearer 1899-12-30.
std::string serial_day_text(double serial, wb::DateSystem system) {
  namespace ch = std::chrono;
  // NaN and infinity also become day 0.
  const double whole = std::isfinite(serial) ? std::max(0.0, std::floor(serial)) : 0.0;
  // Must come before the cast, as converting a double outside the range of int is undefined.
  if (whole > 3'000'000.0) return {};
  const auto days = static_cast<int>(whole);
  ch::year_month_day date{};
  if (system == wb::DateSystem::from1904) {
    date = ch::sys_days{ch::year{1904} / 1 / 1} + ch::days{days};
  } else if (days == 60) {
    // This date is not in the real calendar. It is set field by field because a pass through
    // sys_days would turn it into 1 March.
    date = ch::year{1900} / 2 / 29;
  } else {
    // Day 59 gives 1900-02-28 and day 61 gives 1900-03-01, so the two origins meet around the
    // extra day.
    const ch::sys_days origin{ch::year{1899} / 12 / (days < 60 ? 31 : 30)};
    date = origin + ch::days{days};
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// Strips ASCII whitespace only; a no-break space at either end stays.
std::string trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

std::string cell_to_text(const wb::Cell& cell, wb::DateSystem system) {
  switch (cell.kind()) {
    case wb::CellKind::number:
      return report_number_text(cell.stored_text(), cell.number_value().value_or(0.0));
    case wb::CellKind::date_time:
      return serial_day_text(cell.number_value().value_or(0.0), system);
    case wb::CellKind::text:
      return trimmed(cell.stored_text());
    case wb::CellKind::boolean:
      return cell.boolean_value() ? "TRUE" : "FALSE";
    case wb::CellKind::error:
    case wb::CellKind::iso_date:
      return std::string(cell.stored_text());
    case wb::CellKind::empty: {
      // An empty cell with a formula is marked, so that it is not mistaken for a blank one.
      auto formula = cell.formula();
      return formula && !formula->empty() ? std::string(formula_without_value) : std::string();
    }
    case wb::CellKind::duration:
      return {};
  }
  return {};
}

}  // namespace

std::string report_number_text(std::string_view stored, double value) {
  if (!std::isfinite(value)) return std::string(number_out_of_range);
  auto exact = bounded_decimal(wb::plain_decimal_text(stored));
  if (!exact) return std::string(number_out_of_range);
  const Decimal unrounded = exact->normalized();
  if (unrounded.scale() <= 2) return decimal_text(unrounded);
  const Decimal rounded = unrounded.round_dp(2, RoundingMode::HalfEven);
  auto difference = decimal_difference(rounded, unrounded);
  if (!difference) return decimal_text(unrounded);
  const double spacing = std::abs(std::nextafter(value, std::numeric_limits<double>::infinity()) - value);
  const Decimal size = difference->abs();
  // Doubles near 10000000000000 lie about 0.002 apart, so the spacing test alone would swallow a
  // real 0.001 there.
  const bool below_half_thousandth = size < Decimal::parse("0.0005").value();
  // The spacing is a double; so is the comparison with it.
  const bool within_spacing = size.to_double() <= std::max(0.00000001, spacing);
  return decimal_text(below_half_thousandth && within_spacing ? rounded : unrounded);
}

Result<JournalReportGrid, CommandError> read_report_grid(std::span<const std::uint8_t> bytes) {
  import::LimitReached reached;
  if (auto verdict = import::sniff_workbook_container(bytes, report_workbook_limits, &reached); !verdict) {
    return fail(refusal_error(verdict.error(), reached));
  }
  auto book = wb::read_workbook(bytes, report_workbook_limits);
  if (!book) {
    // The reader's own refusal also carries the limit it hit, which goes into the message.
    if (book.error().refusal) return fail(refusal_error(*book.error().refusal, book.error().limit));
    return fail(workbook_read_failed());
  }
  if (book->sheets().empty()) return fail(workbook_read_failed());
  const wb::Sheet& sheet = book->sheets().front();
  JournalReportGrid grid{sheet.name(), {}};
  const auto used = sheet.used_range();
  if (!used) {
    // An empty sheet still gives one row with one empty cell, so callers can rely on a first row.
    grid.rows.push_back({std::string()});
    return grid;
  }
  // Counted from the sheet's first row and column, so leading blank rows and columns keep their
  // place. Widening comes before the addition, which could otherwise wrap.
  const std::uint64_t height = std::uint64_t{used->last_row} + 1;
  const std::uint64_t width = std::uint64_t{used->last_column} + 1;
  if (height * width > most_grid_cells) return fail(workbook_read_failed());
  // Every row gets its full width now, so positions without a stored cell stay as empty text.
  grid.rows.assign(height, std::vector<std::string>(width));
  for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
    const wb::Cell cell = sheet.cell(i);
    // Indexed without a bounds check: this relies on the used range covering each stored cell.
    grid.rows[cell.row()][cell.column()] = cell_to_text(cell, book->date_system());
  }
  return grid;
}

Result<JournalReportGrid, CommandError> read_report_grid_in_background(std::span<const std::uint8_t> bytes,
                                                                       ReportGridReader read) {
  // The task borrows the caller's bytes and does not copy them, so they must stay alive until it
  // has finished.
  return program_kit::on_blocking_pool([&] { return read(bytes); }, background_worker_failed());
}

// Each cell is written as a JSON string, numbers included, for example
// {"name":"Sheet1","rows":[["Total","250000"]]}.
std::string report_grid_json(const JournalReportGrid& grid) {
  std::string out = "{\"name\":" + platform::json_quote(grid.name) + ",\"rows\":[";
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    if (r > 0) out += ',';
    out += '[';
    for (std::size_t c = 0; c < grid.rows[r].size(); ++c) {
      if (c > 0) out += ',';
      out += platform::json_quote(grid.rows[r][c]);
    }
    out += ']';
  }
  return out + "]}";
}

}  // namespace ledvik::journal_picker
