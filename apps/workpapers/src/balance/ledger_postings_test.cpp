/*
 * Checks the row-to-posting conversion mostly through its compact JSON text, so one comparison
 * covers which rows are kept, their order, the member names and the exact value texts. The row
 * helper builds the input and the written helper encodes the result.
 */
#include "balance/ledger_postings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace ls = ledger_source;

// The number also goes into the reference, so row 9 carries "J9" and a mix-up between rows shows
// in the output.
ls::ClassifiedRow row(std::uint32_t number, ls::RowFate fate, std::string code = "1400") {
  ls::ClassifiedRow r = ls::new_classified_row(ls::make_source_identity("f", "GL", number), fate, std::move(code),
                                               "Prepayments", false);
  r.debit = "100.00";
  r.credit = "0";
  r.date = "2025-01-31";
  r.description = "Insurance";
  r.reference = "J" + std::to_string(number);
  return r;
}

// value() is taken without a check, so these tests rely on the encoding succeeding.
std::string written(const std::vector<PaperLedgerPosting>& postings) {
  return records::codec_to_text(paper_ledger_posting_list, postings, json::TextStyle::Compact).value();
}

TEST(PaperLedgerPostings, KeepOnlyPostingRowsInTheReadingsOrder) {
  // One row of each fate used here other than keep; the result must be an empty list, written as
  // "[]" and not left out.
  const std::vector<ls::ClassifiedRow> furniture{
      row(1, ls::RowFate::discardTitle),          row(2, ls::RowFate::discardPageHeader),
      row(3, ls::RowFate::discardOpeningBalance), row(4, ls::RowFate::discardSectionHeading),
      row(5, ls::RowFate::discardClosingBalance), row(6, ls::RowFate::discardAuditTrailTotal),
      row(7, ls::RowFate::blocked)};
  EXPECT_TRUE(paper_ledger_postings(furniture).empty());
  EXPECT_EQ(written(paper_ledger_postings(furniture)), "[]");

  // Row 14 stands before row 12, so sorting by row number would fail the test. The spaces in "
  // 1400 " must survive, so trimming the code would fail it too.
  std::vector<ls::ClassifiedRow> rows{row(9, ls::RowFate::keep, "1400"), row(10, ls::RowFate::discardPageHeader),
                                      row(11, ls::RowFate::blocked), row(14, ls::RowFate::keep, "1410"),
                                      row(12, ls::RowFate::keep, " 1400 ")};
  // Index 3 is row 14. Its three optional texts are cleared to show they are still written, as "",
  // and the credit "1,250.5" would reveal any reformatting of amounts.
  rows[3].date.reset();
  rows[3].description.reset();
  rows[3].reference.reset();
  rows[3].debit = "0";
  rows[3].credit = "1,250.5";
  // Copied after the edits above, so the later comparison sees only what the conversion itself
  // might change.
  const auto before = rows;
  const auto postings = paper_ledger_postings(rows);
  EXPECT_EQ(written(postings),
            R"([{"row":9,"accountCode":"1400","accountName":"Prepayments","date":"2025-01-31","description":"Insurance",)"
            R"("reference":"J9","debit":"100.00","credit":"0"},)"
            R"({"row":14,"accountCode":"1410","accountName":"Prepayments","date":"","description":"","reference":"",)"
            R"("debit":"0","credit":"1,250.5"},)"
            R"({"row":12,"accountCode":" 1400 ","accountName":"Prepayments","date":"2025-01-31",)"
            R"("description":"Insurance","reference":"J12","debit":"100.00","credit":"0"}])");
  // The rows are left as they were, and the same rows give the same postings.
  EXPECT_EQ(rows, before);
  EXPECT_EQ(paper_ledger_postings(rows), postings);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
