// A printed legacy ledger: inspected, read from its alignment proof while the
// confirmed layout fits it, and otherwise shown as blocked inspection rows.

#include "ledvik/ledger_source/legacy_alignment/legacy_population.hpp"

#include <gtest/gtest.h>

#include "ledvik/import/testing/legacy_test_sheets.hpp"
#include "ledvik/ledger_source/mapping/population_utilities.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

// Throws the refusal's message when the bytes cannot be inspected, so a broken fixture stops the
// test with its cause before the empty result is dereferenced. The path is recorded afterwards, as
// a step apart from the inspection.
OpenedSource inspected(const std::vector<std::uint8_t>& bytes) {
  auto source = inspect_legacy_workbook(bytes, "ledger.xls");
  if (!source) throw std::runtime_error(source.error().message);
  return with_legacy_source_path(*source, "/clients/acme/ledger.xls");
}

TEST(LegacyPopulation, AProvedLedgerIsReadFromItsProof) {
  const OpenedSource source = inspected(import::testing::biff4_sheet(import::testing::sample_ledger_cells()));
  // A missing proof must end the test here, because the next line dereferences it.
  ASSERT_TRUE(source.legacy_inspection->proof);
  LayoutMapping mapping = mapping_from_alignment_proof(*source.legacy_inspection->proof);
  mapping.year_end = "2024-03-31";

  const MappedPopulation p = read_mapped_population(source, mapping, {});
  EXPECT_TRUE(p.still_needed.empty());
  EXPECT_FALSE(p.refusal);
  EXPECT_EQ(p.summary.interchange_version, "ledvik-gl-interchange-v5-legacy-alignment");
  ASSERT_EQ(p.keeps_for_review.size(), 2u);
  // The entries of keeps_for_review are positions in p.rows, not printed row numbers, so they
  // index the rows directly.
  const ClassifiedRow& sale = p.rows[p.keeps_for_review[0]];
  EXPECT_EQ(sale.account_code, "1000");
  EXPECT_EQ(sale.account_name, "Bank");
  EXPECT_EQ(sale.date, "2024-03-01");
  EXPECT_EQ(sale.debit, "50");
  EXPECT_EQ(sale.credit, "");
  // Positions count from zero and printed rows from one: rows[3] is row 4, where the scope text
  // begins, and rows[6] is row 7, where it ends.
  EXPECT_EQ(p.rows[3].fate, RowFate::discardOpeningBalance);
  EXPECT_EQ(p.rows[3].control_scope,
            "Complete original account rows 4 through 7; source-proved running orientation 1");
  EXPECT_EQ(p.rows[6].fate, RowFate::discardClosingBalance);
  // The sale brings the whole debit of 50 and no credit, so the credit total of 30 has to come
  // from the other kept row.
  EXPECT_EQ(p.summary.debit_total, "50");
  EXPECT_EQ(p.summary.credit_total, "30");
  EXPECT_EQ(p.summary.accounts_reconciled, 1u);
  ASSERT_TRUE(p.legacy_population);
  EXPECT_EQ(p.legacy_population->source_path, "/clients/acme/ledger.xls");
  EXPECT_EQ(p.control_cells.size(), 2u);
  // The cell name carries the printed row: E4 is on row 4, the opening balance line at rows[3].
  EXPECT_EQ(p.control_cells[0].selected_debit_cell, "E4");
}

TEST(LegacyPopulation, AChangedReadingFallsBackToInspection) {
  const OpenedSource source = inspected(import::testing::biff4_sheet(import::testing::sample_ledger_cells()));
  const LayoutMapping proved = mapping_from_alignment_proof(*source.legacy_inspection->proof);
  LayoutMapping other_header = proved;
  // Moves the header away from the proved layout while every other field stays equal, so this one
  // difference has to be enough to withdraw the proof.
  other_header.header_row = 3;
  struct Case {
    const char* name;
    LayoutMapping mapping;
    std::vector<FateOverride> overrides;
  };
  // Each case changes one thing: the first keeps the proved mapping and adds a fate override, the
  // second changes the mapping and has no override.
  for (const Case& c : {Case{"an override", proved, {{5, RowFate::discardTitle}}},
                        Case{"another header row", other_header, {}}}) {
    SCOPED_TRACE(c.name);
    const MappedPopulation p = read_mapped_population(source, c.mapping, c.overrides);
    // Comparing the whole vector also shows that the refusal is the sole entry and no other
    // request is listed beside it.
    EXPECT_EQ(p.still_needed, std::vector<std::string>{std::string(kLegacyRefusal)});
    EXPECT_EQ(p.refusal, std::string(kLegacyRefusal));
    EXPECT_EQ(p.summary.transactions, 0u);
    // All seven printed rows stay visible although none is counted as a transaction.
    EXPECT_EQ(p.rows.size(), 7u);
    EXPECT_EQ(p.rows[0].fate, RowFate::blocked);
  }
}

TEST(LegacyPopulation, InspectionTextNamesWhereTheProofStopped) {
  auto cells = import::testing::sample_ledger_cells();
  cells.pop_back();  // the closing balance no longer proves the account
  const OpenedSource source = inspected(import::testing::biff4_sheet(cells));
  // Inspection still succeeds without a proof; the place where proving stopped is stored instead.
  ASSERT_TRUE(source.legacy_inspection->proof_stop);
  const MappedPopulation p = read_mapped_population(source, legacy_default_layout(source.sheets[0], true), {});
  ASSERT_EQ(p.still_needed.size(), 1u);
  // Matches the opening of the text only, so the row number and whatever follows it can change
  // with the fixture.
  EXPECT_TRUE(p.still_needed[0].starts_with(std::string(kLegacyInspectionText) + " Source proof stopped at physical row "));
  EXPECT_EQ(p.rows[0].block_reason, p.still_needed[0]);
}

TEST(LegacyPopulation, RefusedWorkbooksAndTheDefaultLayout) {
  auto bytes = import::testing::biff4_sheet(import::testing::sample_ledger_cells());
  // The end-of-file record is four bytes long, two for its number and two for a length of zero, so
  // cutting four bytes removes exactly that record.
  bytes.resize(bytes.size() - 4);  // drop the end-of-file record
  auto refused = inspect_legacy_workbook(bytes, "ledger.xls");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "LEGACY_WORKBOOK_REFUSED");
  // The check stops before the offset, which depends on the size of the fixture.
  EXPECT_NE(refused.error().message.find("(MissingEof, source byte "), std::string::npos);

  const OpenedSource source = inspected(import::testing::biff4_sheet(import::testing::sample_ledger_cells()));
  // The same sheet gives row 2 when the header is searched for and falls back to row 1 when it is
  // not.
  EXPECT_EQ(legacy_default_layout(source.sheets[0], true).header_row, 2u);
  EXPECT_EQ(legacy_default_layout(source.sheets[0], false).header_row, 1u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
