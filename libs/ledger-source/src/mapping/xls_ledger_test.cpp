// End-to-end readings of a legacy OLE .xls ledger (written by xlwt, see
// testdata/make_printed_ledger.py): real date cells, numbers stored as
// numbers, a printed account-sectioned report and flat ledgers whose text
// dates leave or settle the date order.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ledvik/ledger_source/mapping/mapped_population.hpp"
#include "ledvik/ledger_source/mapping/post_walk_checks.hpp"
#include "ledvik/ledger_source/mapping/row_classification.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::layout;
using testing::open_or_throw;
using R = AssignmentRole;

// Reads the fixture in binary so that no byte is changed. A missing file throws with its path,
// which is clearer than a later refusal of empty input.
testing::Bytes printed_ledger() {
  const std::string path = std::string(LEDVIK_SOURCE_DIR) + "/libs/ledger-source/src/mapping/testdata/printed_ledger.xls";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + path);
  return testing::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Looks a row up by its number in the sheet, counted from one, and not by its place in p.rows. The
// reference points into p, which must outlive it. A missing row throws, so a test cannot go on
// with the wrong one.
const ClassifiedRow& row_numbered(const MappedPopulation& p, std::uint32_t number) {
  for (const ClassifiedRow& row : p.rows) {
    if (row.identity.original_row_number == number) return row;
  }
  throw std::runtime_error("no row " + std::to_string(number));
}

// Makes the unmet needs readable in a failure message. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : " | ") + text;
  return out;
}

TEST(XlsLedger, OpensAsAPlainWorkbookWithEverySheet) {
  const OpenedSource source = open_or_throw(printed_ledger(), "ledger.xls");
  EXPECT_FALSE(source.inspection_only);
  EXPECT_FALSE(source.legacy_inspection);
  EXPECT_FALSE(source.native_csv_read);
  ASSERT_EQ(source.sheets.size(), 3u);
  EXPECT_EQ(source.sheets[0].name(), "GL");
  EXPECT_EQ(source.sheets[1].name(), "Ambiguous");
  EXPECT_EQ(source.sheets[2].name(), "Dated");
  // A date cell reads as its calendar date; a whole number keeps its digits.
  const SourceSheet& gl = source.sheets[0];
  // Index 6 is row 7, the sale that the sectioned report test below follows in detail.
  EXPECT_EQ(gl.row(6).number(), 7u);
  EXPECT_EQ(gl.row(6).text(0), "2024-03-05");
  EXPECT_EQ(gl.row(6).text(3), "250.1");
  EXPECT_EQ(gl.row(5).text(3), "1000");
  EXPECT_EQ(source.sheets[1].row(1).text(1), "1000");
  // The same bytes open the same way again, and as a workbook under any name.
  EXPECT_TRUE(same_source(source, open_or_throw(printed_ledger(), "ledger.xls")));
  // A csv extension does not turn a workbook into text, and the fingerprint stays the same because
  // the name plays no part in it.
  const OpenedSource renamed = open_or_throw(printed_ledger(), "ledger.csv");
  EXPECT_EQ(renamed.sheets.size(), 3u);
  EXPECT_TRUE(renamed.csv_records.empty());
  EXPECT_EQ(renamed.native_fingerprint, source.native_fingerprint);
}

TEST(XlsLedger, ReadsAPrintedSectionedReport) {
  const OpenedSource source = open_or_throw(printed_ledger(), "ledger.xls");
  // No column is mapped to an account code or name, so each posting must take its account from the
  // section heading above it.
  LayoutMapping m = layout("GL", 4, LayoutKind::sectionedByAccount,
                           {{0, R::date}, {1, R::reference}, {2, R::description}, {3, R::debit}, {4, R::credit}},
                           DateOrder::source);
  // Lets a row that only carries on a description join the posting above it. Row 8 is joined to
  // row 7 in this way and is not a posting of its own.
  m.wraps = true;
  const MappedPopulation p = read_mapped_population(source, m, {});

  EXPECT_TRUE(p.still_needed.empty()) << joined(p.still_needed);
  EXPECT_FALSE(p.refusal);
  EXPECT_EQ(p.summary.interchange_version, "ledvik-gl-interchange-v1");
  // The postings are one debit of 250.1 and two credits, 250.1 and 100.2, which gives the totals
  // below and leaves the ledger unbalanced.
  EXPECT_EQ(p.summary.transactions, 3u);
  EXPECT_EQ(p.summary.accounts, 2u);
  EXPECT_EQ(p.summary.period_from, "2024-03-05");
  EXPECT_EQ(p.summary.period_to, "2024-03-20");
  // Exact decimal sums of the numbers as shown, never binary sums.
  EXPECT_EQ(p.summary.debit_total, "250.1");
  EXPECT_EQ(p.summary.credit_total, "350.3");
  EXPECT_FALSE(p.summary.balanced);
  // Bank proves; Sales agrees too, but a blocked row sits inside it.
  EXPECT_EQ(p.summary.accounts_reconciled, 1u);
  EXPECT_EQ(p.summary.accounts_diverged, 0u);
  EXPECT_EQ(p.summary.blocked, 1u);
  EXPECT_FALSE(p.summary.reconciliation_complete);
  // The whole map is compared, so an unexpected discard code fails as surely as a wrong count. The
  // counts add up to 1 + 2 + 2 + 2 + 2 + 4 = 13.
  const std::map<std::string, std::uint64_t> discarded = {
      {"AUDIT_TRAIL_TOTAL", 1}, {"CLOSING_BALANCE", 2}, {"OPENING_BALANCE", 2},
      {"PAGE_HEADER", 2},       {"SECTION_HEADING", 2}, {"TITLE", 4}};
  EXPECT_EQ(p.summary.discarded, discarded);
  EXPECT_EQ(p.summary.discarded_total, 13u);

  const ClassifiedRow& sale = row_numbered(p, 7);
  EXPECT_EQ(sale.fate, RowFate::keep);
  EXPECT_EQ(sale.account_code, "1000");
  EXPECT_EQ(sale.account_name, "Bank");
  EXPECT_EQ(sale.date, "2024-03-05");
  EXPECT_EQ(sale.reference, "INV1");
  EXPECT_EQ(sale.description, "Sale to customer for the March invoices");
  // The wrapped row leaves its number here, so the joined description can be traced to both rows
  // it came from.
  EXPECT_EQ(sale.identity.continuation_rows, std::vector<std::uint32_t>{8});
  EXPECT_EQ(sale.identity.workbook_fingerprint, source.native_fingerprint);
  EXPECT_TRUE(sale.identity.csv_records.empty());
  EXPECT_EQ(sale.debit, "250.1");
  EXPECT_EQ(row_numbered(p, 16).account_code, "4000");
  EXPECT_EQ(row_numbered(p, 16).credit, "250.1");

  const ClassifiedRow& total = row_numbered(p, 10);
  EXPECT_EQ(total.fate, RowFate::discardAuditTrailTotal);
  // The scope runs from row 5 to the total itself and counts physical rows, including the wrapped
  // row 8.
  EXPECT_EQ(total.control_scope, "account section: rows 5 through 10 (all physical rows)");
  EXPECT_EQ(total.control_note, std::string(kAccountTotalMatches));
  EXPECT_EQ(row_numbered(p, 11).control_note,
            "Literal opening plus currently kept movement minus literal closing = 0.0. Figures retain source "
            "precision; formula-valued balance controls do not establish this check.");
  // The blocked row, 18, stands below this one, so a check made higher up in the section is still
  // marked incomplete by what follows it.
  EXPECT_TRUE(row_numbered(p, 17).control_note->ends_with(kIncompleteSuffix));

  // The unreadable amount is held back with its reason. It is neither dropped nor counted among
  // the three postings.
  ASSERT_EQ(p.blocked.size(), 1u);
  EXPECT_EQ(p.blocked[0].identity.original_row_number, 18u);
  EXPECT_EQ(p.blocked[0].block_reason, std::string(kUnreadableAmountReason));
  ASSERT_EQ(p.sample_keeps.size(), 3u);
  EXPECT_EQ(p.keeps_for_review.size(), 3u);
}

TEST(XlsLedger, TextDatesLeaveOrSettleTheDateOrder) {
  const OpenedSource source = open_or_throw(printed_ledger(), "ledger.xls");
  // The layouts differ only in the sheet name. The date order is left to the source, so any
  // difference in the results comes from the dates in the sheet.
  auto flat = [](std::string_view sheet) {
    return layout(sheet, 1, LayoutKind::flat,
                  {{0, R::date}, {1, R::accountCode}, {2, R::accountName}, {3, R::description}, {4, R::reference},
                   {5, R::debit}, {6, R::credit}},
                  DateOrder::source);
  };

  const MappedPopulation ambiguous = read_mapped_population(source, flat("Ambiguous"), {});
  // When nothing settles the order, the reader asks for it and blocks both rows, so no guessed
  // date reaches the summary.
  EXPECT_EQ(ambiguous.still_needed,
            std::vector<std::string>{"Choose date order: these source dates can mean either day-first or month-first"});
  EXPECT_EQ(ambiguous.summary.transactions, 0u);
  ASSERT_EQ(ambiguous.blocked.size(), 2u);
  for (const ClassifiedRow& row : ambiguous.blocked) EXPECT_EQ(row.block_reason, std::string(kAmbiguousDateReason));

  const MappedPopulation dated = read_mapped_population(source, flat("Dated"), {});
  EXPECT_TRUE(dated.still_needed.empty()) << joined(dated.still_needed);
  EXPECT_TRUE(dated.blocked.empty());
  // Row 2 falls on day 3 of month 4, figures that could be swapped. Row 4 falls on the 25th, which
  // cannot be a month, and a date like that settles the order for the sheet.
  EXPECT_EQ(row_numbered(dated, 2).date, "2025-04-03");
  EXPECT_EQ(row_numbered(dated, 2).account_code, "1000");
  EXPECT_EQ(row_numbered(dated, 4).date, "2025-04-25");
  EXPECT_EQ(dated.summary.transactions, 4u);
  EXPECT_EQ(dated.summary.accounts, 3u);
  EXPECT_EQ(dated.summary.debit_total, "105.5");
  EXPECT_EQ(dated.summary.credit_total, "105.5");
  EXPECT_TRUE(dated.summary.balanced);
  EXPECT_EQ(dated.summary.period_from, "2025-04-03");
  EXPECT_EQ(dated.summary.period_to, "2025-04-25");

  // Naming the order outright reads the ambiguous sheet too.
  LayoutMapping day_first = flat("Ambiguous");
  // Only the date order changes from the first reading. The two rows blocked there now become the
  // two postings.
  day_first.date_order = DateOrder::dayMonthYear;
  const MappedPopulation chosen = read_mapped_population(source, day_first, {});
  EXPECT_TRUE(chosen.still_needed.empty()) << joined(chosen.still_needed);
  EXPECT_EQ(chosen.summary.transactions, 2u);
  EXPECT_EQ(row_numbered(chosen, 3).date, "2025-04-03");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
