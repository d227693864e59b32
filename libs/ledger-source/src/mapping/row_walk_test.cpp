/*
 * Runs the row walk over small CSV ledgers, opened from bytes and passed through one shared helper
 * that finds the mapped sheet, builds its parts and calls walk_rows. The first test compares each
 * walked row with a classification of that row alone, then pins the values of chosen rows by
 * number. The second pins what happens when a column's caption names a side field but its mapping
 * gives it a role.
 */
#include "ledvik/ledger_source/mapping/row_walk.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ledvik/ledger_source/mapping/row_classification.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::layout;
using testing::open_or_throw;
using testing::to_bytes;
using R = AssignmentRole;

// The mapping must name a sheet that the source holds, since the lookup result is dereferenced at
// once. The parts stay in a named local so that their list lives until walk_rows returns.
WalkResult walk(const OpenedSource& source, const LayoutMapping& mapping, const OverrideMap& overrides = {}) {
  const SourceSheet& headed = *source.find_sheet(mapping.sheet_name);
  const WalkParts parts = build_parts(source, headed, mapping);
  return walk_rows(WalkInputs{.source = source, .mapping = mapping, .headed = headed, .parts = parts.parts,
                              .overrides = overrides});
}

// The walk reads the header's side-field columns once for the sheet; every
// row must come out as classifying it on its own would give, with its CSV
// record attached.
TEST(RowWalk, FlatRowsMatchTheirOwnClassification) {
  // The blank line takes number 4, so the repeated header is row 5, the page line row 6 and the
  // last posting row 9.
  const std::string csv =
      "Date,Account,Description,Debit,Credit,Contra Acc,Trans,User ID,Source type\n"
      "2024-03-01,1000,Deposit,100.00,,4000,T1,anna,GJ\n"
      "2024-03-01,4000,Deposit,,100.00,1000,T1,anna,\n"
      "\n"
      "Date,Account,Description,Debit,Credit,Contra Acc,Trans,User ID,Source type\n"
      "Page 2 of 3,,,,,,,,\n"
      "2024-03-02,1000,Opening balance b/f,5.00,,,,,\n"
      "2024-03-02,,No account,5.00,,,,,\n"
      "2024-03-03,6000,  Fee  ,007.50,,1000, T2 ,bo,CB\n";
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  const LayoutMapping mapping = layout(kCsvSheetName, 1, LayoutKind::flat,
                                       {{0, R::date}, {1, R::accountCode}, {2, R::description}, {3, R::debit},
                                        {4, R::credit}});
  const WalkResult result = walk(source, mapping);
  const SourceSheet& sheet = source.sheets[0];
  ASSERT_EQ(result.rows.size(), sheet.row_count());
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    SCOPED_TRACE("row " + std::to_string(sheet.row(r).number()));
    // The lone classification is given no CSV records, so the loop below adds those whose number
    // matches the row before the two results are compared.
    ClassifiedRow alone = classify_source_row(RowClassification{
        .source_key = source.native_fingerprint, .sheet = sheet, .row = sheet.row(r), .mapping = mapping,
        .header_row_number = mapping.header_row});
    for (const core::CsvRecordSource& record : source.csv_records) {
      if (record.record_number == sheet.row(r).number()) alone.identity.csv_records.push_back(record);
    }
    EXPECT_EQ(result.rows[r], alone);
  }
  // Looks a row up by its number in the source, not by its index, and throws when the number is
  // absent so that the test stops there.
  auto numbered = [&](std::uint32_t number) -> const ClassifiedRow& {
    for (const ClassifiedRow& row : result.rows) {
      if (row.identity.original_row_number == number) return row;
    }
    throw std::runtime_error("no row " + std::to_string(number));
  };
  EXPECT_EQ(numbered(5).fate, RowFate::discardPageHeader);
  EXPECT_EQ(numbered(6).fate, RowFate::discardPageHeader);
  const ClassifiedRow& first = numbered(2);
  EXPECT_EQ(first.contra_account, "4000");
  EXPECT_EQ(first.transaction_number, "T1");
  EXPECT_EQ(first.entered_by, "anna");
  EXPECT_EQ(first.source_type, "GJ");
  // Row 9 shows the tidying of values: 007.50 comes out as 7.50, and the transaction number loses
  // the blanks around it.
  const ClassifiedRow& last = numbered(9);
  EXPECT_EQ(last.fate, RowFate::keep);
  EXPECT_EQ(last.debit, "7.50");
  EXPECT_EQ(last.transaction_number, "T2");
  EXPECT_EQ(numbered(7).block_reason, std::string(kDatedBalanceReason));
  EXPECT_EQ(numbered(8).block_reason, std::string(kNoAccountReason));
}

// A column that carries a role is never also read as a side field, on every
// row of the walk.
TEST(RowWalk, SideFieldCaptionOnAMappedColumnIsNotASideField) {
  // Column 1 is captioned Contra Acc but mapped as the account code, so it must give no contra
  // account. Column 4 has no role, so its Trans values are still read.
  const std::string csv =
      "Date,Contra Acc,Debit,Credit,Trans\n"
      "2024-03-01,1000,10.00,,T9\n"
      "2024-03-02,4000,,10.00,T10\n";
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  const LayoutMapping mapping =
      layout(kCsvSheetName, 1, LayoutKind::flat, {{0, R::date}, {1, R::accountCode}, {2, R::debit}, {3, R::credit}});
  const WalkResult result = walk(source, mapping);
  ASSERT_EQ(result.rows.size(), 3u);
  // Index 0 is the header row, so the postings start at 1.
  for (std::size_t r = 1; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_FALSE(result.rows[r].contra_account);
    EXPECT_EQ(result.rows[r].transaction_number, r == 1 ? "T9" : "T10");
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
