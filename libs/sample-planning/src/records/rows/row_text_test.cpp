#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/records/rows/row_text.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"

namespace ledvik::sample_planning {
namespace {

namespace r = ledvik::records;

MappedField fixed(MappedFieldKind kind) { return MappedField{kind, {}}; }

// A plain ready row as the import run makes them.
ImportedRow plain_row(std::uint32_t number) {
  ImportedRow row;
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
  row.original_mapped_values.emplace(fixed(MappedFieldKind::CreditAmount),
                                     SourceValueSnapshot{SourceValueKind::Empty, "", {}});
  row.normalized.dates = {{DateRole::Transaction, "2024-01-02"}};
  row.normalized.description = "Payment 1";
  row.normalized.account_code = "4101";
  row.normalized.amount = NormalizedAmount{SignConvention::DebitPositive, "79.2", "79.2", "79.2", "0"};
  return row;
}

struct RowCase {
  const char* name;
  std::function<void(ImportedRow&)> change;
  bool written_here;  // false: left to the record writer
};

const std::vector<RowCase>& row_cases() {
  static const std::vector<RowCase> cases = {
      {"plain ready row", [](ImportedRow&) {}, true},
      {"every optional member present", [](ImportedRow& row) {
         auto& n = row.normalized;
         row.identity.continuation_rows = {3, 4, 4294967295U};
         n.dates = {{DateRole::Document, "2024-01-05"}, {DateRole::Posting, "2024-01-04"},
                    {DateRole::Transaction, "2024-01-02"}};
         n.journal_number = "J1";
         n.document_number = "D1";
         n.batch_number = "B1";
         n.account_name = "Sales";
         n.account_section_row = 0;
         n.account_code_synthesised = true;
         n.counterparty = "Acme";
         n.counterparty_code = "AC";
         n.preparer = "AB";
         n.source_type = "GJ";
         n.branch = "JHB";
         n.cost_centre = "CC1";
         n.currency = "ZAR";
         n.running_balance = "-1.5";
         n.custom_group_key = "G";
         n.custom_risk = {{"Approver", "Thabo"}, {"Zeta", ""}, {"Alpha \"quoted\"", "x\ty"}};
         row.original_mapped_values.emplace(custom_risk("Approver"),
                                            SourceValueSnapshot{SourceValueKind::Text, "Thabo", "=B2"});
         row.original_mapped_values.emplace(fixed(MappedFieldKind::Currency),
                                            SourceValueSnapshot{SourceValueKind::Error, "#N/A", "=VLOOKUP(A1)"});
         row.issues = {ImportIssue{ImportIssueCode::DuplicateRow, ImportIssueSeverity::Review, std::nullopt,
                                   "Normalized row values duplicate another source row."},
                       ImportIssue{ImportIssueCode::FormulaError, ImportIssueSeverity::Blocked,
                                   custom_risk("Approver"), "Mapped cell contains workbook error '#N/A'."},
                       ImportIssue{ImportIssueCode::BlankDescription, ImportIssueSeverity::Structural,
                                   fixed(MappedFieldKind::Description), "Description is blank."}};
         row.user_exclusion_decision = RowDecision{7, "Reversal \u2014 \"dup\"", "AB", "2024-03-04T09:00:00.000Z"};
         row.structural_inclusion_override = RowDecision{7, "", "", ""};
         row.classification = RowClassification::UserExcluded;
       }, true},
      {"nothing mapped and no amount", [](ImportedRow& row) {
         row.original_mapped_values.clear();
         row.normalized = NormalizedFields{};
         row.identity = RowIdentity{};
         row.classification = RowClassification::StructuralExcluded;
       }, true},
      {"texts needing escapes, non-ASCII and long texts", [](ImportedRow& row) {
         row.identity.sheet_name = "Blad \"1\"\\\u00e9";
         row.normalized.description = std::string("line\nbreak\r\b\f\x01\x1f tab\t \u20ac ") + std::string(300, 'x');
         row.normalized.account_name = std::string(260, 'y');
         row.original_mapped_values.emplace(custom_risk("R\u00e9f\u00e9rence\n"),
                                            SourceValueSnapshot{SourceValueKind::Boolean, "TRUE", {}});
       }, true},
      {"credit-positive amount", [](ImportedRow& row) {
         row.normalized.amount = NormalizedAmount{SignConvention::CreditPositive, "-3", "3", "0", "3"};
         row.classification = RowClassification::Blocked;
       }, true},
      {"amount basis from an interchange", [](ImportedRow& row) {
         core::interchange::AmountBasis basis;
         basis.source_fingerprint.hex = std::string(64, 'f');
         basis.currency = "ZAR";
         row.normalized.source_amount_basis = basis;
       }, false},
      {"CSV record sources", [](ImportedRow& row) {
         row.identity.csv_records = {core::CsvRecordSource{}};
       }, false},
      {"description not valid UTF-8", [](ImportedRow& row) { row.normalized.description = "bad \xff byte"; },
       false},
      {"custom risk name not valid UTF-8", [](ImportedRow& row) { row.normalized.custom_risk = {{"\xc3", "v"}}; },
       false},
      {"custom risk value not valid UTF-8", [](ImportedRow& row) { row.normalized.custom_risk = {{"k", "\xe2\x82"}}; },
       false},
  };
  return cases;
}

ImportedRow row_of(const RowCase& c, std::uint32_t number) {
  ImportedRow row = plain_row(number);
  c.change(row);
  return row;
}

// The record writer's compact text of rows written one by one as a plain
// list, which never takes the row text.
Result<std::string> general_text(const std::vector<ImportedRow>& rows) {
  r::TextBuffer buffer;
  LEDVIK_TRY_VOID(r::write_compact(buffer, r::list(r::record<ImportedRow>), rows));
  return std::move(buffer).take();
}

TEST(RowText, WritesTheRecordWritersBytesOrLeavesTheRow) {
  for (const RowCase& c : row_cases()) {
    SCOPED_TRACE(c.name);
    const ImportedRow row = row_of(c, 9);
    const Result<std::string> expected = r::to_compact_text(row);
    std::string out = "kept";
    const bool written = append_row_text(out, row);
    EXPECT_EQ(written, c.written_here);
    if (written) {
      ASSERT_TRUE(expected.has_value());
      EXPECT_EQ(out, "kept" + *expected);
    } else {
      EXPECT_EQ(out, "kept");
    }
  }
}

// Every sink and every mix of rows written here and rows left to the record
// writer gives the record writer's bytes, or its failure.
TEST(RowText, RowListsGiveTheRecordWritersBytesInEverySink) {
  const auto& cases = row_cases();
  std::vector<std::vector<std::size_t>> mixes = {{}, {0}, {0, 0, 0}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    mixes.push_back({i});
    mixes.push_back({i, 0});
    mixes.push_back({0, i});
    mixes.push_back({0, i, i, 1, i});
  }
  for (const auto& mix : mixes) {
    std::vector<ImportedRow> rows;
    std::string names;
    for (std::size_t at : mix) {
      rows.push_back(row_of(cases[at], static_cast<std::uint32_t>(rows.size() + 2)));
      names += std::string(cases[at].name) + "; ";
    }
    SCOPED_TRACE(names);
    const SharedRows shared(rows);
    const Result<std::string> expected = general_text(rows);

    r::TextBuffer buffer;
    const Result<void> written = r::write_compact(buffer, shared_rows, shared);
    r::DigestStream digest;
    const Result<void> digested = r::write_compact(digest, shared_rows, shared);
    r::LengthCounter counter;
    const Result<void> counted = r::write_compact(counter, shared_rows, shared);
    ASSERT_EQ(written.has_value(), expected.has_value());
    ASSERT_EQ(digested.has_value(), expected.has_value());
    ASSERT_EQ(counted.has_value(), expected.has_value());
    if (!expected) {
      EXPECT_EQ(written.error(), expected.error());
      EXPECT_EQ(digested.error(), expected.error());
      continue;
    }
    EXPECT_EQ(buffer.bytes(), *expected);
    EXPECT_EQ(*digest.finish(), *core::source_sha256_hex(*expected));
    EXPECT_EQ(counter.count(), expected->size());
  }
}

// Enough rows to hand the text on in several pieces, one of them left to the
// record writer between pieces.
TEST(RowText, LongListsCrossPieces) {
  std::vector<ImportedRow> rows;
  for (std::uint32_t n = 2; n < 400; ++n) rows.push_back(row_of(row_cases()[n % 5 == 0 ? 1 : 0], n));
  rows[250] = row_of(row_cases()[5], 252);
  const Result<std::string> expected = general_text(rows);
  ASSERT_TRUE(expected.has_value());
  ASSERT_GT(expected->size(), 3u * 65536u);
  r::TextBuffer buffer;
  ASSERT_TRUE(r::write_compact(buffer, shared_rows, SharedRows(rows)).has_value());
  EXPECT_EQ(buffer.bytes(), *expected);
}

}  // namespace
}  // namespace ledvik::sample_planning
