// The other forms an evidence record reads from: the array of its values in
// written order, and the digest's algorithm as a single-key object. Each is
// read through every reader (straight from text, by way of the text's value,
// from a parsed value or a command's arguments, and as a stored document's
// value), must give the record of its object form, and write that form's
// compact bytes; arrays of other lengths are refused in the readers' words.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = records;

// ---- Fixtures: the object form (as written) beside its other forms -------------

const std::string kHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// Object fixtures list their members in written order without white space, because forms()
// compares the writer's output with these very strings. Larger fixtures are concatenated from
// smaller ones at start-up, so each must be defined after the ones it uses.
const std::string kDigest = R"({"algorithm":"sha256","hex":")" + kHex + R"("})";
// The array twin keeps the order of the object's members and drops their names.
const std::string kDigestArray = R"(["sha256",")" + kHex + R"("])";
const std::string kIdentity = R"({"nativeFingerprint":"1f","sourceDigest":)" + kDigest + "}";
const std::string kCsvRecord =
    R"({"recordNumber":1,"startLine":2,"endLine":3,"startByte":4,"endByte":5})";
// The blank inside the amount must survive: the cell's text is carried as a string and written
// back as it stood.
const std::string kCell = R"({"column":3,"header":"Amount","text":"-1 250.50"})";
const std::string kCellArray = R"([3,"Amount","-1 250.50"])";
const std::string kEvidence =
    R"({"sourceRow":7,"cells":[)" + kCell + R"(],"sourceSheet":"ledger","columnShift":1})";
// The elements are sourceRow, cells, sourceSheet and columnShift. The shift is 1 because a shift
// of 0 is not written, and the object form could then not come back byte for byte.
const std::string kEvidenceArray = R"([7,[)" + kCellArray + R"(],"ledger",1])";
const std::string kProjected = R"({"debit":"0","credit":"1250.5","signed":"-1250.5"})";
const std::string kProjectedArray = R"(["0","1250.5","-1250.5"])";
const std::string kSource = R"({"sourceFingerprint":"1f","sourceDigest":)" + kDigest +
                            R"(,"sourceSheet":"ledger","sourceRow":1,"csvRecord":)" + kCsvRecord +
                            R"(,"amountEvidence":)" + kEvidence + "}";
// Positional at each depth: the digest, the CSV record and the evidence with its cell are arrays
// inside the array.
const std::string kSourceArray =
    R"(["1f",)" + kDigestArray + R"(,"ledger",1,[1,2,3,4,5],)" + kEvidenceArray + "]";
const std::string kOccurrence = R"({"source":)" + kSource + R"(,"projected":)" + kProjected + "}";
const std::string kOccurrenceArray = "[" + kSourceArray + "," + kProjectedArray + "]";

const std::string kColumn = R"({"column":3,"header":"Amount"})";
const std::string kDenomination = R"({"column":4,"header":"Currency"})";
const std::string kReason = "Signed Amount column beside a Currency column.";
const std::string kBasis =
    R"({"version":"ledvik-gl-signed-amount-basis-v2","sourceFingerprint":"1f","sourceDigest":)" +
    kDigest + R"(,"sourceSheet":"ledger","headerRow":1,"amount":)" + kColumn +
    R"(,"convention":{"magnitudeDebitCreditIndicator":{"indicator":{"column":5,"header":"Dr/Cr"}}},"currency":"ZAR","denomination":)" +
    kDenomination + R"(,"selectionReason":")" + kReason + R"("})";
// The convention stays an object keyed by its variant's name even in the array form; only what the
// key holds turns positional. `[[5,"Dr/Cr"]]` is the variant's one-member list, and its single
// element is the indicator column as a pair.
const std::string kBasisArray =
    R"(["ledvik-gl-signed-amount-basis-v2","1f",)" + kDigestArray +
    R"(,"ledger",1,[3,"Amount"],{"magnitudeDebitCreditIndicator":[[5,"Dr/Cr"]]},"ZAR",[4,"Currency"],")" +
    kReason + R"("])";
const std::string kPopulation = R"({"signedAmountBasis":)" + kBasis + R"(,"occurrences":[)" +
                                kOccurrence + R"(],"sourcePath":"/papers/ledger.csv"})";
const std::string kPopulationArray =
    "[" + kBasisArray + ",[" + kOccurrenceArray + R"(],"/papers/ledger.csv"])";

// The empty credit side is written as null here, whereas the optional members of the amount
// evidence are left out when they have nothing to say.
const std::string kPosting =
    R"({"row":7,"date":"2024-03-01","reference":"INV001","description":"Sale","debit":"1250.5","credit":null,"displayedRunning":"1250.5","unchangedRunningContinuity":false})";
const std::string kPostingArray =
    R"([7,"2024-03-01","INV001","Sale","1250.5",null,"1250.5",false])";
// The j delimiter is needed because the label `1000 (Bank)` followed by its closing quote contains
// the two characters that would end a plain raw string.
const std::string kBlock =
    R"j({"openingRow":6,"closingRow":9,"accountLabel":"1000 (Bank)","accountCode":"1000","accountName":"Bank","displayedRunningOrientation":-1,"postings":[)j" +
    kPosting + "]}";
const std::string kBlockArray =
    R"j([6,9,"1000 (Bank)","1000","Bank",-1,[)j" + kPostingArray + "]]";
const std::string kProof =
    R"({"version":1,"dayFirst":true,"headerRows":[4],"dateColumn":0,"referenceColumn":1,"descriptionColumn":2,"printedAmountColumns":[3,4,5],"physicalAmountColumns":[4,5,6],"blocks":[)" +
    kBlock + R"(],"furnitureRows":[1,2,3,4,5]})";
// Ten elements for ten members. The two column triples differ, [3,4,5] printed and [4,5,6]
// physical, so a reader that swapped these neighbours would not give the record of the object
// form.
const std::string kProofArray = "[1,true,[4],0,1,2,[3,4,5],[4,5,6],[" + kBlockArray + "],[1,2,3,4,5]]";
const std::string kLegacy = R"({"version":1,"sourcePath":"/papers/ledger.xls","sourceIdentity":)" +
                            kIdentity + R"(,"proof":)" + kProof + "}";
const std::string kLegacyArray =
    R"([1,"/papers/ledger.xls",["1f",)" + kDigestArray + "]," + kProofArray + "]";
// The posting is the last member and is shared with the block fixture, while the orientation is 1
// here and -1 there, so both signs are read.
const std::string kLegacyOccurrence =
    R"({"version":1,"sourceFingerprint":"1f","accountCode":"1000","accountName":"Bank","openingRow":6,"closingRow":9,"displayedRunningOrientation":1,"posting":)" +
    kPosting + "}";
const std::string kLegacyOccurrenceArray =
    R"([1,"1f","1000","Bank",6,9,1,)" + kPostingArray + "]";

// An empty continuationRows is written as `[]`, but an empty csvRecords is left out. The forms
// that must read as this row rely on both halves of that rule.
const std::string kRow =
    R"({"workbookFingerprint":"w","sheetName":"GL","originalRowNumber":7,"continuationRows":[],"normalizedRowId":"w:GL:7"})";
// The counterpart with both lists filled, which makes csvRecords appear as the sixth and last
// member.
const std::string kCsvRow =
    R"({"workbookFingerprint":"w","sheetName":"GL","originalRowNumber":7,"continuationRows":[8],"normalizedRowId":"w:GL:7","csvRecords":[)" +
    kCsvRecord + "]}";
const std::string kAmountBasis =
    R"({"version":"ledvik-gl-amount-basis-v1","sourceFingerprint":"f","sourceSheet":"GL","headerRow":1,"debit":{"column":1,"header":"Debit"},"credit":{"column":2,"header":"Credit"},"currency":"ZAR"})";
// All eleven members are present, so no place in the array form is left to a null or an early end.
const std::string kFullAmountBasis =
    R"({"version":"ledvik-gl-amount-basis-v1","sourceFingerprint":"f","sourceSheet":"GL","headerRow":1,"debit":{"column":1,"header":"Debit"},"credit":{"column":2,"header":"Credit"},"cumulative":{"column":3,"header":"Balance"},"currency":"ZAR","units":"R","denomination":)" +
    kDenomination + R"(,"selectionReason":"Debit and Credit columns."})";
// The first six elements with the bracket still open and a comma at the end. Each use appends
// cumulative, currency and whatever follows, and closes the array itself.
const std::string kAmountBasisHead =
    R"(["ledvik-gl-amount-basis-v1","f","GL",1,[1,"Debit"],[2,"Credit"],)";

// ---- Reading every form through every reader ------------------------------------

json::Value parsed(std::string_view text) {
  // A fixture that is not valid JSON fails the test here with the reader's own words. EXPECT does
  // not leave the function, so the fallback value keeps the return from dereferencing a failed
  // result.
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value) << value.error();
  return value ? *value : json::Value();
}

// What each reader made of one text.
template <class T>
struct Reads {
  Result<T> from_text;
  Result<T> from_parsed_text;
  Result<T> from_value;  // a parsed value, as a command's arguments arrive
  Result<T> stored;      // a stored document's value, with its positions
};

template <class T>
Reads<T> read_everywhere(std::string_view text) {
  // One parsed value serves both value readers, so any difference between their answers comes from
  // the readers themselves. The braces below fill Reads in member order: text, parsed text, value,
  // stored.
  const json::Value value = parsed(text);
  return {r::read_record_from_text<T>(text), r::read_record_from_parsed_text<T>(text),
          r::read_record_from_value<T>(value), r::read_record<T>(value)};
}

// One record: its object form and the other forms that must read as it.
using Check = std::function<void()>;
// Builds a check to be run later, which lets one table hold rows for different record types. The
// lambda returns nothing, as the ASSERT macros require, and a failed ASSERT ends only its own row.
template <class T>
Check forms(const char* name, const std::string& object, std::vector<std::string> others) {
  // Captures by copy, because the strings passed in are often temporaries that are gone by the
  // time the check runs.
  return [=] {
    SCOPED_TRACE(name);
    auto expected = r::read_record_from_text<T>(object);
    ASSERT_TRUE(expected) << expected.error();
    // Settles the baseline first: a fixture that is not already in written form stops the row here
    // instead of failing once for each other form and reader.
    ASSERT_EQ(*r::to_compact_text(*expected), object);  // the object form as written
    for (const std::string& other : others) {
      SCOPED_TRACE(other);
      Reads<T> reads = read_everywhere<T>(other);
      // Pairs each result with a label for the trace, and points at the results instead of copying
      // them.
      const std::pair<const char*, Result<T>*> each[] = {{"text", &reads.from_text},
                                                         {"parsed text", &reads.from_parsed_text},
                                                         {"value", &reads.from_value},
                                                         {"stored", &reads.stored}};
      for (const auto& [reader, got] : each) {
        SCOPED_TRACE(reader);
        ASSERT_TRUE(*got) << got->error();
        // Comparing the records alone would leave the written form untested, so the next line also
        // holds the bytes against the object fixture.
        EXPECT_EQ(**got, *expected);
        EXPECT_EQ(*r::to_compact_text(**got), object);
      }
    }
  };
}

TEST(EvidenceForms, ArraysAndSingleKeyWordsReadAsTheObjectForm) {
  // The forms also mix: arrays may hold objects, objects may hold arrays, and an object's members
  // may come in another order. For AmountEvidence, `[7,[]]`, `[7,[],null]` and `[7,[],null,0]` all
  // read as the object with two members, since a null sheet and a shift of 0 count as absent.
  const Check checks[] = {
      forms<SourceDigest>("SourceDigest", kDigest,
                          {kDigestArray, R"({"algorithm":{"sha256":null},"hex":")" + kHex + R"("})",
                           R"({"hex":")" + kHex + R"(","algorithm":"sha256"})",
                           R"([{"sha256":null},")" + kHex + R"("])"}),
      forms<SourceIdentity>("SourceIdentity", kIdentity,
                            {R"(["1f",)" + kDigestArray + "]", R"(["1f",)" + kDigest + "]",
                             R"({"sourceDigest":)" + kDigestArray + R"(,"nativeFingerprint":"1f"})"}),
      forms<CsvRecordSource>("CsvRecordSource", kCsvRecord, {"[1,2,3,4,5]"}),
      forms<AmountCell>("AmountCell", kCell, {kCellArray}),
      forms<AmountEvidence>("AmountEvidence", kEvidence, {kEvidenceArray, R"([7,[)" + kCell + R"(],"ledger",1])"}),
      forms<AmountEvidence>("AmountEvidence", R"({"sourceRow":7,"cells":[]})",
                            {"[7,[]]", "[7,[],null]", "[7,[],null,0]"}),
      forms<AmountEvidence>("AmountEvidence", R"({"sourceRow":7,"cells":[],"sourceSheet":"GL"})",
                            {R"([7,[],"GL"])"}),
      forms<SignedProjection>("SignedProjection", kProjected, {kProjectedArray}),
      forms<SignedSourceOccurrence>("SignedSourceOccurrence", kSource, {kSourceArray}),
      forms<SignedOccurrence>("SignedOccurrence", kOccurrence,
                              {kOccurrenceArray, "[" + kSource + "," + kProjectedArray + "]"}),
      forms<AmountColumn>("AmountColumn", kColumn, {R"([3,"Amount"])"}),
      forms<SignedAmountBasis>("SignedAmountBasis", kBasis, {kBasisArray}),
      forms<SignedPopulation>("SignedPopulation", kPopulation, {kPopulationArray}),
      forms<PostingProof>("PostingProof", kPosting, {kPostingArray}),
      forms<BlockProof>("BlockProof", kBlock, {kBlockArray, R"j([6,9,"1000 (Bank)","1000","Bank",-1,[)j" + kPosting + "]]"}),
      forms<AlignmentProof>("AlignmentProof", kProof, {kProofArray}),
      forms<LegacyPopulation>("LegacyPopulation", kLegacy,
                              {kLegacyArray, R"([1,"/papers/ledger.xls",)" + kIdentity + "," + kProof + "]"}),
      forms<LegacyOccurrence>("LegacyOccurrence", kLegacyOccurrence, {kLegacyOccurrenceArray}),
      // The row identity: five elements (no CSV records) or six.
      forms<interchange::SourceIdentity>("row SourceIdentity", kRow,
                                         {R"(["w","GL",7,[],"w:GL:7"])", R"(["w","GL",7,[],"w:GL:7",[]])",
                                          R"({"workbookFingerprint":"w","sheetName":"GL","originalRowNumber":7,"normalizedRowId":"w:GL:7"})"}),
      forms<interchange::SourceIdentity>("row SourceIdentity", kCsvRow,
                                         {R"(["w","GL",7,[8],"w:GL:7",[[1,2,3,4,5]]])"}),
      // The amount basis: eight elements up to the currency, or up to eleven.
      forms<interchange::AmountBasis>("AmountBasis", kAmountBasis,
                                      {kAmountBasisHead + R"(null,"ZAR"])", kAmountBasisHead + R"(null,"ZAR",null,null,null])"}),
      forms<interchange::AmountBasis>(
          "AmountBasis", kFullAmountBasis,
          {kAmountBasisHead + R"([3,"Balance"],"ZAR","R",[4,"Currency"],"Debit and Credit columns."])"}),
  };
  // Each row runs even when an earlier one has failed, so one run reports all the forms that
  // break.
  for (const Check& check : checks) check();
}

// The records that hold a row identity take its array form too.
TEST(EvidenceForms, APacketRecordReadsItsRowIdentityFromAnArray) {
  // The text is left open after `"sourceRowIdentity":` so that the same prefix can start both the
  // input, with its array forms, and the expected output, with kRow and the evidence as objects.
  const std::string record =
      R"({"accountCode":"1000","accountName":"Bank","accountCodeSynthesised":false,"date":null,"reference":null,"description":null,"sourceType":null,"signedAmount":"5","sourceRowIdentity":)";
  auto from_array = r::read_record_from_text<interchange::GeneralLedgerRecord>(
      record + R"(["w","GL",7,[],"w:GL:7"],"amountEvidence":[7,[]]})");
  ASSERT_TRUE(from_array) << from_array.error();
  // Both nested arrays must come out as objects: five elements turn into kRow, and `[7,[]]` turns
  // into a sourceRow and an empty cells list.
  EXPECT_EQ(*r::to_compact_text(*from_array),
            record + kRow + R"(,"amountEvidence":{"sourceRow":7,"cells":[]}})");
}

// ---- Lengths the records do not have -------------------------------------------

// " at line 1 column C" for the last byte of the last `needle` in `text`.
std::string at_last(std::string_view text, std::string_view needle) {
  // A zero-based index plus the needle's length is the one-based column of its last byte: `]` in
  // `[7]` is found at 2 and gives column 3. A needle that is not there fails the EXPECT, and the
  // column then means nothing.
  const std::size_t at = text.rfind(needle);
  EXPECT_NE(at, std::string_view::npos) << needle;
  return " at line 1 column " + std::to_string(at + needle.size());
}
// The same for the first byte of `needle`.
std::string at_start_of(std::string_view text, std::string_view needle) {
  // In `[1,2,3,4,5,6]` the needle `6` is found at index 11, which gives column 12. The search
  // takes the first match, so the needle must not occur earlier in the text.
  const std::size_t at = text.find(needle);
  EXPECT_NE(at, std::string_view::npos) << needle;
  return " at line 1 column " + std::to_string(at + 1);
}

// A refusal of one text, in each reader's words.
struct Refusal {
  // The brace lists below fill these by position. The order is not that of Reads: the stored
  // message comes before the value message here.
  std::string text_message;    // straight from text
  std::string parsed_message;  // by way of the text's value
  std::string stored_message;  // a stored document's value, with its positions
  std::string value_message;   // a parsed value or arguments: no position
};

// A short array: "invalid length N, expected struct X with M elements" at the
// array's closing bracket.
Refusal short_array(const std::string& text, std::size_t length, std::string_view record,
                    std::size_t members) {
  const std::string words = "invalid length " + std::to_string(length) + ", expected struct " +
                            std::string(record) + " with " + std::to_string(members) + " elements";
  const std::string at = at_last(text, "]");
  return {words + at, words + at, words + at, words};
}
// A long array: from text "trailing characters" at the first surplus element
// (its first byte straight from text, its last by way of the value);
// otherwise "invalid length N, expected fewer elements in array" (a stored
// value's at its closing bracket).
Refusal long_array(const std::string& text, std::size_t length, std::string_view surplus) {
  // In `["sha256","ab","cd"]` the surplus `"cd"` fills columns 16 to 19. The text reader points at
  // 16, the reader by way of the value at 19, and the stored value's length error at the bracket
  // in column 20. The surplus must occur only once, because one helper searches from the front and
  // the other from the back.
  const std::string words =
      "invalid length " + std::to_string(length) + ", expected fewer elements in array";
  return {"trailing characters" + at_start_of(text, surplus),
          "trailing characters" + at_last(text, surplus), words + at_last(text, "]"), words};
}

// The counterpart of forms() for texts that must not read. It takes the expected messages ready
// made, so the table shows which rule each row breaks.
template <class T>
Check refused(const char* name, std::string text, Refusal refusal) {
  return [=] {
    SCOPED_TRACE(std::string(name) + " " + text);
    Reads<T> reads = read_everywhere<T>(text);
    // All four must have refused before any error is looked at, because error() is only meaningful
    // on a failed result.
    ASSERT_FALSE(reads.from_text);
    ASSERT_FALSE(reads.from_parsed_text);
    ASSERT_FALSE(reads.from_value);
    ASSERT_FALSE(reads.stored);
    EXPECT_EQ(reads.from_text.error(), refusal.text_message);
    EXPECT_EQ(reads.from_parsed_text.error(), refusal.parsed_message);
    EXPECT_EQ(reads.stored.error(), refusal.stored_message);
    EXPECT_EQ(reads.from_value.error(), refusal.value_message);
  };
}

TEST(EvidenceForms, OtherLengthsAreRefusedInTheReadersWords) {
  // The names give the number of elements in each text. A pair around the accepted length, such as
  // four and six for a CSV record of five, pins the limit from both sides.
  const std::string digest_one = R"(["sha256"])";
  const std::string digest_three = R"(["sha256","ab","cd"])";
  const std::string identity_one = R"(["1f"])";
  const std::string csv_four = "[1,2,3,4]";
  const std::string csv_six = "[1,2,3,4,5,6]";
  const std::string evidence_one = "[7]";
  // Four elements would be a complete record, so `"x"` is the first surplus one and the place the
  // messages point to.
  const std::string evidence_five = R"([7,[],"GL",0,"x"])";
  // Stops just before the boolean. Null sides still take up their places, so the length counts
  // seven and not five.
  const std::string posting_seven = R"([7,"2024-03-01","INV001","Sale",null,null,"1250.5"])";
  const std::string posting_nine = R"([7,"2024-03-01","INV001","Sale",null,null,"1250.5",false,9])";
  const std::string block_six = R"j([6,9,"1000 (Bank)","1000","Bank",-1])j";
  const std::string block_eight = R"j([6,9,"1000 (Bank)","1000","Bank",-1,[],8])j";
  const std::string legacy_three = R"([1,"/papers/ledger.xls",["1f",)" + kDigestArray + "]]";
  const std::string row_three = R"(["w","GL",7])";
  // Ends just before normalizedRowId. One more element would make the five that are accepted, but
  // the message still names all six members.
  const std::string row_four = R"(["w","GL",7,[]])";
  const std::string row_seven = R"(["w","GL",7,[],"w:GL:7",[],"x"])";
  const std::string basis_six = R"(["ledvik-gl-amount-basis-v1","f","GL",1,[1,"Debit"],[2,"Credit"]])";
  // Supplies cumulative as null but no currency. Eight elements is the shortest accepted form, so
  // this one falls short by exactly one.
  const std::string basis_seven = kAmountBasisHead + "null]";
  // Fills the eleven places, the last three with null, and adds one more element.
  const std::string basis_twelve = kAmountBasisHead + R"(null,"ZAR",null,null,null,"x"])";
  const std::string population_two = "[" + kBasisArray + ",[]]";

  // The expected struct name is the bare type name, so both SourceIdentity records are called the
  // same in the messages and differ only in their counts, 2 and 6.
  const Check checks[] = {
      refused<SourceDigest>("SourceDigest", digest_one, short_array(digest_one, 1, "SourceDigest", 2)),
      refused<SourceDigest>("SourceDigest", digest_three, long_array(digest_three, 3, R"("cd")")),
      refused<SourceIdentity>("SourceIdentity", identity_one, short_array(identity_one, 1, "SourceIdentity", 2)),
      refused<CsvRecordSource>("CsvRecordSource", csv_four, short_array(csv_four, 4, "CsvRecordSource", 5)),
      refused<CsvRecordSource>("CsvRecordSource", csv_six, long_array(csv_six, 6, "6")),
      refused<AmountEvidence>("AmountEvidence", evidence_one, short_array(evidence_one, 1, "AmountEvidence", 4)),
      refused<AmountEvidence>("AmountEvidence", evidence_five, long_array(evidence_five, 5, R"("x")")),
      refused<PostingProof>("PostingProof", posting_seven, short_array(posting_seven, 7, "PostingProof", 8)),
      refused<PostingProof>("PostingProof", posting_nine, long_array(posting_nine, 9, "9")),
      refused<BlockProof>("BlockProof", block_six, short_array(block_six, 6, "BlockProof", 7)),
      refused<BlockProof>("BlockProof", block_eight, long_array(block_eight, 8, "8")),
      refused<LegacyPopulation>("LegacyPopulation", legacy_three,
                                short_array(legacy_three, 3, "LegacyPopulation", 4)),
      refused<SignedPopulation>("SignedPopulation", population_two,
                                short_array(population_two, 2, "SignedPopulation", 3)),
      // Only csvRecords may be left off a row identity.
      refused<interchange::SourceIdentity>("row SourceIdentity", row_three,
                                           short_array(row_three, 3, "SourceIdentity", 6)),
      refused<interchange::SourceIdentity>("row SourceIdentity", row_four,
                                           short_array(row_four, 4, "SourceIdentity", 6)),
      refused<interchange::SourceIdentity>("row SourceIdentity", row_seven, long_array(row_seven, 7, R"("x")")),
      // cumulative stands in the amount basis's array because currency follows.
      refused<interchange::AmountBasis>("AmountBasis", basis_six, short_array(basis_six, 6, "AmountBasis", 11)),
      refused<interchange::AmountBasis>("AmountBasis", basis_seven, short_array(basis_seven, 7, "AmountBasis", 11)),
      refused<interchange::AmountBasis>("AmountBasis", basis_twelve, long_array(basis_twelve, 12, R"("x")")),
  };
  for (const Check& check : checks) check();
}

// A member named with the empty text is as unknown as any other, on every path.
TEST(EvidenceForms, AnEmptyMemberNameIsUnknown) {
  // The position expected is the closing quote of the empty name: `""` fills columns 13 and 14, so
  // the refusal points at column 14.
  const std::string text = R"({"column":3,"":1,"header":"Amount"})";
  const std::string words = "unknown field ``, expected `column` or `header`";
  // The parentheses at the end run the check at once, since there is no table here to do it.
  refused<AmountColumn>("AmountColumn", text, {words + at_last(text, R"("")"), words + at_last(text, R"("")"),
                                               words + at_last(text, R"("")"), words})();
}

// The algorithm as a single-key object: the key is the word, its value null.
// Read from text, a word of the wrong shape is the text reader's "expected
// value".
TEST(EvidenceForms, TheAlgorithmWordsObjectHasOneKeyWithNull) {
  // The argument goes in as raw JSON, so each case decides whether the algorithm is an object, a
  // number or something else.
  const auto digest = [](std::string_view algorithm) {
    return R"({"algorithm":)" + std::string(algorithm) + R"(,"hex":"ab"})";
  };
  const std::string valued = digest(R"({"sha256":1})");
  // The refusal points at the brace that closes the algorithm's object, in column 39, and not at
  // the second key. That is why the needle used below is `null}`.
  const std::string two_keys = digest(R"({"sha256":null,"md5":null})");
  const std::string upper = digest(R"({"SHA256":null})");
  const std::string number = digest("256");
  // For refusals worded alike by all readers: three carry the position, and the reader of a bare
  // value has none to give.
  const auto everywhere = [](const std::string& words, const std::string& at) {
    return Refusal{words + at, words + at, words + at, words};
  };
  // For a value of the wrong shape the two text readers say only "expected value", while the two
  // value readers name the shape they met. The position is the same for the three that report one.
  const auto shape = [](const std::string& words, const std::string& at) {
    return Refusal{"expected value" + at, "expected value" + at, words + at, words};
  };
  const Check checks[] = {
      refused<SourceDigest>("valued", valued,
                            everywhere("invalid type: integer `1`, expected unit", at_last(valued, "1"))),
      refused<SourceDigest>("upper", upper,
                            everywhere("unknown variant `SHA256`, expected `sha256`", at_last(upper, R"("SHA256")"))),
      refused<SourceDigest>("two keys", two_keys,
                            shape("invalid value: map, expected map with a single key", at_last(two_keys, "null}"))),
      refused<SourceDigest>("number", number,
                            shape("invalid type: integer `256`, expected string or map", at_last(number, "256"))),
  };
  for (const Check& check : checks) check();
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core
