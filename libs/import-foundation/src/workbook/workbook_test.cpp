/*
 * Checks the value rules of the workbook model: decimal text, number format classes, serial dates,
 * cell storage in the builder and the shifting of shared formulas. Most tests run a table of
 * inputs and expected results, with SCOPED_TRACE naming the failing row. The builder test instead
 * fills a large sheet twice, in order and reversed, and compares every cell.
 */
#include "ledvik/import/workbook/workbook.hpp"

#include <gtest/gtest.h>

#include "workbook/formula_text.hpp"
#include "workbook/sheet_builder.hpp"

namespace ledvik::import::workbook {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(WorkbookValues, PlainDecimalTextIsExactFromTheStoredText) {
  // The digits come from the text and not from a double: 1e30 through a double would print as
  // 1000000000000000019884624838656. The exponent moves the point, so 1e-07 gives 0.0000001, and
  // needless zeros and signs go. Text that is not a number, such as "1e", comes back unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1234.56", "1234.56"}, {"1500.0", "1500"}, {"-0", "0"}, {"1e-07", "0.0000001"},
      {"1.50E+3", "1500"}, {"0.30000000000000004", "0.30000000000000004"}, {"-250000", "-250000"},
      {"+12.340", "12.34"}, {"1e30", "1000000000000000000000000000000"}, {".5", "0.5"}, {"007", "7"},
      {"abc", "abc"}, {"1e", "1e"}, {"", ""},
  };
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(plain_decimal_text(stored), expected);
  }
}

TEST(WorkbookValues, NumberFormatsAreClassifiedByWhatTheyShow) {
  // Letters count as date parts only outside quotes, escapes and colour brackets, so "Day" in
  // quotes and \d stay numbers. The E of an exponent is no date part either. mm is a month beside
  // d or y and minutes beside h or ss, while [h] and [mm] mean elapsed time.
  const std::vector<std::pair<std::string, FormatClass>> cases = {
      {"General", FormatClass::general}, {"0.00", FormatClass::number}, {"#,##0.00;(#,##0.00)", FormatClass::number},
      {"yyyy-mm-dd", FormatClass::date}, {"d-mmm-yy", FormatClass::date}, {"mm-dd-yy", FormatClass::date},
      {"h:mm", FormatClass::time}, {"mm:ss", FormatClass::time}, {"h:mm AM/PM", FormatClass::time},
      {"yyyy-mm-dd h:mm:ss", FormatClass::date_time}, {"[h]:mm:ss", FormatClass::duration},
      {"\"Day\" 0", FormatClass::number}, {"[Red]0.00", FormatClass::number}, {"@", FormatClass::text},
      {"0.00\\d", FormatClass::number}, {"[$-409]mmmm d, yyyy", FormatClass::date},
      {"0.00E+00", FormatClass::number}, {"##0.0E+0", FormatClass::number}, {"0.0e-0", FormatClass::number},
      {"[mm]:ss", FormatClass::duration}, {"\"Date\" 0", FormatClass::number}, {"[Red]\\y0", FormatClass::number},
      {std::string(builtin_number_format(11)), FormatClass::number},
      {std::string(builtin_number_format(48)), FormatClass::number},
      {std::string(builtin_number_format(46)), FormatClass::duration},
  };
  for (const auto& [code, expected] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(classify_number_format(code), expected);
  }
}

TEST(WorkbookValues, SerialDayNumbersFollowBothDateSystems) {
  struct Case {
    double serial;
    DateSystem system;
    CivilDateTime expected;
  };
  // Serial 60 in the 1900 system stands for 29 February 1900, a day that did not exist, and is
  // expected as the 28th; 61 is 1 March. The 1904 system starts at 0. The fraction is the time of
  // day: 0.99 of 86400 seconds is 85536, or 23:45:36.
  const std::vector<Case> cases = {
      {45292, DateSystem::from1900, {2024, 1, 1}},
      {45292.99, DateSystem::from1900, {2024, 1, 1, 23, 45, 36, 0}},
      {60, DateSystem::from1900, {1900, 2, 28}},
      {61, DateSystem::from1900, {1900, 3, 1}},
      {1, DateSystem::from1900, {1900, 1, 1}},
      {0, DateSystem::from1904, {1904, 1, 1}},
      {43920, DateSystem::from1904, {2024, 3, 31}},
      {45292.5625, DateSystem::from1900, {2024, 1, 1, 13, 30, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    auto when = serial_date_time(c.serial, c.system);
    ASSERT_TRUE(when);
    EXPECT_EQ(*when, c.expected);
  }
  // A serial far beyond the calendar gives no value instead of an overflowing conversion.
  EXPECT_FALSE(serial_date_time(1e300, DateSystem::from1900));
}

TEST(WorkbookValues, ShownTimesRoundToTheNearestSecond) {
  // Rounding has to work on the whole instant, since rounding the seconds alone could give
  // 23:59:60. Doubles near 45292 lie about 0.6 microseconds apart, so the half-second case is not
  // exactly a half once stored and must still round up.
  const std::vector<std::pair<double, CivilDateTime>> cases = {
      {12345.6789, {1933, 10, 18, 16, 17, 37, 0}},       // 16:17:36.96
      {45292.99999, {2024, 1, 1, 23, 59, 59, 0}},         // 23:59:59.136
      {45292.999995, {2024, 1, 2, 0, 0, 0, 0}},           // 23:59:59.568 carries into the next day
      {45292.5 + 0.4 / 86400, {2024, 1, 1, 12, 0, 0, 0}},  // 0.4 s rounds down
      {45292.5 + 0.5 / 86400, {2024, 1, 1, 12, 0, 1, 0}},  // half a second rounds up
  };
  for (const auto& [serial, expected] : cases) {
    SCOPED_TRACE(serial);
    auto when = serial_date_time_to_second(serial, DateSystem::from1900);
    ASSERT_TRUE(when);
    EXPECT_EQ(*when, expected);
  }
}

// The builder gathers cells in blocks of growing size; every cell, and a
// formula set afterwards on a cell at either side of a block's edge, must
// come through whole and in place, in files given in order and not.
TEST(WorkbookBuilder, CellsAcrossTheBuildersBlocksKeepTheirValuesAndFormulas) {
  constexpr std::uint32_t kCells = 200'000;  // past the growing blocks and into the fixed ones
  // 1024, 3072 and 130048 are the running totals of blocks that double from 1024 (1024 + 2048 =
  // 3072, 1024 * 127 = 130048). Each is tested with the index just before it.
  const std::vector<std::size_t> edges = {0, 1023, 1024, 3071, 3072, 65535, 65536, 130047, 130048, 199'999};
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "cells given last first" : "cells given in order");
    detail::SheetBuilder builder;
    for (std::uint32_t i = 0; i < kCells; ++i) {
      // Four cells fill a row, so cell n sits at row n / 4 and column n % 4 in both runs; only the
      // order of adding differs.
      const std::uint32_t n = reversed ? kCells - 1 - i : i;
      builder.add_text(n / 4, n % 4, 0, "cell " + std::to_string(n));
    }
    // The index given here counts cells in the order they were added, not by their place in the
    // sheet.
    for (const std::size_t added : edges) builder.set_formula_at(added, "A" + std::to_string(added));
    const Sheet sheet = builder.finish("Blocks", SheetVisibility::visible, SheetType::worksheet,
                                       std::make_shared<detail::BookShared>());
    ASSERT_EQ(sheet.cell_count(), kCells);
    for (std::uint32_t n = 0; n < kCells; ++n) {
      const Cell cell = sheet.cell(n);
      ASSERT_EQ(std::pair(cell.row(), cell.column()), std::pair(n / 4, n % 4)) << n;
      ASSERT_EQ(cell.display_text(), "cell " + std::to_string(n)) << n;
    }
    for (const std::size_t added : edges) {
      // In the reversed run the cell added first is the last in the sheet: added 0 is cell 199999.
      const std::size_t n = reversed ? kCells - 1 - added : added;
      EXPECT_EQ(sheet.cell(n).formula(), "A" + std::to_string(added)) << added;
    }
  }
}

TEST(WorkbookValues, SharedFormulasMoveTheirRelativeReferences) {
  struct Case {
    std::string formula;
    std::int64_t rows;
    std::int64_t columns;
    std::string expected;
  };
  // A $ pins its part of a reference, and quoted text and sheet names stay as they are. LOG10( is
  // a function and not cell LOG10. A reference moved above row 1 becomes #REF!.
  const std::vector<Case> cases = {
      {"SUM(A1:B2)", 1, 0, "SUM(A2:B3)"},
      {"$A$1+A1", 2, 1, "$A$1+B3"},
      {"A$1*$B2", 3, 2, "C$1*$B5"},
      {"Sheet2!C3-'My sheet'!D4", 1, 1, "Sheet2!D4-'My sheet'!E5"},
      {"\"A1\"&A1", 1, 0, "\"A1\"&A2"},
      {"LOG10(A1)+1.5", 1, 0, "LOG10(A2)+1.5"},
      {"SUM(A:A)+SUM(1:1)", 1, 1, "SUM(B:B)+SUM(2:2)"},
      {"A1-B1", -1, 0, "#REF!-#REF!"},
      {"SUBTOTAL(9,C2:C10)", 5, 0, "SUBTOTAL(9,C7:C15)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(detail::shift_formula(c.formula, c.rows, c.columns), c.expected);
  }
  EXPECT_EQ(detail::column_letters(0), "A");
  EXPECT_EQ(detail::column_letters(25), "Z");
  EXPECT_EQ(detail::column_letters(26), "AA");
  // Columns count from 0: 511 is 19 * 26 + 17, which gives S and then R.
  EXPECT_EQ(detail::column_letters(511), "SR");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import::workbook
