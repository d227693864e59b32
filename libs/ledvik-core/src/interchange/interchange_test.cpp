/*
 * Checks the exact text of written interchange packets, their return from text unchanged, and
 * which missing, null or unknown members a reader accepts. plain_file and plain_packet hold one
 * and the same packet, as a structure and as text, so a change to either needs the same change in
 * the other. The writing tests start from the structure and set more members on it; most reading
 * tests swap one fragment of the text through packet_with and parse the result with read_text.
 * Each test builds its own copy, so no test depends on another having run.
 */
#include "ledvik/core/interchange/interchange.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::core::interchange {
namespace {
namespace LEDVIK_UNITY_ID {

// The row id is made from the same fingerprint, sheet and row as the other members, so they agree:
// row 12 gives `1a2b:GL:12`, as plain_packet spells it.
SourceIdentity identity_at(std::uint32_t row) {
  SourceIdentity id;
  id.workbook_fingerprint = NativeFingerprint{"1a2b"};
  id.sheet_name = "GL";
  id.original_row_number = row;
  id.normalized_row_id = normalized_row_id(id.workbook_fingerprint, "GL", row);
  return id;
}

// Members not set here show both ways of writing an absent value: date, sourceType and the period
// come out as null, while dateRole, csvRecords and amountEvidence are left out altogether.
InterchangeFile plain_file() {
  InterchangeFile file;
  file.version = std::string(version_plain);
  GeneralLedgerRecord r;
  r.account_code = "1000";
  r.account_name = "Bank";
  r.reference = "INV 7";
  // The quotes, backslash and line feed must be escaped by the writer, while the two UTF-8 bytes
  // of é must pass through as they are.
  r.description = "Say \"hi\" \\ \nCaf\xC3\xA9";
  // Amounts are text, not numbers: `1500.50` here and `1500.5` below must each keep their own
  // spelling.
  r.signed_amount = "1500.50";
  r.debit_as_shown = "1500.5";
  // An empty text is a value of its own: it is written as "" and is neither null nor left out.
  r.credit_as_shown = "";
  r.source_row_identity = identity_at(12);
  file.records.push_back(r);
  file.summary.interchange_version = file.version;
  file.summary.accounts = 1;
  file.summary.transactions = 1;
  file.summary.debit_total = "1500.5";
  file.summary.credit_total = "0";
  file.summary.balanced = false;
  file.summary.accounts_without_running_balance = 1;
  // Given out of name order on purpose of the check: plain_packet lists AUDIT_TRAIL_TOTAL before
  // OPENING_BALANCE. The counts 2 and 1 make the discarded_total of 3.
  file.summary.discarded = {{"OPENING_BALANCE", 2}, {"AUDIT_TRAIL_TOTAL", 1}};
  file.summary.discarded_total = 3;
  return file;
}

// In a raw string the backslashes stand for themselves, so `\n` inside the description is the
// two-character JSON escape, not a line break. Spacing, member order and the lack of a final line
// break are all compared. The reading tests look up fragments of this text, so rewording a line
// here can break them too.
constexpr std::string_view plain_packet = R"({
  "version": "ledvik-gl-interchange-v1",
  "records": [
    {
      "accountCode": "1000",
      "accountName": "Bank",
      "accountCodeSynthesised": false,
      "date": null,
      "reference": "INV 7",
      "description": "Say \"hi\" \\ \nCafé",
      "sourceType": null,
      "signedAmount": "1500.50",
      "debitAsShown": "1500.5",
      "creditAsShown": "",
      "sourceRowIdentity": {
        "workbookFingerprint": "1a2b",
        "sheetName": "GL",
        "originalRowNumber": 12,
        "continuationRows": [],
        "normalizedRowId": "1a2b:GL:12"
      }
    }
  ],
  "summary": {
    "interchangeVersion": "ledvik-gl-interchange-v1",
    "accounts": 1,
    "transactions": 1,
    "periodFrom": null,
    "periodTo": null,
    "debitTotal": "1500.5",
    "creditTotal": "0",
    "balanced": false,
    "zeroAmountTransactions": 0,
    "accountsReconciled": 0,
    "accountsDiverged": 0,
    "accountsWithoutRunningBalance": 1,
    "reconciliationComplete": false,
    "discarded": {
      "AUDIT_TRAIL_TOTAL": 1,
      "OPENING_BALANCE": 2
    },
    "discardedTotal": 3,
    "blocked": 0,
    "synthesisedAccountCodes": 0
  }
})";

// The second writing starts from a newly built file, so equal bytes also show that the output
// depends on the content alone.
TEST(InterchangePacket, PlainPacketIsWrittenByteForByte) {
  auto bytes = write_interchange_packet(plain_file());
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(*bytes, plain_packet);
  auto again = write_interchange_packet(plain_file());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *bytes);
}

// The expected fragments include line breaks, indents and commas, so they pin which member follows
// which as well as the values.
TEST(InterchangePacket, OptionalMembersAppearOnlyWithValues) {
  InterchangeFile file = plain_file();
  file.version = std::string(version_amount_basis);
  file.summary.interchange_version = file.version;
  file.summary.period_from = "2024-03-01";
  file.summary.period_to = "2024-03-31";
  file.summary.discarded.clear();
  file.summary.discarded_total = 0;
  // The reference stays good only while no record is added to the vector, since growth could move
  // the record.
  GeneralLedgerRecord& r = file.records[0];
  r.date = "2024-03-31";
  r.date_role = "posting";
  r.description = "Fees";
  r.source_row_identity.continuation_rows = {13, 14};
  // The first numbers, 12, 13 and 14, match the record's row and its two continuation rows.
  r.source_row_identity.csv_records = {CsvRecordSource{12, 12, 13, 300, 340},
                                       CsvRecordSource{13, 14, 14, 341, 360},
                                       CsvRecordSource{14, 15, 15, 361, 380}};
  AmountEvidence evidence;
  evidence.source_row = 12;
  // Differs from the sheet `GL` used in the identity and the basis, so finding `Feb` below proves
  // the evidence's own sheet was written.
  evidence.source_sheet = "Feb";
  evidence.column_shift = 2;
  evidence.cells = {AmountCell{5, "Debit", "1500.5"}, AmountCell{6, "Credit", ""}};
  r.amount_evidence = evidence;
  r.transaction_number = "T-9";
  // The version is not set here, yet both texts below must carry `ledvik-gl-amount-basis-v1`.
  AmountBasis basis;
  basis.source_fingerprint = NativeFingerprint{"1a2b"};
  basis.source_sheet = "GL";
  basis.header_row = 1;
  basis.debit = AmountColumn{3, "Debit"};
  basis.credit = AmountColumn{4, "Credit"};
  basis.currency = "ZAR";
  file.amount_basis = basis;

  auto bytes = write_interchange_packet(file);
  ASSERT_TRUE(bytes) << bytes.error();
  const std::string& text = *bytes;
  EXPECT_NE(text.find("\"date\": \"2024-03-31\",\n      \"dateRole\": \"posting\","), std::string::npos);
  EXPECT_NE(text.find("\"continuationRows\": [\n          13,\n          14\n        ],"),
            std::string::npos);
  EXPECT_NE(text.find("\"csvRecords\": ["), std::string::npos);
  // No comma after the 2: columnShift is the last member of the evidence.
  EXPECT_NE(text.find("\"sourceSheet\": \"Feb\",\n        \"columnShift\": 2\n"), std::string::npos);
  // The missing comma shows that nothing follows transactionNumber in the record while the contra
  // account and enteredBy are unset.
  EXPECT_NE(text.find("\"transactionNumber\": \"T-9\"\n"), std::string::npos);
  // The whole packet is searched, so these absence checks hold only while no value in the test
  // data contains the same word.
  EXPECT_EQ(text.find("contraAccount"), std::string::npos);
  EXPECT_EQ(text.find("enteredBy"), std::string::npos);
  EXPECT_NE(text.find("\"discarded\": {},"), std::string::npos);
  EXPECT_NE(text.find("\"periodFrom\": \"2024-03-01\""), std::string::npos);
  // amountBasis closes the packet; optional basis members are left out.
  EXPECT_NE(text.find("\"amountBasis\": {\n    \"version\": \"ledvik-gl-amount-basis-v1\","),
            std::string::npos);
  EXPECT_EQ(text.find("cumulative"), std::string::npos);
  EXPECT_EQ(text.find("selectionReason"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\"currency\": \"ZAR\"\n  }\n}"));

  // The compact form keeps the member order of the packet and drops all white space, and unset
  // optional members are left out here as well.
  auto compact = amount_basis_compact_json(basis);
  ASSERT_TRUE(compact);
  EXPECT_EQ(*compact,
            R"({"version":"ledvik-gl-amount-basis-v1","sourceFingerprint":"1a2b","sourceSheet":"GL",)"
            R"("headerRow":1,"debit":{"column":3,"header":"Debit"},"credit":{"column":4,"header":"Credit"},)"
            R"("currency":"ZAR"})");
}

// A population, when there is one, must be the very first member, ahead of the version; the last
// check shows that the version leads when there is none.
TEST(InterchangePacket, PopulationsComeFirst) {
  InterchangeFile signed_file = plain_file();
  signed_file.version = std::string(version_signed_amount);
  SignedPopulation population;
  population.source_path = "/clients/gl.csv";
  population.signed_amount_basis.version = "ledvik-gl-signed-amount-basis-v2";
  signed_file.signed_source_population = population;
  auto signed_bytes = write_interchange_packet(signed_file);
  ASSERT_TRUE(signed_bytes) << signed_bytes.error();
  EXPECT_TRUE(signed_bytes->starts_with("{\n  \"signedSourcePopulation\": {\n"));

  InterchangeFile legacy_file = plain_file();
  legacy_file.version = std::string(version_legacy_alignment);
  legacy_file.legacy_alignment_population = LegacyPopulation{};
  auto legacy_bytes = write_interchange_packet(legacy_file);
  ASSERT_TRUE(legacy_bytes) << legacy_bytes.error();
  EXPECT_TRUE(legacy_bytes->starts_with("{\n  \"legacyAlignmentPopulation\": {\n"));

  EXPECT_TRUE(write_interchange_packet(plain_file())->starts_with("{\n  \"version\": "));
}

// Goes round by two ways: through text and the strict parser, then through the value alone. If
// only the first fails, the trouble lies in the writing or parsing of text rather than in the
// conversion to and from a value.
TEST(InterchangePacket, RoundTripsThroughValueAndText) {
  InterchangeFile file = plain_file();
  file.records.push_back(file.records[0]);
  // The second record gets its own row, id, date and enteredBy, so a reader that mixed up records
  // or carried a member over from one to the other would fail the comparison.
  file.records[1].source_row_identity = identity_at(20);
  file.records[1].date = "2024-01-02";
  file.records[1].entered_by = "ana";
  auto bytes = write_interchange_packet(file);
  ASSERT_TRUE(bytes);
  auto parsed = json::read_strict_json_value(*bytes);
  ASSERT_TRUE(parsed) << parsed.error();
  auto back = read_interchange_value(*parsed);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, file);
  // Equal structures could still be spelt differently, so the bytes are compared too.
  EXPECT_EQ(*write_interchange_packet(*back), *bytes);

  auto from_value = read_interchange_value(interchange_to_value(file));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(*from_value, file);
}

// Only the last extension of the last path part goes: `gl.2024.xlsx` keeps `.2024`, the dot in the
// folder `a.b` is left alone, and a name without an extension just gains the ending.
TEST(InterchangePacket, PacketPathReplacesTheLastExtension) {
  struct Case {
    std::string_view workbook;
    std::string_view packet;
  };
  for (const Case& c : std::vector<Case>{
           {"/c/cleaned-gl.xlsx", "/c/cleaned-gl.interchange.json"},
           {"/c/ledger", "/c/ledger.interchange.json"},
           {"/c/a.b/ledger", "/c/a.b/ledger.interchange.json"},
           {"/c/gl.2024.xlsx", "/c/gl.2024.interchange.json"},
           {"cleaned-gl.xlsx", "cleaned-gl.interchange.json"},
       }) {
    SCOPED_TRACE(c.workbook);
    EXPECT_EQ(packet_path_for_workbook(c.workbook), c.packet);
  }
}

// ---- Reading ------------------------------------------------------------------

std::string packet_with(std::string_view find, std::string_view replace) {
  // Works on a copy and replaces the first match only, so `find` must be long enough to hit the
  // intended place.
  std::string text(plain_packet);
  const std::size_t at = text.find(find);
  EXPECT_NE(at, std::string::npos) << find;
  // A fragment that is not found has already been recorded as a failure; replacing at npos would
  // throw, so the text is returned unchanged instead.
  if (at != std::string::npos) text.replace(at, find.size(), replace);
  return text;
}

Result<InterchangeFile> read_text(const std::string& text) {
  auto value = json::read_strict_json_value(text);
  // The prefix tells a replacement that broke the JSON itself from a packet the reader refused.
  if (!value) return fail("parse: " + value.error());
  return read_interchange_value(*value);
}

// Unknown members are ignored in the packet, record, identity and summary, unlike in the amount
// basis and evidence, which the next test covers. Some members may be missing, and some may be
// null; the cases that insert before the version also show that member order does not matter to
// the reader.
TEST(InterchangeReading, AcceptsWhatThePacketMayLeaveOut) {
  struct Case {
    std::string_view name;
    std::string_view find;
    std::string_view replace;
  };
  for (const Case& c : std::vector<Case>{
           {"extra top-level member", "  \"version\":", "  \"comment\": {\"x\": [1.5]},\n  \"version\":"},
           {"extra record member", "\"accountCode\": \"1000\",", "\"accountCode\": \"1000\", \"note\": 1,"},
           {"extra identity member", "\"sheetName\": \"GL\",", "\"sheetName\": \"GL\", \"x\": null,"},
           {"extra summary member", "\"accounts\": 1,", "\"accounts\": 1, \"more\": true,"},
           {"no debit as shown", "\"debitAsShown\": \"1500.5\",", ""},
           {"null evidence", "\"creditAsShown\": \"\",", "\"creditAsShown\": \"\", \"amountEvidence\": null,"},
           {"no continuation rows", "\"continuationRows\": [],", ""},
           {"no period start", "\"periodFrom\": null,", ""},
           {"null amount basis", "  \"version\":", "  \"amountBasis\": null,\n  \"version\":"},
           {"null signed population", "  \"version\":", "  \"signedSourcePopulation\": null,\n  \"version\":"},
       }) {
    SCOPED_TRACE(c.name);
    auto file = read_text(packet_with(c.find, c.replace));
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->records.size(), 1u);
  }
  // A missing debit must read as no value at all, not as the empty text that creditAsShown holds.
  auto no_debit = read_text(packet_with("\"debitAsShown\": \"1500.5\",", ""));
  ASSERT_TRUE(no_debit);
  EXPECT_FALSE(no_debit->records[0].debit_as_shown.has_value());
}

// Each case breaks one rule and must fail with the message for that rule, so a refusal for some
// other reason does not pass.
TEST(InterchangeReading, RefusesWhatThePacketMayNotHold) {
  struct Case {
    std::string_view name;
    std::string_view find;
    std::string_view replace;
    std::string_view message_part;
  };
  // Complete apart from `extra`, so the unknown member is what the reader must stumble on. It ends
  // in a comma because it is inserted ahead of another member.
  const std::string basis =
      R"("amountBasis": {"version": "v", "sourceFingerprint": "1a2b", "sourceSheet": "GL", "headerRow": 1,)"
      R"( "debit": {"column": 3, "header": "Debit"}, "credit": {"column": 4, "header": "Credit"},)"
      R"( "currency": "ZAR", "extra": 1},)";
  // Must be a named string: Case holds only views, and a temporary built inside the list could be
  // gone before the loop body reads it.
  const std::string basis_line = "  " + basis + "\n  \"version\":";
  // 4294967296 is one more than a u32 can hold, and 12.0 is refused for its spelling although its
  // value is whole. Renaming to recordsX or summaryX keeps the JSON well formed, and since unknown
  // members are ignored at that level, the error comes from the real member. A list such as
  // continuationRows may be missing but not null.
  for (const Case& c : std::vector<Case>{
           {"no synthesised flag", "\"accountCodeSynthesised\": false,", "", "missing field `accountCodeSynthesised`"},
           {"null continuation rows", "\"continuationRows\": [],", "\"continuationRows\": null,", "invalid type: null"},
           {"row above u32", "\"originalRowNumber\": 12,", "\"originalRowNumber\": 4294967296,", "expected u32"},
           {"negative row", "\"originalRowNumber\": 12,", "\"originalRowNumber\": -1,", "expected u32"},
           {"row written as float", "\"originalRowNumber\": 12,", "\"originalRowNumber\": 12.0,", "floating point"},
           {"no blocked count", "\"blocked\": 0,", "", "missing field `blocked`"},
           {"null summary count", "\"blocked\": 0,", "\"blocked\": null,", "invalid type: null"},
           {"discarded not counts", "\"OPENING_BALANCE\": 2", "\"OPENING_BALANCE\": \"2\"", "expected u64"},
           {"flag as text", "\"balanced\": false,", "\"balanced\": \"false\",", "expected a boolean"},
           {"null signed amount", "\"signedAmount\": \"1500.50\",", "\"signedAmount\": null,", "invalid type: null"},
           {"records not a list", "\"records\": [", "\"records\": 5, \"recordsX\": [", "expected a sequence"},
           {"no summary", "\"summary\": {", "\"summaryX\": {", "missing field `summary`"},
           {"amount basis with extra member", "  \"version\":", basis_line, "unknown field `extra`"},
           {"evidence with extra member", "\"creditAsShown\": \"\",",
            R"("creditAsShown": "", "amountEvidence": {"sourceRow": 12, "cells": [], "x": 1},)", "unknown field `x`"},
           {"null csv records", "\"continuationRows\": [],", "\"continuationRows\": [], \"csvRecords\": null,", "invalid type: null"},
       }) {
    SCOPED_TRACE(c.name);
    auto file = read_text(packet_with(c.find, c.replace));
    ASSERT_FALSE(file);
    EXPECT_NE(file.error().find(c.message_part), std::string::npos) << file.error();
  }
}

// The readers for parts of a packet must work on a value of their own, without a packet around it.
TEST(InterchangeReading, RecordReadersStandAlone) {
  // The `j` delimiter is needed because the headers contain `)"`, which would end an ordinary raw
  // string early.
  auto basis = json::read_strict_json_value(
      R"j({"version":"ledvik-gl-amount-basis-v1","sourceFingerprint":"f","sourceSheet":"GL","headerRow":2,)j"
      R"j("debit":{"column":1,"header":"Debit (ZAR)"},"credit":{"column":2,"header":"Credit (ZAR)"},)j"
      R"j("cumulative":null,"currency":"ZAR","units":null})j");
  ASSERT_TRUE(basis);
  auto read = read_amount_basis(*basis);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->header_row, 2u);
  EXPECT_FALSE(read->cumulative.has_value());

  auto identity = json::read_strict_json_value(
      R"({"workbookFingerprint":"f","sheetName":"GL","originalRowNumber":3,"normalizedRowId":"f:GL:3"})");
  ASSERT_TRUE(identity);
  auto id = read_record_source_identity(*identity);
  ASSERT_TRUE(id) << id.error();
  // Both lists are missing from the text above and must read as empty rather than as an error.
  EXPECT_TRUE(id->continuation_rows.empty());
  EXPECT_TRUE(id->csv_records.empty());

  // The container kinds are swapped: the records reader wants a list and gets an object, the
  // summary reader wants an object and gets a list.
  EXPECT_FALSE(read_general_ledger_records(json::Value(json::Object{})));
  EXPECT_FALSE(read_ledger_import_summary(json::Value(json::Array{})));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core::interchange
