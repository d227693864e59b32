/*
 * Checks which cells are collected as evidence for a row, how stepping ends, and the exact bytes
 * of the JSON. The row tests share a source with a headed sheet and a continuation sheet whose
 * data sits two columns further right. Most comparisons are against full JSON text, so member
 * order, escaping and the absence of optional members are all part of what is checked. The byte
 * counter is tested both as a sink for the contract and at the edge of its range.
 */
#include "ledvik/ledger_source/mapping/amount_evidence.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::sheet_of;

// "GL" has its header on row 1 and one data row. The only row of "Cont" is number 4 though it
// comes first in the sheet, so finding it depends on the row number and not on the position. Its
// two leading blanks are what a shift of 2 makes up for.
OpenedSource two_sheet_source() {
  OpenedSource source;
  source.sheets.push_back(sheet_of("GL", {{"Date", "Debit", "Credit"}, {"2024-01-31", " 12.50 ", ""}}));
  source.sheets.push_back(sheet_of("Cont", {{"", "", "2024-02-01", "5", "", "", "", "7.00", "1"}}, 4));
  return source;
}

// Only the sheet, number and fate matter to the evidence; the account values are filler.
ClassifiedRow kept_row(std::string_view sheet, std::uint32_t number, RowFate fate = RowFate::keep) {
  return new_classified_row(make_source_identity("f", sheet, number), fate, "1000", "Bank", false);
}

TEST(AmountEvidence, HeadedSheetRowsCarryNoSheetOrShift) {
  const OpenedSource source = two_sheet_source();
  // Column 9 lies beyond the three cells of the row. It still has to appear in the result, with
  // its header and an empty text.
  const std::vector<EvidenceColumn> columns = {{1, "Debit"}, {2, "Credit"}, {9, "Balance"}};
  auto evidence = build_amount_evidence(source, "GL", {}, columns, kept_row("GL", 2));
  ASSERT_TRUE(evidence) << evidence.error();
  // " 12.50 " keeps its spaces, since evidence shows the cell as the source has it.
  EXPECT_EQ(amount_evidence_json(*evidence),
            R"({"sourceRow":2,"cells":[{"column":1,"header":"Debit","text":" 12.50 "},)"
            R"({"column":2,"header":"Credit","text":""},{"column":9,"header":"Balance","text":""}]})");
}

TEST(AmountEvidence, ContinuationSheetRowsCarryTheirShift) {
  const OpenedSource source = two_sheet_source();
  // Moves debit from 5 to 7 and credit from 6 to 8, where "7.00" and "1" stand. The JSON reports
  // the shifted positions together with the headers of the unshifted columns.
  const std::vector<IncludedSheet> included = {{"Cont", 2, false}};
  const std::vector<EvidenceColumn> columns = {{5, "Debit"}, {6, "Credit"}};
  auto evidence = build_amount_evidence(source, "GL", included, columns, kept_row("Cont", 4));
  ASSERT_TRUE(evidence) << evidence.error();
  EXPECT_EQ(amount_evidence_json(*evidence),
            R"({"sourceRow":4,"cells":[{"column":7,"header":"Debit","text":"7.00"},)"
            R"({"column":8,"header":"Credit","text":"1"}],"sourceSheet":"Cont","columnShift":2})");
  // A continuation sheet read without a shift reads like the headed sheet.
  const std::vector<IncludedSheet> unshifted = {{"Cont", 0, false}};
  auto plain = build_amount_evidence(source, "GL", unshifted, columns, kept_row("Cont", 4));
  ASSERT_TRUE(plain);
  // The row does come from another sheet, yet without a shift its name is not recorded.
  EXPECT_FALSE(plain->source_sheet);
  EXPECT_EQ(plain->column_shift, 0u);
}

TEST(AmountEvidence, MissingSheetOrRowStopsTheStepping) {
  const OpenedSource source = two_sheet_source();
  const std::vector<EvidenceColumn> columns = {{1, "Debit"}};
  EXPECT_EQ(build_amount_evidence(source, "GL", {}, columns, kept_row("Gone", 2)).error(),
            "Selected physical amount sheet is missing");
  EXPECT_EQ(build_amount_evidence(source, "GL", {}, columns, kept_row("GL", 9)).error(),
            "Selected physical amount row is missing");

  // Rows that are not kept are passed over, even on a missing sheet.
  const std::vector<ClassifiedRow> rows = {kept_row("Gone", 1, RowFate::blocked), kept_row("GL", 2),
                                           kept_row("GL", 9), kept_row("GL", 2)};
  // Of the four rows, the blocked one is skipped before its missing sheet is looked up, the second
  // succeeds, the third fails, and the last is good but must never be reached.
  PostingEvidenceSteps steps(source, "GL", {}, columns, rows);
  auto first = steps.next_posting_evidence();
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->source_row, 2u);
  auto second = steps.next_posting_evidence();
  ASSERT_TRUE(second);
  // The optional is filled and the result inside it is a failure, which is how a caller tells an
  // error from the end of the rows.
  EXPECT_FALSE(*second);
  EXPECT_FALSE(steps.next_posting_evidence());
}

TEST(AmountEvidence, CompactJsonEscapes) {
  core::AmountEvidence evidence;
  evidence.source_row = 7;
  // The length of 8 is given explicitly: five control characters, the slash and the two bytes of
  // one accented letter. The slash and the letter must come out unescaped.
  evidence.cells.push_back(core::AmountCell{3, "Debit \"ZAR\"\tnet\\", std::string("\x01\b\f\n\r/\xc3\xa9", 8)});
  EXPECT_EQ(amount_evidence_json(evidence),
            "{\"sourceRow\":7,\"cells\":[{\"column\":3,\"header\":\"Debit \\\"ZAR\\\"\\tnet\\\\\","
            "\"text\":\"\\u0001\\b\\f\\n\\r/\xc3\xa9\"}]}");
  EXPECT_EQ(compact_json_string(std::string("\x1f\x7f", 2)), std::string("\"\\u001f\x7f\"", 9));
}

TEST(AmountEvidence, CompactAmountBasis) {
  core::interchange::AmountBasis basis;
  basis.version = "ledvik-gl-amount-basis-v1";
  basis.source_fingerprint = core::NativeFingerprint{"bd60acb658c79e45"};
  basis.source_sheet = "GL";
  basis.header_row = 1;
  basis.debit = {4, "Debit"};
  basis.credit = {5, "Credit"};
  basis.currency = "ZAR";
  EXPECT_EQ(amount_basis_json(basis),
            R"({"version":"ledvik-gl-amount-basis-v1","sourceFingerprint":"bd60acb658c79e45","sourceSheet":"GL",)"
            R"("headerRow":1,"debit":{"column":4,"header":"Debit"},"credit":{"column":5,"header":"Credit"},)"
            R"("currency":"ZAR"})");
  // Fills in each optional member, so the second comparison shows where they go among the ones
  // already present.
  basis.cumulative = core::AmountColumn{6, "Balance"};
  basis.units = "units";
  basis.denomination = core::AmountColumn{7, "Currency"};
  basis.selection_reason = "why";
  EXPECT_EQ(amount_basis_json(basis),
            R"({"version":"ledvik-gl-amount-basis-v1","sourceFingerprint":"bd60acb658c79e45","sourceSheet":"GL",)"
            R"("headerRow":1,"debit":{"column":4,"header":"Debit"},"credit":{"column":5,"header":"Credit"},)"
            R"("cumulative":{"column":6,"header":"Balance"},"currency":"ZAR","units":"units",)"
            R"("denomination":{"column":7,"header":"Currency"},"selectionReason":"why"})");
  EvidenceByteCounter counter;
  ASSERT_TRUE(write_amount_basis_json(basis, counter.sink()));
  // The count must equal the length of the text, so a caller can learn the size without keeping
  // the bytes.
  EXPECT_EQ(counter.count(), amount_basis_json(basis).size());
}

TEST(AmountEvidence, ByteCounterRefusesOverflowAndKeepsItsCount) {
  EvidenceByteCounter counter;
  const std::string_view buffers[] = {"", "abc", "defgh"};
  ASSERT_TRUE(counter.write(buffers));
  // Only "abc" is counted: the empty buffer is passed over and the call ends at the first one with
  // content.
  EXPECT_EQ(counter.count(), 3u);
  // Leaves room for one more byte, so the two bytes of "ab" are one too many. The count must then
  // still be the value set here.
  counter.set_count_for_testing(std::numeric_limits<std::uint64_t>::max() - 1);
  auto overflow = counter.write("ab");
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error(), "Evidence size overflow");
  EXPECT_EQ(counter.count(), std::numeric_limits<std::uint64_t>::max() - 1);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
