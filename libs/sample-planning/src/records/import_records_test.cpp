/*
 * Pins how import records turn into JSON and back: the exact bytes written, the refusal texts with
 * their columns, and equality after a round trip. Small builders make one mapping, row, import and
 * acceptance; later tests write these out and edit the text to reach a chosen fault. The expected
 * columns count bytes of that text, so changing a builder's values shifts them. Further tests
 * cover row identifiers, row status, evidence probes and the engagement ledger file, whose tests
 * work in a temporary folder of their own.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/records/ledger/confirmed_ledger_records.hpp"
#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"
#include "ledvik/sample_planning/records/mapping/mapping.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"
#include "ledvik/sample_planning/records/rows/source_row_ids.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/run/run_records.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;

MappedField fixed(MappedFieldKind kind) { return MappedField{kind, {}}; }

// Gives each mapped column its own number from 0 to 8, so two swapped members would show in the
// written bytes. The columns left unset here are the ones the byte test expects as null.
ColumnMapping example_mapping() {
  ColumnMapping m;
  m.amount = DebitCreditAmounts{5, 6, PositiveSide::DebitPositive};
  m.transaction_date = 0;
  m.journal_number = 1;
  m.description = 2;
  m.account_code = 3;
  m.account_name = 4;
  m.running_balance = 7;
  m.custom_risk_columns = {{"Approver", 8}};
  return m;
}

ImportConventions example_conventions() {
  ImportConventions c;
  c.decimal = DecimalConvention{U'.', std::nullopt};
  // Listed out of order on purpose of the check below: the written form has R before ZAR.
  c.accepted_currency_tokens = {"ZAR", "R"};
  c.dates.convention = DateConvention::AutoSafe;
  c.dates.required_field = DateField::Transaction;
  c.dates.outside_range_action = OutsideRangeAction::Review;
  return c;
}

// Builds a row that fills most of the record's optional parts, so a round trip exercises them
// together. The identifier is computed from the same fingerprint, sheet and row number that the
// identity holds, and the continuation row is the next number: row 12 continues on 13. The text
// with a tab, quotes and an accented letter needs both escaping and multi-byte output.
ImportedRow example_row(std::uint32_t row_number, std::string account) {
  ImportedRow row;
  row.identity.workbook_fingerprint.hex = std::string(64, 'a');
  row.identity.sheet_name = "GL";
  row.identity.original_row_number = row_number;
  row.identity.continuation_rows = {row_number + 1};
  row.identity.normalized_row_id = compute_source_row_id(std::string(64, 'a'), "GL", row_number);
  // Inserted with the custom field first, yet the written row begins with description, then
  // debit_amount. The refusal columns below rely on that written order, not on the order of these
  // calls.
  row.original_mapped_values.emplace(custom_risk("Approver"),
                                     SourceValueSnapshot{SourceValueKind::Text, "Thabo", {}});
  row.original_mapped_values.emplace(fixed(MappedFieldKind::Description),
                                     SourceValueSnapshot{SourceValueKind::Text, "Tab\there \"é\"", {}});
  row.original_mapped_values.emplace(fixed(MappedFieldKind::DebitAmount),
                                     SourceValueSnapshot{SourceValueKind::Number, "1250.5", std::string("=A1*2")});
  row.normalized.dates = {{DateRole::Posting, "2024-03-02"}, {DateRole::Transaction, "2024-03-01"}};
  row.normalized.description = "Tab\there \"é\"";
  row.normalized.account_code = std::move(account);
  // The largest unsigned 32-bit value, which must survive reading without being narrowed.
  row.normalized.account_section_row = 4294967295U;
  row.normalized.custom_risk = {{"Approver", "Thabo"}};
  row.normalized.amount = NormalizedAmount{SignConvention::DebitPositive, "1250.5", "1250.5",
                                           "1250.5", "0"};
  // The three issues cover the three forms of the field member: a fixed name, a custom risk name
  // and no field at all.
  row.issues = {ImportIssue{ImportIssueCode::BlankDescription, ImportIssueSeverity::Review,
                            fixed(MappedFieldKind::Description), "Description is blank."},
                ImportIssue{ImportIssueCode::FormulaError, ImportIssueSeverity::Blocked,
                            custom_risk("Approver"), "Mapped cell contains workbook error '#N/A'."},
                ImportIssue{ImportIssueCode::DuplicateRow, ImportIssueSeverity::Review,
                            std::nullopt, "Normalized row values duplicate another source row."}};
  row.user_exclusion_decision = RowDecision{row_number, "Reversal", "AB", "2024-03-04T09:00:00.000Z"};
  row.classification = RowClassification::UserExcluded;
  return row;
}

// Builds an import whose scope holds rows 12 and 14 while the import itself holds row 12 alone,
// the row of account 1000 that the scope names. A reader that mixed up the two row lists would
// therefore fail the equality checks. The mapped fields are derived from the mapping, so that
// assignment must come after the mapping is set.
ImportResult example_import() {
  ImportResult import;
  import.file_name = "ledger.xlsx";
  import.workbook_fingerprint = std::string(64, 'a');
  import.sheet_name = "GL";
  import.header_row = 3;
  import.mapping = example_mapping();
  import.conventions = example_conventions();
  import.header_values = {SourceValueSnapshot{SourceValueKind::Text, "Date", {}},
                          SourceValueSnapshot{SourceValueKind::Empty, "", {}}};
  import.mapping_fingerprint = std::string(64, 'b');
  import.mapped_fields = mapped_fields_of(import.mapping);
  import.decisions.user_exclusions = {RowDecision{14, "Reversal", "AB", "2024-03-04T09:00:00.000Z"},
                                      RowDecision{12, "Reversal", "AB", "2024-03-04T09:00:00.000Z"}};
  SharedRows complete({example_row(12, "1000"), example_row(14, "2000")});
  import.rows = SharedRows({example_row(12, "1000")});
  import.signed_source_account_scope = SignedSourceAccountScope{{"1000"}, complete};
  import.summary = ImportSummary{1, 0, 0, 0, 0, 1};
  import.date_distribution_by_month = {{"2024-03", 1}, {"2024-01", 0}};
  return import;
}

// The time has an offset and a fraction, so a round trip also passes through the change to UTC:
// 10:00:00.120 at +02:00 is 08:00:00.120 in UTC.
AcceptedImport example_accepted() {
  AcceptedImport accepted;
  accepted.accepted_at = *records::parse_rfc3339("2024-03-01T10:00:00.120+02:00");
  accepted.accepted_by = "AB";
  accepted.full_import_fingerprint = std::string(64, 'c');
  accepted.import = example_import();
  return accepted;
}

// Checks one record against three texts of itself: compact, pretty, and the compact text of its
// JSON value. The last orders members by name rather than in the record's own order, so reading
// must not depend on member order. Whichever text was read, writing the result again must give the
// same compact and pretty bytes. The value is then also read directly, without passing through
// text.
template <class T>
void expect_round_trips(const T& record) {
  const std::string compact = *r::to_compact_text(record);
  const std::string pretty = *r::to_pretty_text(record);
  const json::Value value = r::record_to_value(record);
  const std::string from_value = *json::to_compact_text(value);
  for (const std::string* text : {&compact, &pretty, &from_value}) {
    SCOPED_TRACE(*text);
    auto back = r::read_record_text<T>(*text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, record);
    EXPECT_EQ(*r::to_compact_text(*back), compact);
    EXPECT_EQ(*r::to_pretty_text(*back), pretty);
  }
  auto from_parsed = r::read_record<T>(value);
  ASSERT_TRUE(from_parsed) << from_parsed.error();
  EXPECT_EQ(*from_parsed, record);
}

TEST(ImportRecords, EveryRecordReadsBackEqualAndRewritesTheSameBytes) {
  const AcceptedImport accepted = example_accepted();
  expect_round_trips(accepted);
  expect_round_trips(accepted.import);
  expect_round_trips(accepted.import.rows->front());
  expect_round_trips(accepted.import.rows->front().normalized);
  expect_round_trips(accepted.import.mapping);
  expect_round_trips(accepted.import.conventions);
  expect_round_trips(accepted.import.decisions);
  // The example mapping has debit and credit columns; this copy takes the other two amount forms
  // in turn. The row join and account assignment set here stay in place for the second form.
  ColumnMapping other = example_mapping();
  other.amount = AmountAndIndicatorAmounts{2, 3, {"DR", "D"}, {"CR"}, PositiveSide::CreditPositive};
  other.row_join = ContinuationRows{5};
  other.account_assignment = AccountSectionHeaders{};
  expect_round_trips(other);
  other.amount = SignedAmounts{2, PositiveSide::CreditPositive};
  expect_round_trips(other);
}

TEST(ImportRecords, CounterAndDigestSeeTheCompactBytes) {
  const AcceptedImport accepted = example_accepted();
  const std::string text = *r::to_compact_text(accepted);
  // The length, the digest and the buffer are obtained by separate calls, and each has to agree
  // with the plain compact text, which serves as the reference.
  EXPECT_EQ(*r::compact_length(accepted), text.size());
  EXPECT_EQ(*r::compact_digest(accepted), *core::source_sha256_hex(text));
  EXPECT_EQ(*r::compact_text_buffer(accepted), text);
}

TEST(ImportRecords, CopiesShareTheRowsAndTheValueFormListsMembersByName) {
  const ImportResult import = example_import();
  const ImportResult copy = import;  // NOLINT(performance-unnecessary-copy-initialization)
  // Copying an import must not copy its rows, which can be many; both objects refer to the same
  // list.
  EXPECT_TRUE(copy.rows.shares_with(import.rows));
  const std::string from_value = *json::to_compact_text(import_result_to_value(import));
  // A result of 0 from rfind with start 0 means the text begins with this member. Conventions
  // comes first by name, whereas the record's own order puts other members ahead of it.
  EXPECT_EQ(from_value.rfind("{\"conventions\":", 0), 0U) << from_value;
}

struct BytesCase {
  std::string name;
  std::string actual;
  std::string expected;
};

// Compares written bytes with literals, which a round trip cannot replace: a writer and a reader
// that changed together would still agree with each other.
TEST(ImportRecords, WritesTheDocumentedBytes) {
  ImportConventions conventions = example_conventions();
  ImportResult plain = example_import();
  // The account scope is written ahead of importVersion, so it has to be dropped for the text to
  // open with that member. The first 17 bytes are then the brace, the quoted name and the colon.
  plain.signed_source_account_scope.reset();
  const std::string plain_text = *r::to_compact_text(plain);
  AcceptedImport accepted = example_accepted();
  // A whole second is written without a fraction, which makes the opening exactly 88 bytes long,
  // up to and including the comma after the time. The example's .120 would add four bytes and push
  // the end out of the slice.
  accepted.accepted_at = *records::parse_rfc3339("2024-03-01T10:00:00+02:00");
  const std::string accepted_text = *r::to_compact_text(accepted);
  const std::vector<BytesCase> cases = {
      {"column mapping", *r::to_compact_text(example_mapping()),
       R"({"accountAssignment":{"mode":"columns"},"rowJoin":{"mode":"one_row_per_transaction"},"amount":{"mode":"debit_credit","debitColumn":5,"creditColumn":6,"sign":"debit_positive"},"transactionDate":0,"postingDate":null,"documentDate":null,"journalNumber":1,"documentNumber":null,"batchNumber":null,"description":2,"accountCode":3,"accountName":4,"counterparty":null,"counterpartyCode":null,"preparer":null,"sourceType":null,"branch":null,"costCentre":null,"currency":null,"runningBalance":7,"customGroupKey":null,"customRiskColumns":{"Approver":8}})"},
      {"conventions", *r::to_compact_text(conventions),
       R"({"decimal":{"decimalSeparator":".","thousandsSeparator":null},"acceptedCurrencyTokens":["R","ZAR"],"dates":{"convention":"auto_safe","requiredField":"transaction","expectedFrom":null,"expectedTo":null,"outsideRangeAction":"review"}})"},
      {"requirements", *r::to_compact_text(ImportRequirements{}),
       R"({"samplingUnit":"line","requireDescriptionOrReference":true})"},
      {"plain import opening", plain_text.substr(0, 17), R"({"importVersion":)"},
      {"accepted at", accepted_text.substr(0, 88),
       R"({"acceptedImportVersion":"audit-accepted-import-v2","acceptedAt":"2024-03-01T08:00:00Z",)"},
      {"decision ledger", *r::to_compact_text(ImportDecisionLedger{}),
       R"({"userExclusions":[],"structuralInclusionOverrides":[]})"},
      {"escapes", *r::to_compact_text(SourceValueSnapshot{SourceValueKind::Text, "\t\"\\\x1f/é", {}}),
       "{\"kind\":\"text\",\"raw\":\"\\t\\\"\\\\\\u001f/é\",\"formula\":null}"},
      {"mapped fields in order", [] {
                                       json::TextWriter out(json::TextStyle::Compact);
                                       // Given out of order, the fields come back with the fixed
                                       // one first and the custom ones by the bytes of their
                                       // names: Zeta before alp, because capital Z sorts below
                                       // small a, and alp before alpha, because a prefix sorts
                                       // first.
                                       mapped_field_set.write(
                                           out, {custom_risk("alpha"), custom_risk("Zeta"),
                                                 custom_risk("alp"),
                                                 fixed(MappedFieldKind::CustomGroupKey)});
                                       return *std::move(out).finish();
                                     }(),
       R"(["custom_group_key",{"custom_risk":"Zeta"},{"custom_risk":"alp"},{"custom_risk":"alpha"}])"},
  };
  for (const BytesCase& c : cases) {
    EXPECT_EQ(c.actual, c.expected) << c.name;
  }
}

TEST(ImportRecords, TimesAreKeptInUtcAndWrittenWithTheFewestFractionDigits) {
  // Fractions are written in groups of three digits, the fewest that lose nothing: .12 becomes
  // .120, while .000001 needs six digits and .000000001 nine. A blank or a small t may separate
  // date and time, utc may stand for Z, and trailing blanks are dropped. The last case moves back
  // an hour across midnight and so into the previous year.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2024-03-01T10:00:00+02:00", "2024-03-01T08:00:00Z"},
      {"2024-03-01 08:00:00Z", "2024-03-01T08:00:00Z"},
      {"2024-03-01t08:00:00utc", "2024-03-01T08:00:00Z"},
      {"2024-03-01T09:15:27.12Z", "2024-03-01T09:15:27.120Z"},
      {"2024-03-01T09:15:27.000001Z", "2024-03-01T09:15:27.000001Z"},
      {"2024-03-01T09:15:27.000000001Z  ", "2024-03-01T09:15:27.000000001Z"},
      {"2024-01-01T00:30:00+01:00", "2023-12-31T23:30:00Z"},
  };
  for (const auto& [in, out] : cases) {
    auto parsed = records::parse_rfc3339(in);
    ASSERT_TRUE(parsed) << in;
    EXPECT_EQ(records::format_rfc3339(*parsed), out) << in;
  }
  // Refused in turn for having no time, no seconds, no offset, an offset of 24 hours, a day that
  // February lacks, and text after the end.
  for (const char* refused : {"2024-03-01", "2024-03-01T08:00Z", "2024-03-01T08:00:00",
                              "2024-03-01T08:00:00+24:00", "2024-02-30T08:00:00Z",
                              "2024-03-01T08:00:00Zx"}) {
    EXPECT_FALSE(records::parse_rfc3339(refused)) << refused;
  }
}

// Replaces the first occurrence of `from` in the compact text of the example.
std::string edited(std::string text, std::string_view from, std::string_view to) {
  // A missing piece is reported but does not stop the test, since the fatal assertions cannot be
  // used in a function that returns a value. The text then comes back unedited.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The message is compared whole in the first test below; in the test of mapped cells it is a
// beginning, and an empty one means that the text must be accepted.
struct RefusalCase {
  std::string name;
  std::string text;
  std::string message;
};

TEST(ImportRecords, RefusesWithTheReadersExactMessages) {
  const std::string import = *r::to_compact_text(example_import());
  const std::string row = *r::to_compact_text(example_import().rows->front());
  // The column is where the reader stood when it refused, often the last byte of the offending
  // piece. The two header row cases show it: 4294967296 has ten digits and 3.0 three characters,
  // so the columns 3638 and 3631 differ by seven. A missing field is noticed at the closing brace
  // of its object, as at byte 68 in the signed mapping. When both the file name and the summary
  // are absent, the file name is the one reported.
  const std::vector<RefusalCase> cases = {
      {"header row past 32 bits", edited(import, "\"headerRow\":3", "\"headerRow\":4294967296"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 3638"},
      {"header row as a float", edited(import, "\"headerRow\":3", "\"headerRow\":3.0"),
       "invalid type: floating point `3.0`, expected u32 at line 1 column 3631"},
      {"signed mapping given sign",
       R"({"amount":{"mode":"signed","amountColumn":2,"sign":"debit_positive"},"customRiskColumns":{}})",
       "missing field `positiveIs` at line 1 column 68"},
      {"classification in capitals", edited(row, "\"user_excluded\"}", "\"Ready\"}"),
       "unknown variant `Ready`, expected one of `ready`, `review`, `blocked`, "
       "`structural_excluded`, `user_excluded` at line 1 column 1675"},
      {"two description entries",
       edited(row, "{\"field\":\"debit_amount\"", "{\"field\":\"description\""),
       "originalMappedValues contains a duplicate mapped field at line 1 column 446"},
      {"bare custom risk", edited(row, "\"field\":\"description\"", "\"field\":\"custom_risk\""),
       "invalid type: unit variant, expected newtype variant at line 1 column 298"},
      {"third scope key",
       edited(import, "\"accountCodes\":[\"1000\"]", "\"accountCodes\":[\"1000\"],\"note\":1"),
       "unknown field `note`, expected `accountCodes` or `completeRows` at line 1 column 59"},
      {"amount basis with a note",
       R"({"dates":{},"customRisk":{},"sourceAmountBasis":{"version":"v","note":1}})",
       "unknown field `note`, expected one of `version`, `sourceFingerprint`, `sourceSheet`, "
       "`headerRow`, `debit`, `credit`, `cumulative`, `currency`, `units`, `denomination`, "
       "`selectionReason` at line 1 column 69"},
      {"import without file name and summary",
       edited(edited(import, "\"fileName\":\"ledger.xlsx\",", ""), "\"summary\":", "\"sumary\":"),
       "missing field `fileName` at line 1 column 6935"},
      {"thousands separator of two characters",
       edited(*r::to_compact_text(example_conventions()), "\"thousandsSeparator\":null",
              "\"thousandsSeparator\":\"..\""),
       "invalid value: string \"..\", expected a character at line 1 column 60"},
  };
  for (const RefusalCase& c : cases) {
    // The case's name selects the record type to read, and the first matching word wins. A new
    // case therefore needs a fitting word in its name, or it is read as a whole import.
    SCOPED_TRACE(c.name);
    Result<void> outcome = ok();
    if (c.name.find("mapping") != std::string::npos) {
      auto read = r::read_record_text<ColumnMapping>(c.text);
      if (!read) outcome = fail(read.error());
    } else if (c.name.find("classification") != std::string::npos ||
               c.name.find("description") != std::string::npos ||
               c.name.find("custom risk") != std::string::npos) {
      auto read = r::read_record_text<ImportedRow>(c.text);
      if (!read) outcome = fail(read.error());
    } else if (c.name.find("basis") != std::string::npos) {
      auto read = r::read_record_text<NormalizedFields>(c.text);
      if (!read) outcome = fail(read.error());
    } else if (c.name.find("separator") != std::string::npos) {
      auto read = r::read_record_text<ImportConventions>(c.text);
      if (!read) outcome = fail(read.error());
    } else {
      auto read = read_import_result_from_text(c.text);
      if (!read) outcome = fail(read.error());
    }
    ASSERT_FALSE(outcome) << c.text;
    EXPECT_EQ(outcome.error(), c.message);
  }
}

// A row's mapped cells are read straight from the text, entry by entry: the
// same row, or the same refusal at the same place, as reading its value.
TEST(ImportRecords, MappedCellsReadFromTextAsFromTheirValue) {
  const std::string row = *r::to_compact_text(example_import().rows->front());
  // Taken from the builder, so the count in the accepted cases follows the example row if that
  // gains or loses a cell.
  const std::size_t row_cells = example_import().rows->front().original_mapped_values.size();
  const std::string cells = "\"originalMappedValues\":";
  // This is the second entry of the written row; description stands before it. Renaming it to
  // description makes the duplicate, which is noticed at byte 446, the closing brace of this
  // entry.
  const std::string first_entry = "{\"field\":\"debit_amount\"";
  // The row with its cells' array (no array stands inside it) replaced.
  const auto with_cells = [&](std::string_view replacement) {
    // Points at the opening bracket, just past the key and colon. The text before it and the text
    // after the closing bracket are kept, so the replacement brings its own brackets or braces.
    const std::size_t from = row.find(cells) + cells.size();
    const std::size_t to = row.find(']', from) + 1;
    return row.substr(0, from) + std::string(replacement) + row.substr(to);
  };
  // In the last case the row has two faults: a repeated cell and, much later, a wrong closing
  // bracket. Reading by way of a value meets the broken text first, as no value exists until the
  // whole text has parsed. The direct reader passes the repeated cell earlier but must still
  // report the fault of the text, so that both give one answer.
  const std::vector<RefusalCase> cases = {
      {"as written", row, ""},
      {"spaced", edited(row, cells + "[", cells + " [ \n "), ""},
      {"two description entries", edited(row, first_entry, "{\"field\":\"description\""),
       "originalMappedValues contains a duplicate mapped field at line 1 column 446"},
      {"no cells", with_cells("[]"), ""},
      {"the cells as an object", with_cells("{}"), "invalid type: map, expected a sequence"},
      {"an entry of a number", edited(row, cells + "[", cells + "[7,"), "invalid type: integer `7`"},
      {"an entry without its value", edited(row, first_entry, "{\"field\":\"credit_amount\"}," + first_entry),
       "missing field `value`"},
      {"an unknown field name", edited(row, first_entry, "{\"field\":\"debit\""), "unknown variant `debit`"},
      {"a fault of the text after a repeated cell",
       edited(edited(row, first_entry, "{\"field\":\"description\""), "\"user_excluded\"}", "\"user_excluded\"]"),
       "expected"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto from_value = r::read_record_text<ImportedRow>(c.text);
    auto from_text = r::read_record_from_text<ImportedRow>(c.text);
    if (c.message.empty()) {
      ASSERT_TRUE(from_value) << from_value.error();
      ASSERT_TRUE(from_text) << from_text.error();
      EXPECT_EQ(*from_text, *from_value);
      // The replaced array is empty; the other accepted cases change nothing but spacing and keep
      // the full number of cells.
      EXPECT_EQ(from_text->original_mapped_values.size(), c.name == "no cells" ? 0u : row_cells);
      continue;
    }
    ASSERT_FALSE(from_value);
    ASSERT_FALSE(from_text);
    // The two refusals must agree in full, position included, while the table gives just the start
    // of the text, which saves working out a column for most cases.
    EXPECT_EQ(from_text.error(), from_value.error());
    EXPECT_EQ(from_value.error().substr(0, c.message.size()), c.message);
  }
}

TEST(ImportRecords, RefusesPositionalAndRepeatedFormsWithTheReadersTexts) {
  const ImportedRow row = example_import().rows->front();
  // The positional form of a row: identity, cells, normalized fields, issues and two empty
  // decisions. The seventh element, the classification, is left out, so the refusal comes at the
  // closing bracket, the last byte of the text.
  const std::string six = "[" + *r::to_compact_text(row.identity) + ",[]," +
                          *r::to_compact_text(row.normalized) + ",[],null,null]";
  struct Case {
    std::string name;
    Result<void> outcome;
    std::string message;
  };
  // Drops the record and keeps the error, so that results of different record types fit in one
  // table. An accepted text becomes a success, which the loop reports as a failure of the test.
  const auto refused = [](auto result) -> Result<void> {
    if (result) return ok();
    return fail(std::move(result).error());
  };
  // The amount array has two elements, but the first is the tag that selects the form, so the
  // message counts one where two are needed. Array forms can be too long as well as too short: a
  // decision takes four elements and is refused with five. That case is read from a value, which
  // has no text positions, so its message names no line or column.
  const std::vector<Case> cases = {
      {"signed amount given as a short array",
       refused(r::read_record_from_text<ColumnMapping>(
           R"({"amount":["signed",2],"customRiskColumns":{}})")),
       "invalid length 1, expected struct Signed with 2 elements at line 1 column 22"},
      {"row of six elements", refused(r::read_record_from_text<ImportedRow>(six)),
       "invalid length 6, expected struct ImportedRow with 7 elements at line 1 column " +
           std::to_string(six.size())},
      {"description twice in text",
       refused(r::read_record_from_text<ImportIssue>(
           R"({"code":"blank_row","severity":"review","message":"m","message":"n"})")),
       "duplicate field `message` at line 1 column 63"},
      {"decision of five elements from a value",
       refused(r::read_record_from_value<RowDecision>(
           *json::read_strict_json_value(R"([1,"r","a","t","x"])"))),
       "invalid length 5, expected fewer elements in array"},
      {"import of a string", refused(read_import_result_from_text(R"("x")")),
       "invalid type: string \"x\", expected struct ImportResult at line 1 column 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.outcome);
    EXPECT_EQ(c.outcome.error(), c.message);
  }
}

// The reader accepts more forms than the writer produces, and this test fixes what each lenient
// form becomes when it is written again.
TEST(ImportRecords, AcceptsTheLenientFormsAndWritesTheirOwnRuleBack) {
  struct Lenient {
    std::string name;
    std::string text;
    std::string written;
  };
  // A name may also be given as an object with a null, as in the severity structural. The amount's
  // mode may come after the columns it governs, so these must be kept until it is known;
  // amountColumn does not belong to the debit and credit form and is dropped. Custom columns come
  // back ordered by name, and the repeated ZAR is written once. The decimal separator here is one
  // character of three bytes, so its length must not be judged in bytes.
  const std::vector<Lenient> cases = {
      {"fixed field as an object with null",
       R"({"code":"blank_row","severity":{"structural":null},"field":{"description":null},"message":"m","note":[1]})",
       R"({"code":"blank_row","severity":"structural","field":"description","message":"m"})"},
      {"field left out", R"({"code":"blank_row","severity":"review","message":"m"})",
       R"({"code":"blank_row","severity":"review","field":null,"message":"m"})"},
      {"mapping defaults and mode last",
       R"({"amount":{"debitColumn":1,"creditColumn":2,"sign":"debit_positive","amountColumn":7,"mode":"debit_credit"},"customRiskColumns":{"Zeta":9,"Alpha":3}})",
       R"({"accountAssignment":{"mode":"columns"},"rowJoin":{"mode":"one_row_per_transaction"},"amount":{"mode":"debit_credit","debitColumn":1,"creditColumn":2,"sign":"debit_positive"},"transactionDate":null,"postingDate":null,"documentDate":null,"journalNumber":null,"documentNumber":null,"batchNumber":null,"description":null,"accountCode":null,"accountName":null,"counterparty":null,"counterpartyCode":null,"preparer":null,"sourceType":null,"branch":null,"costCentre":null,"currency":null,"runningBalance":null,"customGroupKey":null,"customRiskColumns":{"Alpha":3,"Zeta":9}})"},
      {"indicator sets and tokens collapse",
       R"({"decimal":{"decimalSeparator":"’"},"acceptedCurrencyTokens":["ZAR","R","ZAR"],"dates":{"convention":"iso_only","outsideRangeAction":"structural_exclude"}})",
       R"({"decimal":{"decimalSeparator":"’","thousandsSeparator":null},"acceptedCurrencyTokens":["R","ZAR"],"dates":{"convention":"iso_only","requiredField":null,"expectedFrom":null,"expectedTo":null,"outsideRangeAction":"structural_exclude"}})"},
  };
  for (const Lenient& c : cases) {
    SCOPED_TRACE(c.name);
    std::string written;
    // The name selects the record type here too: field for an issue, mapping for a column mapping,
    // and anything else is read as conventions.
    if (c.name.find("field") != std::string::npos) {
      auto read = r::read_record_text<ImportIssue>(c.text);
      ASSERT_TRUE(read) << read.error();
      written = *r::to_compact_text(*read);
    } else if (c.name.find("mapping") != std::string::npos) {
      auto read = r::read_record_text<ColumnMapping>(c.text);
      ASSERT_TRUE(read) << read.error();
      written = *r::to_compact_text(*read);
    } else {
      auto read = r::read_record_text<ImportConventions>(c.text);
      ASSERT_TRUE(read) << read.error();
      written = *r::to_compact_text(*read);
    }
    EXPECT_EQ(written, c.written);
  }
}

TEST(ImportRecords, SourceRowIdentifierIsTheFramedDigest) {
  // A literal digest holds the scheme itself in place. The comparisons in the loop below rebuild
  // the digest from the same hashing code, so they would not notice a change made there.
  EXPECT_EQ(compute_source_row_id(
                "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "GL", 12),
            "6d35bae3112602916bd2608e6726859d705c888b72a2c1a6761988c80c312eaa");
  EXPECT_NE(compute_source_row_id("e3b0", "GL", 12), compute_source_row_id("e3b0", "GL", 13));
  // Both calls join to the same characters, e3b0GL12. They differ just because each part is framed
  // before hashing, which keeps a letter from moving between the fingerprint and the sheet name
  // unnoticed.
  EXPECT_NE(compute_source_row_id("e3b0G", "L", 12), compute_source_row_id("e3b0", "GL", 12));

  // One sheet's identifiers made from one shared digest: each row's is the
  // framed digest of its own number in decimal, and only that text matches.
  const std::string workbook(64, 'e');
  const SourceRowIds ids(workbook, "GL");
  // The numbers cover zero, the step from one decimal digit to two, and the largest 32-bit value.
  // For that last one, n + 1 below wraps round to 0, which still gives another row's identifier.
  for (std::uint32_t n : {0U, 1U, 9U, 10U, 12U, 1048576U, 4294967295U}) {
    SCOPED_TRACE(n);
    core::Sha256Stream framed;
    // The order of the parts belongs to the identifier: the version tag, the workbook fingerprint,
    // the sheet name, and the row number as decimal text.
    for (const std::string& part : {std::string("audit-source-row-v1"), workbook, std::string("GL"), std::to_string(n)}) {
      framed.update_framed(part);
    }
    const std::string expected = *framed.finish();
    EXPECT_EQ(ids.id(n), expected);
    EXPECT_EQ(compute_source_row_id(workbook, "GL", n), expected);
    EXPECT_TRUE(ids.matches(n, expected));
    std::string upper = expected;
    // The cast to unsigned char comes first because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A match must be exact: one character short, one too many, capitals, empty text and the
    // identifier of a neighbouring row are refused alike.
    for (const std::string& other : {expected.substr(0, 63), expected + "0", upper, std::string(), ids.id(n + 1)}) {
      EXPECT_FALSE(ids.matches(n, other)) << other;
    }
  }
}

TEST(ImportRecords, RowStatusFollowsDecisionsThenSeverities) {
  const auto issue = [](ImportIssueSeverity s) {
    return ImportIssue{ImportIssueCode::BlankRow, s, std::nullopt, ""};
  };
  using S = ImportIssueSeverity;
  using C = RowClassification;
  struct Case {
    std::vector<ImportIssue> issues;
    bool excluded;
    bool overridden;
    C expected;
  };
  // The user's exclusion outranks the rest. A structural issue then excludes the row, even beside
  // a blocking one, unless it is overridden. With the override, a blocking issue still blocks, and
  // a structural issue alone leaves the row for review, not ready. An issue that merely asks for
  // the user's decision does not hold the row back.
  const std::vector<Case> cases = {
      {{}, false, false, C::Ready},
      {{issue(S::UserDecision)}, false, false, C::Ready},
      {{issue(S::Structural)}, false, true, C::Review},
      {{issue(S::Structural), issue(S::Blocked)}, false, true, C::Blocked},
      {{issue(S::Structural), issue(S::Blocked)}, false, false, C::StructuralExcluded},
      {{issue(S::Structural), issue(S::Blocked)}, true, false, C::UserExcluded},
      {{issue(S::Review)}, false, false, C::Review},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(row_status(cases[i].issues, cases[i].excluded, cases[i].overridden),
              cases[i].expected)
        << "case " << i;
  }
}

TEST(ImportRecords, MappedFieldNamesInMessages) {
  EXPECT_EQ(mapped_field_message_name(fixed(MappedFieldKind::DebitCreditIndicator)),
            "DebitCreditIndicator");
  EXPECT_EQ(mapped_field_message_name(custom_risk(std::string("a\"b\\\t\n\r\0c\x01", 10))),
            "CustomRisk(\"a\\\"b\\\\\\t\\n\\r\\0c\\u{1}\")");
}

TEST(ImportRecords, ProbesFindLegacyEvidenceAndCompactedReferences) {
  // An import counts as a reference when it has a row count but no rows, and a population when it
  // has a unit count but no units. Here f1 counts once, because its second holder still carries a
  // rows array, though an empty one.
  auto document = json::read_strict_json_value(
      R"({"a": {"fullImportFingerprint": "f1", "import": {"rowCount": 3}}, "b": [{"fullImportFingerprint": "f1", "import": {"rowCount": 3, "rows": []}}, {"populationFingerprint": "p1", "unitCount": 2}]})");
  ASSERT_TRUE(document);
  EXPECT_EQ(count_compacted_evidence_references(*document),
            (std::map<std::string, std::uint64_t>{{"f1", 1}, {"p1", 1}}));
  // Rows of null count as absent, so f1 is found twice here. The holder with an empty fingerprint
  // is left out, as there is nothing to look its rows up by.
  auto with_null = json::read_strict_json_value(
      R"({"a": {"fullImportFingerprint": "f1", "import": {"rowCount": 3}}, "b": [{"fullImportFingerprint": "f1", "import": {"rowCount": 3, "rows": null}}, {"fullImportFingerprint": "", "import": {"rowCount": 1}}]})");
  ASSERT_TRUE(with_null);
  EXPECT_EQ(count_compacted_evidence_references(*with_null),
            (std::map<std::string, std::uint64_t>{{"f1", 2}}));

  // The presence of the member is enough: its value is null here, and it lies inside an object
  // within an array.
  auto legacy = json::read_strict_json_value(R"({"p": [{"x": {"legacyAlignmentAccountScope": null}}]})");
  auto plain = json::read_strict_json_value(R"({"import": {"importVersion": "audit-import-preflight-v3"}})");
  ASSERT_TRUE(legacy && plain);
  EXPECT_TRUE(holds_legacy_alignment_evidence(*legacy));
  EXPECT_FALSE(holds_legacy_alignment_evidence(*plain));
}

// Gives each ledger test an empty folder named after the test, so that tests run side by side do
// not share files. It is cleared before use as well as afterwards, because a run that was cut
// short may have left files behind.
class LedgerWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("ledvik-ledger-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  static std::string read(const std::filesystem::path& p) {
    // Binary mode keeps the bytes as they are on disk, since the tests compare the file exactly.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
};

TEST_F(LedgerWriter, MovesRowsIntoOneSortedLineWithTheEvidenceStore) {
  const auto path = dir_ / "ledger.json";
  // Both accepted imports share the fingerprint f1: the store keeps the rows met first, n 1, and
  // the second set, n 2, gives way to the same reference. The stated count of 9 is replaced by the
  // number of rows found, 1. An empty fingerprint cannot serve as a key, so those rows stay
  // inline. The empty population still gets an entry, p1, and a unit count of 0.
  const std::string text = R"({
  "schema": "x",
  "accepted": {"fullImportFingerprint": "f1", "import": {"rows": [{"n": 1}], "rowCount": 9}},
  "again": {"fullImportFingerprint": "f1", "import": {"rows": [{"n": 2}]}},
  "empty": {"fullImportFingerprint": "", "import": {"rows": [{"n": 3}]}},
  "population": {"populationFingerprint": "p1", "units": []}
})";
  auto written = write_engagement_ledger_body_json(path, text);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(read(path),
            R"({"accepted":{"fullImportFingerprint":"f1","import":{"rowCount":1}},"again":{"fullImportFingerprint":"f1","import":{"rowCount":1}},"empty":{"fullImportFingerprint":"","import":{"rows":[{"n":3}]}},"evidenceStore":{"f1":[{"n":1}],"p1":[]},"population":{"populationFingerprint":"p1","unitCount":0},"schema":"x"})");
}

TEST_F(LedgerWriter, KeepsSignedArtifactsInline) {
  const auto path = dir_ / "ledger.json";
  // The signedSourcePopulation member alone, even as an empty object, keeps the rows in place
  // although the fingerprint could serve as a key. No evidence store is written, but the members
  // are still sorted by name.
  auto written = write_engagement_ledger_body_json(
      path, R"({"accepted": {"fullImportFingerprint": "f1", "import": {"signedSourcePopulation": {}, "rows": [1]}}})");
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(read(path),
            R"({"accepted":{"fullImportFingerprint":"f1","import":{"rows":[1],"signedSourcePopulation":{}}}})");
}

TEST_F(LedgerWriter, RefusesBadTextAndAFailedReplaceLeavingTheOldFile) {
  const auto path = dir_ / "ledger.json";
  ASSERT_TRUE(write_engagement_ledger_body_json(path, R"({"old": true})"));
  auto bad = write_engagement_ledger_body_json(path, R"({"a": 1, "a": 2})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "AUDIT_LEDGER_SERIALISATION_FAILED");
  EXPECT_EQ(bad.error().message.rfind("Validated project JSON could not be prepared: ", 0), 0U);
  // The text is checked before the file is touched, so the earlier content remains, in the compact
  // form in which it was written.
  EXPECT_EQ(read(path), R"({"old":true})");

  // A folder in the target's place cannot be replaced by a file.
  const auto blocked = dir_ / "blocked.json";
  // The inner folder makes the target non-empty, which rules out replacing it as an empty
  // directory.
  std::filesystem::create_directories(blocked / "inside");
  auto failed = write_engagement_ledger_body_json(blocked, R"({"new": true})");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "AUDIT_LEDGER_ATOMIC_WRITE_FAILED");
  EXPECT_EQ(failed.error().message.rfind("The project could not be written safely: Cannot replace file: ", 0), 0U)
      << failed.error().message;
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
  // The two entries are ledger.json and blocked.json; a third would be a temporary file left
  // behind by the failed write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

TEST(ConfirmedLedgerRecords, WritesThirteenMembersAtMost) {
  core::interchange::GeneralLedgerRecord record;
  record.account_code = "1000";
  record.account_name = "Bank";
  record.signed_amount = "-5";
  // An empty text is still a value: it is written as an empty string, whereas the date and
  // reference, which are not set, become null.
  record.debit_as_shown = "";
  record.source_row_identity.workbook_fingerprint.hex = "ab";
  record.source_row_identity.sheet_name = "GL";
  record.source_row_identity.original_row_number = 2;
  record.source_row_identity.normalized_row_id = "ab:GL:2";
  // The contra account and the person who entered the record are filled in to show that they do
  // not reach the written form.
  record.contra_account = "2000";
  record.entered_by = "AB";
  const std::vector<core::interchange::GeneralLedgerRecord> records = {record};
  // The function under test writes a named member, not a whole document, so the object around it
  // has to be opened and closed here.
  const auto write = [](std::span<const core::interchange::GeneralLedgerRecord> list) {
    json::TextWriter out(json::TextStyle::Compact);
    out.begin_object();
    write_confirmed_ledger_records(out, list);
    out.end_object();
    return *std::move(out).finish();
  };
  EXPECT_EQ(write({}), R"({"records":[]})");
  EXPECT_EQ(write(records),
            R"({"records":[{"accountCode":"1000","accountName":"Bank","accountCodeSynthesised":false,"date":null,"reference":null,"description":null,"sourceType":null,"signedAmount":"-5","debitAsShown":"","sourceRowIdentity":{"workbookFingerprint":"ab","sheetName":"GL","originalRowNumber":2,"continuationRows":[],"normalizedRowId":"ab:GL:2"}}]})");
}


// The row identity reads from its array form wherever a record holds it: an
// imported row, a population line and a selected unit's source rows; each
// rewrites the identity as its object form.
TEST(RowIdentityForms, EveryHolderReadsTheArrayForm) {
  // Five elements in the order of the object's members below; the empty array stands for the
  // continuation rows and must be present to keep the identifier in fifth place.
  const std::string array = R"(["w","GL",7,[],"w:GL:7"])";
  const std::string object =
      R"({"workbookFingerprint":"w","sheetName":"GL","originalRowNumber":7,"continuationRows":[],"normalizedRowId":"w:GL:7"})";
  // The tail shared by the row texts. It begins with a comma and ends with the brace that closes
  // the row, so what is put before it must open the object and leave it open.
  const std::string rest =
      R"(,"normalized":{"dates":{},"customRisk":{}},"issues":[],"userExclusionDecision":null,"structuralInclusionOverride":null,"classification":"ready"})";
  // Reads one text by both routes, directly and through a parsed value, and expects equal records.
  // The readers are passed in because the record type differs from call to call; a fatal assertion
  // leaves this lambda, not the whole test.
  const auto both = [](const std::string& text, const std::string& written, auto read_text, auto read_value) {
    SCOPED_TRACE(text);
    auto from_text = read_text(text);
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(*r::to_compact_text(*from_text), written);
    auto from_value = read_value(*json::read_strict_json_value(text));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, *from_text);
  };
  // The input gives the normalized fields in short form, but they are written with their defaults
  // filled in. The expected text therefore takes that part from an empty record and resumes the
  // shared tail at the issues.
  both(R"({"identity":)" + array + R"(,"originalMappedValues":[])" + rest,
       R"({"identity":)" + object + R"(,"originalMappedValues":[],"normalized":)" +
           *r::to_compact_text(NormalizedFields{}) + rest.substr(rest.find(R"(,"issues")")),
       [](const std::string& t) { return r::read_record_from_text<ImportedRow>(t); },
       [](const json::Value& v) { return r::read_record_from_value<ImportedRow>(v); });
  // A population line has the same shape without the mapped cells.
  both(R"({"identity":)" + array + rest,
       R"({"identity":)" + object + R"(,"normalized":)" + *r::to_compact_text(NormalizedFields{}) +
           rest.substr(rest.find(R"(,"issues")")),
       [](const std::string& t) { return r::read_record_from_text<PopulationLine>(t); },
       [](const json::Value& v) { return r::read_record_from_value<PopulationLine>(v); });
  // The text stops inside the unit's list of source rows. The three closing brackets added below
  // end that list, the unit and the list of units, in that order.
  const std::string unit = R"(["u","manual_addition",["manual_addition"],[["entire_population"]],"1.5",[)";
  auto units = r::read_from_text(run::selected_units_codec, "[" + unit + array + "]]]");
  ASSERT_TRUE(units) << units.error();
  ASSERT_EQ(units->size(), 1u);
  ASSERT_EQ(units->front().underlying_source_rows.size(), 1u);
  EXPECT_EQ(*r::to_compact_text(units->front().underlying_source_rows.front()), object);
  // A four-element identity lacks its normalizedRowId.
  auto short_row = r::read_record_from_text<ImportedRow>(R"({"identity":["w","GL",7,[]],"originalMappedValues":[])" + rest);
  // The message speaks of 6 elements although the form with five reads above, so that number is
  // not the least that is accepted. Column 27 is the closing bracket of the identity, where the
  // missing element is noticed.
  ASSERT_FALSE(short_row);
  EXPECT_EQ(short_row.error(), "invalid length 4, expected struct SourceIdentity with 6 elements at line 1 column 27");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
