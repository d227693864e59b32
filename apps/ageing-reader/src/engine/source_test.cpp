/*
 * Checks how source bytes become grids and how the one age-analysis sheet is picked, by building
 * small inputs and comparing the cells, issue codes and refusal texts that come back. The helpers
 * nest: cell XML goes into sheet XML, sheets into a zip package, and the package bytes into
 * `load_workbook`. The `ReadReport` tests write the same bytes to a temporary folder first,
 * because `choose_sheet` takes a path. Refusal texts are compared literally, so rewording one in
 * the engine means changing it here too. The cell budget tests take an input exactly at the limit
 * and one past it, so a limit that shifts by one cell shows up.
 */
#include "engine/source.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "ledvik/import/testing/container_fixtures.hpp"

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fx = ledvik::import::testing;

using Bytes = std::vector<std::uint8_t>;

// Takes a view so that a `std::string` with a NUL inside keeps its full length; a bare literal
// would be cut at its first NUL on the way in.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Ends with a line break because several tests append a further row, or padding, straight after
// it.
const std::string kCsv =
    "Customer,Current,30 Days,Total\r\n"
    "Acme,10.00,5.00,15.00\r\n";

// A successful reading gives "(read)", so one comparison covers both outcomes, and an unexpected
// refusal prints its message in the failure.
std::string message_of(const Reading<std::vector<Grid>>& read) {
  return read ? std::string("(read)") : read.error().message;
}

// Keeps the order in which the issues were raised, so tests that compare the list also fix that
// order.
std::vector<std::string> codes(const Grid& grid) {
  std::vector<std::string> out;
  for (const Issue& issue : grid.issues) out.push_back(issue.code);
  return out;
}

// ---- Text exports --------------------------------------------------------------

TEST(LoadText, ReadsDelimitedExportsByTheirExtensionInAnyCase) {
  // The same comma-separated bytes go in under each name, so a .txt or .Prn file is read as a
  // delimited export when its delimiter finds headings, without needing a ruler line.
  for (const char* name : {"ageing.CSV", "ageing.csv", "ageing.txt", "ageing.Prn"}) {
    SCOPED_TRACE(name);
    auto grids = load_workbook(name, bytes_of(kCsv));
    ASSERT_TRUE(grids.has_value()) << grids.error().message;
    ASSERT_EQ(grids->size(), 1u);
    const Grid& grid = grids->front();
    EXPECT_EQ(grid.name, "Text export");
    EXPECT_FALSE(grid.hidden);
    EXPECT_EQ(grid.epoch, Date::from_ymd(1899, 12, 30));
    EXPECT_TRUE(grid.issues.empty());
    ASSERT_EQ(grid.rows.size(), 2u);
    // Amounts in a text export stay text: the cell is "10.00" with its trailing zeros, not the
    // number 10.
    EXPECT_EQ(grid.rows[1][1], CellValue{std::string("10.00")});
  }
  auto pdf = load_workbook("ageing.pdf", bytes_of(kCsv));
  EXPECT_EQ(message_of(pdf),
            "Only .xls, .xlsx, .csv, .tsv, delimited .txt and ruled fixed-width .txt/.prn print files are supported");
}

TEST(LoadText, RefusesTwoDelimitersThatBothFindAHeadingRow) {
  // Split on semicolons this is a table; split on commas the decimal commas
  // still leave "Current" and "30 Days" and "Total" as cells of one row.
  const std::string semicolons =
      "Customer;Current;30 Days;Total\n"
      "Acme;10,00;5,00;15,00\n"
      "Customer,Current,30 Days,Total\n";
  EXPECT_EQ(message_of(load_workbook("a.csv", bytes_of(semicolons))),
            "Text delimiter/header is ambiguous or unsupported");
  // Without the third line only semicolons find a heading row, since a comma split leaves the
  // first line as one cell. The reading then succeeds and keeps "10,00" whole, its decimal comma
  // untouched.
  const std::string plain_semicolons = "Customer;Current;30 Days;Total\nAcme;10,00;5,00;15,00\n";
  auto read = load_workbook("a.csv", bytes_of(plain_semicolons));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->front().rows[1][1], CellValue{std::string("10,00")});
  // The same refusal covers no fitting delimiter as well as two: commas split this text cleanly,
  // but "Customer" and "Amount" do not make an ageing heading row.
  EXPECT_EQ(message_of(load_workbook("a.csv", bytes_of("Customer,Amount\nAcme,1\n"))),
            "Text delimiter/header is ambiguous or unsupported");
}

TEST(LoadText, SplitsATsvOnTabsOnly) {
  // Tabs find headings in the first line and commas find them in the second, so the text is
  // ambiguous under a .csv name. Under .tsv the comma split is not a rival, and the second line
  // stays one cell with its commas inside.
  const std::string both = "Customer\tCurrent\t30 Days\tTotal\nCustomer,Current,30 Days,Total\nAcme\t1\t2\t3\n";
  EXPECT_EQ(message_of(load_workbook("a.csv", bytes_of(both))), "Text delimiter/header is ambiguous or unsupported");
  auto tsv = load_workbook("a.tsv", bytes_of(both));
  ASSERT_TRUE(tsv.has_value()) << tsv.error().message;
  EXPECT_EQ(tsv->front().rows[0].size(), 4u);
  EXPECT_EQ(tsv->front().rows[1].size(), 1u);
}

TEST(LoadText, DecodesUtf8Utf16AndWindows1252) {
  // "Café £" in Windows-1252.
  std::string cp1252 = kCsv + "Caf\xE9 \xA3,1,2,3\r\n";
  // The byte E9 opens a three-byte sequence in UTF-8, and the space after it breaks that sequence,
  // so the text can only be read through the Windows-1252 fallback. The fallback leaves an issue
  // code on the grid, and the cell comes back as UTF-8, with é as C3 A9 and £ as C2 A3.
  auto read = load_workbook("a.csv", bytes_of(cp1252));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(codes(read->front()), std::vector<std::string>{"TEXT_ENCODING_CP1252"});
  EXPECT_EQ(read->front().rows[2][0], CellValue{std::string("Caf\xC3\xA9 \xC2\xA3")});

  // The mark must not reach the cells: left in place it would become part of the first heading,
  // which would no longer equal "Customer".
  auto bom = load_workbook("a.csv", bytes_of("\xEF\xBB\xBF" + kCsv));
  ASSERT_TRUE(bom.has_value()) << bom.error().message;
  EXPECT_TRUE(bom->front().issues.empty());
  EXPECT_EQ(bom->front().rows[0][0], CellValue{std::string("Customer")});

  // Both byte orders are built from the same ASCII text, each character taking a zero byte after
  // it (little-endian) or before it (big-endian). No issue is expected, because the byte order
  // mark settles the encoding.
  for (bool little : {true, false}) {
    Bytes utf16 = little ? Bytes{0xFF, 0xFE} : Bytes{0xFE, 0xFF};
    for (char c : kCsv) {
      if (little) {
        utf16.push_back(static_cast<std::uint8_t>(c));
        utf16.push_back(0);
      } else {
        utf16.push_back(0);
        utf16.push_back(static_cast<std::uint8_t>(c));
      }
    }
    auto wide = load_workbook("a.csv", utf16);
    ASSERT_TRUE(wide.has_value()) << wide.error().message;
    EXPECT_TRUE(wide->front().issues.empty());
    EXPECT_EQ(wide->front().rows[1][0], CellValue{std::string("Acme")});
  }
}

TEST(LoadText, RefusesTextsItCannotReadFaithfully) {
  // A little-endian mark and two bytes for each character, then one lone byte, which leaves an odd
  // length that cannot be whole UTF-16. The refusal expected below is the one for NUL characters,
  // as the text's zero bytes are still there.
  Bytes cut = {0xFF, 0xFE};
  for (char c : std::string("Customer,Current,30 Days,Total\n1")) {
    cut.push_back(static_cast<std::uint8_t>(c));
    cut.push_back(0);
  }
  cut.push_back('2');  // half a character
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  // Each row differs from a readable text in one respect, so the message shows which check refused
  // it. The NUL case passes its length, 12, because a string built from a bare literal would stop
  // at the NUL and lose the rest of the row.
  const std::vector<Case> cases = {
      {"undefined 1252 byte", bytes_of(kCsv + "Acme\x81,1,2,3\n"),
       "Text export encoding is not UTF-8, BOM-marked UTF-16 or Windows-1252"},
      {"1252 without letters", bytes_of("\xA3\xA3,12\n"), "Windows-1252 fallback produced no readable table"},
      {"1252 without digits", bytes_of("Caf\xE9,Total\n"), "Windows-1252 fallback produced no readable table"},
      {"NUL", bytes_of(kCsv + std::string("Acme\0,1,2,3\n", 12)), "NUL characters in text export"},
      {"control character", bytes_of(kCsv + "Acme\x01,1,2,3\n"), "Control characters in text export"},
      {"UTF-16 cut mid-character", cut, "NUL characters in text export"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(message_of(load_workbook("a.csv", c.bytes)), c.message);
  }
}

TEST(LoadText, ReadsARuledPrintWhenNoDelimiterFindsHeadings) {
  // The runs of dashes set the column edges. The name column is 20 wide, and "Café Stores" is 11
  // characters in Windows-1252, so 9 spaces fill it and the amounts stay under their own dashes.
  const std::string ruled =
      "Code  Name                    Current    30 Days      Total\r\n"
      "----  --------------------  ---------  ---------  ---------\r\n"
      "A001  Caf\xE9 Stores" + std::string(9, ' ') + "     100.00      50.00     150.00\r\n";
  auto read = load_workbook("print.txt", bytes_of(ruled));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  // The order matters here: the encoding issue comes first, then the one telling that columns were
  // taken from the ruler. The customer is in row 2, so row numbers still follow the lines of the
  // print.
  EXPECT_EQ(codes(read->front()), (std::vector<std::string>{"TEXT_ENCODING_CP1252", "FIXED_WIDTH_RULER_LAYOUT"}));
  EXPECT_EQ(read->front().rows[2][1], CellValue{std::string("Caf\xC3\xA9 Stores")});
  // Only .txt and .prn are print files.
  EXPECT_EQ(message_of(load_workbook("print.csv", bytes_of(ruled))),
            "Text delimiter/header is ambiguous or unsupported");
}

// ---- Workbooks -----------------------------------------------------------------

std::string inline_cell(const std::string& ref, const std::string& text) {
  // The text goes into the XML as it stands, so a caller must pass it already escaped.
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
// `style` is a position in the `cellXfs` list of `kStyles`, not a number format id. Style 0 is
// left out of the XML, which means the same thing to a reader.
std::string number_cell(const std::string& ref, const std::string& value, int style = 0) {
  return "<c r=\"" + ref + "\"" + (style ? " s=\"" + std::to_string(style) + "\"" : std::string()) + "><v>" + value +
         "</v></c>";
}

// An age analysis in sheet XML: headings in row 1, one customer in row 2.
std::string ageing_sheet(const std::string& after = {}, const std::string& code_cells = {}) {
  // `code_cells` lands inside row 2 after column D, so its cells must start at column E, while
  // `after` is passed on to follow the sheet data. D2 carries both a formula and its saved value,
  // and 10 + 5.5 = 15.5 agrees with it.
  return fx::worksheet_xml("<row r=\"1\">" + inline_cell("A1", "Customer") + inline_cell("B1", "Current") +
                               inline_cell("C1", "30 Days") + inline_cell("D1", "Total") + "</row><row r=\"2\">" +
                               inline_cell("A2", "Acme") + number_cell("B2", "10") + number_cell("C2", "5.5") +
                               "<c r=\"D2\"><f>B2+C2</f><v>15.5</v></c>" + code_cells + "</row>",
                           after);
}

// Tests name these six cell styles by position: 0 is General, 1 is "0000", 2 is "0", 3 is "@", 4
// is "yyyy-mm-dd" and 5 is "#,##0". Add new ones at the end, since inserting one would change the
// format of cells in the tests.
const std::string kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"0000\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
    "<fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
    "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"6\"><xf numFmtId=\"0\"/>"
    "<xf numFmtId=\"164\" applyNumberFormat=\"1\"/><xf numFmtId=\"1\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"49\" applyNumberFormat=\"1\"/><xf numFmtId=\"165\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"3\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";

// `sheet_states` pairs a sheet name with its visibility and is applied by editing the text of the
// workbook part before zipping. Each name must be in the package: a failed search gives a position
// past the end, and `replace` throws on it.
Bytes xlsx(const std::vector<std::string>& sheets, const std::string& workbook_extra = {},
           const std::vector<std::pair<std::string, std::string>>& sheet_states = {}) {
  auto entries = fx::xlsx_entries(sheets, {}, kStyles, workbook_extra);
  for (auto& entry : entries) {
    if (entry.name != "xl/workbook.xml") continue;
    for (const auto& [sheet, state] : sheet_states) {
      // The closing quote belongs to the search text, so "Sheet1" does not match "Sheet10".
      const std::string tag = "<sheet name=\"" + sheet + "\"";
      entry.data.replace(entry.data.find(tag), tag.size(), tag + " state=\"" + state + "\"");
    }
  }
  return fx::build_zip(entries);
}

TEST(LoadWorkbook, ReadsSavedValuesFormatsFormulasAndPrintTexts) {
  const std::string footer =
      "<headerFooter><oddFooter>&amp;C&amp;\"Arial,Bold\"&amp;14Aged Debtors &amp;D</oddFooter>"
      "<evenHeader>&amp;LR &amp;&amp; D&amp;RPage &amp;P</evenHeader></headerFooter>";
  // Cells E2 to I2 use styles 1 to 5 in turn, which makes their keys in `number_formats` run from
  // (1, 4) to (1, 8).
  const std::string codes_and_dates = number_cell("E2", "7", 1) + number_cell("F2", "7", 2) +
                                      number_cell("G2", "8", 3) + number_cell("H2", "46000", 4) +
                                      number_cell("I2", "1234", 5);
  auto grids = load_workbook("book.xlsx", xlsx({ageing_sheet(footer, codes_and_dates)}));
  ASSERT_TRUE(grids.has_value()) << grids.error().message;
  ASSERT_EQ(grids->size(), 1u);
  const Grid& grid = grids->front();
  EXPECT_EQ(grid.name, "Sheet1");
  EXPECT_EQ(grid.rows[0][0], CellValue{std::string("Customer")});
  // A saved whole number becomes an exact `WholeNumber`, while 5.5 stays a plain double. The two
  // are different alternatives of the cell value, so comparing with the wrong one fails even when
  // the amounts are equal.
  EXPECT_EQ(grid.rows[1][1], CellValue{WholeNumber{ExactDecimal::from_integer(10)}});
  EXPECT_EQ(grid.rows[1][2], CellValue{5.5});
  // The formula's saved value is proven and replaced by its exact sum.
  ASSERT_TRUE(std::holds_alternative<ExactDecimal>(grid.rows[1][3]));
  EXPECT_EQ(plain_text(std::get<ExactDecimal>(grid.rows[1][3])), "15.5");
  EXPECT_TRUE(grid.issues.empty());
  // "0", "@" and "General" are not kept; "0000", a date and "#,##0" are.
  const std::map<std::pair<std::size_t, std::size_t>, std::string> formats = {
      {{1, 4}, "0000"}, {{1, 7}, "yyyy-mm-dd"}, {{1, 8}, "#,##0"}};
  EXPECT_EQ(grid.number_formats, formats);
  // Serial 46000 counted from the epoch 1899-12-30 is 2025-12-09.
  EXPECT_EQ(grid.rows[1][7], CellValue{*Date::from_ymd(2025, 12, 9)});
  // The whole even header comes first, its left and right parts run together as "R & DPage", then
  // the whole footer, then the header's parts on their own. The footer has a single part equal to
  // its whole text, and that text is listed once.
  EXPECT_EQ(grid.extra_text, (std::vector<std::string>{"R & DPage", "Aged Debtors", "R & D", "Page"}));
}

TEST(LoadWorkbook, ReadsTheDateSystemAndSheetVisibility) {
  const std::string date_row =
      fx::worksheet_xml("<row r=\"1\">" + number_cell("A1", "0", 4) + "</row>");
  // Serial 0 in a date style lands on the epoch itself, so the first cell shows directly which
  // date system was used. Both "hidden" and "veryHidden" end up as the same `hidden` flag.
  auto grids = load_workbook("book.xlsx", xlsx({date_row, date_row, date_row}, "<workbookPr date1904=\"1\"/>",
                                               {{"Sheet2", "hidden"}, {"Sheet3", "veryHidden"}}));
  ASSERT_TRUE(grids.has_value()) << grids.error().message;
  ASSERT_EQ(grids->size(), 3u);
  EXPECT_EQ((*grids)[0].epoch, Date::from_ymd(1904, 1, 1));
  EXPECT_EQ((*grids)[0].rows[0][0], CellValue{*Date::from_ymd(1904, 1, 1)});
  EXPECT_FALSE((*grids)[0].hidden);
  EXPECT_TRUE((*grids)[1].hidden);
  EXPECT_TRUE((*grids)[2].hidden);
}

TEST(LoadWorkbook, InspectsThePackageBeforeOpeningIt) {
  // Adds empty parts to the zip without listing them in the workbook part. Numbering starts at 2
  // because the fixture's own worksheet is number 1, so with the worksheet prefix the names do not
  // collide.
  auto with_extra = [](std::size_t count, const std::string& prefix) {
    auto entries = fx::xlsx_entries({ageing_sheet()});
    for (std::size_t i = 0; i < count; ++i) entries.push_back({prefix + std::to_string(i + 2) + ".xml", "", false});
    return fx::build_zip(entries);
  };
  // The minimal package holds five entries.
  EXPECT_EQ(message_of(load_workbook("b.xlsx", with_extra(kPackageEntryBudget - 5, "docProps/extra"))), "(read)");
  // 9,996 extra parts and the five of the package make 10,001 entries, one past the budget.
  EXPECT_EQ(message_of(load_workbook("b.xlsx", with_extra(kPackageEntryBudget - 4, "docProps/extra"))),
            "Workbook ZIP entry budget exceeded");
  // 32 extra worksheet parts and the real one make 33 against a budget of 32. They count by their
  // place in the package, though the workbook names only one sheet.
  EXPECT_EQ(message_of(load_workbook("b.xlsx", with_extra(32, "xl/worksheets/sheet"))), "Worksheet budget exceeded");

  auto declared = fx::xlsx_entries({ageing_sheet()});
  // The part holds 1,000 bytes but declares one byte more than the limit, and the declared size
  // alone is enough for the refusal.
  declared.push_back({"xl/media/big.bin", std::string(1000, 'x'), true, kExpandedByteLimit + 1});
  EXPECT_EQ(message_of(load_workbook("b.xlsx", fx::build_zip(declared))), "Expanded workbook exceeds limit");

  // A part that declares little but inflates past the limit.
  auto inflating = fx::xlsx_entries({ageing_sheet() + std::string(kExpandedByteLimit, ' ')});
  // Relies on the fixture placing the worksheet last, so that the understated size belongs to the
  // part holding the padding. The refusal then has to come from the bytes actually inflated.
  inflating.back().declared_size = 1000;
  EXPECT_EQ(message_of(load_workbook("b.xlsx", fx::build_zip(inflating))), "Expanded workbook exceeds limit");

  EXPECT_EQ(message_of(load_workbook("b.xlsx", bytes_of("not a zip"))),
            "Workbook could not be read: unreadable archive");
}

TEST(LoadWorkbook, CountsValueCellsOverTheWholeWorkbook) {
  // Rows of 2,000 cells: 2,000 rows fill the budget exactly, one more cell breaks it.
  auto sheet = [](std::size_t rows, bool one_more) {
    std::string data;
    for (std::size_t r = 1; r <= rows; ++r) {
      // Only the first and the 2,000th cell of a row are given, yet the row counts as 2,000: the
      // gap between them is charged too. Two sheets of 1,000 such rows make 4,000,000 cells, so
      // neither sheet is over the budget alone and only the sum over the workbook can refuse.
      data += "<row r=\"" + std::to_string(r) + "\">" + number_cell("A" + std::to_string(r), "1") +
              number_cell("BXX" + std::to_string(r), "1") + "</row>";
    }
    if (one_more) data += "<row r=\"" + std::to_string(rows + 1) + "\">" + number_cell("A" + std::to_string(rows + 1), "1") + "</row>";
    return fx::worksheet_xml(data);
  };
  // Column BXX is the 2,000th.
  EXPECT_TRUE(load_workbook("c.xlsx", xlsx({sheet(1000, false), sheet(1000, false)})).has_value());
  EXPECT_EQ(message_of(load_workbook("c.xlsx", xlsx({sheet(1000, false), sheet(1000, true)}))),
            "Workbook cell budget exceeded");
}

TEST(LoadWorkbook, ReadsAFewCellsSpreadOverTheWholeSheet) {
  // A1 and XFD1048576; a table above the last three rows formatted across
  // every column. Cells with neither value nor formula are checked, not kept.
  auto corners = load_workbook("corners.xlsx", fx::far_apart_xlsx());
  ASSERT_TRUE(corners.has_value()) << corners.error().message;
  ASSERT_EQ(corners->size(), 1u);
  // The far corner holds neither value nor formula, so it does not stretch the grid: one row with
  // one cell remains instead of 1,048,576 rows.
  ASSERT_EQ(corners->front().rows.size(), 1u);
  EXPECT_EQ(corners->front().rows[0], Row{CellValue{std::string("x")}});

  auto trailing = load_workbook("trailing.xlsx", fx::trailing_styled_rows_xlsx());
  ASSERT_TRUE(trailing.has_value()) << trailing.error().message;
  // The last row kept is the last one with a value, "Item 11"; the formatted rows below it add
  // nothing.
  ASSERT_EQ(trailing->front().rows.size(), 11u);
  EXPECT_EQ(trailing->front().rows[10][0], CellValue{std::string("Item 11")});
}

// The source-loading fuzz target starts from the workbook of two cells at
// the sheet's opposite corners (its first byte chooses the name "a.xlsx");
// LEDVIK_WRITE_GENERATED=1 writes the seed anew.
TEST(LoadWorkbook, TheFuzzSeedsHoldTheFarApartWorkbook) {
  const std::filesystem::path seed =
      std::filesystem::path(LEDVIK_SOURCE_DIR) / "apps/ageing-reader/src/engine/fuzz-corpus/load_workbook/far_apart_xlsx";
  Bytes expected = {4};
  const Bytes book = fx::far_apart_xlsx();
  expected.insert(expected.end(), book.begin(), book.end());
  // The file is rewritten before the comparison below, so a run with the variable set also checks
  // what it wrote. The stream is a temporary, closed at the end of the statement, and the bytes
  // are on file before they are read back.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    std::ofstream(seed, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(expected.data()), static_cast<std::streamsize>(expected.size()));
  }
  std::ifstream in(seed, std::ios::binary);
  // A seed that cannot be opened reads as no bytes, so a missing file fails the comparison instead
  // of passing unnoticed.
  const Bytes held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(held, expected) << seed;
}

// A sheet of full rows of empty cells (16,384 to a row) giving `cells` cells,
// then `tail`.
std::string empty_cells_sheet(std::size_t cells, const std::string& tail = {}) {
  std::string data;
  std::size_t row = 0;
  // Cells carry no reference and take their place from their order, so a row must not exceed
  // 16,384 of them. For 4,000,000 cells that gives 244 full rows and a last one of 2,304.
  for (std::size_t given = 0; given < cells; given += 16'384) {
    data += "<row r=\"" + std::to_string(++row) + "\">";
    for (std::size_t i = given; i < cells && i < given + 16'384; ++i) data += "<c/>";
    data += "</row>";
  }
  return fx::worksheet_xml(data + tail);
}

TEST(LoadWorkbook, RefusesASheetGivingMoreCellsThanTheBudgetAsTheyAreMet) {
  // Every cell a sheet gives counts, empty ones too; the refusal comes at the
  // first cell past the budget, before what the sheet holds after it (here
  // A1 given again, which would refuse the workbook as a repeated cell).
  const std::string again = "<row r=\"1\"><c r=\"A1\"/></row>";
  // Exactly 4,000,000 cells are read. With A1 given again after them, the repeat is itself cell
  // 4,000,001 and is still reported as a repeat. With one more empty cell in front, the count is
  // passed before the repeat is reached, and the budget refusal wins.
  EXPECT_EQ(message_of(load_workbook("within.xlsx", xlsx({empty_cells_sheet(kWorkbookCellBudget)}))), "(read)");
  EXPECT_EQ(message_of(load_workbook("within.xlsx", xlsx({empty_cells_sheet(kWorkbookCellBudget, again)}))),
            "Workbook could not be read: repeated cell");
  EXPECT_EQ(message_of(load_workbook("over.xlsx", xlsx({empty_cells_sheet(kWorkbookCellBudget + 1, again)}))),
            "Workbook cell budget exceeded");
}

TEST(LoadWorkbook, ReadsALegacyWorkbooksCells) {
  // In a BIFF error-or-boolean record the first byte is the value and the second tells which kind
  // it is: 1 for an error code, 0 for a boolean.
  fx::Bytes error = {0x07, 1};  // #DIV/0!, an error
  fx::Bytes truth = {1, 0};     // TRUE
  // The text record holds a two-byte length of 3, a zero flag byte for one-byte characters, then
  // the characters. Rows and columns count from 0, so the three cells are A1 to C1.
  const auto book = fx::stream_with_sheet({{0x0204, fx::biff_cell(0, 0, {3, 0, 0, 'A', 'b', 'c'})},
                                           {0x0205, fx::biff_cell(0, 1, error)},
                                           {0x0205, fx::biff_cell(0, 2, truth)}});
  auto grids = load_workbook("legacy.XLS", book);
  ASSERT_TRUE(grids.has_value()) << grids.error().message;
  ASSERT_EQ(grids->size(), 1u);
  const Grid& grid = grids->front();
  ASSERT_EQ(grid.rows.size(), 1u);
  ASSERT_EQ(grid.rows[0].size(), 3u);
  EXPECT_EQ(grid.rows[0][0], CellValue{std::string("Abc")});
  // The error comes through as a fixed marker text, not as "#DIV/0!".
  EXPECT_EQ(grid.rows[0][1], CellValue{std::string("#EXCEL_ERROR")});
  EXPECT_EQ(grid.rows[0][2], CellValue{true});
  EXPECT_TRUE(grid.number_formats.empty());
  EXPECT_TRUE(grid.extra_text.empty());
}

TEST(LoadWorkbook, RefusesALegacySheetOverItsCellBudget) {
  fx::Bytes number = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};  // 1.0
  // Rows 1 to 20,000 by columns A to GS: 4,020,000 cells.
  const auto wide = fx::stream_with_sheet({{0x0203, fx::biff_cell(19'999, 200, number)}});
  EXPECT_EQ(message_of(load_workbook("wide.xls", wide)), "Sheet cell budget exceeded");
  // One cell at row 20,000 and column 200 spans exactly 4,000,000 cells from A1, the budget
  // itself. The budget measures that rectangle, not the single cell stored, and the grid does get
  // all 20,000 rows.
  const auto within = fx::stream_with_sheet({{0x0203, fx::biff_cell(19'999, 199, number)}});
  auto read = load_workbook("within.xls", within);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->front().rows.size(), 20'000u);
}

TEST(PrintCodes, StripsFormattingCodes) {
  EXPECT_EQ(strip_print_codes("&C&\"Arial,Bold\"&14Aged Debtors &D"), "Aged Debtors");
  // The doubled ampersand must be taken as a pair: read singly, its second half and the D would
  // look like the date code and "R&D" would be lost. Trimming touches only the ends, so the two
  // spaces left around the removed page number stay.
  EXPECT_EQ(strip_print_codes("&LR&&D &P of &N&U"), "R&D  of");
  EXPECT_EQ(strip_print_codes("  &B&I "), "");
}

// ---- Choosing the sheet ----------------------------------------------------------

class ReadReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` writes the unique name over the X's, so the pattern has to be a writable array. A
    // folder for each test keeps tests running at the same time apart.
    char pattern[] = "/tmp/ageing-source-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // The stream closes when the function returns, so the file is complete before the caller opens
  // the path.
  std::filesystem::path write(const std::string& name, const Bytes& bytes) {
    const auto path = folder_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::filesystem::path folder_;
};

// Sets only the path and the sheet and leaves the other fields at their defaults.
ReportRequest request(const std::filesystem::path& path, std::optional<std::string> sheet = std::nullopt) {
  ReportRequest out;
  out.path = path;
  out.sheet = std::move(sheet);
  return out;
}

std::string refusal(const Reading<SheetChoice>& read) { return read ? std::string("(read)") : read.error().message; }

// A readable sheet without ageing headings, used wherever a test needs one that cannot be a
// candidate.
const std::string kNotes = fx::worksheet_xml("<row r=\"1\">" + inline_cell("A1", "Notes") + "</row>");

TEST_F(ReadReport, ChoosesTheOneAgeAnalysisSheet) {
  const auto path = write("book.xlsx", xlsx({kNotes, ageing_sheet()}));
  auto read = choose_sheet(request(path));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->grid.name, "Sheet2");
  EXPECT_EQ(read->source_file, "book.xlsx");
  EXPECT_EQ(read->source_sha256.size(), 64u);
  EXPECT_EQ(read->other_sheets_not_joined, std::vector<std::string>{"Sheet1"});
  ASSERT_EQ(read->unsupported_sheet_reasons.size(), 1u);
  EXPECT_EQ(read->unsupported_sheet_reasons[0].second, "No unambiguous ageing header found");
  EXPECT_EQ(read->headers.total_column, 3u);

  // Naming a sheet narrows the choice to it: Sheet1 is refused for its own reason, and Sheet2 is
  // not taken in its place.
  auto requested = choose_sheet(request(path, "Sheet1"));
  EXPECT_EQ(refusal(requested),
            "Choose one supported sheet; found 0 candidates. Never join sheets automatically. "
            "Sheet1: No unambiguous ageing header found");
  // Sheet names are matched with their letter case.
  EXPECT_EQ(refusal(choose_sheet(request(path, "sheet2"))), "Requested sheet not found");
  auto by_name = choose_sheet(request(path, "Sheet2"));
  ASSERT_TRUE(by_name.has_value());
  // The sheets left out are still listed when one is asked for by name, but no reasons are given
  // for them.
  EXPECT_EQ(by_name->other_sheets_not_joined, std::vector<std::string>{"Sheet1"});
  EXPECT_TRUE(by_name->unsupported_sheet_reasons.empty());
}

TEST_F(ReadReport, ReadsALoneHiddenCandidateAndSkipsAHiddenTwin) {
  // Being hidden does not rule a sheet out when it is the only candidate. The flag stays on the
  // grid, so a caller can still tell.
  auto lone = choose_sheet(request(write("lone.xlsx", xlsx({kNotes, ageing_sheet()}, {}, {{"Sheet2", "hidden"}}))));
  ASSERT_TRUE(lone.has_value()) << lone.error().message;
  EXPECT_EQ(lone->grid.name, "Sheet2");
  EXPECT_TRUE(lone->grid.hidden);

  // With two candidates the visible one wins over the hidden one, which is then named among the
  // sheets not joined, so its existence is not lost.
  auto twin = choose_sheet(
      request(write("twin.xlsx", xlsx({ageing_sheet(), ageing_sheet()}, {}, {{"Sheet1", "veryHidden"}}))));
  ASSERT_TRUE(twin.has_value()) << twin.error().message;
  EXPECT_EQ(twin->grid.name, "Sheet2");
  EXPECT_EQ(twin->other_sheets_not_joined, std::vector<std::string>{"Sheet1"});

  // Two visible candidates are a refusal, not a choice of the first. The message names only the
  // candidates, so the notes sheet between them does not appear.
  EXPECT_EQ(refusal(choose_sheet(request(write("two.xlsx", xlsx({ageing_sheet(), kNotes, ageing_sheet()}))))),
            "Choose one supported sheet; found 2 candidates. Never join sheets automatically. "
            "Candidates: Sheet1, Sheet3");
}

TEST_F(ReadReport, ListsUpToThreeReasonsWhenNoSheetIsAnAgeAnalysis) {
  // "Balance" and "Total" both count as total columns here, which gives this sheet a different
  // reason from the notes sheets. Four sheets are refused, and the message stops after the third.
  const std::string casts_twice = fx::worksheet_xml(
      "<row r=\"1\">" + inline_cell("A1", "Customer") + inline_cell("B1", "Current") + inline_cell("C1", "30 Days") +
      inline_cell("D1", "Balance") + inline_cell("E1", "Total") + "</row>");
  auto read = choose_sheet(request(write("none.xlsx", xlsx({kNotes, casts_twice, kNotes, kNotes}))));
  EXPECT_EQ(refusal(read),
            "Choose one supported sheet; found 0 candidates. Never join sheets automatically. "
            "Sheet1: No unambiguous ageing header found; "
            "Sheet2: Multiple total columns require explicit resolution; "
            "Sheet3: No unambiguous ageing header found");
}

TEST_F(ReadReport, RefusesAFileOverFiftyMebibytes) {
  const auto path = folder_ / "big.csv";
  {
    // The inner block closes the stream, so the size measured below includes everything written.
    std::ofstream out(path, std::ios::binary);
    out << kCsv;
    // Spaces bring the file to 52,428,801 bytes, one past the limit. Cutting it back to the limit
    // later removes just one space, leaves the table whole and lets it be read.
    out << std::string(kSourceByteLimit + 1 - kCsv.size(), ' ');
  }
  EXPECT_EQ(std::filesystem::file_size(path), 52'428'801u);
  EXPECT_EQ(refusal(choose_sheet(request(path))), "File exceeds 50 MiB limit");
  std::filesystem::resize_file(path, kSourceByteLimit);
  auto at_limit = choose_sheet(request(path));
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error().message;
  EXPECT_EQ(at_limit->grid.name, "Text export");
  // `rfind` with position 0 tests only for the prefix, leaving the wording after the colon open.
  EXPECT_EQ(refusal(choose_sheet(request(folder_ / "missing.csv"))).rfind("Workbook could not be read: ", 0), 0u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
