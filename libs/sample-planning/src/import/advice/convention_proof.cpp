/*
 * Works out from a sheet's own cells which day/month order and which decimal separator it uses.
 * For dates, prove_date_order feeds cells to a DateOrderEvidence, which keeps the first example of
 * each kind, and finding() then yields a convention, a question for the user or a note. For
 * amounts, prove_decimal_convention runs parse_amount_text under both conventions and compares how
 * many cells fit just one of them.
 */
#include "ledvik/sample_planning/import/advice/convention_proof.hpp"

#include <charconv>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning {

namespace {
namespace tx = ledvik::text;
std::string plural(std::uint64_t n) { return n == 1 ? "" : "s"; }
}  // namespace

// Returns the first two numbers as written, without deciding which is the day. "03/04/2024" gives
// {3, 4}.
std::optional<std::pair<std::uint32_t, std::uint32_t>> read_day_month_pair(const SheetCell& cell) {
  if (cell.kind != SheetCellKind::text) return std::nullopt;
  const std::string_view t = tx::trim_white_space(cell.text);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= t.size(); ++i) {
    if (i == t.size() || t[i] == '/' || t[i] == '-' || t[i] == '.') {
      parts.push_back(t.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() != 3) return std::nullopt;
  for (auto p : parts) {
    if (!tx::is_all_ascii_digits(p)) return std::nullopt;
  }
  // A four-digit first part marks a year-first date such as "2024-03-05", whose two-digit last
  // part would otherwise pass for a year.
  if ((parts[2].size() != 2 && parts[2].size() != 4) || parts[0].size() == 4) return std::nullopt;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  const auto ra = std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), a);
  const auto rb = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), b);
  // A part that is empty or too large for 32 bits gives no pair.
  if (ra.ec != std::errc() || rb.ec != std::errc()) return std::nullopt;
  return std::pair{a, b};
}

std::string english_ordinal(std::uint64_t n) {
  const std::uint64_t hundred = n % 100;
  const char* suffix = "th";
  // The last two digits are checked first because 11, 12 and 13 take "th" at any size: 21 gives
  // "21st" but 111 gives "111th".
  if (hundred != 11 && hundred != 12 && hundred != 13) {
    switch (n % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  return std::to_string(n) + suffix;
}

namespace {

// What the date cells seen so far say about the order.
struct DateOrderEvidence {
  std::optional<std::string> day_first;
  std::optional<std::string> month_first;
  std::optional<std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>> ambiguous;
  bool unambiguous = false;

  // A number above 12 cannot be a month, so 25/03/2024 is evidence for day-first and 03/25/2024
  // for month-first, while 03/04/2024 fits both. A pair with both numbers above 12 is recorded
  // nowhere.
  void add(const SheetCell& cell) {
    if (cell.kind == SheetCellKind::dateTime) {
      unambiguous = true;
      return;
    }
    if (cell.kind != SheetCellKind::text) return;
    const std::string_view text = tx::trim_white_space(cell.text);
    const auto pair = read_day_month_pair(cell);
    if (!pair) {
      if (!text.empty()) unambiguous = true;
      return;
    }
    const auto [a, b] = *pair;
    if (a >= 13 && b < 13) {
      if (!day_first) day_first = std::string(text);
    } else if (a < 13 && b >= 13) {
      if (!month_first) month_first = std::string(text);
    } else if (a < 13 && b < 13) {
      if (!ambiguous) ambiguous = std::pair{std::string(text), *pair};
    }
  }

  [[nodiscard]] DateOrderFinding finding() const;
};

}  // namespace

DateOrderFinding prove_date_order(const std::vector<SheetCell>& cells) {
  DateOrderEvidence evidence;
  for (const SheetCell& cell : cells) evidence.add(cell);
  return evidence.finding();
}

DateOrderFinding prove_date_order(std::span<const SheetRow> rows, std::uint32_t heading_row, std::uint64_t column) {
  DateOrderEvidence evidence;
  for (const SheetRow& row : rows) {
    // Rows are compared by their original sheet number, not their position in the span. Rows too
    // short to reach the column are skipped.
    if (row.original_row_number > heading_row && column < row.cells.size()) evidence.add(row.cells[column]);
  }
  return evidence.finding();
}

// The order of the tests sets the precedence. Contradictory examples come first and leave the
// choice to the user. Next, a single decisive date settles the ambiguous ones: 25/03/2024 makes
// 03/04/2024 day-first. The question about an ambiguous date is asked only when no decisive one
// was seen. With no evidence at all, the default finding is returned.
DateOrderFinding DateOrderEvidence::finding() const {
  DateOrderFinding f;
  if (day_first && month_first) {
    f.question = "The dates disagree about their own order: '" + *day_first +
                 "' can only be day-first, but '" + *month_first +
                 "' can only be month-first. Which order does this ledger use?";
  } else if (day_first) {
    f.convention = DateConvention::DayMonthYear;
    f.notes.push_back("Dates read day-first: '" + *day_first + "' can only be the day before the month.");
  } else if (month_first) {
    f.convention = DateConvention::MonthDayYear;
    f.notes.push_back("Dates read month-first: '" + *month_first + "' can only be the month before the day.");
  } else if (ambiguous) {
    const auto [a, b] = ambiguous->second;
    f.question = "Is '" + ambiguous->first + "' the " + english_ordinal(a) + " of month " +
                 std::to_string(b) + " (day first) or the " + english_ordinal(b) + " of month " +
                 std::to_string(a) +
                 " (month first)? Every date in this ledger is written this way, so the sheet cannot "
                 "answer for itself.";
  } else if (unambiguous) {
    f.notes.push_back("Dates are stated unambiguously; no day/month order applies.");
  }
  return f;
}

// Returns the decimal separator first, then the thousands separator, and appends exactly one note.
std::pair<char32_t, char32_t> prove_decimal_convention(const std::vector<SheetRow>& rows,
                                                       std::uint32_t heading_row,
                                                       const std::vector<std::uint64_t>& amount_columns,
                                                       const std::set<std::string>& accepted_tokens,
                                                       std::vector<std::string>& notes) {
  std::uint64_t counted = 0;
  std::uint64_t point_only = 0;
  std::uint64_t comma_only = 0;
  for (const SheetRow& row : rows) {
    if (row.original_row_number <= heading_row) continue;
    for (std::uint64_t column : amount_columns) {
      if (column >= row.cells.size()) continue;
      const SheetCell& cell = row.cells[column];
      // Number cells are read without separators, so they say nothing about the convention.
      if (cell.kind != SheetCellKind::text) continue;
      const std::string_view t = tx::trim_white_space(cell.text);
      if (t.empty()) continue;
      // "1,50" fails with comma thousands, as its last group has two digits, but reads as 1.50
      // with a comma decimal, so it counts for the comma. "1,234" reads both ways and decides
      // nothing. A cell with an unaccepted currency token fails both readings and is not counted.
      const bool point = parse_amount_text(t, U'.', U',', accepted_tokens).has_value();
      const bool comma = parse_amount_text(t, U',', U'.', accepted_tokens).has_value();
      if (point || comma) ++counted;
      if (point && !comma) ++point_only;
      if (comma && !point) ++comma_only;
    }
  }
  // The comma needs a strict majority; a tie goes to the point. counted also includes cells that
  // fit both conventions, so the note may give a larger number than the cells that decided.
  if (comma_only > point_only) {
    notes.push_back("Amounts use a comma decimal, proven against " + std::to_string(counted) +
                    " amount cell" + plural(counted) + ".");
    return {U',', U'.'};
  }
  if (point_only > 0) {
    notes.push_back("Amounts use a point decimal with comma thousands, proven against " +
                    std::to_string(counted) + " amount cell" + plural(counted) + ".");
    return {U'.', U','};
  }
  notes.push_back("No amount cell distinguished the decimal convention; the point-decimal default applies.");
  return {U'.', U','};
}

}  // namespace ledvik::sample_planning
