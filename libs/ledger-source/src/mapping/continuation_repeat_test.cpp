// Whether a headerless continuation sheet repeats dated amounts already on the
// headed sheet: the 80% look and repetition thresholds, the eight-row
// minimum, shifted copies, repeated page headers and differently written
// amounts.

#include "ledvik/ledger_source/mapping/continuation_repeat.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::sheet_of;
using Rows = std::vector<std::vector<std::string>>;
using R = AssignmentRole;

// All four captions are filled, which is more than the three that a repeated header needs to be
// recognised.
const std::vector<std::string> kHeader = {"Date", "Reference", "Debit", "Credit"};

// Row i of the headed sheet's postings: a distinct debit on 2024-03-01.
std::vector<std::string> posting(int i, bool thousands = false) {
  const int whole = 1000 + i;
  std::string amount = std::to_string(whole) + ".00";
  // Adding 1000 and dropping the first digit keeps the zeros after the comma: 1005 gives "1", then
  // 1005 cut to "005", so "1,005.00".
  if (thousands) amount = std::to_string(whole / 1000) + "," + std::to_string(whole % 1000 + 1000).substr(1) + ".00";
  return {"2024-03-01", "R" + std::to_string(i), amount, ""};
}

// A dated amount that the headed sheet does not hold.
std::vector<std::string> other_posting(int i) { return {"2024-04-01", "X" + std::to_string(i), "7" + std::to_string(i) + ".00", ""}; }

// A narrative line: counted by the look, never a hit and never keyed.
std::vector<std::string> narrative() { return {"", "", "", "", "carried forward"}; }

// Holds 100 different keys, with amounts from 1000.00 to 1099.00, all on one date, so only the
// amount tells the postings apart.
SourceSheet headed_sheet() {
  Rows rows = {kHeader};
  for (int i = 0; i < 100; ++i) rows.push_back(posting(i));
  return sheet_of("GL", rows);
}

// The date, debit and credit columns here must agree with the cell order in posting() and kHeader.
LayoutMapping mapping() {
  return testing::layout("GL", 1, LayoutKind::flat, {{0, R::date}, {1, R::reference}, {2, R::debit}, {3, R::credit}});
}

// The rows equal those of the headed sheet as long as first + count stays within 100.
Rows copies(int first, int count) {
  Rows rows;
  for (int i = first; i < first + count; ++i) rows.push_back(posting(i));
  return rows;
}

// Added rows are dated amounts too, so they pass the look and lower only the share of repeated
// keys.
Rows with_others(Rows rows, int count) {
  for (int i = 0; i < count; ++i) rows.push_back(other_posting(i));
  return rows;
}

// Added rows are not blank, so they lower the share of dated rows in the look, but they have no
// key and leave the repetition share alone.
Rows with_narratives(Rows rows, int count) {
  for (int i = 0; i < count; ++i) rows.push_back(narrative());
  return rows;
}

// The extra first cell moves the date to column 1. At shift 0 the date column then reads "Bank"
// and fails the look, so the match has to come from shift 1.
Rows shifted_right(const Rows& rows) {
  Rows out;
  for (const auto& row : rows) {
    std::vector<std::string> shifted = {"Bank"};
    shifted.insert(shifted.end(), row.begin(), row.end());
    out.push_back(std::move(shifted));
  }
  return out;
}

// Each case sits at or beside a limit, so a change to the look or to the repetition share shows up
// as a changed answer.
TEST(ContinuationRepeat, ThresholdsAndShapes) {
  struct Case {
    const char* name;
    Rows continuation;
    RepeatAnswer expected;
  };
  // Three pages of a header and three postings make 12 rows. With the headers passed over, 9 of 9
  // examined rows are dated; if they were counted, 9 of 12 would be 75% and the sheet would fail
  // the look.
  Rows paged;
  for (int page = 0; page < 3; ++page) {
    paged.push_back(kHeader);
    for (const auto& row : copies(page * 3, 3)) paged.push_back(row);
  }
  // These rows still read as amounts and pass the look, but "1,000.00" and "1000.00" give
  // different keys, so the answer is notRepeated and not notApplicable.
  Rows thousands;
  for (int i = 0; i < 10; ++i) thousands.push_back(posting(i, true));
  const std::vector<Case> cases = {
      {"80 of 100 keys on the headed sheet", with_others(copies(0, 80), 20), RepeatAnswer::repeated},
      {"79 of 100 keys on the headed sheet", with_others(copies(0, 79), 21), RepeatAnswer::notRepeated},
      {"20 of 25 examined rows dated: it looks like dated amounts", with_narratives(copies(0, 20), 5),
       RepeatAnswer::repeated},
      {"19 of 24 examined rows dated: it does not", with_narratives(copies(0, 19), 5), RepeatAnswer::notApplicable},
      {"eight dated rows, all repeated", copies(0, 8), RepeatAnswer::repeated},
      {"seven dated rows are never judged repeated", copies(0, 7), RepeatAnswer::notApplicable},
      {"blank rows are not examined", [] {
         // Eight postings alternate with eight blank rows. Counting the blanks would make the
         // share 8 of 16 and fail the look.
         Rows rows;
         for (const auto& row : copies(0, 8)) {
           rows.push_back(row);
           rows.push_back({"", " ", ""});
         }
         return rows;
       }(),
       RepeatAnswer::repeated},
      {"a copy one column to the right", shifted_right(copies(0, 10)), RepeatAnswer::repeated},
      {"header lines repeated between pages are passed over", paged, RepeatAnswer::repeated},
      {"amounts written with thousands separators do not match", thousands, RepeatAnswer::notRepeated},
      {"other postings", with_others({}, 10), RepeatAnswer::notRepeated},
      {"no dated amounts at all", with_narratives({}, 10), RepeatAnswer::notApplicable},
  };
  const SourceSheet headed = headed_sheet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repeats_dated_amounts(headed, mapping(), sheet_of("GL cont", c.continuation)), c.expected);
  }
}

// The same copied rows are used throughout. The last check, with the full mapping, shows that they
// do count as repeated, so it is the missing part of the mapping that makes the other cases not
// applicable.
TEST(ContinuationRepeat, NotApplicableWithoutADateAnAmountOrAHeader) {
  const SourceSheet headed = headed_sheet();
  const SourceSheet copy = sheet_of("Copy", copies(0, 20));
  struct Case {
    const char* name;
    LayoutMapping mapping;
  };
  LayoutMapping no_date = mapping();
  no_date.columns = {{1, R::reference}, {2, R::debit}, {3, R::credit}};
  LayoutMapping no_amounts = mapping();
  // A cumulative column is not a debit or credit column, so it does not supply an amount.
  no_amounts.columns = {{0, R::date}, {1, R::reference}, {2, R::cumulative}};
  LayoutMapping no_header = mapping();
  // The headed sheet has 101 rows, so no row carries this number.
  no_header.header_row = 500;
  for (const Case& c : {Case{"no date column", no_date}, Case{"no debit or credit column", no_amounts},
                        Case{"no header row", no_header}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repeats_dated_amounts(headed, c.mapping, copy), RepeatAnswer::notApplicable);
  }
  EXPECT_EQ(repeats_dated_amounts(headed, mapping(), copy), RepeatAnswer::repeated);
}

TEST(ContinuationRepeat, DatedAmountKeys) {
  // The first row's date cell becomes a serial number, which the key prints in place of a date
  // text. Its amount is trimmed but keeps the comma, and the "|" at the end stands before the
  // empty credit.
  const SourceSheet sheet = sheet_of("S", {{"#serial:45352", "R1", " 1,000.00 ", ""},
                                           {" 2024-03-01 ", "R1", "", "5"},
                                           {"", "R1", "5.00", ""},
                                           {"2024-03-01", "R1", "n/a", ""},
                                           {"2024-03-01"}});
  const std::vector<std::uint32_t> amounts = {2, 3};
  EXPECT_EQ(dated_amount_key(sheet.row(0), 0, amounts, 0), "45352|1,000.00|");
  EXPECT_EQ(dated_amount_key(sheet.row(1), 0, amounts, 0), "2024-03-01||5");
  EXPECT_EQ(dated_amount_key(sheet.row(2), 0, amounts, 0), std::nullopt);  // no date
  EXPECT_EQ(dated_amount_key(sheet.row(3), 0, amounts, 0), std::nullopt);  // no amount
  EXPECT_EQ(dated_amount_key(sheet.row(4), 0, amounts, 0), std::nullopt);  // the amount cells are missing
  // The date is looked for in column 0 + 5, beyond the four cells of the row, so there is no key.
  EXPECT_EQ(dated_amount_key(sheet.row(0), 0, amounts, 5), std::nullopt);  // shifted past the row
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
