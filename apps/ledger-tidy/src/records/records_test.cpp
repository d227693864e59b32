/*
 * Pins down the exact JSON of the session and reply records, and the rules for reading a session
 * back. The session tests go from text through read_session_text to a struct and out again by two
 * routes, the reply text and the generic value with sorted keys. The reply tests build structs by
 * hand, mostly from sample_row, and compare whole texts or telling fragments, so both key order
 * and missing keys are checked. A change to a table's keys, order or defaults is meant to show up
 * here. The trimming test works on the struct alone and writes no JSON.
 */
#include <gtest/gtest.h>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "records/command_records.hpp"
#include "records/layout_records.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {
using namespace ledvik::ledger_source;

// Chosen for its edges: a null digest, a header row at the 32-bit limit of 4294967295, columns not
// sorted by number, an included sheet without leadingIsAccount, and two overrides for the same row
// 7.
constexpr const char* full_session = R"({
  "coordinateVersion": 2,
  "sourceFingerprint": "1a2b",
  "sourceDigest": null,
  "sourcePath": "/clients/gl.xlsx",
  "mapping": {
    "sheetName": "GL", "headerRow": 4294967295, "kind": "flat",
    "columns": [{"column": 3, "role": "debit"}, {"column": 1, "role": "date"}],
    "dateOrder": "dayMonthYear", "wraps": true, "yearEnd": "2025-02-28", "clientName": "Acme",
    "amountBasis": "zarAsShown",
    "includedSheets": [{"sheetName": "GL-2", "columnShift": 2}]
  },
  "fateOverrides": [{"originalRowNumber": 7, "fate": "discardAuditTrailTotal"}, {"originalRowNumber": 7, "fate": "keep"}],
  "populationConfirmed": true
})";

TEST(CleaningSessionRecord, ReadsEveryFieldAndWritesBothOrders) {
  auto session = read_session_text(full_session);
  // ASSERT stops the test here on a refusal, since the lines below dereference the result.
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ(session->coordinate_version, 2);
  EXPECT_EQ(session->source_digest, std::nullopt);
  // 4294967295 is 2^32 - 1, the largest value the member holds; a signed or narrower step on the
  // way would change it.
  EXPECT_EQ(session->mapping.header_row, 4294967295u);
  ASSERT_EQ(session->mapping.columns.size(), 2u);  // kept in the order given
  EXPECT_EQ(session->mapping.columns[0].role, AssignmentRole::debit);
  ASSERT_EQ(session->mapping.included_sheets.size(), 1u);
  // The key is missing in the input, so this value comes from the table's default.
  EXPECT_FALSE(session->mapping.included_sheets[0].leading_is_account);
  EXPECT_EQ(session->fate_overrides.size(), 2u);  // repeats kept

  // Two differences from the input are intended: the null sourceDigest is gone, and
  // "leadingIsAccount":false appears although it was not given.
  EXPECT_EQ(session_reply_json(*session),
            R"({"coordinateVersion":2,"sourceFingerprint":"1a2b","sourcePath":"/clients/gl.xlsx",)"
            R"("mapping":{"sheetName":"GL","headerRow":4294967295,"kind":"flat","columns":[{"column":3,"role":"debit"},)"
            R"({"column":1,"role":"date"}],"dateOrder":"dayMonthYear","wraps":true,"yearEnd":"2025-02-28",)"
            R"("clientName":"Acme","amountBasis":"zarAsShown","includedSheets":[{"sheetName":"GL-2","columnShift":2,)"
            R"("leadingIsAccount":false}]},"fateOverrides":[{"originalRowNumber":7,"fate":"discardAuditTrailTotal"},)"
            R"({"originalRowNumber":7,"fate":"keep"}],"populationConfirmed":true})");

  // Sorting applies at each object level, so "fate" comes before "originalRowNumber" and "mapping"
  // before "populationConfirmed". Lists are not sorted: column 3 still stands ahead of column 1.
  auto stored = json::to_compact_text(session_value(*session));
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored,
            R"({"coordinateVersion":2,"fateOverrides":[{"fate":"discardAuditTrailTotal","originalRowNumber":7},)"
            R"({"fate":"keep","originalRowNumber":7}],"mapping":{"amountBasis":"zarAsShown","clientName":"Acme",)"
            R"("columns":[{"column":3,"role":"debit"},{"column":1,"role":"date"}],"dateOrder":"dayMonthYear",)"
            R"("headerRow":4294967295,"includedSheets":[{"columnShift":2,"leadingIsAccount":false,"sheetName":"GL-2"}],)"
            R"("kind":"flat","sheetName":"GL","wraps":true,"yearEnd":"2025-02-28"},"populationConfirmed":true,)"
            R"("sourceFingerprint":"1a2b","sourcePath":"/clients/gl.xlsx"})");

  // What the writer writes, the reader reads back.
  auto back = read_session_text(*stored);
  ASSERT_TRUE(back) << back.error();
  // Holds although the digest was null in the first text and is missing in the second, because
  // both read as none.
  EXPECT_EQ(*back, *session);
}

TEST(CleaningSessionRecord, DefaultsAndOmissions) {
  // The keys come in another order than the table's, and the unknown ones sit at both levels, one
  // of them with a nested value that has to be skipped as a whole.
  auto session = read_session_text(
      R"({"sourcePath":"a.csv","populationConfirmed":false,"fateOverrides":[],"extra":{"x":[null]},)"
      R"("mapping":{"sheetName":"","headerRow":1,"kind":"flat","columns":[],"dateOrder":"source","wraps":false,)"
      R"("yearEnd":"","clientName":"","amountBasis":null,"unknown":null}})");
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ(session->coordinate_version, 0);
  EXPECT_FALSE(session->source_fingerprint);
  EXPECT_FALSE(session->mapping.amount_basis);
  EXPECT_TRUE(session->mapping.included_sheets.empty());
  const std::string reply = session_reply_json(*session);
  // These are plain substring searches over the whole reply, so a name is caught at whatever depth
  // it appears.
  for (const char* absent : {"sourceFingerprint", "sourceDigest", "amountBasis", "includedSheets", "extra",
                             "unknown"}) {
    EXPECT_EQ(reply.find(absent), std::string::npos) << absent;
  }
  // The version was not given either, but unlike the optional members it is written with its
  // default.
  EXPECT_TRUE(reply.starts_with(R"({"coordinateVersion":0,)"));
  EXPECT_TRUE(reply.ends_with(R"("populationConfirmed":false})"));
}

TEST(CleaningSessionRecord, Refusals) {
  // Leaves out headerRow on purpose, so that each case can append its own value; used alone it is
  // the case of the missing key.
  const std::string mapping_head =
      R"("sheetName":"S","kind":"flat","columns":[],"dateOrder":"source","wraps":false,"yearEnd":"","clientName":"")";
  // Adds the braces around the mapping and a valid session around those, so the mapping text is
  // the only part that varies.
  auto with_mapping = [](const std::string& mapping) {
    return R"({"sourcePath":"p","fateOverrides":[],"populationConfirmed":false,"mapping":{)" + mapping + "}}";
  };
  // The numeric cases surround the allowed range: -1 lies below it, 1.5 is no integer, and
  // 4294967296 is one more than a 32-bit number holds. Others repeat a key, write "Flat" for
  // "flat", or give null for a list that may be missing but not null. The last two are an array in
  // place of an object and an empty text, which holds no JSON value.
  const std::string cases[] = {
      with_mapping(mapping_head + R"(,"headerRow":-1)"),
      with_mapping(mapping_head + R"(,"headerRow":1.5)"),
      with_mapping(mapping_head + R"(,"headerRow":4294967296)"),
      with_mapping(mapping_head),  // headerRow missing
      with_mapping(R"("sheetName":"S","sheetName":"S","headerRow":1,"kind":"flat","columns":[],"dateOrder":"source","wraps":false,"yearEnd":"","clientName":"")"),
      with_mapping(R"("sheetName":"S","headerRow":1,"kind":"Flat","columns":[],"dateOrder":"source","wraps":false,"yearEnd":"","clientName":"")"),
      with_mapping(R"("sheetName":"S","headerRow":1,"kind":"iso","columns":[],"dateOrder":"source","wraps":false,"yearEnd":"","clientName":"")"),
      with_mapping(mapping_head + R"(,"headerRow":1,"includedSheets":null)"),
      with_mapping(mapping_head + R"(,"headerRow":1,"includedSheets":[{"sheetName":"x"}])"),
      with_mapping(mapping_head + R"(,"headerRow":1,"columns":[{"column":0,"role":"Debit"}])"),
      R"({"coordinateVersion":256,"sourcePath":"p","fateOverrides":[],"populationConfirmed":false,"mapping":{}})",
      R"({"sourcePath":null,"fateOverrides":[],"populationConfirmed":false})",
      R"({"sourcePath":"p","fateOverrides":[{"originalRowNumber":1,"fate":"blocked"}],"populationConfirmed":false,"mapping":{"sheetName":"S","headerRow":1,"kind":"flat","columns":[],"dateOrder":"source","wraps":false,"yearEnd":"","clientName":""}} x)",
      "[]",
      "",
  };
  for (const std::string& text : cases) {
    // Puts the offending text into the failure message; EXPECT lets the remaining cases run after
    // one fails.
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_session_text(text));
  }
  // The widest values themselves, and a version the reader leaves to the storage.
  auto version3 = read_session_text(with_mapping(mapping_head + R"(,"headerRow":4294967295)").replace(1, 0, R"("coordinateVersion":3,)"));
  // The replace above removes nothing: with a length of 0 at index 1 it inserts the version right
  // after the opening brace.
  ASSERT_TRUE(version3) << version3.error();
  EXPECT_EQ(version3->coordinate_version, 3);
}

TEST(LayoutMappingEquality, ListsCompareInOrder) {
  FateOverride a{3, RowFate::keep}, b{9, RowFate::blocked};
  // The same two overrides in swapped order are unequal, so reordering a list counts as a change
  // to the session.
  EXPECT_NE((std::vector<FateOverride>{a, b}), (std::vector<FateOverride>{b, a}));
  LayoutMapping m, n;
  n.amount_basis = AmountBasisChoice::lcyAsShown;
  // The mappings differ in one optional only, none against a value, and that is enough to make
  // them unequal.
  EXPECT_FALSE(m == n);
}

// Builds a kept row on sheet GL for account 1000. The number ends up in the normalized id, so 5
// gives "ab12:GL:5", and rows with different numbers count as different when a list is trimmed by
// id.
ClassifiedRow sample_row(std::uint32_t number, std::string debit = "10.00", std::string credit = "") {
  ClassifiedRow row = new_classified_row(make_source_identity("ab12", "GL", number), RowFate::keep, "1000", "Bank",
                                         false);
  row.debit = std::move(debit);
  row.credit = std::move(credit);
  return row;
}

TEST(CommandRecords, ClassifiedRowWritesNullsAndLeavesOutAbsentMembers) {
  ClassifiedRow row = sample_row(5);
  // Unset date, reference, description and block reason are written as null, while dateRole,
  // enteredBy and csvRecords leave no key at all.
  EXPECT_EQ(classified_row_json(row),
            R"({"identity":{"workbookFingerprint":"ab12","sheetName":"GL","originalRowNumber":5,"continuationRows":[],)"
            R"("normalizedRowId":"ab12:GL:5"},"fate":"keep","blockReason":null,"accountCode":"1000","accountName":"Bank",)"
            R"("accountCodeSynthesised":false,"date":null,"reference":null,"description":null,"debit":"10.00","credit":""})");
  row.date = "2025-01-31";
  row.date_role = DateRole::posting;
  // The five values are, in order, record number, start line, end line, start byte and end byte,
  // as the expected text below shows.
  row.identity.csv_records.push_back({5, 5, 5, 40, 52});
  row.entered_by = "ana";
  const std::string text = classified_row_json(row);
  EXPECT_NE(text.find(R"("csvRecords":[{"recordNumber":5,"startLine":5,"endLine":5,"startByte":40,"endByte":52}])"),
            std::string::npos);
  // The fragment covers both keys at once, which proves that dateRole directly follows date.
  EXPECT_NE(text.find(R"("date":"2025-01-31","dateRole":"posting")"), std::string::npos);
  EXPECT_NE(text.find(R"("credit":"","enteredBy":"ana"})"), std::string::npos);
}

TEST(CommandRecords, PreviewCellsAndOpenedWorkbookOrder) {
  // The first cell has neither serial nor formula and the second has both, so one text shows null
  // written for a serial and the formula key left out.
  SheetPreview preview{"GL", 3, {{2, {SourceCell{"a", std::nullopt, std::nullopt}, SourceCell{"-3", -3, "=A1"}}}}};
  EXPECT_EQ(sheet_preview_json(preview),
            R"({"name":"GL","columnCount":3,"rows":[{"number":2,"cells":[{"text":"a","excelSerial":null},)"
            R"({"text":"-3","excelSerial":-3,"formula":"=A1"}]}]})");
  OpenedWorkbook plain;
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // prefix check.
  EXPECT_EQ(opened_workbook_json(plain).rfind(R"({"path":)", 0), 0u);
  OpenedWorkbook legacy;
  // All its numbers are zero, yet the key is written, because only the presence of the optional
  // counts.
  legacy.legacy_inspection = LegacyInspectionSummary{};
  EXPECT_EQ(opened_workbook_json(legacy).rfind(R"({"legacyInspection":)", 0), 0u);
  SheetCandidate hidden;
  hidden.visibility = SourceSheetVisibility::veryHidden;
  plain.sheet_candidates.push_back(hidden);
  EXPECT_NE(opened_workbook_json(plain).find(R"("visibility":"veryHidden")"), std::string::npos);
}

TEST(LayoutReadingShape, TrimsForDisplay) {
  struct Case {
    std::size_t keeps;
    std::vector<std::size_t> negative;  // positions with a negative debit
    std::vector<std::uint32_t> expected_rows;
  };
  // Positions count from 0 and row numbers from 1, so negatives at 49 and 60 are rows 50 and 61.
  // Eight rows stay as they are; of ten, rows 5 and 6 go. In the last case the negatives are rows
  // 1 and 9, already among the first and last four, so they appear once and only row 5 is dropped.
  const Case cases[] = {
      {8, {}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {10, {}, {1, 2, 3, 4, 7, 8, 9, 10}},
      {100, {49, 60}, {1, 2, 3, 4, 50, 61, 97, 98, 99, 100}},
      {9, {0, 8}, {1, 2, 3, 4, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keeps);
    LayoutReading reading;
    for (std::size_t i = 0; i < c.keeps; ++i) {
      reading.keeps_for_review.push_back(sample_row(static_cast<std::uint32_t>(i + 1)));
    }
    // The leading blank is deliberate: the amount still has to count as negative.
    for (std::size_t i : c.negative) reading.keeps_for_review[i].debit = " -5.00";
    // 55 is above the limit of 40, so the blocked list really is cut.
    for (std::uint32_t i = 0; i < 55; ++i) reading.blocked.push_back(sample_row(500 + i));
    // Gives the trimming something to empty; otherwise the last check would pass without any work
    // done.
    reading.rows = reading.blocked;
    reading.summary.blocked = 55;
    trim_for_preview(reading);
    std::vector<std::uint32_t> rows;
    for (const ClassifiedRow& r : reading.keeps_for_review) rows.push_back(r.identity.original_row_number);
    EXPECT_EQ(rows, c.expected_rows);
    EXPECT_EQ(reading.blocked.size(), 40u);
    // The count has to outlive the cut, since it tells how many rows there were.
    EXPECT_EQ(reading.summary.blocked, 55u);
    EXPECT_TRUE(reading.rows.empty());
  }
}

TEST(LayoutReadingJson, OptionalMembersOnlyWhenPresent) {
  LayoutReading reading;
  std::string text = layout_reading_json(reading);
  // The search for amountBasis would also find amountBasisStale; the other two names have a
  // capital A and need their own entries.
  for (const char* absent : {"amountBasis", "signedAmountBasis", "impliedAmountBasis", "amountBasisStale",
                             "splitCodes", "synthesisedAccounts"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
  EXPECT_NE(text.find(R"("blocked":[],"rows":[],"accountsWithoutControls":0})"), std::string::npos);
  reading.amount_basis_stale = true;
  reading.implied_amount_basis = AmountBasisChoice::lcyAsShown;
  reading.split_codes.push_back({"1000", {{"Bank", 3}, {"Bank account", 1}}});
  reading.synthesised_accounts.push_back({"PETTY-CASH", "Petty cash", 2});
  reading.accounts_without_controls = 1;
  text = layout_reading_json(reading);
  // One unbroken fragment fixes the order of these keys up to the closing brace. amountBasis and
  // signedAmountBasis are still unset and play no part in it.
  EXPECT_NE(text.find(R"("impliedAmountBasis":"lcyAsShown","amountBasisStale":true,"splitCodes":[{"accountCode":"1000",)"
                      R"("names":[{"name":"Bank","postings":3},{"name":"Bank account","postings":1}]}],)"
                      R"("synthesisedAccounts":[{"accountCode":"PETTY-CASH","accountName":"Petty cash","postings":2}],)"
                      R"("accountsWithoutControls":1})"),
            std::string::npos);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
