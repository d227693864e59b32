// Inspecting a bare legacy worksheet stream: the grid it opens as, and the
// refusal texts that name where and why the reader stopped.

#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/import/testing/legacy_test_sheets.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using import::testing::Biff4Writer;
using Bytes = std::vector<std::uint8_t>;

TEST(LegacyInspection, OpensASparseStreamAsOneRectangularGrid) {
  Biff4Writer writer;
  // The writer counts rows from zero, so its row 2 is printed row 3. That row's cells are written
  // right to left, and rows 2 and 4 get none, so the grid has to sort the cells and fill the gaps
  // itself.
  writer.prologue().label(0, 0, "Ledger Accounts").number(2, 3, 1500.5).label(2, 1, "INV1").number(4, 0, 7).eof();
  auto source = inspect_legacy_workbook(writer.bytes(), "ledger.xls");
  ASSERT_TRUE(source) << source.error().message;
  EXPECT_TRUE(source->inspection_only);
  EXPECT_EQ(source->file_name, "ledger.xls");
  ASSERT_EQ(source->sheets.size(), 1u);
  const SourceSheet& sheet = source->sheets[0];
  EXPECT_EQ(sheet.name(), "Legacy worksheet");
  EXPECT_EQ(sheet.visibility(), SourceSheetVisibility::unknown);
  const std::vector<std::vector<std::string>> expected = {
      {"Ledger Accounts", "", "", ""},
      {"", "", "", ""},
      {"", "INV1", "", "1500.5"},
      {"", "", "", ""},
      {"7", "", "", ""},
  };
  // The sizes are asserted before the loops index into the rows, here and again for each row's
  // cells.
  ASSERT_EQ(sheet.row_count(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE(r + 1);
    EXPECT_EQ(sheet.row(r).number(), r + 1);
    ASSERT_EQ(sheet.row(r).size(), expected[r].size());
    for (std::size_t c = 0; c < expected[r].size(); ++c) {
      EXPECT_EQ(sheet.row(r).text(c), expected[r][c]);
      // Values from this reader are literal, so a number such as 1500.5 carries neither a date
      // serial nor a formula.
      EXPECT_FALSE(sheet.row(r)[c].excel_serial);
      EXPECT_FALSE(sheet.row(r)[c].formula);
    }
  }
  const LegacyInspection& inspection = *source->legacy_inspection;
  EXPECT_EQ(inspection.cell_count, 4u);
  // Five rows come from the cell at writer row 4, and four columns from the one at column 3,
  // although these are different cells.
  EXPECT_EQ(inspection.row_count, 5u);
  EXPECT_EQ(inspection.column_count, 4u);
  // The inspection keeps the complete input, not just the parts that became cells.
  EXPECT_EQ(*inspection.bytes, writer.bytes());
  EXPECT_FALSE(inspection.source_path);
  EXPECT_TRUE(inspection.proof_stop);  // no ledger here to prove
}

TEST(LegacyInspection, RefusalsNameTheKindTheByteAndTheRecord) {
  Biff4Writer prologue;
  prologue.prologue();
  // The length of the prologue is the offset of the first record after it, which several cases
  // below expect in their message.
  const std::size_t cells_start = prologue.bytes().size();
  Biff4Writer whole = prologue;
  whole.label(0, 0, "Date").eof();
  const Bytes full = whole.bytes();
  // Dropping the last four bytes removes the whole end-of-file record, so the reader runs out of
  // input exactly at a record boundary.
  const Bytes without_eof(full.begin(), full.end() - 4);

  struct Case {
    const char* name;
    Bytes bytes;
    std::string inside;
  };
  Bytes trailing = full;
  // The refusal points at the first byte behind the end-of-file record, which is the length of the
  // complete stream.
  trailing.insert(trailing.end(), {0, 0});
  Bytes cut = without_eof;
  cut.insert(cut.end(), {0x04, 0x02, 0x0A, 0x00, 1, 2});  // a label record of ten bytes holding two
  Biff4Writer formula = prologue;
  // Record 0x0406 is 1030 in decimal, the form used in the message. The zero-filled body does not
  // matter for the expected result, which names the record kind.
  formula.record(0x0406, Bytes(20, 0)).eof();
  Biff4Writer encrypted;
  // The opening record takes ten bytes, so the refused record 0x002F, decimal 47, starts at byte
  // 10.
  encrypted.bof().record(0x002F, Bytes(4, 0)).eof();
  Biff4Writer workbook_globals;
  // The stream begins with 0x0809, decimal 2057, instead of the BIFF4 worksheet opening, so it is
  // refused at byte 0.
  workbook_globals.record(0x0809, Bytes(16, 0)).eof();
  // Faults that only the record contents show.
  Biff4Writer twice = prologue;
  // Both records hold the same value and are still refused. A number record is 18 bytes, four of
  // header and fourteen of content, so the second one starts 18 bytes after the first.
  twice.number(2, 1, 7).number(2, 1, 7).eof();
  Biff4Writer early;
  // Builds the metadata by hand because the format record has to come after the label. The refusal
  // names the label, which starts at byte 52, and not the late format.
  early.bof().code_page().date_mode().dimensions(0, 1, 0, 1).xf().label(0, 0, "x").format("G").eof();
  Biff4Writer unassigned = prologue;
  unassigned.label(0, 0, "a\x81").eof();
  Biff4Writer bad_style = prologue;
  // The style record itself is refused, with no cell using it: 1091 is 0x0443, the XF record.
  bad_style.xf(0, 3).eof();
  const std::vector<Case> cases = {
      {"no end-of-file record", without_eof,
       "(MissingEof, source byte " + std::to_string(without_eof.size()) + ", record None)"},
      {"bytes after the end-of-file record", trailing,
       "(TrailingData, source byte " + std::to_string(full.size()) + ", record None)"},
      {"a record cut short", cut, "(Truncated, source byte " + std::to_string(without_eof.size()) + ", record Some(516))"},
      {"a formula", formula.bytes(),
       "(FormulaUnsupported, source byte " + std::to_string(cells_start) + ", record Some(1030))"},
      {"an encrypted stream", encrypted.bytes(), "(Encrypted, source byte 10, record Some(47))"},
      {"not a worksheet stream", workbook_globals.bytes(), "(UnsupportedDialect, source byte 0, record Some(2057))"},
      {"two cells at one place", twice.bytes(),
       "(DuplicateCell, source byte " + std::to_string(cells_start + 18) + ", record Some(515))"},
      {"a cell before any format", early.bytes(), "(MissingMetadata, source byte 52, record Some(516))"},
      {"a label code page 1252 leaves unassigned", unassigned.bytes(),
       "(InvalidEncoding, source byte " + std::to_string(cells_start) + ", record Some(516))"},
      {"an XF naming a missing format", bad_style.bytes(),
       "(InvalidStyle, source byte " + std::to_string(cells_start) + ", record Some(1091))"},
      {"more bytes than the inspection reads", Bytes(kLegacyMaxInputBytes + 1, 0),
       "(ResourceLimit, source byte 0, record None)"},
  };
  // Each case compares the complete message, so a changed kind, offset, record or closing sentence
  // fails it. The oversized case is one byte above the limit and filled with zeros; it expects
  // ResourceLimit, which shows that the size is judged before the content.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto refused = inspect_legacy_workbook(c.bytes, "ledger.xls");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "LEGACY_WORKBOOK_REFUSED");
    EXPECT_EQ(refused.error().message,
              "This legacy workbook cannot be inspected safely " + c.inside + ". No source rows were imported.");
  }
}

TEST(LegacyInspection, RecordsTheSourcePathOnASharedInspection) {
  Biff4Writer writer;
  writer.prologue().label(0, 0, "Ledger Accounts").eof();
  auto source = inspect_legacy_workbook(writer.bytes(), "ledger.xls");
  ASSERT_TRUE(source) << source.error().message;
  // The path goes onto a copy of the source, and the checks below look at both objects to show
  // that only the copy has it.
  const OpenedSource recorded = with_legacy_source_path(*source, "/clients/acme/ledger.xls");
  ASSERT_TRUE(recorded.legacy_inspection);
  EXPECT_EQ(recorded.legacy_inspection->source_path, "/clients/acme/ledger.xls");
  EXPECT_FALSE(source->legacy_inspection->source_path);  // the original is left as it was
  EXPECT_EQ(recorded.legacy_inspection->cells, source->legacy_inspection->cells);  // the same list, not a copy
  // Count and status text have to survive the copying of the inspection, since nothing computes
  // them again.
  EXPECT_EQ(recorded.legacy_inspection->cell_count, 1u);
  EXPECT_EQ(recorded.legacy_inspection->status_text, kLegacyInspectionText);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
