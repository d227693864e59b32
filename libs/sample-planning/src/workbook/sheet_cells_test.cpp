/*
 * Checks how stored workbook values become the kinds, texts, dates and formulas of a source sheet,
 * moving from single numbers to whole sheets. Tables of cases pin the decimal text of a double and
 * the conversion of one CellValue. The later tests take worksheet XML or a fixture file through
 * read_workbook, then pass the first sheet to collect_formula_positions and build_source_sheet, so
 * the real reader is part of what they exercise. Rows count from 1 in the XML and in
 * original_row_number, while formula positions and cell indexes count from 0, and the expectations
 * depend on that shift.
 */
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "workbook/testing/source_fixtures.hpp"

namespace ledvik::sample_planning::workbook {
namespace {
namespace LEDVIK_UNITY_ID {

namespace wb = import::workbook;
using import::testing::build_zip;
using import::testing::worksheet_xml;
using import::testing::xlsx_entries;

// The cases fix where rounding stops. 434.99999999999994 has seventeen digits and becomes 435 at
// fifteen, while 1234.565 keeps its third place, so nothing is forced to cents. Near zero the cut
// lies between 1e-8, which gives "0", and 1e-7, which is still written out. At the top, 7.9e28 is
// accepted and 8e28 is refused.
TEST(DecimalTextFromFloat, RecoversTheDecimalWithoutBinaryNoise) {
  struct Case {
    std::string_view name;
    double value;
    std::string_view expected;  // or the refusal
  };
  const Case cases[] = {
      {"0.1", 0.1, "0.1"},
      {"0.1 + 0.2", 0.1 + 0.2, "0.3"},
      {"4.35 * 100 snaps to cents", 434.99999999999994, "435"},
      {"three places stay", 1234.565, "1234.565"},
      {"1/3 to fifteen digits", 1.0 / 3.0, "0.333333333333333"},
      {"seventeen digits to fifteen", 123.45678901234568, "123.456789012346"},
      {"1e-10 snaps to zero", 1e-10, "0"},
      {"1e-8 snaps to zero", 0.00000001, "0"},
      {"1e-7 does not", 1e-7, "0.0000001"},
      {"1e28 is the double's own integer", 1e28, "9999999999999999583119736832"},
      {"2^96 in fifteen digits", 79228162514264337593543950336.0, "79228162514264300000000000000"},
      {"8e28 is beyond the range", 8e28, exceeds_decimal_precision},
      {"1e30 is beyond the range", 1e30, exceeds_decimal_precision},
      {"whole seven", 7.0, "7"},
      {"negative zero", -0.0, "0"},
      {"a negative amount", -1500.5, "-1500.5"},
      {"a negative amount with noise", -(0.1 + 0.2), "-0.3"},
      {"two places", 1234.56, "1234.56"},
      {"just below a cent boundary", 0.0049999999, "0.0049999999"},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), non_finite_number},
      {"infinity", std::numeric_limits<double>::infinity(), non_finite_number},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = decimal_text_from_float(c.value);
    // Text and refusal are folded into one string, so a case that is refused when it should
    // convert fails with the reason shown beside the expected digits.
    EXPECT_EQ(text ? *text : text.error(), c.expected);
  }
}

// decimal_text_from_float may take a quicker route for whole cents, and that route must never
// change a digit. The test therefore compares it with detail::decimal_text_by_expansion rather
// than with fixed texts, which lets it cover far more values than a table could.
TEST(DecimalTextFromFloat, TheWholeCentsShortcutAgreesWithTheFullRule) {
  // Amounts as spreadsheets hold them: typed cents, sums with binary noise,
  // running balances into the hundreds of millions, and values at the
  // shortcut's edge of a hundred thousand million.
  std::vector<double> values = {0.0, -0.0, 0.01, -0.01, 0.05, 0.1, 0.15, 0.29, 1.005, 2.675, 9999999.99,
                                -9999999.99, 9999999.995, 1e7, 1e7 - 0.01, 4503599.62, 123456.78,
                                1e11, -1e11, 1e11 - 0.01, 99999999999.99, -99999999999.99, 99999999999.995,
                                1e11 + 0.02, 123456789.01, 500029500.01, 17179869.18, 34359738.37};
  // The step of 997 shares no factor with 100, so the amounts run through all the two-digit cent
  // endings instead of repeating a few. The multipliers then lift the same pattern to larger
  // sizes: at 2,000,000 cents the factor 49,999,999 gives nearly 1e12, well past the 1e11 edge.
  for (std::int64_t cents = -2'000'000; cents <= 2'000'000; cents += 997) {
    values.push_back(static_cast<double>(cents) / 100.0);
    values.push_back(static_cast<double>(cents) * 4999.0 / 100.0);
    values.push_back(static_cast<double>(cents) * 499'999.0 / 100.0);
    values.push_back(static_cast<double>(cents) * 49'999'999.0 / 100.0);
    values.push_back(static_cast<double>(cents) / 100.0 + 0.1);
    // Dividing by 300 gives thirds of a cent unless the cents divide by three, so these values
    // test that the shortcut leaves fractions of a cent alone.
    values.push_back(static_cast<double>(cents) / 300.0);
    values.push_back(static_cast<double>(cents) * 4999.0 / 300.0);
  }
  double balance = 0;
  for (int step = 0; step < 100'000; ++step) {
    // The product peaks at 99,999 * 7919 = 791,892,081, which fits a 32-bit int. Adding to one
    // running double lets rounding errors build up as they do in a ledger balance.
    balance += static_cast<double>((step * 7919) % 1'000'000) / 100.0 + 0.01;
    values.push_back(balance);
    values.push_back(balance * 173.0);
  }
  for (double v : values) {
    auto fast = decimal_text_from_float(v);
    auto full = detail::decimal_text_by_expansion(v);
    ASSERT_TRUE(fast && full) << v;
    // Hexfloat prints the exact double. The default six digits could not tell apart two
    // neighbouring values, of which only one may fail.
    ASSERT_EQ(*fast, *full) << std::hexfloat << v;
  }
}

// This helper and the ones below set the kind together with the field that holds its value and
// leave the rest at their defaults, so a case depends on nothing but what it names.
CellValue integer(std::int64_t v) {
  CellValue c;
  c.kind = CellValue::Kind::integer;
  c.integer = v;
  return c;
}
CellValue floating(double v) {
  CellValue c;
  c.kind = CellValue::Kind::floating;
  c.number = v;
  return c;
}
CellValue serial(double v, DateSystem system = DateSystem::from1900) {
  CellValue c;
  c.kind = CellValue::Kind::serial;
  c.number = v;
  c.date_system = system;
  return c;
}
// Serves the kinds whose value arrives as text: plain text, durations, ISO date-times and error
// codes.
CellValue with_text(CellValue::Kind kind, std::string_view text) {
  CellValue c;
  c.kind = kind;
  c.text = text;
  return c;
}

TEST(ConvertCellValue, EveryKindOfValue) {
  using K = SheetCellKind;
  using V = CellValue::Kind;
  struct Case {
    std::string_view name;
    CellValue value;
    K kind;
    std::string_view text;
    // No date on a dateTime case means that the cell keeps its kind and its text although no
    // calendar day could be derived from it.
    std::optional<std::string> date;
  };
  CellValue yes;
  yes.kind = V::boolean;
  yes.boolean = true;
  CellValue no = yes;
  no.boolean = false;
  // The text expected for the serial 1e300: a one and 300 zeros, not the longer run of digits the
  // double holds exactly. A serial's text is thus not bound by the range that makes floating(1e30)
  // an error. The string is a named local because Case::text only views it.
  const std::string googol_cubed = "1" + std::string(300, '0');
  // In the 1900 system serial 59 is 28 February and 61 is 1 March, though 1900 had no 29 February.
  // Serial 60 therefore shares the date of 59, and later serials count one day less. A fraction is
  // time of day and is cut off, never rounded: 45292.99 stays on 2024-01-01. ISO text needs a real
  // day in exact year-month-day form, and the last case has a two-byte character across the tenth
  // byte, where a date prefix would end.
  const Case cases[] = {
      {"empty", CellValue{}, K::empty, "", std::nullopt},
      {"text", with_text(V::text, " As written "), K::text, " As written ", std::nullopt},
      {"duration text", with_text(V::iso_duration, "PT36H"), K::text, "PT36H", std::nullopt},
      {"negative integer", integer(-42), K::number, "-42", std::nullopt},
      {"float seven", floating(7.0), K::number, "7", std::nullopt},
      {"float negative zero", floating(-0.0), K::number, "0", std::nullopt},
      {"float not a number", floating(std::nan("")), K::error, non_finite_number, std::nullopt},
      {"float 1e30", floating(1e30), K::error, exceeds_decimal_precision, std::nullopt},
      {"true", yes, K::boolean, "true", std::nullopt},
      {"false", no, K::boolean, "false", std::nullopt},
      {"error", with_text(V::error, "#N/A"), K::error, "#N/A", std::nullopt},
      {"serial 45292", serial(45292), K::dateTime, "45292", "2024-01-01"},
      {"serial 45292.5", serial(45292.5), K::dateTime, "45292.5", "2024-01-01"},
      {"serial 45292.99 keeps its day", serial(45292.99), K::dateTime, "45292.99", "2024-01-01"},
      {"serial 1", serial(1), K::dateTime, "1", "1900-01-01"},
      {"serial 59", serial(59), K::dateTime, "59", "1900-02-28"},
      {"serial 60, the phantom leap day", serial(60), K::dateTime, "60", "1900-02-28"},
      {"serial 61", serial(61), K::dateTime, "61", "1900-03-01"},
      {"serial 0 in 1904", serial(0, DateSystem::from1904), K::dateTime, "0", "1904-01-01"},
      {"a tiny serial", serial(0.0000001), K::dateTime, "0.0000001", "1899-12-31"},
      {"a serial beyond the calendar", serial(1e300), K::dateTime, googol_cubed, std::nullopt},
      {"ISO date-time", with_text(V::iso_date_time, "2024-03-31T00:00:00"), K::dateTime, "2024-03-31T00:00:00",
       "2024-03-31"},
      {"ISO date alone", with_text(V::iso_date_time, "2024-03-31"), K::dateTime, "2024-03-31", "2024-03-31"},
      {"day first", with_text(V::iso_date_time, "31/03/2024"), K::dateTime, "31/03/2024", std::nullopt},
      {"one-digit month", with_text(V::iso_date_time, "2024-3-31"), K::dateTime, "2024-3-31", std::nullopt},
      {"no such day", with_text(V::iso_date_time, "2023-02-29"), K::dateTime, "2023-02-29", std::nullopt},
      {"ten bytes that split a character", with_text(V::iso_date_time, "2024-03-0\xC3\xA9"), K::dateTime,
       "2024-03-0\xC3\xA9", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SheetCell cell = convert_cell_value(c.value);
    EXPECT_EQ(cell.kind, c.kind);
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.native_date_text(), c.date);
    // A converted value carries no formula, because formulas come from the separate positions map
    // that build_source_sheet receives.
    EXPECT_FALSE(cell.formula());
    // number_text() answers for number cells alone. A serial such as 45292 has digits as its text
    // but must not pass for an amount.
    if (c.kind == K::number) {
      EXPECT_EQ(cell.number_text(), std::optional<std::string_view>(c.text));
    } else {
      EXPECT_FALSE(cell.number_text());
    }
  }
}

// A one-sheet workbook from its sheetData XML.
wb::Workbook book_of(const std::string& sheet_data) {
  auto book = wb::read_workbook(build_zip(xlsx_entries({worksheet_xml(sheet_data)})), import::SourceLimits{});
  // A fatal assertion cannot be used in a function that returns a value, so a failed read is
  // recorded here and an empty workbook is returned. Check the sheet count before passing the
  // result to convert(), which takes sheet 0.
  if (!book) ADD_FAILURE() << book.error().description;
  return book ? std::move(*book) : wb::Workbook{};
}

// Each cell holds its own row number as its value, so value_row(5, {"C", "D"}) writes C5 and D5,
// both with 5.
std::string value_row(std::uint32_t row, std::initializer_list<std::string_view> columns) {
  std::string xml = "<row r=\"" + std::to_string(row) + "\">";
  for (std::string_view column : columns) {
    xml += "<c r=\"" + std::string(column) + std::to_string(row) + "\"><v>" + std::to_string(row) + "</v></c>";
  }
  return xml + "</row>";
}

// Without a limit all rows of the used area are delivered. The file name and fingerprint are
// fixed, since the tests here look only at rows, columns and cells.
SourceSheet convert(const wb::Workbook& book, std::optional<std::uint32_t> limit = std::nullopt,
                    FormulaScope scope = FormulaScope::All) {
  const wb::Sheet& sheet = book.sheets()[0];
  return build_source_sheet("book.xlsx", "ab", sheet.name(), sheet.visibility(), sheet,
                            collect_formula_positions(sheet, scope), limit);
}

// row_count and column_count measure from A1 to the last used cell, not the delivered part: C5:D9
// delivers 5 rows yet counts 9 rows and 4 columns.
struct Shape {
  std::uint32_t first_row;          // 1-based row of the first delivered row (0: none)
  std::size_t delivered;
  std::uint32_t row_count;
  std::uint32_t column_count;
};

// Besides measuring, this checks that each row has one cell per column and that row numbers rise
// by one without gaps.
Shape shape_of(const SourceSheet& sheet) {
  for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
    EXPECT_EQ(sheet.rows[i].cells.size(), sheet.column_count) << "row " << i;
    EXPECT_EQ(sheet.rows[i].original_row_number, sheet.rows.front().original_row_number + i);
  }
  return Shape{sheet.rows.empty() ? 0 : sheet.rows.front().original_row_number, sheet.rows.size(), sheet.row_count,
               sheet.column_count};
}

TEST(BuildSourceSheet, UsedAreaAndRowLimits) {
  std::string c5_d9;
  for (std::uint32_t r = 5; r <= 9; ++r) c5_d9 += value_row(r, {"C", "D"});
  std::string rows_4_to_50;
  for (std::uint32_t r = 4; r <= 50; ++r) rows_4_to_50 += value_row(r, {"A"});
  struct Case {
    std::string_view name;
    std::string sheet_data;
    std::optional<std::uint32_t> limit;
    Shape expected;
  };
  // The used area starts at the first used row and a formula can extend it: F20 stretches C5:D9 to
  // rows 5 to 20, which is 16 rows and 6 columns. A limit cuts only the delivered rows, so 30 from
  // row 4 ends at row 33 while row_count stays 50. A formula of nothing but spaces does not count
  // as used.
  const std::vector<Case> cases = {
      {"values only in C5:D9", c5_d9, std::nullopt, {5, 5, 9, 4}},
      {"a formula below and right of the values",
       c5_d9 + "<row r=\"20\"><c r=\"F20\"><f>SUM(D5:D9)</f></c></row>", std::nullopt, {5, 16, 20, 6}},
      {"a limit of 30 from row 4", rows_4_to_50, 30, {4, 30, 50, 1}},
      {"a limit of 0", c5_d9, 0, {0, 0, 9, 4}},
      {"a limit beyond the sheet", c5_d9, 1000, {5, 5, 9, 4}},
      {"no values and no formulas", "", std::nullopt, {0, 0, 0, 0}},
      {"a formula of spaces only", "<row r=\"3\"><c r=\"B3\"><f>   </f></c></row>", std::nullopt, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const wb::Workbook book = book_of(c.sheet_data);
    ASSERT_EQ(book.sheets().size(), 1u);
    const Shape got = shape_of(convert(book, c.limit));
    EXPECT_EQ(got.first_row, c.expected.first_row);
    EXPECT_EQ(got.delivered, c.expected.delivered);
    EXPECT_EQ(got.row_count, c.expected.row_count);
    EXPECT_EQ(got.column_count, c.expected.column_count);
  }
}

// A sheet large enough to be converted in several blocks of rows: every row
// in its place with its own cells and formulas, across the blocks' edges and
// over rows with no cells at all.
TEST(BuildSourceSheet, LargeSheetsKeepEveryRowAndFormulaInPlace) {
  // Rows 3 to 70002 make exactly 70,000 rows. Both ends must hold cells, because an empty first or
  // last row would shrink the used area and break the r - 3 indexing below.
  constexpr std::uint32_t kLast = 70002;
  // Single gaps fall on multiples of 997, and six rows in succession are left out from 16385 on.
  const auto missing = [](std::uint32_t r) { return r % 997 == 0 || (r >= 16385 && r <= 16390); };
  const auto has_formula = [](std::uint32_t r) { return r % 4099 == 0 || r == 17501 || r == kLast; };
  std::string xml;
  for (std::uint32_t r = 3; r <= kLast; ++r) {
    // An empty row gets no row element at all, so the conversion has to supply it from the gap in
    // the numbering.
    if (missing(r) && !has_formula(r)) continue;
    const std::string n = std::to_string(r);
    xml += "<row r=\"" + n + "\">";
    // Column B is never written and must come back as empty cells. Inline strings keep the text
    // inside the sheet XML, with no shared string table needed.
    if (!missing(r)) xml += "<c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"C" + n + "\" t=\"inlineStr\"><is><t>t" + n + "</t></is></c>";
    if (has_formula(r)) xml += "<c r=\"D" + n + "\"><f>A" + n + "*2</f></c>";
    xml += "</row>";
  }
  const wb::Workbook book = book_of(xml);
  ASSERT_EQ(book.sheets().size(), 1u);
  const SourceSheet sheet = convert(book);
  ASSERT_EQ(sheet.rows.size(), kLast - 2);
  ASSERT_EQ(sheet.column_count, 4u);
  for (std::uint32_t r = 3; r <= kLast; ++r) {
    const SheetRow& row = sheet.rows[r - 3];
    ASSERT_EQ(row.original_row_number, r);
    ASSERT_EQ(row.cells.size(), 4u);
    if (missing(r)) {
      EXPECT_EQ(row.cells[0].kind, SheetCellKind::empty) << "row " << r;
      EXPECT_EQ(row.cells[2].kind, SheetCellKind::empty) << "row " << r;
    } else {
      EXPECT_EQ(row.cells[0].kind, SheetCellKind::number) << "row " << r;
      EXPECT_EQ(row.cells[0].text, std::to_string(r)) << "row " << r;
      EXPECT_EQ(row.cells[2].text, "t" + std::to_string(r)) << "row " << r;
    }
    EXPECT_EQ(row.cells[1].kind, SheetCellKind::empty) << "row " << r;
    if (has_formula(r)) {
      ASSERT_TRUE(row.cells[3].formula_text) << "row " << r;
      EXPECT_EQ(*row.cells[3].formula_text, "A" + std::to_string(r) + "*2");
    } else {
      EXPECT_FALSE(row.cells[3].formula_text) << "row " << r;
    }
  }
}

TEST(BuildSourceSheet, CellsColumnsAndFormulasOfAnOpenpyxlSheet) {
  // C5:D9 holds values; F20 a formula openpyxl wrote without a stored result.
  const auto bytes = testing::source_fixture("cells.xlsx");
  auto book = wb::read_workbook(bytes, import::SourceLimits{});
  ASSERT_TRUE(book) << book.error().description;
  const wb::Sheet& ledger = *book->find_sheet("Ledger");
  const SourceSheet sheet = convert(*book);
  EXPECT_EQ(sheet.row_count, 20u);
  EXPECT_EQ(sheet.column_count, 6u);
  // Rows 5 to 20, both included.
  ASSERT_EQ(sheet.rows.size(), 16u);
  static_cast<void>(ledger);

  struct Expected {
    std::uint32_t row;  // 1-based
    std::uint32_t column;
    SheetCellKind kind;
    std::string text;
    std::optional<std::string> date = std::nullopt;
    std::optional<std::string> formula = std::nullopt;
  };
  using K = SheetCellKind;
  // Columns count from 0 here, so {20, 5} is F20. It is expected to be empty and still carry its
  // formula, as no result was stored. Row 12 lies between the values and the formula and must
  // still have its cells.
  const Expected cells[] = {
      {5, 0, K::empty, ""},
      {5, 2, K::text, "Account"},
      {6, 3, K::number, "0.3"},
      {7, 2, K::dateTime, "45292", "2024-01-01"},
      {7, 3, K::number, "435"},
      {8, 2, K::boolean, "true"},
      {8, 3, K::error, "#N/A"},
      {9, 2, K::number, "-42"},
      {9, 3, K::number, "0.333333333333333"},
      {12, 4, K::empty, ""},
      {20, 5, K::empty, "", std::nullopt, "SUM(D6:D9)"},
  };
  for (const Expected& e : cells) {
    SCOPED_TRACE("row " + std::to_string(e.row) + " column " + std::to_string(e.column));
    // Row 5 is the first delivered row, so row 20 is found at index 15.
    const SheetCell& cell = sheet.rows[e.row - 5].cells[e.column];
    EXPECT_EQ(cell.kind, e.kind);
    EXPECT_EQ(cell.text, e.text);
    EXPECT_EQ(cell.native_date_text(), e.date);
    EXPECT_EQ(cell.formula(), e.formula ? std::optional<std::string_view>(*e.formula) : std::nullopt);
  }
  for (std::uint32_t r = 10; r <= 19; ++r) {
    for (const SheetCell& cell : sheet.rows[r - 5].cells) EXPECT_EQ(cell.kind, K::empty) << "row " << r;
  }
}

// The window opens at the first row with a formula, not at the first used row: the value in row 1
// does not move it. From row 3, thirty rows reach row 32, so the formula there is kept and those
// in rows 33 and 40 are dropped.
TEST(CollectFormulaPositions, TopKeepsThirtyRowsFromTheFirstFormulaRow) {
  std::string data = value_row(1, {"A"});
  for (std::uint32_t r : {3u, 32u, 33u, 40u}) {
    data += "<row r=\"" + std::to_string(r) + "\"><c r=\"B" + std::to_string(r) + "\"><f> A1+" + std::to_string(r) +
            " </f><v>1</v></c></row>";
  }
  const wb::Workbook book = book_of(data);
  const FormulaPositions top = collect_formula_positions(book.sheets()[0], FormulaScope::Top);
  const FormulaPositions all = collect_formula_positions(book.sheets()[0], FormulaScope::All);
  std::vector<std::uint32_t> top_rows;
  for (const auto& [position, text] : top) top_rows.push_back(position.first);
  // Rows 3 and 32, counted from 0.
  EXPECT_EQ(top_rows, (std::vector<std::uint32_t>{2, 31}));
  ASSERT_EQ(all.size(), 4u);
  // The key {2, 1} is B3, and the spaces written around the formula are gone from its text.
  EXPECT_EQ(*all.at({2, 1}), "A1+3");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::workbook
