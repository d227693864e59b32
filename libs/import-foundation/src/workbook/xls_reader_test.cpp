/*
 * Checks the legacy binary workbook reader from two sides. Fixture files written by other programs
 * are opened whole and compared with lists of expected cells, names, hidden rows and merged
 * ranges. Small workbooks are also built byte by byte in memory, so that a single record can be
 * split, shortened or given a false count. The built ones go through read_workbook directly,
 * because those tests need the error as well as the result. Rows and columns in the expectations
 * count from zero, as they do in the records.
 */
#include <gtest/gtest.h>

#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/import/testing/workbook_fixtures.hpp"

namespace ledvik::import::workbook {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::Bytes;
using Expected = testing::ExpectedCell;
using testing::expect_cells;
using testing::open_workbook;
using testing::workbook_fixture;
using testing::stream_with_sheet;

TEST(XlsReader, ReadsTheLedgerWrittenByXlwt) {
  Workbook book = open_workbook(workbook_fixture("xlwt_ledger.xls"));
  EXPECT_EQ(book.format(), WorkbookFormat::xls);
  ASSERT_EQ(book.sheets().size(), 2u);
  const Sheet& ledger = book.sheets()[0];
  EXPECT_EQ(ledger.name(), "Ledger");
  EXPECT_EQ(book.sheets()[1].name(), "Other");
  EXPECT_EQ(book.sheets()[1].visibility(), SheetVisibility::hidden);
  // xlwt stores no computed results: its formulas hold an empty text.
  expect_cells(ledger, {
                           {0, 0, CellKind::text, "Date"},
                           {1, 0, CellKind::date_time, "2024-03-31"},
                           {1, 1, CellKind::text, "4000 Sales"},
                           {1, 2, CellKind::number, "1234.56"},
                           {1, 3, CellKind::boolean, "TRUE"},
                           {2, 2, CellKind::number, "250000"},
                           {2, 3, CellKind::text, "R&D"},
                           {3, 2, CellKind::text, "", "SUM(C2:C3)"},
                           {4, 2, CellKind::text, "", "SUBTOTAL(9,C2:C3)"},
                           {5, 2, CellKind::text, "", "C2*2+C3/4-1"},
                           {6, 2, CellKind::text, "", "Other!A1+$C$2"},
                           {7, 0, CellKind::text, "Merged heading"},
                           {9, 4, CellKind::number, "-0.5"},
                       });
  EXPECT_TRUE(ledger.find(0, 0)->bold());
  EXPECT_FALSE(ledger.find(1, 1)->bold());
  // The cell shows 250000 whatever its storage, so the integer storage needs a check of its own.
  EXPECT_EQ(ledger.find(2, 2)->number_storage(), NumberStorage::integer);
  ASSERT_EQ(ledger.merged_ranges().size(), 1u);
  // A range lists first row, first column, last row, last column, counted from zero: {7, 0, 7, 2}
  // is A8:C8.
  EXPECT_EQ(ledger.merged_ranges()[0], (CellRange{7, 0, 7, 2}));
  EXPECT_TRUE(ledger.row_hidden(8));
  EXPECT_TRUE(ledger.column_hidden(4));
  EXPECT_FALSE(ledger.column_hidden(3));
  EXPECT_EQ(ledger.header_footer().odd_header, "&CClient ledger");
  EXPECT_EQ(ledger.header_footer().odd_footer, "&RPage &P");
}

TEST(XlsReader, ReadsTheLedgerSavedByLibreOffice) {
  Workbook book = open_workbook(workbook_fixture("libreoffice_ledger.xls"));
  ASSERT_EQ(book.sheets().size(), 3u);
  const Sheet& ledger = book.sheets()[0];
  EXPECT_EQ(book.sheets()[1].visibility(), SheetVisibility::hidden);
  // The two formula results fit a C3 of 0.3, a cell this list leaves out: 1234.56 + 0.3 - 250000
  // gives -248765.14, and 2469.12 + 0.075 - 1 gives 2468.195. The second is expected with the
  // digits its double really carries, 2468.1949999999997. The elapsed time 36:00:00 is a stored
  // value of 1.5 days.
  expect_cells(ledger, {
                           {0, 0, CellKind::text, "Date"},
                           {1, 0, CellKind::date_time, "2024-03-31"},
                           {2, 0, CellKind::date_time, "2024-01-01 13:30:00"},
                           {1, 2, CellKind::number, "1234.56"},
                           {3, 2, CellKind::number, "-250000"},
                           {1, 3, CellKind::text, "R&D <test>"},
                           {4, 2, CellKind::number, "-248765.14", "SUM(C2:C4)"},
                           {4, 3, CellKind::number, "2468.1949999999997", "C2*2+C3/4-1"},
                           {8, 2, CellKind::date_time, "36:00:00"},
                       });
  EXPECT_TRUE(ledger.find(0, 0)->bold());
  ASSERT_EQ(ledger.merged_ranges().size(), 1u);
  EXPECT_EQ(ledger.merged_ranges()[0], (CellRange{5, 0, 5, 2}));
  EXPECT_TRUE(ledger.row_hidden(6));
  EXPECT_TRUE(ledger.column_hidden(4));
}

// Builds the body of a label cell: a 16-bit character count, an option byte of 0 for one byte per
// character, then the characters. The count is the byte length of the argument, so the text must
// be Latin-1; UTF-8 input with accents would be counted and stored as separate bytes.
Bytes unicode_label(std::uint16_t row, std::uint16_t column, const std::string& latin1) {
  Bytes rest;
  testing::put16(rest, static_cast<std::uint32_t>(latin1.size()));
  rest.push_back(0);
  rest.insert(rest.end(), latin1.begin(), latin1.end());
  return testing::biff_cell(row, column, rest);
}

TEST(XlsReader, SharedStringsContinueAcrossRecords) {
  // One shared string whose characters start compressed and continue as
  // two-byte characters in a CONTINUE record.
  Bytes sst;
  // The table opens with two 32-bit counts, references and distinct strings. The string then
  // declares five characters, of which only three fit in this record.
  testing::put32(sst, 1);
  testing::put32(sst, 1);
  testing::put16(sst, 5);
  sst.push_back(0);
  for (char ch : std::string("abc")) sst.push_back(static_cast<std::uint8_t>(ch));
  Bytes more;
  // A continuation that splits a string's characters starts with a fresh option byte. The 1
  // switches to two bytes per character; a reader that kept the first record's 0 would take these
  // four bytes for four characters.
  more.push_back(1);
  testing::put16(more, 0x00E9);  // é
  testing::put16(more, 0x20AC);  // €
  Bytes label;
  // The cell holds only the index of its string, here the first.
  testing::put32(label, 0);
  // The first list holds the sheet's records, the second those of the workbook ahead of it. The
  // continuation must directly follow the table it extends.
  Bytes book = stream_with_sheet({{0x00FD, testing::biff_cell(0, 0, label)}}, {{0x00FC, sst}, {0x003C, more}});
  auto read = read_workbook(book, SourceLimits{});
  ASSERT_TRUE(read) << read.error().description;
  // Three compressed and two wide characters come out as one UTF-8 text, with é taking two bytes
  // and € three.
  EXPECT_EQ(read->sheets()[0].find(0, 0)->display_text(), "abc\xC3\xA9\xE2\x82\xAC");
}

TEST(XlsReader, DamagedRecordsFailWithADescription) {
  struct Case {
    std::string name;
    Bytes book;
  };
  // A number cell needs an eight-byte double after its position and style; this one has four
  // bytes.
  Bytes short_number = testing::biff_cell(0, 0, Bytes(4, 0));
  Bytes bad_label;
  // Index 9 points nowhere, as the workbook built around it is given no string table.
  testing::put32(bad_label, 9);
  Bytes long_label = unicode_label(0, 0, "abc");
  // Row, column and style take two bytes each, so byte 6 is the low byte of the character count.
  // It rises from 3 to 50 while three characters follow.
  long_label[6] = 50;  // claims 50 characters
  const std::vector<Case> cases = {
      {"NUMBER record cut short", stream_with_sheet({{0x0203, short_number}})},
      {"shared string that does not exist", stream_with_sheet({{0x00FD, testing::biff_cell(0, 0, bad_label)}})},
      {"label longer than its record", stream_with_sheet({{0x0204, long_label}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_workbook(c.book, SourceLimits{});
    ASSERT_FALSE(read);
    // Damage and refusal are separate outcomes: a damaged record leaves the refusal unset and
    // explains itself only through the description.
    EXPECT_FALSE(read.error().refusal);
    EXPECT_FALSE(read.error().description.empty());
  }
  // The same builder with an honest count must read, which shows that the failures above come from
  // the damage and not from the way the workbook is put together.
  EXPECT_TRUE(read_workbook(stream_with_sheet({{0x0204, unicode_label(0, 0, "ok")}}), SourceLimits{}));
}

// Workbooks written by xlwt and rebuilt with the layouts other programs
// write; each reads the cells python3-xlrd reads (testdata/*.cells).
TEST(XlsReader, ReadsOrdinaryLayoutsAsAnIndependentReaderDoes) {
  for (const std::string name : {"fidelity_values.xls", "embedded_chart.xls", "empty_page_header.xls"}) {
    SCOPED_TRACE(name);
    Workbook book = open_workbook(workbook_fixture(name));
    testing::expect_cells_as_read_elsewhere(book, name);
  }
  Workbook chart = open_workbook(workbook_fixture("embedded_chart.xls"));
  ASSERT_EQ(chart.sheets().size(), 2u);
  // The sheet behind the one with the chart must still be found under its own name, so the chart's
  // records may not be taken for the end of the workbook or for another sheet.
  EXPECT_EQ(chart.sheets()[1].name(), "Second");
  Workbook plain = open_workbook(workbook_fixture("empty_page_header.xls"));
  EXPECT_EQ(plain.sheets()[0].header_footer().odd_header, "");
  EXPECT_EQ(plain.sheets()[0].header_footer().odd_footer, "");
}

// How the values show: an exponent format is a number, a time rounds to the
// nearest second, an elapsed-time number is a date-time shown as hours.
TEST(XlsReader, NumberFormatsShowTheirValues) {
  Workbook book = open_workbook(workbook_fixture("fidelity_values.xls"));
  // The first two rows hold the same value under different formats and must read alike. A value of
  // 1.5 days under an elapsed-time format shows as 36:00:00 and does not wrap to 12:00:00.
  expect_cells(book.sheets()[0], {
                                     {0, 1, CellKind::number, "12345.6789"},
                                     {1, 1, CellKind::number, "12345.6789"},
                                     {2, 1, CellKind::date_time, "16:17:37"},
                                     {3, 1, CellKind::date_time, "1933-10-18 16:17:37"},
                                     {4, 1, CellKind::date_time, "36:00:00"},
                                     {5, 1, CellKind::number, "0.000123"},
                                 });
}

// python3-xlrd refuses this table; its three strings are read and only a
// cell naming a string past them is damaged.
TEST(XlsReader, SharedStringTableShorterThanItsCountReadsWhatItHolds) {
  Workbook book = open_workbook(workbook_fixture("short_shared_strings.xls"));
  ASSERT_EQ(book.sheets().size(), 1u);
  expect_cells(book.sheets()[0], {{0, 0, CellKind::text, "first"}, {1, 0, CellKind::text, "second"},
                                  {2, 0, CellKind::text, "third"}});
  EXPECT_EQ(book.sheets()[0].cell_count(), 3u);

  Bytes sst;
  testing::put32(sst, 4);
  testing::put32(sst, 4);  // declares four, holds one
  testing::put16(sst, 2);
  sst.push_back(0);
  sst.push_back('o');
  sst.push_back('k');
  Bytes first;
  testing::put32(first, 0);
  Bytes second;
  testing::put32(second, 1);
  // Index 0 lies within the one string the table holds, so the overstated count alone does not
  // fail the workbook.
  auto held = read_workbook(stream_with_sheet({{0x00FD, testing::biff_cell(0, 0, first)}}, {{0x00FC, sst}}),
                            SourceLimits{});
  ASSERT_TRUE(held) << held.error().description;
  EXPECT_EQ(held->sheets()[0].find(0, 0)->display_text(), "ok");
  // Index 1 is below the declared four but past the one held. The check must therefore go by the
  // strings read, not by the count in the table.
  auto past = read_workbook(stream_with_sheet({{0x00FD, testing::biff_cell(0, 0, second)}}, {{0x00FC, sst}}),
                            SourceLimits{});
  ASSERT_FALSE(past);
  EXPECT_NE(past.error().description.find("shared string that does not exist"), std::string::npos);
}

TEST(XlsReader, PageHeadersWithoutCharactersAreEmptyTexts) {
  Bytes no_option;
  testing::put16(no_option, 0);  // a count of none, no option byte
  Bytes with_option = no_option;
  with_option.push_back(0);
  // The three bodies are 0, 2 and 3 bytes long, and the trace shows that size when one fails.
  for (const Bytes& header : {Bytes{}, no_option, with_option}) {
    SCOPED_TRACE(header.size());
    auto read = read_workbook(
        stream_with_sheet({{0x0014, header}, {0x0015, header}, {0x0204, unicode_label(0, 0, "ok")}}), SourceLimits{});
    ASSERT_TRUE(read) << read.error().description;
    // The label after the two page records shows that reading goes on past them with its position
    // intact.
    EXPECT_EQ(read->sheets()[0].header_footer().odd_header, "");
    EXPECT_EQ(read->sheets()[0].find(0, 0)->display_text(), "ok");
  }
}

// A sheet whose offset points into the middle of a record: the records seen
// from there give one cell twice, and the check refuses it as the reader
// would read it.
TEST(XlsReader, SheetStartingInsideARecordIsCheckedWhereItStarts) {
  Bytes file = workbook_fixture("sheet_offset_mid_record.xls");
  // Stops here when the fixture gave no bytes, so that the refusals below are judged on the real
  // workbook.
  ASSERT_FALSE(file.empty());
  // The container check and the full reader have to name the same refusal; if they walked the
  // records from different starting points, one could accept what the other rejects.
  auto verdict = sniff_workbook_container(file, SourceLimits{});
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error(), WorkbookRefusal::duplicate_cell);
  auto read = read_workbook(file, SourceLimits{});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().refusal, WorkbookRefusal::duplicate_cell);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import::workbook
