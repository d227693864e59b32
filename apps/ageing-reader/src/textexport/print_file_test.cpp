/*
 * Feeds small ruled reports to the print reader and compares the whole grid, or the exact refusal
 * sentence, with what is expected. `columns` lays cells out on the extents kRuler marks, `join`
 * turns such lines into a text with CRLF ends, and `parse` hands it over with `is_bucket` serving
 * as both heading tests. The expected grids hold one row per input line, so a blanked ruler or a
 * merged heading line shows up as an empty row.
 */
#include "textexport/print_file.hpp"

#include <gtest/gtest.h>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

// Five columns: code, name, then three amount columns, two spaces apart.
constexpr std::size_t kWidths[] = {6, 20, 9, 9, 9};
// The dashes repeat kWidths: columns start at characters 0, 8, 30, 41 and 52 and the line is 61
// long. A change to one needs the same change to the other.
const std::string kRuler = "------  --------------------  ---------  ---------  ---------";

// Takes at most five cells, one for each entry of kWidths. Trailing blanks are cut, so a row whose
// last amounts are empty ends before the ruler does.
std::string columns(std::initializer_list<const char*> cells) {
  std::string line;
  std::size_t c = 0;
  for (const char* cell : cells) {
    std::string value = cell;
    const std::size_t width = kWidths[c];
    value.resize(std::max(value.size(), width), ' ');
    if (c >= 2) {  // amounts right-aligned
      const std::string raw = cell;
      // The min keeps the unsigned subtraction from wrapping when an amount is wider than its
      // column; "100.00" in a width of 9 gets three spaces in front.
      value = std::string(width - std::min(width, raw.size()), ' ') + raw;
    }
    if (c > 0) line += "  ";
    line += value;
    ++c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string join(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

bool is_bucket(std::string_view heading) {
  const std::string h = text::ascii_lower(heading);
  return h == "current" || h == "30 days" || h == "total";
}

Result<TextRows> parse(const std::string& text) { return parse_fixed_width(text, is_bucket, is_bucket); }

const std::string kHeadings1 = columns({"Code", "Name", "Current", "30", "Total"});
const std::string kHeadings2 = columns({"", "", "", "Days", ""});

// The total's label covers characters 0 to 25, across the code and name columns, and lands whole
// in the first cell. Its amounts start at 30, 42 and 54, each inside an amount column though not
// flush right.
TEST(PrintFile, ReadsARuledReportWithItsHeadingsFootersAndLabels) {
  const std::string text = join({
      "ACME TRADING    Age analysis at 30 June 2026",
      "",
      kHeadings1,
      kHeadings2,
      kRuler,
      columns({"A001", "Acme Stores (Pty)", "100.00", "50.00", "150.00"}),
      columns({"B002", "Bester", "", "(20.00)", "(20.00)"}),
      "+------+------+",
      "Grand Total for the ledger" + std::string(4, ' ') + "100.00" + std::string(6, ' ') + "30.00" +
          std::string(7, ' ') + "130.00",
      "Printed on 2026-07-01 by admin, page 1 of 1 for the whole debtors ledger",
  });
  auto rows = parse(text);
  ASSERT_TRUE(rows.has_value()) << rows.error();
  const TextRows expected = {
      {"ACME TRADING", "Age analysis at 30 June 2026"},
      {},
      {"Code", "Name", "Current", "30 Days", "Total"},  // '30' over "Days" joined
      {},
      {},
      {"A001", "Acme Stores (Pty)", "100.00", "50.00", "150.00"},
      {"B002", "Bester", "", "(20.00)", "(20.00)"},
      {},
      {"Grand Total for the ledger", "", "100.00", "30.00", "130.00"},
      {"Printed on 2026-07-01 by admin, page 1 of 1 for the whole debtors ledger", "", "", "", ""},
  };
  EXPECT_EQ(*rows, expected);
}

// "30" alone is no bucket to `is_bucket`, so Current and Total are what mark this line as
// headings.
TEST(PrintFile, AcceptsTheRulerOverTheHeadings) {
  const std::string text = join({kRuler, kHeadings1, columns({"A001", "Acme", "1.00", "2.00", "3.00"})});
  auto rows = parse(text);
  ASSERT_TRUE(rows.has_value()) << rows.error();
  const TextRows expected = {
      {}, {"Code", "Name", "Current", "30", "Total"}, {"A001", "Acme", "1.00", "2.00", "3.00"}};
  EXPECT_EQ(*rows, expected);
}

TEST(PrintFile, RefusesWhatItCannotMeasure) {
  const std::string no_ruler =
      "This looks like a fixed-width print file, but it has no dashed column ruler under the headings, so the "
      "column positions cannot be proven. Export the age analysis as CSV or Excel instead.";
  struct Case {
    const char* name;
    std::string text;
    std::string refusal;
  };
  // In the last case the text starts at character 30, so 3795.75 fills 44 to 50 while the second
  // amount column ends at 49. The line number in the refusal counts from 1 and includes the ruler.
  const Case cases[] = {
      {"a two-segment ruler is no ruler",
       join({"Current      Total", "---------    ---------", "1.00         1.00"}), no_ruler},
      {"headings the tests do not know", join({columns({"Code", "Name", "A", "B", "C"}), kRuler}), no_ruler},
      {"spaces alone prove nothing", join({kHeadings1, columns({"A001", "Acme", "1.00", "2.00", "3.00"})}),
       no_ruler},
      {"a tab", join({kHeadings1, kRuler, "A001\tAcme"}), "Tabs in a print file: columns cannot be measured"},
      {"figures across the ruler",
       join({kHeadings1, kRuler, columns({"A001", "Acme", "1.00", "2.00", "3.00"}),
             std::string(30, ' ') + "Total debtors 3795.75"}),
       "Line 4 of the print file has figures that cross the column ruler, so its amounts cannot be placed in a "
       "column with certainty."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rows = parse(c.text);
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error(), c.refusal);
  }
  // The headings pass the first test here and the second refuses them all, which has an error of
  // its own.
  const auto none = parse_fixed_width(join({kHeadings1, kRuler}), is_bucket, [](std::string_view) { return false; });
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "Fixed-width print: no amount columns under the ruler");
}

// The name is 9 characters but 11 bytes, so measuring in bytes would shift the amounts by two. The
// 13 spaces between the amounts are a blank 9-wide column and its two gaps.
TEST(PrintFile, MeasuresColumnsInCharactersNotBytes) {
  const std::string text = join({kHeadings1, kRuler,
                                 "C003    Caf\xC3\xA9 Ren\xC3\xA9" + std::string(13, ' ') + "    10.00" +
                                     std::string(13, ' ') + "    10.00"});
  auto rows = parse(text);
  ASSERT_TRUE(rows.has_value()) << rows.error();
  EXPECT_EQ(rows->back(), (TextRow{"C003", "Caf\xC3\xA9 Ren\xC3\xA9", "10.00", "", "10.00"}));
}

TEST(PrintFile, BlanksRuleLinesAndSplitsLooseText) {
  EXPECT_EQ(blank_rule_lines("Title\n-----\n+----+----+\n|----|\n=== x\n| a | b |\n__ \nKeep -- this"),
            "Title\n\n\n\n=== x\n| a | b |\n__ \nKeep -- this");
  EXPECT_EQ(split_loose("  Acme Trading   Age analysis  page 1 "),
            (std::vector<std::string>{"Acme Trading", "Age analysis", "page 1"}));
  EXPECT_TRUE(split_loose("   ").empty());
  const Rows tidied = tidy_cells({{CellValue{std::string("  Acme  ")}, CellValue{std::string("   ")},
                                   CellValue{12.5}, CellValue{}}});
  EXPECT_EQ(tidied, (Rows{{CellValue{std::string("Acme")}, CellValue{}, CellValue{12.5}, CellValue{}}}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
