/*
 * Checks that evidence records come back unchanged from reading and writing, and that bad input is
 * refused with exact words and positions. The text fixtures are built from one another, varied by
 * replacing a piece of text, and sent through Reader entries that hide the record type behind
 * plain functions, so that one table can cover many records. The later tests start from parsed
 * JSON values and spreadsheet-like rows instead, where field reading and the stricter exact
 * reading part ways. Fixtures and readers are set up at start-up in order of definition, so a new
 * one must follow whatever it uses.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

// ---- Fixtures: one of each record in its written (compact) form -------------

const std::string kDigest =
    R"({"algorithm":"sha256","hex":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"})";
// Built around kDigest as it stands, so a change to that fixture reaches each record that carries
// a digest.
const std::string kIdentity =
    R"({"nativeFingerprint":"4aa3e4b34416e6c9","sourceDigest":)" + kDigest + "}";
// The numbers are chosen so that `:31,` occurs once, which lets a test make startByte negative
// with a short replacement.
const std::string kCsvRecord =
    R"({"recordNumber":2,"startLine":2,"endLine":3,"startByte":31,"endByte":74})";
const std::string kCell = R"({"column":3,"header":"Amount","text":"-1 250.50"})";
const std::string kEvidence =
    R"({"sourceRow":2,"cells":[)" + kCell + R"(],"sourceSheet":"ledger","columnShift":1})";
// The smallest evidence that reads, and the base for many altered texts: `:2,`, `[]` and `}` each
// occur once in it, so a replacement cannot hit the wrong place.
const std::string kBareEvidence = R"({"sourceRow":2,"cells":[]})";
const std::string kProjected = R"({"debit":"0","credit":"1250.5","signed":"-1250.5"})";
// Holds the CSV record and the evidence word for word, which the two helpers below rely on to find
// and exchange them.
const std::string kSource = R"({"sourceFingerprint":"4aa3e4b34416e6c9","sourceDigest":)" + kDigest +
                            R"(,"sourceSheet":"ledger","sourceRow":2,"csvRecord":)" + kCsvRecord +
                            R"(,"amountEvidence":)" + kEvidence + "}";
const std::string kOccurrence = R"({"source":)" + kSource + R"(,"projected":)" + kProjected + "}";

// Swaps the evidence inside a full occurrence. The argument is raw JSON and need not be valid
// evidence. If kOccurrence no longer contained kEvidence, find would give npos and replace would
// throw std::out_of_range.
std::string occurrence_with_evidence(const std::string& evidence) {
  std::string text = kOccurrence;
  text.replace(text.find(kEvidence), kEvidence.size(), evidence);
  return text;
}
// Does the same for the CSV record. Any JSON may stand in its place, for example `null` to test a
// wrong type.
std::string occurrence_with_csv_record(const std::string& csv_record) {
  std::string text = kOccurrence;
  text.replace(text.find(kCsvRecord), kCsvRecord.size(), csv_record);
  return text;
}

const std::string kAmountColumn = R"({"column":3,"header":"Amount"})";
// The convention that carries data has to be an object: its single key names the variant, and the
// value holds the indicator column.
const std::string kIndicator =
    R"({"magnitudeDebitCreditIndicator":{"indicator":{"column":5,"header":"Dr/Cr"}}})";
// The convention is inserted as raw JSON, so a plain variant name must bring its own quotes, while
// an object goes in as it is.
std::string basis_with_convention(const std::string& convention) {
  return R"({"version":"ledvik-gl-signed-amount-basis-v2","sourceFingerprint":"4aa3e4b34416e6c9","sourceDigest":)" +
         kDigest + R"(,"sourceSheet":"ledger","headerRow":1,"amount":)" + kAmountColumn +
         R"(,"convention":)" + convention +
         R"(,"currency":"ZAR","denomination":{"column":4,"header":"Currency"},"selectionReason":"Signed Amount column beside a Currency column."})";
}
const std::string kBasis = basis_with_convention(R"("debitPositiveCreditNegative")");
const std::string kPopulation = R"({"signedAmountBasis":)" + kBasis + R"(,"occurrences":[)" +
                                kOccurrence + R"(],"sourcePath":"/papers/ledger.csv"})";

// Only the debit side is filled, and the missing credit is an explicit null. That is the written
// form, so it has to be part of the fixture.
const std::string kPosting =
    R"({"row":7,"date":"2024-03-01","reference":"INV001","description":"Sale","debit":"1250.5","credit":null,"displayedRunning":"1250.5","unchangedRunningContinuity":false})";
// A posting with neither side: both are null, the running balance repeats the 1250.5 of the
// posting above, and the continuity flag is true.
const std::string kCarryPosting =
    R"({"row":8,"date":"2024-03-02","reference":"-","description":"Carried","debit":null,"credit":null,"displayedRunning":"1250.5","unchangedRunningContinuity":true})";
// The label ends in a parenthesis followed by a quote, which would close a plain raw string, hence
// the j delimiter.
const std::string kBlock =
    R"j({"openingRow":6,"closingRow":9,"accountLabel":"1000 (Bank)","accountCode":"1000","accountName":"Bank","displayedRunningOrientation":-1,"postings":[)j" +
    kPosting + "," + kCarryPosting + "]}";
// The block is embedded word for word, so a test can take it out again and leave an empty `blocks`
// list.
const std::string kProof =
    R"({"version":1,"dayFirst":true,"headerRows":[4],"dateColumn":0,"referenceColumn":1,"descriptionColumn":2,"printedAmountColumns":[3,4,5],"physicalAmountColumns":[4,5,6],"blocks":[)" +
    kBlock + R"(],"furnitureRows":[1,2,3,4,5]})";
const std::string kLegacyPopulation =
    R"({"version":1,"sourcePath":"/papers/ledger.xls","sourceIdentity":)" + kIdentity +
    R"(,"proof":)" + kProof + "}";
const std::string kLegacyOccurrence =
    R"({"version":1,"sourceFingerprint":"4aa3e4b34416e6c9","accountCode":"1000","accountName":"Bank","openingRow":6,"closingRow":9,"displayedRunningOrientation":1,"posting":)" +
    kPosting + "}";

// Works on its own copy and changes only the first match. A needle that is not found fails the
// test, so a case cannot pass by accident on an unaltered fixture. Replacing `:2,` with `:-1,` in
// kBareEvidence gives `{"sourceRow":-1,"cells":[]}`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// " at line 1 column C" for the last byte of the first `needle` in `text`
// (after `after`, when given), so expected positions are found, not counted.
std::string at_end_of(std::string_view text, std::string_view needle, std::string_view after = {}) {
  // The search starts at the first byte of `after`, not behind it. In `{"column":3,"text":"5"}`
  // the needle `}` is found at index 22, and its length of 1 gives column 23.
  const std::size_t from = after.empty() ? 0 : text.find(after);
  const std::size_t at = text.find(needle, from);
  EXPECT_NE(at, std::string_view::npos) << needle;
  return " at line 1 column " + std::to_string(at + needle.size());
}

// Reads the record from text, then writes it back compact.
using Rewrite = std::function<Result<std::string>(std::string_view)>;
// Turns a record type into an ordinary function from text to text. Without this, each record would
// need a table and a loop of its own.
template <class T>
Rewrite rewrite(json::TextStyle style = json::TextStyle::Compact) {
  return [style](std::string_view text) -> Result<std::string> {
    // A refusal while reading becomes the result of the whole rewrite, with its words untouched;
    // the refusal table compares exactly that error.
    LEDVIK_TRY(auto record, records::read_record_text<T>(text));
    return records::to_text(record, style);
  };
}

// The name serves only the failure trace. Both functions read the same way and differ only in the
// style they write.
struct Reader {
  const char* name;
  Rewrite rewrite;         // compact
  Rewrite rewrite_pretty;  // the form documents are saved in
};

// The readers are named constants because the tables below keep references to them, and a
// temporary would not outlive the row that mentions it.
const Reader kDigestReader{"SourceDigest", rewrite<SourceDigest>(),
                           rewrite<SourceDigest>(json::TextStyle::Pretty)};
const Reader kIdentityReader{"SourceIdentity", rewrite<SourceIdentity>(),
                             rewrite<SourceIdentity>(json::TextStyle::Pretty)};
const Reader kCsvReader{"CsvRecordSource", rewrite<CsvRecordSource>(),
                        rewrite<CsvRecordSource>(json::TextStyle::Pretty)};
const Reader kCellReader{"AmountCell", rewrite<AmountCell>(),
                         rewrite<AmountCell>(json::TextStyle::Pretty)};
const Reader kEvidenceReader{"AmountEvidence", rewrite<AmountEvidence>(),
                             rewrite<AmountEvidence>(json::TextStyle::Pretty)};
const Reader kProjectionReader{"SignedProjection", rewrite<SignedProjection>(),
                               rewrite<SignedProjection>(json::TextStyle::Pretty)};
const Reader kSourceReader{"SignedSourceOccurrence", rewrite<SignedSourceOccurrence>(),
                           rewrite<SignedSourceOccurrence>(json::TextStyle::Pretty)};
const Reader kOccurrenceReader{"SignedOccurrence", rewrite<SignedOccurrence>(),
                               rewrite<SignedOccurrence>(json::TextStyle::Pretty)};
const Reader kColumnReader{"AmountColumn", rewrite<AmountColumn>(),
                           rewrite<AmountColumn>(json::TextStyle::Pretty)};
const Reader kBasisReader{"SignedAmountBasis", rewrite<SignedAmountBasis>(),
                          rewrite<SignedAmountBasis>(json::TextStyle::Pretty)};
const Reader kPopulationReader{"SignedPopulation", rewrite<SignedPopulation>(),
                               rewrite<SignedPopulation>(json::TextStyle::Pretty)};
const Reader kPostingReader{"PostingProof", rewrite<PostingProof>(),
                            rewrite<PostingProof>(json::TextStyle::Pretty)};
const Reader kBlockReader{"BlockProof", rewrite<BlockProof>(),
                          rewrite<BlockProof>(json::TextStyle::Pretty)};
const Reader kProofReader{"AlignmentProof", rewrite<AlignmentProof>(),
                          rewrite<AlignmentProof>(json::TextStyle::Pretty)};
const Reader kLegacyReader{"LegacyPopulation", rewrite<LegacyPopulation>(),
                           rewrite<LegacyPopulation>(json::TextStyle::Pretty)};
const Reader kLegacyOccurrenceReader{"LegacyOccurrence", rewrite<LegacyOccurrence>(),
                                     rewrite<LegacyOccurrence>(json::TextStyle::Pretty)};

// ---- Round trips ----------------------------------------------------------------

TEST(EvidenceRecords, EveryRecordComesBackByteForByte) {
  // Holds a reference to one of the constants above, which spares a copy of two function objects
  // for each row.
  struct Case {
    const Reader& reader;
    std::string text;
  };
  // Records with optional parts or lists appear more than once: evidence with and without its
  // optional members, both conventions, and a population and a proof whose lists are empty. Taking
  // kOccurrence out of kPopulation leaves `"occurrences":[]`, which must be written and not
  // dropped.
  const Case cases[] = {
      {kDigestReader, kDigest},
      {kIdentityReader, kIdentity},
      {kCsvReader, kCsvRecord},
      {kCellReader, kCell},
      {kEvidenceReader, kEvidence},
      {kEvidenceReader, kBareEvidence},
      {kProjectionReader, kProjected},
      {kSourceReader, kSource},
      {kOccurrenceReader, kOccurrence},
      {kColumnReader, kAmountColumn},
      {kBasisReader, kBasis},
      {kBasisReader, basis_with_convention(kIndicator)},
      {kPopulationReader, kPopulation},
      {kPopulationReader, replaced(kPopulation, kOccurrence, "")},
      {kPostingReader, kPosting},
      {kPostingReader, kCarryPosting},
      {kBlockReader, kBlock},
      {kProofReader, kProof},
      {kProofReader, replaced(kProof, kBlock, "")},
      {kLegacyReader, kLegacyPopulation},
      {kLegacyOccurrenceReader, kLegacyOccurrence},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reader.name) + " " + c.text);
    auto written = c.reader.rewrite(c.text);
    ASSERT_TRUE(written) << written.error();
    // Equality with the input works only because the fixtures are in written form already; texts
    // that change on the way belong in the next test.
    EXPECT_EQ(*written, c.text);
    // The pretty form comes back byte for byte too.
    auto pretty = c.reader.rewrite_pretty(c.text);
    ASSERT_TRUE(pretty) << pretty.error();
    // No pretty text is spelled out here. Instead the pretty form must reproduce itself when read
    // again, and the last check below ties it to the known compact text.
    auto pretty_again = c.reader.rewrite_pretty(*pretty);
    ASSERT_TRUE(pretty_again) << pretty_again.error();
    EXPECT_EQ(*pretty_again, *pretty);
    // value_or lets a refusal show up as a mismatch with the expected text, where dereferencing a
    // failed result would not.
    EXPECT_EQ(c.reader.rewrite(*pretty).value_or(std::string()), c.text);
  }
}

// These texts are all accepted, yet differ from what is written afterwards, so here the input and
// the expected output are kept apart.
TEST(EvidenceRecords, ReadingNormalisesToTheWrittenForm) {
  struct Case {
    const Reader& reader;
    std::string text;
    std::string written;
  };
  // The last row removes both sides from the carry posting, one replacement inside the other, and
  // expects the two nulls to come back in their written places.
  const Case cases[] = {
      // Member order on reading does not matter; white space neither.
      {kCellReader, R"({ "text": "5", "header": "Debit", "column": 0 })",
       R"({"column":0,"header":"Debit","text":"5"})"},
      // CsvRecordSource drops a member it does not know.
      {kCsvReader, replaced(kCsvRecord, "}", R"(,"lineEnding":"crlf"})"), kCsvRecord},
      // Optional evidence members: null sheet and a written 0 are left out.
      {kEvidenceReader, R"({"sourceRow":2,"cells":[],"sourceSheet":null,"columnShift":0})",
       kBareEvidence},
      // The unit convention also reads in its object form.
      {kBasisReader, basis_with_convention(R"({"debitPositiveCreditNegative":null})"), kBasis},
      // Absent posting sides are written as null.
      {kPostingReader,
       replaced(replaced(kCarryPosting, R"("debit":null,)", ""), R"("credit":null,)", ""),
       kCarryPosting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reader.name) + " " + c.text);
    auto written = c.reader.rewrite(c.text);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, c.written);
  }
}

// ---- Refusals -------------------------------------------------------------------

TEST(EvidenceRecords, RefusalsUseTheReadersWordsAndPositions) {
  // Each altered text breaks one rule and is kept in a variable, because the same string is needed
  // twice: as the input and to work out the expected column.
  struct Case {
    const Reader& reader;
    std::string text;
    std::string message;
  };
  // The second `source` is as valid as the first, so only the repeated name can be the reason for
  // the refusal.
  const std::string dup_source =
      R"({"source":)" + kSource + R"(,"source":)" + kSource + R"(,"projected":)" + kProjected + "}";
  const std::string no_header = R"({"column":3,"text":"5"})";
  // The extra member goes in before `projected`, so it is met while the record is still
  // incomplete, and the message must name it and not a missing member.
  const std::string extra_occurrence =
      replaced(kOccurrence, R"("projected":)", R"("note":1,"projected":)");
  const std::string sha_upper = replaced(kDigest, "sha256", "SHA256");
  // 5.0 is a whole number, but it is written as a float, and the way it is written decides.
  const std::string row_float = replaced(kBareEvidence, ":2,", ":5.0,");
  // 4294967296 is 2^32, one more than a u32 can hold, so this is the first value too large.
  const std::string row_wide = replaced(kBareEvidence, ":2,", ":4294967296,");
  const std::string row_negative = replaced(kBareEvidence, ":2,", ":-1,");
  const std::string csv_null = occurrence_with_csv_record("null");
  const std::string byte_negative = replaced(kCsvRecord, ":31,", ":-31,");
  const std::string cells_object = replaced(kBareEvidence, "[]", "{}");
  // A null shift is refused although a null sourceSheet is accepted: the two optional members do
  // not treat null alike.
  const std::string shift_null = replaced(kBareEvidence, "}", R"(,"columnShift":null})");
  // The first match is the population's own key at the start of the text, so the basis inside it
  // stays as it was.
  const std::string wrong_key =
      replaced(kPopulation, "signedAmountBasis", "sourceSignedAmountBasis");
  const std::string snake_key = replaced(kPopulation, "signedAmountBasis", "signed_amount_basis");
  // Names a variant that exists but needs data. The message must therefore speak of the variant's
  // form and not call the name unknown.
  const std::string bare_indicator = basis_with_convention(R"("magnitudeDebitCreditIndicator")");
  const std::string other_convention = basis_with_convention(R"("creditPositive")");
  // Puts the stray member inside the variant's body, which shows that unknown names are refused at
  // that depth too, with `indicator` as the only name allowed.
  const std::string indicator_extra = basis_with_convention(
      R"({"magnitudeDebitCreditIndicator":{"indicator":{"column":5,"header":"Dr/Cr"},"side":"D"}})");
  // Both keys are real variant names, so the refusal is about their number. It points at the brace
  // closing the convention, which the needle `null}` finds.
  const std::string two_conventions = basis_with_convention(
      R"({"debitPositiveCreditNegative":null,"magnitudeDebitCreditIndicator":null})");
  const std::string header_row_text = replaced(kBasis, R"("headerRow":1)", R"("headerRow":"1")");
  const std::string block_comment =
      replaced(kBlock, R"("postings")", R"("comment":"x","postings")");
  const std::string legacy_extra =
      replaced(kLegacyPopulation, R"("proof")", R"("notes":[],"proof")");
  // The opening bracket in the needle matters: furnitureRows ends in `3,4,5]` as well, but does
  // not contain `[3,4,5]`.
  const std::string printed_two = replaced(kProof, "[3,4,5]", "[3,4]");
  const std::string printed_four = replaced(kProof, "[3,4,5]", "[3,4,5,6]");
  // An i8 ends at 127, so 200 must be refused by width although it is an ordinary integer.
  const std::string orientation_200 = replaced(kBlock, ":-1,", ":200,");
  const std::string posting_no_row = replaced(kPosting, R"("row":7,)", "");
  const std::string posting_number = replaced(kPosting, R"("debit":"1250.5")", R"("debit":1250.5)");
  // The flag becomes 0, which must not pass for false. Its expected position is found with the
  // needle `:0`, whose last byte is the digit.
  const std::string posting_flag = replaced(kPosting, ":false}", ":0}");
  const std::string legacy_version =
      replaced(kLegacyOccurrence, R"("version":1)", R"("version":-1)");
  // Empties the source into an array of no elements, which is read as the positional form and
  // fails on its length, not on its type.
  const std::string source_list = replaced(kOccurrence, kSource, "[]");

  // Most positions are the last byte of the offending token: the closing quote of a name, the last
  // digit of a number or the closing bracket of a list. A missing member has no token of its own,
  // so the object's closing brace stands in for it.
  const Case cases[] = {
      // Missing member: at the object's closing brace.
      {kCellReader, no_header, "missing field `header`" + at_end_of(no_header, "}")},
      {kPostingReader, posting_no_row, "missing field `row`" + at_end_of(posting_no_row, "}")},
      // Repeated member: the strict reading refuses it before the record does.
      {kOccurrenceReader, dup_source,
       "Duplicate JSON object key is not supported" + at_end_of(dup_source, R"(,"source")")},
      // Unknown member: at the name's closing quote, naming the members.
      {kOccurrenceReader, extra_occurrence,
       "unknown field `note`, expected `source` or `projected`" +
           at_end_of(extra_occurrence, R"("note")")},
      {kPopulationReader, wrong_key,
       "unknown field `sourceSignedAmountBasis`, expected one of `signedAmountBasis`, "
       "`occurrences`, `sourcePath`" +
           at_end_of(wrong_key, R"("sourceSignedAmountBasis")")},
      {kPopulationReader, snake_key,
       "unknown field `signed_amount_basis`, expected one of `signedAmountBasis`, `occurrences`, "
       "`sourcePath`" +
           at_end_of(snake_key, R"("signed_amount_basis")")},
      {kBasisReader, indicator_extra,
       "unknown field `side`, expected `indicator`" + at_end_of(indicator_extra, R"("side")")},
      {kBlockReader, block_comment,
       "unknown field `comment`, expected one of `openingRow`, `closingRow`, `accountLabel`, "
       "`accountCode`, `accountName`, `displayedRunningOrientation`, `postings`" +
           at_end_of(block_comment, R"("comment")")},
      {kLegacyReader, legacy_extra,
       "unknown field `notes`, expected one of `version`, `sourcePath`, `sourceIdentity`, `proof`" +
           at_end_of(legacy_extra, R"("notes")")},
      // Integers: floats refused even when whole, widths enforced.
      {kEvidenceReader, row_float,
       "invalid type: floating point `5.0`, expected u32" + at_end_of(row_float, "5.0")},
      {kEvidenceReader, row_wide,
       "invalid value: integer `4294967296`, expected u32" + at_end_of(row_wide, "4294967296")},
      {kEvidenceReader, row_negative,
       "invalid value: integer `-1`, expected u32" + at_end_of(row_negative, "-1")},
      {kCsvReader, byte_negative,
       "invalid value: integer `-31`, expected u64" + at_end_of(byte_negative, "-31")},
      {kBlockReader, orientation_200,
       "invalid value: integer `200`, expected i8" + at_end_of(orientation_200, "200")},
      {kLegacyOccurrenceReader, legacy_version,
       "invalid value: integer `-1`, expected u32" + at_end_of(legacy_version, "-1")},
      // Wrong types.
      {kOccurrenceReader, csv_null,
       "invalid type: null, expected struct CsvRecordSource" + at_end_of(csv_null, "null")},
      // An array is the positional form, here of no elements.
      {kOccurrenceReader, source_list,
       "invalid length 0, expected struct SignedSourceOccurrence with 6 elements" +
           at_end_of(source_list, "[]")},
      {kEvidenceReader, cells_object,
       "invalid type: map, expected a sequence" + at_end_of(cells_object, "{}")},
      {kEvidenceReader, shift_null,
       "invalid type: null, expected u32" + at_end_of(shift_null, "null")},
      {kBasisReader, header_row_text,
       "invalid type: string \"1\", expected u32" + at_end_of(header_row_text, R"("1")")},
      {kPostingReader, posting_number,
       "invalid type: floating point `1250.5`, expected a string" +
           at_end_of(posting_number, "1250.5")},
      {kPostingReader, posting_flag,
       "invalid type: integer `0`, expected a boolean" + at_end_of(posting_flag, ":0")},
      {kProofReader, printed_two,
       "invalid length 2, expected an array of length 3" + at_end_of(printed_two, "[3,4]")},
      {kProofReader, printed_four,
       "invalid length 4, expected an array of length 3" + at_end_of(printed_four, "[3,4,5,6]")},
      // Variants.
      {kDigestReader, sha_upper,
       "unknown variant `SHA256`, expected `sha256`" + at_end_of(sha_upper, R"("SHA256")")},
      {kBasisReader, other_convention,
       "unknown variant `creditPositive`, expected `debitPositiveCreditNegative` or "
       "`magnitudeDebitCreditIndicator`" +
           at_end_of(other_convention, R"("creditPositive")")},
      {kBasisReader, bare_indicator,
       "invalid type: unit variant, expected struct variant "
       "SignedConvention::MagnitudeDebitCreditIndicator" +
           at_end_of(bare_indicator, R"("magnitudeDebitCreditIndicator")")},
      {kBasisReader, two_conventions,
       "invalid value: map, expected map with a single key" + at_end_of(two_conventions, "null}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reader.name) + " " + c.text);
    auto written = c.reader.rewrite(c.text);
    // The written text is streamed only when the assertion fails, which is the case in which there
    // is a value to show.
    ASSERT_FALSE(written) << *written;
    EXPECT_EQ(written.error(), c.message);
  }
}

// ---- Signed occurrences as stored evidence --------------------------------------

json::Value parsed(std::string_view text) {
  // Reports a broken fixture through EXPECT and then hands back a default value, so the caller
  // never works with a failed result.
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value) << value.error();
  return value ? *value : json::Value();
}

TEST(SignedOccurrenceEvidence, ExactReadingRefusesWhatTheWriterWouldNotWrite) {
  struct Case {
    const char* what;
    std::string text;
    bool field_rules;  // signed_occurrence_from_value accepts it
    bool exact;        // read_signed_occurrence_exact accepts it
  };
  // The rows marked true and false separate the two readings: an unknown csvRecord member, a shift
  // of 0 and a null sheet all read by the field rules, but are gone once the record is written
  // again. An unknown member at the top is refused by both.
  const Case cases[] = {
      {"written form", kOccurrence, true, true},
      {"no optional evidence members", occurrence_with_evidence(kBareEvidence), true, true},
      {"empty cells", occurrence_with_evidence(kBareEvidence), true, true},
      {"unknown csvRecord member",
       occurrence_with_csv_record(replaced(kCsvRecord, "}", R"(,"x":1})")), true, false},
      {"columnShift written as 0",
       occurrence_with_evidence(R"({"sourceRow":2,"cells":[],"columnShift":0})"), true, false},
      {"sourceSheet as null",
       occurrence_with_evidence(R"({"sourceRow":2,"cells":[],"sourceSheet":null})"), true, false},
      {"unknown top-level member",
       replaced(kOccurrence, R"("projected":)", R"("x":1,"projected":)"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const json::Value value = parsed(c.text);
    EXPECT_EQ(signed_occurrence_from_value(value).has_value(), c.field_rules);
    auto exact = read_signed_occurrence_exact(value);
    EXPECT_EQ(exact.has_value(), c.exact);
    // The fixed message belongs to texts whose fields read but whose exact form does not match.
    // The row that fails both ways is left out, since its error comes from a field rule.
    if (c.field_rules && !c.exact) {
      EXPECT_EQ(exact.error(), "Signed occurrence contains unsupported literal evidence.");
    }
  }
}

TEST(SignedOccurrenceEvidence, ValueFormsOfTheWriters) {
  auto occurrence = signed_occurrence_from_value(parsed(kOccurrence));
  ASSERT_TRUE(occurrence) << occurrence.error();
  // One value from each part of the occurrence, including a number and a signed amount kept as
  // text, to catch a member read into the wrong place.
  EXPECT_EQ(occurrence->source.source_fingerprint.hex, "4aa3e4b34416e6c9");
  EXPECT_EQ(occurrence->source.amount_evidence.column_shift, 1u);
  EXPECT_EQ(occurrence->projected.signed_value, "-1250.5");
  // Compared as JSON values and not as text, because a value prints its members in name order, as
  // the end of this test shows, while the fixtures use the written order.
  EXPECT_TRUE(records::same_json(signed_occurrence_to_value(*occurrence), parsed(kOccurrence)));
  EXPECT_TRUE(records::same_json(amount_evidence_to_value(occurrence->source.amount_evidence),
                                 parsed(kEvidence)));
  EXPECT_TRUE(records::same_json(csv_record_source_to_value(occurrence->source.csv_record),
                                 parsed(kCsvRecord)));
  // The in-memory value keeps its members in name order.
  auto text = json::to_compact_text(csv_record_source_to_value(occurrence->source.csv_record));
  ASSERT_TRUE(text);
  // This is kCsvRecord with the same five numbers, but endByte now comes first and startLine last.
  EXPECT_EQ(*text, R"({"endByte":74,"endLine":3,"recordNumber":2,"startByte":31,"startLine":2})");
}

TEST(SignedOccurrenceEvidence, RowsGiveEveryOccurrenceOrTheFirstFailure) {
  // `"sourceRow":2` also occurs inside the evidence. With `"csvRecord"` in the needle, only the
  // occurrence's own row becomes 3 and the evidence keeps its 2.
  const std::string second =
      replaced(kOccurrence, R"("sourceRow":2,"csvRecord")", R"("sourceRow":3,"csvRecord")");
  using Rows = std::vector<std::vector<std::string>>;
  {
    // Starting at index 2 passes over the title and the basis row. Only the first cell of each row
    // is read: `ignored` is not JSON and still causes no error.
    const Rows rows{{"title"}, {"basis", "x"}, {kOccurrence, "ignored"}, {second}};
    auto read = read_signed_occurrences_from_rows(rows, 2);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), 2u);
    // Results keep the order of the rows: index 1 of the result is the row at index 3.
    EXPECT_EQ((*read)[1].source.source_row, 3u);
  }
  {
    // The field rules, not the exact reading: a written 0 shift is accepted here.
    const Rows rows{{occurrence_with_evidence(R"({"sourceRow":2,"cells":[],"columnShift":0})")}};
    EXPECT_TRUE(read_signed_occurrences_from_rows(rows, 0));
  }
  struct Case {
    const char* what;
    std::string cell;
    std::string message;
  };
  // This text also lacks `projected`, yet the repeated name is what gets reported, because the
  // strict JSON reading comes before the record's own rules.
  const std::string dup = R"({"source":)" + kSource + R"(,"source":)" + kSource + "}";
  const Case failures[] = {
      {"not JSON", "Amount", "expected value at line 1 column 1"},
      {"repeated member", dup,
       "Duplicate JSON object key is not supported" +
           at_end_of(dup, R"(,"source")", "amountEvidence")},
      {"not an occurrence", "true",
       "invalid type: boolean `true`, expected struct SignedOccurrence at line 1 column 4"},
      {"an empty positional form", "[]",
       "invalid length 0, expected struct SignedOccurrence with 2 elements at line 1 column 2"},
  };
  for (const Case& f : failures) {
    SCOPED_TRACE(f.what);
    // The bad cell stands between two good ones. The call must fail as a whole with that cell's
    // message, and neither return the first occurrence nor move on to the third.
    const Rows rows{{kOccurrence}, {f.cell}, {second}};
    auto read = read_signed_occurrences_from_rows(rows, 0);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), f.message);
  }
}

TEST(SignedOccurrenceEvidence, AmountCellsEqualComparesColumnHeaderAndText) {
  // Two cells, so that the changes below can touch the first, the last and the length of the list.
  const std::vector<AmountCell> a{{3, "Amount", "5"}, {4, "Currency", "ZAR"}};
  std::vector<AmountCell> b = a;
  EXPECT_TRUE(amount_cells_equal(a, b));
  // A single trailing blank makes the texts differ: nothing is trimmed before comparing.
  b[1].text = "ZAR ";
  EXPECT_FALSE(amount_cells_equal(a, b));
  // Starts again from a fresh copy, so that each check sees exactly one difference.
  b = a;
  b[0].column = 2;
  EXPECT_FALSE(amount_cells_equal(a, b));
  b = a;
  // What is left is a true prefix of the other list, so comparing only the cells both have would
  // wrongly call them equal.
  b.pop_back();
  EXPECT_FALSE(amount_cells_equal(a, b));
}

// ---- Stored signed rows ---------------------------------------------------------

json::Value stored_row(std::string_view code, const std::string& occurrence = kOccurrence) {
  // The code is placed between quotes without escaping, so blanks are fine but a quote or
  // backslash would break the JSON.
  return parsed(R"({"rowNumber":1,"normalized":{"accountCode":")" + std::string(code) +
                R"(","sourceSignedOccurrence":)" + occurrence + "}}");
}

TEST(SignedRows, SelectionByAccountCodeIsExact) {
  // Only rows 0, 3 and 7 hold codes the tests ask for. The padded codes must not match, and the
  // number 4000, a `normalized` that is a string and a row that is not an object are passed over
  // without an error.
  const std::vector<json::Value> rows{stored_row("4000"),
                                      stored_row(" 4000"),
                                      stored_row("4000 "),
                                      stored_row("5000"),
                                      parsed(R"({"normalized":{"accountCode":4000}})"),
                                      parsed(R"({"normalized":"4000"})"),
                                      parsed(R"("4000")"),
                                      stored_row("1000")};
  // Not in ascending order on purpose: the result still follows the rows, so 4000 from row 0 comes
  // before 5000 from row 3.
  const std::vector<std::string> plain{"5000", "4000"};
  // In ascending order for the sorted variant. The result again follows the rows and not the
  // codes: 4000 from row 0 comes first, 1000 from row 7 second.
  const std::vector<std::string> sorted{"1000", "4000"};
  auto by_plain = rows_with_account_codes(rows, plain);
  ASSERT_EQ(by_plain.size(), 2u);
  EXPECT_EQ(by_plain[0], rows[0]);
  EXPECT_EQ(by_plain[1], rows[3]);
  auto by_sorted = rows_with_sorted_account_codes(rows, sorted);
  ASSERT_EQ(by_sorted.size(), 2u);
  EXPECT_EQ(by_sorted[0], rows[0]);
  EXPECT_EQ(by_sorted[1], rows[7]);
}

TEST(SignedRows, ScopeCodes) {
  struct Case {
    std::string elements;
    std::vector<std::string> codes;  // empty with `refused`
    bool refused;
  };
  // An empty list is accepted, and codes keep their given order. One empty, numeric or null
  // element refuses the whole list, even after good codes.
  const Case cases[] = {
      {R"([])", {}, false},
      {R"(["4000","1000"])", {"4000", "1000"}, false},
      {R"(["4000","1000",""])", {}, true},
      {R"(["4000",4100])", {}, true},
      {R"([null])", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elements);
    const json::Value elements = parsed(c.elements);
    // The caller supplies the message, and each kind of bad element returns it word for word.
    // Dereferencing as_array() relies on every text in the table being a JSON array.
    auto codes = read_scope_codes(*elements.as_array(), "Invalid signed account scope code.");
    if (c.refused) {
      ASSERT_FALSE(codes);
      EXPECT_EQ(codes.error(), "Invalid signed account scope code.");
    } else {
      ASSERT_TRUE(codes) << codes.error();
      EXPECT_EQ(*codes, c.codes);
    }
  }
}

TEST(SignedRows, RowOccurrencesAreReadExactly) {
  {
    // Two rows with the same occurrence are both returned, so repeated occurrences are not merged.
    const std::vector<json::Value> rows{stored_row("4000"), stored_row("5000")};
    auto read = read_row_signed_occurrences(rows);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->size(), 2u);
  }
  struct Case {
    const char* what;
    json::Value row;
    std::string message;
  };
  // The shift of 0 that read_signed_occurrences_from_rows accepts is refused here, because stored
  // rows go through the exact reading. A missing occurrence is reported as a null, and so is one
  // that cannot be reached because `normalized` is a list; neither message has a position.
  const Case cases[] = {
      {"columnShift written as 0",
       stored_row("4000",
                  occurrence_with_evidence(R"({"sourceRow":2,"cells":[],"columnShift":0})")),
       "Signed occurrence contains unsupported literal evidence."},
      {"no occurrence", parsed(R"({"normalized":{"accountCode":"4000"}})"),
       "invalid type: null, expected struct SignedOccurrence"},
      {"no normalized object", parsed(R"({"normalized":[]})"),
       "invalid type: null, expected struct SignedOccurrence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A good row comes first, so the test also shows that one bad row fails the whole call and no
    // partial list is returned.
    const std::vector<json::Value> rows{stored_row("4000"), c.row};
    auto read = read_row_signed_occurrences(rows);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.message);
  }
}

// ---- Legacy populations -----------------------------------------------------------

TEST(LegacyPopulationRecords, ValueRoundTripKeepsArraysAndPrintsInNameOrder) {
  auto population = read_legacy_population_from_value(parsed(kLegacyPopulation));
  ASSERT_TRUE(population) << population.error();
  ASSERT_EQ(population->proof.blocks.size(), 1u);
  const BlockProof& block = population->proof.blocks[0];
  EXPECT_EQ(block.displayed_running_orientation, -1);
  ASSERT_EQ(block.postings.size(), 2u);
  // The two postings cover both states of an optional side: the first has a debit text, the second
  // a null credit that must read as no value.
  EXPECT_EQ(block.postings[0].debit, std::optional<std::string>("1250.5"));
  EXPECT_FALSE(block.postings[1].credit.has_value());
  // The parentheses around the array are needed: without them the preprocessor would split the
  // macro's arguments at the commas between the braces.
  EXPECT_EQ(population->proof.physical_amount_columns, (std::array<std::uint32_t, 3>{4, 5, 6}));

  const json::Value written = legacy_population_to_value(*population);
  // Goes through the value once more, so a member lost or altered by legacy_population_to_value
  // shows up as unequal records.
  auto again = read_legacy_population_from_value(written);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *population);

  auto text = json::to_compact_text(written);
  ASSERT_TRUE(text);
  // rfind with position 0 can match only at the start, which makes this a prefix test. In name
  // order `proof` comes before `sourceIdentity`, and `blocks` and `accountCode` lead their own
  // objects.
  EXPECT_EQ(text->rfind(R"({"proof":{"blocks":[{"accountCode":"1000",)", 0), 0u) << *text;

  auto occurrence = read_legacy_occurrence_from_value(parsed(kLegacyOccurrence));
  ASSERT_TRUE(occurrence) << occurrence.error();
  EXPECT_TRUE(
      records::same_json(legacy_occurrence_to_value(*occurrence), parsed(kLegacyOccurrence)));
}

TEST(LegacyPopulationRecords, NestedReadersOfTheProof) {
  // The same block twice still gives two entries: the reader neither merges equal blocks nor
  // refuses them.
  auto blocks = read_block_proofs_from_value(parsed("[" + kBlock + "," + kBlock + "]"));
  ASSERT_TRUE(blocks) << blocks.error();
  EXPECT_EQ(blocks->size(), 2u);
  auto postings = read_posting_proofs_from_value(parsed("[" + kPosting + "]"));
  ASSERT_TRUE(postings) << postings.error();
  EXPECT_EQ(postings->front().reference, "INV001");
  // The value comes from parsed text and keeps its position, so the refusal names column 4, the
  // last letter of `null`.
  auto posting = read_posting_proof_from_value(parsed("null"));
  ASSERT_FALSE(posting);
  EXPECT_EQ(posting.error(), "invalid type: null, expected struct PostingProof at line 1 column 4");
  auto proof = read_alignment_proof_from_value(parsed(kProof));
  ASSERT_TRUE(proof) << proof.error();
  // As with the column triple above, the extra parentheses keep the commas of the list away from
  // the macro.
  EXPECT_EQ(proof->furniture_rows, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core
