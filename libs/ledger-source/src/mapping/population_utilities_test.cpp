/*
 * Checks the mapping helpers on small sheets and rows built in place: the blank summary, column
 * selection and its two refusals, the layout taken from an alignment proof, sums, row sets, and
 * the evidence budget at its exact edge. The budget test measures its sizes with the same
 * functions that do the charging, so it depends on no fixed byte counts.
 */
#include "ledvik/ledger_source/mapping/population_utilities.hpp"

#include <gtest/gtest.h>

#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::sheet_of;
using R = AssignmentRole;

TEST(PopulationUtilities, EmptySummaryAndSelectedColumns) {
  const auto summary = empty_import_summary();
  EXPECT_EQ(summary.interchange_version, "ledvik-gl-interchange-v1");
  EXPECT_EQ(summary.debit_total, "0.00");
  EXPECT_TRUE(summary.balanced);
  EXPECT_FALSE(summary.reconciliation_complete);
  EXPECT_TRUE(summary.discarded.empty());

  // The header is ten cells wide, so the credit column at index 12 is assigned but out of reach.
  // The spaces around "Debit" must survive into the result.
  const SourceSheet header = sheet_of("GL", {{"Date", " Debit ", "Credit", "", "", "", "", "", "", ""}});
  const std::vector<ColumnAssignment> columns = {{0, R::date}, {1, R::debit}, {12, R::credit}};
  EXPECT_EQ(*selected_amount_column(header.row(0), columns, R::debit), (SelectedAmountColumn{" Debit ", 1}));
  EXPECT_EQ(selected_amount_column(header.row(0), columns, R::credit).error(),
            "Selected amount column is outside the source header");
  // No column has the cumulative role, so the lookup fails before any index is compared with the
  // header.
  EXPECT_EQ(selected_amount_column(header.row(0), columns, R::cumulative).error(),
            "Select both explicitly qualified debit and credit columns");
}

TEST(PopulationUtilities, LayoutOfAnAlignmentProof) {
  core::AlignmentProof proof;
  proof.day_first = false;
  // Two header rows, to show that the first one is taken.
  proof.header_rows = {4, 5};
  proof.date_column = 0;
  proof.reference_column = 1;
  proof.description_column = 2;
  // The amount columns do not follow straight on from the description, so an index guessed from
  // its neighbours would be caught.
  proof.physical_amount_columns = {5, 6, 7};
  LayoutMapping mapping = mapping_from_alignment_proof(proof);
  EXPECT_EQ(mapping.sheet_name, "Legacy worksheet");
  EXPECT_EQ(mapping.header_row, 4u);
  EXPECT_EQ(mapping.date_order, DateOrder::monthDayYear);
  EXPECT_EQ(mapping.kind, LayoutKind::sectionedByAccount);
  EXPECT_EQ(mapping.columns, (std::vector<ColumnAssignment>{{0, R::date}, {1, R::reference}, {2, R::description},
                                                            {5, R::debit}, {6, R::credit}, {7, R::cumulative}}));
  EXPECT_TRUE(mapping.year_end.empty());
}

TEST(PopulationUtilities, NamesSumsAndRowSets) {
  EXPECT_EQ(normalise_account_name("  Trade  Debtors\t"), "trade debtors");
  auto row = [](std::uint32_t number, RowFate fate, std::string debit, std::string credit) {
    // Odd rows go on sheet "A" and even rows on "B", so a sum over a range has to take rows by
    // number alone.
    ClassifiedRow r = new_classified_row(make_source_identity("f", number % 2 ? "A" : "B", number), fate, "1", "x", false);
    r.debit = std::move(debit);
    r.credit = std::move(credit);
    return r;
  };
  const std::vector<ClassifiedRow> rows = {row(2, RowFate::keep, "10.00", ""), row(3, RowFate::keep, "", "4"),
                                           row(4, RowFate::keep, "n/a", "1.5"), row(9, RowFate::keep, "100", "")};
  // Row 2 gives 10.00, row 3 has no debit, row 4 holds "n/a" and is skipped, and the 100 on row 9
  // lies outside the range.
  EXPECT_EQ(sum_over_row_range(rows, 2, 4, "E", "E")->to_text(), "10.00");
  // Range letters "F" differ from the debit letters "E", so the credits are added: 4 from row 3
  // and 1.5 from row 4.
  EXPECT_EQ(sum_over_row_range(rows, 2, 4, "F", "E")->to_text(), "5.5");
  const std::vector<ClassifiedRow> with_discard = {row(2, RowFate::keep, "1", ""), row(3, RowFate::discardTitle, "", "")};
  EXPECT_EQ(kept_row_numbers(with_discard), (std::set<std::uint32_t>{2}));
  std::vector<core::SignedOccurrence> occurrences(2);
  // Given in falling order on purpose, as the set must not depend on the order of the occurrences.
  occurrences[0].source.source_row = 3;
  occurrences[1].source.source_row = 2;
  EXPECT_EQ(signed_row_numbers(occurrences), (std::set<std::uint32_t>{2, 3}));
  // The discarded row 3 is missing from the kept set but present in the signed one, and comparing
  // the two sets reveals it.
  EXPECT_NE(kept_row_numbers(with_discard), signed_row_numbers(occurrences));
}

TEST(PopulationUtilities, EvidenceUnderTheBudget) {
  OpenedSource source;
  source.sheets.push_back(sheet_of("GL", {{"Date", "Debit", "Credit"}, {"2024-01-31", "12.50", ""},
                                          {"2024-01-31", "", "3"}, {"Total", "15.50", "3"}}));
  const std::vector<EvidenceColumn> columns = {{1, "Debit"}, {2, "Credit"}};
  const EvidenceContext context{source, "GL", {}, columns};
  auto kept = [](std::uint32_t n, RowFate fate = RowFate::keep) {
    return new_classified_row(make_source_identity("f", "GL", n), fate, "1", "x", false);
  };
  // Row 1 is the header, rows 2 and 3 are the postings, and the total on row 4 is discarded, so it
  // must yield no evidence and cost nothing.
  const std::vector<ClassifiedRow> rows = {kept(2), kept(3), kept(4, RowFate::discardAuditTrailTotal)};
  core::interchange::AmountBasis basis;
  basis.source_sheet = "GL";
  basis.debit = {1, "Debit"};
  basis.credit = {2, "Credit"};
  basis.currency = "ZAR";
  const std::uint64_t basis_size = *measure_basis_evidence(basis);
  const std::uint64_t row_size = kept_row_evidence(context, rows[0])->size;
  // The counted size must equal the length of the text really written, or the budget would drift
  // from the true output.
  EXPECT_EQ(row_size, amount_evidence_json(kept_row_evidence(context, rows[0])->evidence).size());

  auto all = collect_budgeted_evidence(context, basis, rows);
  ASSERT_TRUE(all) << all.error();
  ASSERT_EQ(all->size(), 2u);
  // The second posting is row 3, whose credit "3" sits in the second evidence column.
  EXPECT_EQ((*all)[1].cells[1].text, "3");

  const std::uint64_t second_size = kept_row_evidence(context, rows[1])->size;
  // The basis counts twice, once for each kept row. A budget of exactly this size passes and one
  // byte less is refused, so the limit itself is still allowed.
  const std::uint64_t exact = 2 * basis_size + row_size + second_size;
  EXPECT_TRUE(collect_budgeted_evidence(context, basis, rows, exact));
  auto over = collect_budgeted_evidence(context, basis, rows, exact - 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), kEvidenceBudgetExceeded);

  // Five below the maximum, plus 3 for the basis and 3 for the row, is one more than 64 bits can
  // hold. The limit is the maximum itself, so only the overflow check can refuse the charge.
  EvidenceCharge huge{std::numeric_limits<std::uint64_t>::max() - 5, 3, std::numeric_limits<std::uint64_t>::max()};
  EXPECT_EQ(charge_evidence_budget(huge, 3).error(), kEvidenceSizeOverflow);

  // The sheet has four rows, so row 40 cannot be found. The failure must reach the caller even
  // though row 2 was measured without trouble.
  const std::vector<ClassifiedRow> missing = {kept(2), kept(40)};
  EXPECT_EQ(collect_budgeted_evidence(context, basis, missing).error(), "Selected physical amount row is missing");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
