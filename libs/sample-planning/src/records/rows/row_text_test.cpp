/*
 * Holds the direct row and unit writers to the record writer, byte for byte, over one table of
 * named row cases. A case is a change made to a plain row, with a flag that is false for the rows
 * holding a text that is not valid UTF-8. Each test builds its rows afresh from the table, so no
 * test sees another's changes. The single-row tests start from a string that already holds text,
 * to show both the appending and the cutting back. The remaining tests send lists through several
 * sinks, run a long list, and wrap the same cases as lines of population units.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

#include "interchange_import/testing/packet_fixtures.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/records/rows/row_text.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;

// For the kinds that need no name of their own; custom risk columns are made with custom_risk,
// which takes one.
MappedField fixed(MappedFieldKind kind) { return MappedField{kind, {}}; }

// A plain ready row as the import run makes them.
ImportedRow plain_row(std::uint32_t number) {
  // Only the row number varies. Decisions, issues and the other optional texts are left as a new
  // row has them, and the cases below add what they need.
  ImportedRow row;
  // The two hashes are 64 characters each but made of different letters, so writing one in the
  // place of the other would show in the comparison.
  row.identity.workbook_fingerprint.hex = std::string(64, 'd');
  row.identity.sheet_name = "Sheet1";
  row.identity.original_row_number = number;
  row.identity.normalized_row_id = std::string(64, 'e');
  row.original_mapped_values.emplace(fixed(MappedFieldKind::TransactionDate),
                                     SourceValueSnapshot{SourceValueKind::NativeDate, "45293", {}});
  row.original_mapped_values.emplace(fixed(MappedFieldKind::Description),
                                     SourceValueSnapshot{SourceValueKind::Text, "Payment 1", {}});
  row.original_mapped_values.emplace(fixed(MappedFieldKind::DebitAmount),
                                     SourceValueSnapshot{SourceValueKind::Number, "79.2", {}});
  // An empty raw text is still a text and is expected as two quotes, not as null.
  row.original_mapped_values.emplace(fixed(MappedFieldKind::CreditAmount),
                                     SourceValueSnapshot{SourceValueKind::Empty, "", {}});
  row.normalized.dates = {{DateRole::Transaction, "2024-01-02"}};
  row.normalized.description = "Payment 1";
  row.normalized.account_code = "4101";
  row.normalized.amount = NormalizedAmount{SignConvention::DebitPositive, "79.2", "79.2", "79.2", "0"};
  return row;
}

// Gives five different numbers, so that a swap of two members shows. csv_record(8, 0) holds 8, 9,
// 10, 0 and 4294967296, the last being one more than 32 bits can hold.
core::CsvRecordSource csv_record(std::uint32_t number, std::uint64_t start_byte) {
  return core::CsvRecordSource{number, number + 1, number + 2, start_byte, start_byte + 4294967296ULL};
}

// One cell text with a space and a comma and one that is empty. The sheet is absent and the shift
// 0, so neither is expected in the text unless a case sets it.
core::AmountEvidence evidence(std::uint32_t row) {
  return core::AmountEvidence{row, {{3, "Debit", "1 234,50"}, {4, "Credit", ""}}, std::nullopt, 0};
}

// Returned by value, so a case can change its basis without touching the fixture.
core::interchange::AmountBasis amount_basis() { return interchange_import::testing::fixture_basis(); }

// The fingerprint, the digest and the plain row's hashes use different letters, so members that
// change places are noticed.
core::SignedOccurrence signed_occurrence(std::uint32_t row) {
  core::SignedOccurrence occurrence;
  occurrence.source.source_fingerprint.hex = std::string(64, 'a');
  occurrence.source.source_digest.hex = std::string(64, 'b');
  occurrence.source.source_sheet = "Export";
  occurrence.source.source_row = row;
  // `row` must be at least 1, since 0 - 1 would wrap to 4294967295; row 9 goes with record 8.
  occurrence.source.csv_record = csv_record(row - 1, 812);
  occurrence.source.amount_evidence = evidence(row);
  occurrence.projected = core::SignedProjection{"1234.50", "0.00", "1234.50"};
  return occurrence;
}

// A row adopted from the ledger tidy's interchange: its amount basis, its
// amount evidence and its source row identity.
void adopt(ImportedRow& row) {
  auto& n = row.normalized;
  n.source_amount_basis = amount_basis();
  n.source_amount_evidence = evidence(row.identity.original_row_number);
  // Takes the identity as it stands at this moment, so changes made to it after `adopt` do not
  // reach the copy.
  n.source_row_identity = row.identity;
}

// `change` is applied to a fresh plain row. `written_here` is the answer expected of
// append_row_text, append_row_text_without_nulls and append_stored_row_text alike.
struct RowCase {
  const char* name;
  std::function<void(ImportedRow&)> change;
  bool written_here;  // false: left to the record writer
};

// Built once and returned by reference, so references into the table stay good for the whole run.
// The first two cases must keep their places: the list test uses index 0 for the plain row and
// index 1 for the row with the optional members. A case added here is taken up by each test that
// walks the table, the unit test included.
const std::vector<RowCase>& row_cases() {
  static const std::vector<RowCase> cases = {
      {"plain ready row", [](ImportedRow&) {}, true},
      {"every optional member present", [](ImportedRow& row) {
         auto& n = row.normalized;
         // 4294967295 is the largest 32-bit value and takes ten digits.
         row.identity.continuation_rows = {3, 4, 4294967295U};
         n.dates = {{DateRole::Document, "2024-01-05"}, {DateRole::Posting, "2024-01-04"},
                    {DateRole::Transaction, "2024-01-02"}};
         n.journal_number = std::string("J1");
         n.document_number = "D1";
         n.batch_number = std::string("B1");
         n.account_name = "Sales";
         // Present and 0, so it must come out as a number and not as null.
         n.account_section_row = 0;
         n.account_code_synthesised = true;
         n.counterparty = std::string("Acme");
         n.counterparty_code = std::string("AC");
         n.preparer = std::string("AB");
         n.source_type = std::string("GJ");
         n.branch = std::string("JHB");
         n.cost_centre = std::string("CC1");
         n.currency = "ZAR";
         n.running_balance = std::string("-1.5");
         n.custom_group_key = std::string("G");
         // Listed out of order: `Alpha "quoted"` sorts ahead of `Approver`, as l comes before p.
         // Its name and its value both need escapes.
         n.custom_risk = {{"Approver", "Thabo"}, {"Zeta", ""}, {"Alpha \"quoted\"", "x\ty"}};
         row.original_mapped_values.emplace(custom_risk("Approver"),
                                            SourceValueSnapshot{SourceValueKind::Text, "Thabo", std::string("=B2")});
         row.original_mapped_values.emplace(fixed(MappedFieldKind::Currency),
                                            SourceValueSnapshot{SourceValueKind::Error, "#N/A", std::string("=VLOOKUP(A1)")});
         // The three issues have no field, a custom risk column and a fixed kind, so each shape of
         // an issue's `field` is written once.
         row.issues = {ImportIssue{ImportIssueCode::DuplicateRow, ImportIssueSeverity::Review, std::nullopt,
                                   "Normalized row values duplicate another source row."},
                       ImportIssue{ImportIssueCode::FormulaError, ImportIssueSeverity::Blocked,
                                   custom_risk("Approver"), "Mapped cell contains workbook error '#N/A'."},
                       ImportIssue{ImportIssueCode::BlankDescription, ImportIssueSeverity::Structural,
                                   fixed(MappedFieldKind::Description), "Description is blank."}};
         row.user_exclusion_decision = RowDecision{7, "Reversal \u2014 \"dup\"", "AB", "2024-03-04T09:00:00.000Z"};
         // A decision made of empty texts is still a decision and is expected as an object, not as
         // null.
         row.structural_inclusion_override = RowDecision{7, "", "", ""};
         row.classification = RowClassification::UserExcluded;
       }, true},
      {"nothing mapped and no amount", [](ImportedRow& row) {
         // With all of this emptied, the mapped values are expected as `[]`, and the dates and
         // custom risks as `{}`.
         row.original_mapped_values.clear();
         row.normalized = NormalizedFields{};
         row.identity = RowIdentity{};
         row.classification = RowClassification::StructuralExcluded;
       }, true},
      {"texts needing escapes, non-ASCII and long texts", [](ImportedRow& row) {
         row.identity.sheet_name = "Blad \"1\"\\\u00e9";
         // Control characters that have a short JSON escape, two that have none, a character of
         // three bytes and then 300 plain letters, so escaping and length are tried in one text.
         row.normalized.description = std::string("line\nbreak\r\b\f\x01\x1f tab\t \u20ac ") + std::string(300, 'x');
         // Plain ASCII throughout, so it is the length alone that is tried here.
         row.normalized.account_name = std::string(260, 'y');
         row.original_mapped_values.emplace(custom_risk("R\u00e9f\u00e9rence\n"),
                                            SourceValueSnapshot{SourceValueKind::Boolean, "TRUE", {}});
       }, true},
      {"credit-positive amount", [](ImportedRow& row) {
         row.normalized.amount = NormalizedAmount{SignConvention::CreditPositive, "-3", "3", "0", "3"};
         row.classification = RowClassification::Blocked;
       }, true},
      {"adopted row", adopt, true},
      {"adopted row from CSV records of several lines", [](ImportedRow& row) {
         // Set before `adopt` copies the identity; the other way round, the source row identity
         // would lack these records. The second starts at 4294967295 and its last number is
         // 8589934591.
         row.identity.csv_records = {csv_record(8, 0), csv_record(9, 4294967295ULL)};
         adopt(row);
       }, true},
      {"CSV record sources, one record", [](ImportedRow& row) {
         // A record of default values still makes the list non-empty, so `csvRecords` must be
         // written.
         row.identity.csv_records = {core::CsvRecordSource{}};
       }, true},
      {"CSV record sources, several records", [](ImportedRow& row) {
         // The last record reaches the limits. Its start byte plus 4294967296 is
         // 18446744073709551615, the largest 64-bit value with its 20 digits. Adding to 4294967295
         // wraps in 32 bits, so its second and third numbers are 0 and 1.
         row.identity.csv_records = {csv_record(1, 0), csv_record(2, 77), csv_record(4294967295U, 18446744069414584319ULL)};
       }, true},
      {"amount basis alone, nothing optional", [](ImportedRow& row) {
         // Starts from a new basis and not from the fixture, so the optional members are absent
         // whatever the fixture sets.
         core::interchange::AmountBasis basis;
         basis.source_fingerprint.hex = std::string(64, 'f');
         basis.currency = "ZAR";
         row.normalized.source_amount_basis = basis;
       }, true},
      {"amount basis with every optional member", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         basis.cumulative = core::AmountColumn{7, "Balance"};
         basis.units = "thousands";
         basis.denomination = core::AmountColumn{8, "Currency"};
         basis.selection_reason = "Debit and credit columns \"as shown\"\n";
         row.normalized.source_amount_basis = basis;
       }, true},
      {"amount basis with cumulative only", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         basis.currency = "LCY";
         // Column 0 with an empty header is still a column that is present, so `cumulative` must
         // be written.
         basis.cumulative = core::AmountColumn{0, ""};
         row.normalized.source_amount_basis = basis;
       }, true},
      {"amount basis with units and denomination", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         // Empty but present, so `units` is expected with two quotes; leaving it out would be
         // wrong.
         basis.units = "";
         basis.denomination = core::AmountColumn{4294967295U, "W\u00e4hrung"};
         row.normalized.source_amount_basis = basis;
       }, true},
      {"amount basis with a selection reason only", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         basis.selection_reason = "Only \u2018Debit\u2019 and \u2018Credit\u2019 hold money.";
         row.normalized.source_amount_basis = basis;
       }, true},
      {"amount evidence with a sheet", [](ImportedRow& row) {
         core::AmountEvidence e = evidence(9);
         e.source_sheet = "Blad \"1\"";
         row.normalized.source_amount_evidence = e;
       }, true},
      {"amount evidence with a column shift", [](ImportedRow& row) {
         core::AmountEvidence e = evidence(9);
         e.column_shift = 2;
         row.normalized.source_amount_evidence = e;
       }, true},
      {"amount evidence with a sheet and a column shift", [](ImportedRow& row) {
         core::AmountEvidence e = evidence(9);
         // An empty sheet name is still a known sheet and has to be written.
         e.source_sheet = "";
         e.column_shift = 4294967295U;
         row.normalized.source_amount_evidence = e;
       }, true},
      {"amount evidence without cells", [](ImportedRow& row) {
         // A list without cells is written as `[]` and not left out.
         row.normalized.source_amount_evidence = core::AmountEvidence{};
       }, true},
      {"source row identity alone, with continuation rows and CSV records", [](ImportedRow& row) {
         // Differs from the row's own identity in sheet, continuation rows and CSV records, so
         // writing the one in the place of the other cannot go unnoticed.
         RowIdentity identity = row.identity;
         identity.sheet_name = "Other";
         identity.continuation_rows = {10, 11};
         identity.csv_records = {csv_record(3, 5)};
         row.normalized.source_row_identity = identity;
       }, true},
      {"source row identity empty", [](ImportedRow& row) { row.normalized.source_row_identity = RowIdentity{}; },
       true},
      {"signed occurrence alone", [](ImportedRow& row) {
         row.normalized.source_signed_occurrence = signed_occurrence(9);
       }, true},
      {"signed occurrence with evidence sheet and shift, and every other source member", [](ImportedRow& row) {
         core::SignedOccurrence occurrence = signed_occurrence(9);
         occurrence.source.amount_evidence.source_sheet = "Export";
         occurrence.source.amount_evidence.column_shift = 1;
         occurrence.projected = core::SignedProjection{"0.00", "5.00", "-5.00"};
         row.normalized.source_signed_occurrence = occurrence;
         adopt(row);
         // Replaces the full identity that `adopt` has just set with an empty one. It is present
         // all the same, so the member stays.
         row.normalized.source_row_identity = RowIdentity{};
       }, true},
      {"signed occurrence and row identity, no basis or evidence", [](ImportedRow& row) {
         row.normalized.source_signed_occurrence = signed_occurrence(9);
         row.normalized.source_row_identity = row.identity;
       }, true},
      {"source texts needing escapes and non-ASCII", [](ImportedRow& row) {
         core::SignedOccurrence occurrence = signed_occurrence(9);
         occurrence.source.source_sheet = "Gro\u00dfbuch\t\"1\"";
         // JSON requires an escape for 0x01 and 0x1F but not for 0x7F, and the direct writer has
         // to agree with the record writer on each of them.
         occurrence.source.amount_evidence.cells = {{0, "D\u00e9bit\n", "\u20ac 1\\2"}, {1, "\x01\x1f", "\x7f"}};
         occurrence.projected = core::SignedProjection{"\b", "\f", "\r"};
         row.normalized.source_signed_occurrence = occurrence;
         core::interchange::AmountBasis basis = amount_basis();
         basis.source_sheet = "Blad\\1";
         basis.debit.header = "Debiet \u00ab\u00bb";
         basis.units = "\u5343";
         row.normalized.source_amount_basis = basis;
         core::AmountEvidence e = evidence(9);
         e.source_sheet = "\u00e9\"\n";
         row.normalized.source_amount_evidence = e;
         RowIdentity identity = row.identity;
         identity.sheet_name = "\u0160heet \"\\\"";
         identity.normalized_row_id = "f:\u0160heet:9";
         row.normalized.source_row_identity = identity;
       }, true},
      {"description not valid UTF-8", [](ImportedRow& row) { row.normalized.description = "bad \xff byte"; },
       false},
      {"custom risk name not valid UTF-8", [](ImportedRow& row) { row.normalized.custom_risk = {{"\xc3", "v"}}; },
       false},
      {"custom risk value not valid UTF-8", [](ImportedRow& row) { row.normalized.custom_risk = {{"k", "\xe2\x82"}}; },
       false},
      // Each text of the source evidence, not well-formed UTF-8.
      {"CSV-sourced identity, sheet not valid UTF-8", [](ImportedRow& row) {
         row.identity.csv_records = {csv_record(1, 0)};
         // 0xC0 cannot begin a valid UTF-8 sequence: it could only start an overlong form.
         row.identity.sheet_name = "\xc0\xaf";
       }, false},
      {"signed occurrence sheet not valid UTF-8", [](ImportedRow& row) {
         core::SignedOccurrence occurrence = signed_occurrence(9);
         // 0xED followed by 0xA0 falls among the surrogates, which UTF-8 does not allow.
         occurrence.source.source_sheet = "\xed\xa0\x80";
         row.normalized.source_signed_occurrence = occurrence;
       }, false},
      {"signed occurrence fingerprint not valid UTF-8", [](ImportedRow& row) {
         core::SignedOccurrence occurrence = signed_occurrence(9);
         occurrence.source.source_fingerprint.hex = "\xff";
         row.normalized.source_signed_occurrence = occurrence;
       }, false},
      {"signed occurrence digest not valid UTF-8", [](ImportedRow& row) {
         core::SignedOccurrence occurrence = signed_occurrence(9);
         // A continuation byte with no lead byte before it, after two good characters.
         occurrence.source.source_digest.hex = "ab\x80";
         row.normalized.source_signed_occurrence = occurrence;
       }, false},
      {"signed occurrence evidence cell not valid UTF-8", [](ImportedRow& row) {
         core::SignedOccurrence occurrence = signed_occurrence(9);
         // A sequence of three bytes cut off after its second.
         occurrence.source.amount_evidence.cells[1].text = "1\xe2\x82";
         row.normalized.source_signed_occurrence = occurrence;
       }, false},
      {"signed occurrence evidence sheet not valid UTF-8", [](ImportedRow& row) {
         core::SignedOccurrence occurrence = signed_occurrence(9);
         occurrence.source.amount_evidence.source_sheet = "\xf8";
         row.normalized.source_signed_occurrence = occurrence;
       }, false},
      {"signed occurrence projected debit not valid UTF-8", [](ImportedRow& row) {
         core::SignedOccurrence occurrence = signed_occurrence(9);
         occurrence.projected.debit = "\xc3";
         row.normalized.source_signed_occurrence = occurrence;
       }, false},
      {"signed occurrence projected credit not valid UTF-8", [](ImportedRow& row) {
         core::SignedOccurrence occurrence = signed_occurrence(9);
         // 0xC3 needs a continuation byte after it, and the bracket is not one.
         occurrence.projected.credit = "\xc3(";
         row.normalized.source_signed_occurrence = occurrence;
       }, false},
      {"signed occurrence projected signed not valid UTF-8", [](ImportedRow& row) {
         core::SignedOccurrence occurrence = signed_occurrence(9);
         // The sequence has the right shape for four bytes but lies above U+10FFFF, the last code
         // point.
         occurrence.projected.signed_value = "\xf4\x90\x80\x80";
         row.normalized.source_signed_occurrence = occurrence;
       }, false},
      {"amount basis version not valid UTF-8", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         basis.version = "\xfe";
         row.normalized.source_amount_basis = basis;
       }, false},
      {"amount basis fingerprint not valid UTF-8", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         basis.source_fingerprint.hex = "\x80";
         row.normalized.source_amount_basis = basis;
       }, false},
      {"amount basis sheet not valid UTF-8", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         basis.source_sheet = "G\xc1\xbf";
         row.normalized.source_amount_basis = basis;
       }, false},
      {"amount basis debit header not valid UTF-8", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         // An overlong form: after 0xE0 the next byte must be at least 0xA0.
         basis.debit.header = "\xe0\x80\xaf";
         row.normalized.source_amount_basis = basis;
       }, false},
      {"amount basis credit header not valid UTF-8", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         basis.credit.header = "\xff";
         row.normalized.source_amount_basis = basis;
       }, false},
      {"amount basis cumulative header not valid UTF-8", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         // The optional members must be present for their texts to be checked at all, so the cases
         // for them set a whole column or text.
         basis.cumulative = core::AmountColumn{7, "\xff"};
         row.normalized.source_amount_basis = basis;
       }, false},
      {"amount basis currency not valid UTF-8", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         basis.currency = "ZA\x80";
         row.normalized.source_amount_basis = basis;
       }, false},
      {"amount basis units not valid UTF-8", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         basis.units = "\xc2";
         row.normalized.source_amount_basis = basis;
       }, false},
      {"amount basis denomination header not valid UTF-8", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         // The very end of the surrogate range, refused like its beginning.
         basis.denomination = core::AmountColumn{8, "\xed\xbf\xbf"};
         row.normalized.source_amount_basis = basis;
       }, false},
      {"amount basis selection reason not valid UTF-8", [](ImportedRow& row) {
         core::interchange::AmountBasis basis = amount_basis();
         basis.selection_reason = "why \xff";
         row.normalized.source_amount_basis = basis;
       }, false},
      {"amount evidence header not valid UTF-8", [](ImportedRow& row) {
         core::AmountEvidence e = evidence(9);
         e.cells[0].header = "\x80";
         row.normalized.source_amount_evidence = e;
       }, false},
      {"amount evidence text not valid UTF-8", [](ImportedRow& row) {
         core::AmountEvidence e = evidence(9);
         e.cells[1].text = "\xc3";
         row.normalized.source_amount_evidence = e;
       }, false},
      {"amount evidence sheet not valid UTF-8", [](ImportedRow& row) {
         core::AmountEvidence e = evidence(9);
         e.source_sheet = "\xff";
         row.normalized.source_amount_evidence = e;
       }, false},
      {"source row identity sheet not valid UTF-8", [](ImportedRow& row) {
         RowIdentity identity = row.identity;
         identity.sheet_name = "\xff";
         row.normalized.source_row_identity = identity;
       }, false},
      {"source row identity fingerprint not valid UTF-8", [](ImportedRow& row) {
         RowIdentity identity = row.identity;
         identity.workbook_fingerprint.hex = "\xc3";
         row.normalized.source_row_identity = identity;
       }, false},
      {"source row identity row id not valid UTF-8", [](ImportedRow& row) {
         RowIdentity identity = row.identity;
         identity.normalized_row_id = "f:\xff:9";
         row.normalized.source_row_identity = identity;
       }, false},
  };
  return cases;
}

// Builds the row anew on each call, so a test may go on changing it without any effect on the
// case.
ImportedRow row_of(const RowCase& c, std::uint32_t number) {
  ImportedRow row = plain_row(number);
  c.change(row);
  return row;
}

// The record writer's compact text of rows written one by one as a plain
// list, which never takes the row text.
Result<std::string> general_text(const std::vector<ImportedRow>& rows) {
  r::TextBuffer buffer;
  // Leaves with the writer's error, if there is one, before the text is taken; the tests compare
  // that error as well as the bytes.
  LEDVIK_TRY_VOID(r::write_compact(buffer, r::list(r::record<ImportedRow>), rows));
  return std::move(buffer).take();
}

// Walks the whole table and checks three things for each row: the direct text against the record
// writer's, that text against the strict reader, and the function that chooses between the two
// writers.
TEST(RowText, WritesTheRecordWritersBytesOrLeavesTheRow) {
  for (const RowCase& c : row_cases()) {
    SCOPED_TRACE(c.name);
    const ImportedRow row = row_of(c, 9);
    const Result<std::string> expected = r::to_compact_text(row);
    // Text that is there beforehand shows that the writer adds after it and, for a row it leaves,
    // cuts back to it and not to an empty string.
    std::string out = "kept";
    const bool written = append_row_text(out, row);
    EXPECT_EQ(written, c.written_here);
    if (written) {
      // Stops the test here if there is no value, since the next line reads it.
      ASSERT_TRUE(expected.has_value());
      EXPECT_EQ(out, "kept" + *expected);
    } else {
      // Only a text the record writer refuses is left to it.
      EXPECT_FALSE(expected.has_value());
      EXPECT_EQ(out, "kept");
    }
    // Sent to the page unread inside an answer: what it wrote, the strict
    // reader takes (and it wrote nothing for a row it left).
    EXPECT_EQ(json::scan_strict_json(std::string_view(out).substr(4)).has_value(), written);
    // Either writer, whichever takes the row: the record writer's bytes, or
    // its failure text.
    std::string any = "kept";
    const Result<void> appended = append_any_row_text(any, row);
    ASSERT_EQ(appended.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(any, "kept" + *expected);
    } else {
      // After a failure only the error is compared, not what stands in `any`.
      EXPECT_EQ(appended.error(), expected.error());
    }
  }
}

// `value` with every object member whose value is null taken out, at any depth.
void drop_null_members(json::Value& value) {
  // Works in place. The null members of an object go first, so the walk below visits only those
  // that stay; an element of an array is visited but not removed, even when it is null.
  if (json::Object* object = value.as_object()) {
    std::erase_if(*object, [](const auto& member) { return member.second.is_null(); });
    for (auto& [name, member] : *object) drop_null_members(member);
  } else if (json::Array* array = value.as_array()) {
    for (json::Value& element : *array) drop_null_members(element);
  }
}

// Without its nulls, a row's text is the record writer's with each member
// written null taken out (a null in a list stays), members in the same order;
// a row left to the record writer is left here too.
TEST(RowText, TextWithoutNullsIsTheRecordWritersLessItsNullMembers) {
  // Counts the cases whose text became shorter, so the test cannot pass if the nulls are in fact
  // kept everywhere.
  std::size_t shorter = 0;
  for (const RowCase& c : row_cases()) {
    SCOPED_TRACE(c.name);
    ImportedRow row = row_of(c, 9);
    // Gives every case an issue without a field, and so at least one null inside an object that
    // itself stands in a list.
    row.issues.push_back(ImportIssue{ImportIssueCode::DuplicateDocumentReference, ImportIssueSeverity::Review,
                                     std::nullopt, "Repeated."});
    std::string out = "kept";
    const bool written = append_row_text_without_nulls(out, row);
    EXPECT_EQ(written, c.written_here);
    if (!written) {
      EXPECT_EQ(out, "kept");
      continue;
    }
    std::string whole;
    ASSERT_TRUE(append_row_text(whole, row));
    // Two comparisons follow because each sees something different: the parsed values show that
    // the right members are gone, but their objects sort the names, so only the comparison of
    // bytes at the end shows that the order was kept.
    auto expected = json::read_strict_json_value(whole);
    ASSERT_TRUE(expected.has_value());
    drop_null_members(*expected);
    const std::string_view text = std::string_view(out).substr(4);
    auto read = json::read_strict_json_value(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, *expected);
    // No text in the cases contains these characters, so finding them would mean that a null
    // member was written.
    EXPECT_EQ(text.find(":null"), std::string_view::npos);
    // The members it keeps stand as the whole text has them.
    std::string kept_order = whole;
    // The members that come with a comma before them and may be null in a row. One added to the
    // row text must be added here too, or the comparison of bytes fails as soon as a case leaves
    // it null.
    for (const std::string_view name : {"journalNumber", "documentNumber", "batchNumber", "description", "accountCode",
                                        "accountName", "accountSectionRow", "counterparty", "counterpartyCode",
                                        "preparer", "sourceType", "branch", "costCentre", "currency",
                                        "runningBalance", "customGroupKey", "amount", "field",
                                        "userExclusionDecision", "structuralInclusionOverride", "formula"}) {
      const std::string member = ",\"" + std::string(name) + "\":null";
      // Repeats until none is left, since `field` and `formula` can be null once for each issue or
      // mapped value. Every turn shortens the text, so the loop ends.
      for (std::size_t at = kept_order.find(member); at != std::string::npos; at = kept_order.find(member)) {
        kept_order.erase(at, member.size());
      }
    }
    EXPECT_EQ(text, kept_order);
    if (text.size() < whole.size()) ++shorter;
  }
  EXPECT_GT(shorter, 0U);
}

// A row's stored text: the compact text of its value, whose objects keep
// their members in name order; a row with a text that is not well-formed
// UTF-8 is left to the record writer, `out` as it was.
TEST(RowText, StoredTextIsTheRowValuesTextOrLeavesTheRow) {
  for (const RowCase& c : row_cases()) {
    SCOPED_TRACE(c.name);
    const ImportedRow row = row_of(c, 9);
    std::string out = "kept";
    const bool written = append_stored_row_text(out, row);
    EXPECT_EQ(written, c.written_here);
    if (written) {
      // Reached by another route: the record becomes a value, whose objects sort their members,
      // and the value becomes text. The name order is thus not taken from the code being tested.
      const Result<std::string> expected = json::to_compact_text(r::record_to_value(row));
      ASSERT_TRUE(expected.has_value());
      EXPECT_EQ(out, "kept" + *expected);
    } else {
      EXPECT_EQ(out, "kept");
    }
  }
}

// Date roles and custom risk names in an order other than their names'.
TEST(RowText, StoredTextOrdersDatesAndRiskNamesByName) {
  ImportedRow row = plain_row(4);
  // Given with the transaction first, while `document` must come first in the text.
  row.normalized.dates = {{DateRole::Transaction, "2024-01-02"}, {DateRole::Document, "2024-01-05"}};
  // By bytes the upper-case B comes before the lower-case a, and the accented name comes last
  // because its first byte lies above ASCII.
  row.normalized.custom_risk = {{"b", "2"}, {"B", "1"}, {"\u00e9", "3"}, {"a", "0"}};
  std::string out;
  ASSERT_TRUE(append_stored_row_text(out, row));
  // Spells out the expected order, so it does not rest on the value writer alone; the comparison
  // after it covers the rest of the row.
  EXPECT_NE(out.find(R"("customRisk":{"B":"1","a":"0","b":"2","é":"3"},"dates":{"document":"2024-01-05","transaction":"2024-01-02"},)"),
            std::string::npos);
  EXPECT_EQ(out, *json::to_compact_text(r::record_to_value(row)));
}

// Every sink and every mix of rows written here and rows left to the record
// writer gives the record writer's bytes, or its failure.
TEST(RowText, RowListsGiveTheRecordWritersBytesInEverySink) {
  const auto& cases = row_cases();
  // Starts with no rows, one plain row and three plain rows; the numbers are indexes into the
  // table, 0 being the plain row.
  std::vector<std::vector<std::size_t>> mixes = {{}, {0}, {0, 0, 0}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    mixes.push_back({i});
    mixes.push_back({i, 0});
    mixes.push_back({0, i});
    // Puts the case next to itself and between rows that the direct writer takes, so changes from
    // one writer to the other happen in both directions. For case 5 the list is 0, 5, 5, 1, 5.
    mixes.push_back({0, i, i, 1, i});
  }
  for (const auto& mix : mixes) {
    std::vector<ImportedRow> rows;
    std::string names;
    for (std::size_t at : mix) {
      // The size is read before the new row goes in, so the rows are numbered 2, 3, 4 and so on by
      // their place in the list.
      rows.push_back(row_of(cases[at], static_cast<std::uint32_t>(rows.size() + 2)));
      names += std::string(cases[at].name) + "; ";
    }
    SCOPED_TRACE(names);
    const SharedRows shared(rows);
    // The expected text comes from a plain list of the same rows, while the three sinks below are
    // given the shared rows.
    const Result<std::string> expected = general_text(rows);

    r::TextBuffer buffer;
    const Result<void> written = r::write_compact(buffer, shared_rows, shared);
    r::DigestStream digest;
    const Result<void> digested = r::write_compact(digest, shared_rows, shared);
    r::LengthCounter counter;
    const Result<void> counted = r::write_compact(counter, shared_rows, shared);
    // All three sinks must agree with the plain list on success or failure before any text is
    // looked at.
    ASSERT_EQ(written.has_value(), expected.has_value());
    ASSERT_EQ(digested.has_value(), expected.has_value());
    ASSERT_EQ(counted.has_value(), expected.has_value());
    if (!expected) {
      EXPECT_EQ(written.error(), expected.error());
      EXPECT_EQ(digested.error(), expected.error());
      continue;
    }
    EXPECT_EQ(buffer.bytes(), *expected);
    // The digest and the length are checked against the expected text and not against the buffer,
    // so a fault in one sink cannot hide one in another.
    EXPECT_EQ(*digest.finish(), *core::source_sha256_hex(*expected));
    EXPECT_EQ(counter.count(), expected->size());
  }
}

// Returns a reference into the static table. A misspelt or renamed case throws instead of giving
// some other row.
const RowCase& named_case(std::string_view name) {
  for (const RowCase& c : row_cases()) {
    if (c.name == name) return c;
  }
  throw std::logic_error("no row case " + std::string(name));
}

// Enough rows to hand the text on in several pieces: adopted rows among
// plain ones, and the same with one row left to the record writer (which
// refuses it) between pieces.
TEST(RowText, LongListsCrossPieces) {
  std::vector<ImportedRow> rows;
  // Makes 398 rows, numbered 2 to 399.
  for (std::uint32_t n = 2; n < 400; ++n) {
    // Divisibility by 5 is tested first: 15 gives the row with the optional members, 9 an adopted
    // row and 7 a plain one.
    const char* name = n % 5 == 0 ? "every optional member present" : n % 3 == 0 ? "adopted row" : "plain ready row";
    rows.push_back(row_of(named_case(name), n));
  }
  // Numbers start at 2, so index 250 belongs to row 252; the replacement keeps that number.
  rows[250] = row_of(named_case("signed occurrence with evidence sheet and shift, and every other source member"), 252);
  const Result<std::string> expected = general_text(rows);
  ASSERT_TRUE(expected.has_value());
  // Demands more than 196608 bytes, so the test fails openly if the rows ever become too small for
  // a long list.
  ASSERT_GT(expected->size(), 3u * 65536u);
  r::TextBuffer buffer;
  ASSERT_TRUE(r::write_compact(buffer, shared_rows, SharedRows(rows)).has_value());
  EXPECT_EQ(buffer.bytes(), *expected);

  // The same place in the list now holds a row that neither writer takes, with 250 good rows ahead
  // of it and 147 behind.
  rows[250] = row_of(named_case("amount basis selection reason not valid UTF-8"), 252);
  const Result<std::string> refused = general_text(rows);
  ASSERT_FALSE(refused.has_value());
  r::TextBuffer refused_buffer;
  const Result<void> written = r::write_compact(refused_buffer, shared_rows, SharedRows(rows));
  ASSERT_FALSE(written.has_value());
  // The shared list must fail with the same words as the plain one, however much text has been
  // handed on before the bad row.
  EXPECT_EQ(written.error(), refused.error());
}

// A row as a population unit holds it: without its original mapped values.
PopulationLine line_from(const ImportedRow& row) {
  // The members are given by position, so they must follow the order in which PopulationLine
  // declares them. The decisions pass from the shared holder to std::optional, so the unit tests
  // use the other form of the decision writer.
  return PopulationLine{row.identity,
                        row.normalized,
                        row.issues,
                        row.user_exclusion_decision.to_optional(),
                        row.structural_inclusion_override.to_optional(),
                        row.classification};
}

// A unit's text is the record writer's bytes for every kind of line a row
// case makes (alone, or after a plain line), with its metrics' dates present
// or absent, several accounts or none, and no lines at all; a unit with a
// text that is not well-formed UTF-8 (in a line, its id or a metric) is left
// to the record writer, `out` as it was.
TEST(RowText, UnitTextIsTheRecordWritersBytesOrLeavesTheUnit) {
  // Owns its name, unlike RowCase, because most names here are put together from a row case's name
  // and a suffix.
  struct UnitCase {
    std::string name;
    PopulationUnit unit;
  };
  std::vector<UnitCase> cases;
  PopulationUnit base;
  base.unit_id = std::string(64, 'a');
  base.group_key = "J1";
  // Stays at 2 whatever number of lines a case has, which holds the writer to copying the metrics
  // and not counting.
  base.metrics.underlying_line_count = 2;
  base.metrics.gross_debits = "79.20";
  base.metrics.gross_credits = "0";
  base.metrics.net_amount = "79.20";
  base.metrics.absolute_exposure = "79.20";
  // The second account holds quotes, so a text inside the list needs escapes too.
  base.metrics.accounts_affected = {"1000", "2000 \"Bank\""};
  base.metrics.earliest_date = "2024-01-02";
  base.metrics.latest_date = "2024-01-05";
  for (const RowCase& c : row_cases()) {
    PopulationUnit alone = base;
    alone.underlying_lines = {line_from(row_of(c, 9))};
    cases.push_back({std::string(c.name) + ", alone", alone});
    PopulationUnit second = base;
    // With a plain line ahead, the list needs a comma, and a bad case fails only after a whole
    // line has been written.
    second.underlying_lines = {line_from(plain_row(3)), line_from(row_of(c, 9))};
    cases.push_back({std::string(c.name) + ", after a plain line", second});
  }
  PopulationUnit empty = base;
  // New metrics and no lines: the lists are expected as `[]`, and the id and group key stay those
  // of `base`.
  empty.metrics = SamplingUnitMetrics{};
  cases.push_back({"no lines, metrics as made", empty});
  PopulationUnit undated = base;
  undated.underlying_lines = {line_from(plain_row(4))};
  // A unit's text keeps its nulls, so both dates are expected as members with the value null.
  undated.metrics.earliest_date.reset();
  undated.metrics.latest_date.reset();
  undated.metrics.accounts_affected.clear();
  cases.push_back({"no dates, no accounts", undated});
  PopulationUnit decided = base;
  decided.underlying_lines = {line_from(plain_row(5))};
  // Set on the line itself, which holds its decisions inline, and not brought over from a row.
  decided.underlying_lines[0].user_exclusion_decision = RowDecision{5, "Duplicate \u00e9", "Ana", "2024-02-01T10:00:00Z"};
  decided.underlying_lines[0].structural_inclusion_override = RowDecision{5, "Kept", "Ben", "2024-02-02T10:00:00Z"};
  cases.push_back({"both decisions", decided});
  PopulationUnit bad_id = base;
  // The bad text is in the very first member. Writing still goes on to the end, and all of it must
  // be taken back.
  bad_id.unit_id = "u\xff";
  cases.push_back({"unit id not valid UTF-8", bad_id});
  PopulationUnit bad_key = base;
  bad_key.group_key = "\xc3";
  cases.push_back({"group key not valid UTF-8", bad_key});
  PopulationUnit bad_account = base;
  // A good account before the bad one, so the failure comes in the middle of a list.
  bad_account.metrics.accounts_affected = {"1000", "\xfe"};
  cases.push_back({"account not valid UTF-8", bad_account});
  PopulationUnit bad_date = base;
  // The last text of a unit, so everything else has been written by the time it fails.
  bad_date.metrics.latest_date = "2024\xff";
  cases.push_back({"latest date not valid UTF-8", bad_date});
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::string> expected = r::to_compact_text(c.unit);
    std::string out = "kept";
    const bool written = append_unit_text(out, c.unit);
    // No flag is set by hand here: whether the record writer takes the unit is itself what is
    // expected.
    ASSERT_EQ(written, expected.has_value());
    // `*expected` is read only when the unit was written, and the assertion before this has made
    // sure that a value is there in that case.
    EXPECT_EQ(out, written ? "kept" + *expected : std::string("kept"));
    EXPECT_EQ(json::scan_strict_json(std::string_view(out).substr(4)).has_value(), written);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
