/*
 * Pins down the JSON contract of the trial balance and measure evidence records: the exact bytes
 * written, what reading tolerates, and the exact text and position of each refusal. Fixtures are
 * compact texts built from one another, and `replaced` derives the faulty variants from them. The
 * first group of tests sends text through a Reader, which reads a record and writes it again. The
 * second group uses FormReader to hold the text reader and the parsed-value reader of a record to
 * the same results.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

// ---- Fixtures in their written (compact) form --------------------------------

const std::string kHex = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
// The fixtures are compared byte for byte with what is written, so member order and spacing
// matter. They are built from one another when the program starts, in order of definition, so each
// must stay below the ones it uses.
const std::string kSelection =
    R"({"sourceFingerprint":")" + kHex +
    R"(","sheetName":"TB","currentMeasureId":"m2","currentRole":"closing","currentDate":"2024-02-29","periodStart":null,"priorMeasureId":"m3","priorDate":"2023-02-28","scopeConfirmed":true})";
// The three members that may be absent are spelled out as null here, because that is how a
// selection writes them.
const std::string kSelectionBare =
    R"({"sourceFingerprint":")" + kHex +
    R"(","sheetName":"TB","currentMeasureId":"m2","currentRole":"closing","currentDate":"2024-02-29","periodStart":null,"priorMeasureId":null,"priorDate":null,"scopeConfirmed":false})";
const std::string kCell = R"({"row":3,"column":4,"text":"Closing 29 Feb 2024","nativeDate":null})";
// Holds the ten members that a measure writes in every case; the last three, `interpretation`,
// `echoColumn` and `asOfBasis`, are left out when unset.
const std::string kMeasure =
    R"({"id":"m2","columns":[4],"representation":"signed","role":"closing","asOf":"2024-02-29","interval":null,"relativePrior":false,"headings":[)" +
    kCell + R"(],"inferredParentScope":false,"conflicts":[]})";
// All thirteen members are set, except that `asOf` is null and `interval` carries the dates
// instead.
const std::string kMeasureFull =
    R"({"id":"m4","columns":[5,6],"representation":"debitCredit","role":"movement","asOf":null,"interval":["2023-03-01","2024-02-29"],"relativePrior":true,"headings":[{"row":2,"column":5,"text":"Movement","nativeDate":"2024-02-29"}],"inferredParentScope":true,"conflicts":["ambiguousDate","repeatedHeading"],"interpretation":"originalSides","echoColumn":6,"asOfBasis":"From the heading."})";
const std::string kPolicy = R"({"version":1,"sourceFingerprint":")" + kHex + R"("})";
// The policy comes first because it is the record's first member. `identityLayout` is unset and
// therefore absent, which matters for the positional forms further down.
const std::string kEvidenceFull = R"({"blankBalancePolicy":)" + kPolicy +
                                  R"(,"version":1,"selection":)" + kSelection +
                                  R"(,"headerRow":3,"codeColumn":1,"nameColumn":2,"current":)" +
                                  kMeasure + R"(,"prior":)" + kMeasureFull + "}";
// The opposite mix: no policy, an `identityLayout`, and null for `nameColumn` and `prior`, which
// are written even when empty.
const std::string kEvidenceBare =
    R"({"version":2,"selection":)" + kSelectionBare +
    R"(,"headerRow":3,"codeColumn":1,"nameColumn":null,"identityLayout":"combined","current":)" +
    kMeasure + R"(,"prior":null})";
const std::string kLine =
    R"({"accountCode":"4000","accountName":"Sales","balance":"-1250.50","priorBalance":"-900"})";
// Without a name the member is still written as null, but a missing prior balance leaves no member
// at all.
const std::string kLineBare = R"({"accountCode":"4100","accountName":null,"balance":"12.50"})";
const std::string kOrigin =
    R"({"projectId":"p1","accountId":"a1","destination":"revenue","basis":"movement","scopeAccountCodes":["4000","4100"],"acceptedImportFingerprint":")" +
    kHex + R"(","actor":"AB","recordedAt":"2024-03-15T10:00:00Z"})";
// The evidence is a parameter so that a test can put another record, or a plain null, in its
// place. The lines and origin are taken from the constants above, which must already be
// initialised when kReading is built.
std::string reading_with(const std::string& evidence) {
  return R"({"version":3,"valueSemantics":"selectedSourceValues","clientName":"Acme (Pty) Ltd","yearEnd":"2024-02-29","sourcePath":"/papers/tb.xlsx","sheetName":"TB","skippedRows":[],"lines":[)" +
         kLine + "," + kLineBare + R"(],"measureEvidence":)" + evidence + R"(,"origin":)" +
         kOrigin + "}";
}
const std::string kReading = reading_with(kEvidenceFull);
const std::string kPacket = R"({"schema":"ledvik.trialBalance.v3","readingId":")" + kHex +
                            R"(","reading":)" + kReading + "}";

// Changes the first occurrence only. A `from` that is not in the text fails the test, so an edited
// fixture cannot quietly turn a case into one that checks unchanged text.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// " at line 1 column C" for the last byte of the first `needle` in `text`.
std::string at_end_of(std::string_view text, std::string_view needle) {
  const std::size_t at = text.find(needle);
  EXPECT_NE(at, std::string_view::npos) << needle;
  // `at` counts from zero and columns from one, so the sum is already the column of the last byte:
  // a needle of 3 bytes found at 0 ends in column 3.
  return " at line 1 column " + std::to_string(at + needle.size());
}

using Rewrite = std::function<Result<std::string>(std::string_view)>;

// Hides the record type behind a text-to-text function, so one table can hold cases for different
// records.
struct Reader {
  const char* name;
  Rewrite rewrite;
};

// The text readers and buffer writers the trial-balance loader uses.
template <class T, class Read, class Write>
Reader reader(const char* name, Read read, Write write) {
  // The two callables are captured by value because the lambda outlives this call. A failed read
  // or write returns its error from the lambda, and that error is what the refusal tests compare.
  return {name, [read, write](std::string_view text) -> Result<std::string> {
            LEDVIK_TRY(T record, read(text));
            std::string buffer;
            LEDVIK_TRY_VOID(write(record, buffer));
            return buffer;
          }};
}

const Reader kPacketReader = reader<TrialBalanceV2Packet>(
    "TrialBalanceV2Packet", read_trial_balance_packet_from_text, write_trial_balance_packet_json);
const Reader kReadingReader = reader<TrialBalanceReading>(
    "TrialBalanceReading", read_trial_balance_reading_from_text, write_trial_balance_reading_json);
// A list has no buffer writer of its own, so the lambda supplies one. The buffer is touched only
// after finish() has succeeded, which keeps the rule the record writers follow: a failed write
// adds nothing.
const Reader kLinesReader = reader<std::vector<SharedTrialBalanceLine>>(
    "SharedTrialBalanceLine list", read_shared_trial_balance_lines_from_text,
    [](const std::vector<SharedTrialBalanceLine>& lines, std::string& buffer) -> Result<void> {
      json::TextWriter out(json::TextStyle::Compact);
      records::list(records::record<SharedTrialBalanceLine>).write(out, lines);
      LEDVIK_TRY(std::string text, std::move(out).finish());
      buffer += text;
      return ok();
    });
// append_compact_json serves many record types, so its bare name could not be deduced as `Write`;
// the lambda fixes the type.
const Reader kOriginReader =
    reader<TrialBalanceOrigin>("TrialBalanceOrigin", read_trial_balance_origin_from_text,
                               [](const TrialBalanceOrigin& o, std::string& buffer) {
                                 return append_compact_json(o, buffer);
                               });
const Reader kEvidenceReader = reader<SelectedEvidence>(
    "SelectedEvidence", read_selected_evidence_from_text, write_selected_evidence_json);
const Reader kSelectionReader =
    reader<Selection>("Selection", read_selection_from_text, write_selection_json);
const Reader kMeasureReader =
    reader<Measure>("Measure", read_measure_from_text, write_measure_json);
const Reader kCellsReader = reader<std::vector<ObservedCell>>(
    "ObservedCell list", read_observed_cells_from_text,
    [](const std::vector<ObservedCell>& cells, std::string& buffer) -> Result<void> {
      json::TextWriter out(json::TextStyle::Compact);
      records::list(records::record<ObservedCell>).write(out, cells);
      LEDVIK_TRY(std::string text, std::move(out).finish());
      buffer += text;
      return ok();
    });
const Reader kPolicyReader =
    reader<BlankBalancePolicy>("BlankBalancePolicy", records::read_record_text<BlankBalancePolicy>,
                               [](const BlankBalancePolicy& p, std::string& buffer) {
                                 return append_compact_json(p, buffer);
                               });

// Each text is already in written form, so reading and writing it must change nothing.
TEST(TrialBalanceRecords, EveryRecordComesBackByteForByte) {
  struct Case {
    // A reference is enough because the readers are constants at namespace scope and outlive the
    // table.
    const Reader& reader;
    std::string text;
  };
  const Case cases[] = {
      {kPacketReader, kPacket},
      {kReadingReader, kReading},
      {kReadingReader, reading_with(kEvidenceBare)},
      {kLinesReader, "[" + kLine + "," + kLineBare + "]"},
      {kLinesReader, "[]"},
      {kOriginReader, kOrigin},
      {kEvidenceReader, kEvidenceFull},
      {kEvidenceReader, kEvidenceBare},
      {kSelectionReader, kSelection},
      {kSelectionReader, kSelectionBare},
      {kMeasureReader, kMeasure},
      {kMeasureReader, kMeasureFull},
      {kCellsReader, "[" + kCell + "]"},
      {kPolicyReader, kPolicy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reader.name) + " " + c.text);
    auto written = c.reader.rewrite(c.text);
    ASSERT_TRUE(written) << written.error();
    // EXPECT lets the second pass run even when this comparison fails, which shows whether the
    // writer at least agrees with itself.
    EXPECT_EQ(*written, c.text);
    // And once more from the written bytes.
    auto again = c.reader.rewrite(*written);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *written);
  }
}

// Covers input that is accepted but is not in written form. `written` is what must come out, so
// each case shows either something dropped, something filled in, or a text escaped differently.
TEST(TrialBalanceRecords, ReadingNormalisesToTheWrittenForm) {
  struct Case {
    const Reader& reader;
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      // Lines drop unknown members; a missing name is written as null, a
      // missing prior balance left out.
      {kLinesReader, R"([{"balance":"12.50","accountCode":"4100","memo":{"a":[1]}}])",
       "[" + kLineBare + "]"},
      // Measure, ObservedCell and SelectedEvidence drop unknown members.
      {kMeasureReader, replaced(kMeasure, R"("id":"m2",)", R"("id":"m2","score":0.5,)"), kMeasure},
      {kCellsReader, R"([{"row":3,"column":4,"text":"Closing 29 Feb 2024","bold":true}])",
       "[" + kCell + "]"},
      {kEvidenceReader, replaced(kEvidenceBare, R"("version":2,)", R"("version":2,"hint":null,)"),
       kEvidenceBare},
      // Optional members missing: null ones written, the others left out.
      {kSelectionReader,
       replaced(replaced(replaced(kSelectionBare, R"("periodStart":null,)", ""),
                         R"("priorMeasureId":null,)", ""),
                R"("priorDate":null,)", ""),
       kSelectionBare},
      {kEvidenceReader,
       replaced(replaced(kEvidenceBare, R"("nameColumn":null,)", ""), R"(,"prior":null)", ""),
       kEvidenceBare},
      {kMeasureReader,
       replaced(replaced(kMeasure, R"("asOf":"2024-02-29",)", ""), R"("interval":null,)", ""),
       replaced(kMeasure, R"("asOf":"2024-02-29")", R"("asOf":null)")},
      // Texts: only quote, backslash and control characters are escaped.
      {kOriginReader, replaced(kOrigin, R"("actor":"AB")", R"("actor":"Caf\u00e9 \/ A\u0001\tB")"),
       replaced(kOrigin, R"("actor":"AB")", "\"actor\":\"Caf\xc3\xa9 / A\\u0001\\tB\"")},
      {kReadingReader, replaced(kReading, "{", "{ \n\t"), kReading},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reader.name) + " " + c.text);
    auto written = c.reader.rewrite(c.text);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, c.written);
  }
}

// Compares whole messages, position included. The column is that of the last byte of the token at
// which the reader gives up, so each needle is chosen to end on that byte.
TEST(TrialBalanceRecords, Refusals) {
  struct Case {
    const Reader& reader;
    std::string text;
    std::string message;
  };
  // A reading refuses a member it does not know, unlike the measures, cells and lines above, which
  // drop it.
  const std::string reading_note = replaced(kReading, R"("origin":)", R"("note":"x","origin":)");
  // The first origin is null and still counts as given. The needle in the expected message starts
  // at that null, because `"origin"` alone would match the first key and not the repeated one.
  const std::string origin_twice =
      replaced(kReading, R"(,"origin":)", R"(,"origin":null,"origin":)");
  // The extra key differs from `readingId` by one letter, so this also shows that keys are matched
  // whole.
  const std::string packet_extra =
      replaced(kPacket, R"("reading":)", R"("readingIds":[],"reading":)");
  // Amounts are carried as texts; a JSON number is refused even when it has the same value.
  const std::string balance_number = replaced(kLineBare, R"("12.50")", "12.5");
  // 255 is the largest u8, so 256 is the first value that does not fit. The next case goes below
  // zero.
  const std::string version_256 = replaced(kReading, R"("version":3)", R"("version":256)");
  const std::string version_negative = replaced(kReading, R"("version":3)", R"("version":-2)");
  // 3.0 is a whole number, but its written form makes it a floating point value, and it is not
  // converted to u32.
  const std::string skipped_float =
      replaced(kReading, R"("skippedRows":[])", R"("skippedRows":[3.0])");
  // Null stands for "none" only where a member is optional. The evidence and the origin of a
  // reading are required, so null is a wrong type there.
  const std::string evidence_null = reading_with("null");
  const std::string origin_null = replaced(kReading, kOrigin, "null");
  // A missing member can be known only once the object closes, so the error points at the closing
  // brace.
  const std::string origin_no_actor = replaced(kOrigin, R"("actor":"AB",)", "");
  // `scope` is the beginning of `scopeConfirmed`, which must not be enough to match it.
  const std::string selection_extra =
      replaced(kSelection, R"("scopeConfirmed")", R"("scope":1,"scopeConfirmed")");
  const std::string selection_no_scope = replaced(kSelection, R"(,"scopeConfirmed":true)", "");
  const std::string current_null = replaced(kEvidenceBare, kMeasure, "null");
  // An interval holds exactly two dates. The third is what gets refused, and the column is that of
  // its closing quote.
  const std::string interval_three = replaced(kMeasureFull, R"(["2023-03-01","2024-02-29"])",
                                              R"(["2023-03-01","2023-09-01","2024-02-29"])");
  const std::string interval_number = replaced(kMeasureFull, R"("2023-03-01",)", "20230301,");
  const std::string policy_300 = replaced(kPolicy, R"("version":1)", R"("version":300)");
  // `conflicts` is required even though it is empty here; leaving it out does not mean an empty
  // list.
  const std::string measure_no_conflicts = replaced(kMeasure, R"(,"conflicts":[])", "");
  const std::string cell_column_text = replaced(kCell, R"("column":4)", R"("column":"D")");
  // The name is missing as well, but only the code is required, so only the code is reported.
  const std::string line_no_code = R"({"balance":"1"})";

  const Case cases[] = {
      {kReadingReader, reading_note,
       "unknown field `note`, expected one of `version`, `valueSemantics`, `clientName`, "
       "`yearEnd`, `sourcePath`, `sheetName`, `skippedRows`, `lines`, `measureEvidence`, `origin`" +
           at_end_of(reading_note, R"("note")")},
      {kReadingReader, origin_twice,
       "Duplicate JSON object key is not supported" + at_end_of(origin_twice, R"(null,"origin")")},
      {kPacketReader, packet_extra,
       "unknown field `readingIds`, expected one of `schema`, `readingId`, `reading`" +
           at_end_of(packet_extra, R"("readingIds")")},
      {kLinesReader, "[" + balance_number + "]",
       "invalid type: floating point `12.5`, expected a string" +
           at_end_of("[" + balance_number + "]", "12.5")},
      {kLinesReader, "[" + line_no_code + "]",
       "missing field `accountCode`" + at_end_of("[" + line_no_code + "]", "}")},
      {kReadingReader, version_256,
       "invalid value: integer `256`, expected u8" + at_end_of(version_256, "256")},
      {kReadingReader, version_negative,
       "invalid value: integer `-2`, expected u8" + at_end_of(version_negative, "-2")},
      {kReadingReader, skipped_float,
       "invalid type: floating point `3.0`, expected u32" + at_end_of(skipped_float, "3.0")},
      {kReadingReader, evidence_null,
       "invalid type: null, expected struct SelectedEvidence" +
           at_end_of(evidence_null, R"("measureEvidence":null)")},
      {kReadingReader, origin_null,
       "invalid type: null, expected struct TrialBalanceOrigin" +
           at_end_of(origin_null, R"("origin":null)")},
      {kOriginReader, origin_no_actor,
       "missing field `actor`" + at_end_of(origin_no_actor, "Z\"}")},
      {kSelectionReader, selection_extra,
       "unknown field `scope`, expected one of `sourceFingerprint`, `sheetName`, "
       "`currentMeasureId`, `currentRole`, `currentDate`, `periodStart`, `priorMeasureId`, "
       "`priorDate`, `scopeConfirmed`" +
           at_end_of(selection_extra, R"("scope")")},
      {kSelectionReader, selection_no_scope,
       "missing field `scopeConfirmed`" + at_end_of(selection_no_scope, "\"}")},
      {kEvidenceReader, current_null,
       "invalid type: null, expected struct Measure" +
           at_end_of(current_null, R"("current":null)")},
      {kMeasureReader, interval_three,
       "trailing characters" + at_end_of(interval_three, R"("2023-09-01","2024-02-29")")},
      {kMeasureReader, interval_number,
       "invalid type: integer `20230301`, expected a string" +
           at_end_of(interval_number, "20230301")},
      {kMeasureReader, measure_no_conflicts,
       "missing field `conflicts`" + at_end_of(measure_no_conflicts, "false}")},
      {kPolicyReader, policy_300,
       "invalid value: integer `300`, expected u8" + at_end_of(policy_300, "300")},
      {kCellsReader, "[" + cell_column_text + "]",
       "invalid type: string \"D\", expected u32" +
           at_end_of("[" + cell_column_text + "]", R"("D")")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reader.name) + " " + c.text);
    auto written = c.reader.rewrite(c.text);
    // If the input is accepted after all, the failure prints what was read from it.
    ASSERT_FALSE(written) << *written;
    EXPECT_EQ(written.error(), c.message);
  }
}

// Two answers are nested here: the Result says whether the text was acceptable, and the optional
// inside it says whether there was a record.
TEST(TrialBalanceRecords, OptionalRecordReadersAndKeyMatchers) {
  auto none = read_optional_measure_from_text("null");
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(none->has_value());
  auto some = read_optional_measure_from_text(kMeasureFull);
  ASSERT_TRUE(some) << some.error();
  ASSERT_TRUE(some->has_value());
  EXPECT_EQ((*some)->interval, (std::array<std::string, 2>{"2023-03-01", "2024-02-29"}));
  EXPECT_EQ((*some)->echo_column, std::optional<std::uint32_t>(6));

  auto no_policy = read_optional_blank_balance_policy_from_text("null");
  ASSERT_TRUE(no_policy);
  EXPECT_FALSE(no_policy->has_value());
  auto policy = read_optional_blank_balance_policy_from_text(kPolicy);
  ASSERT_TRUE(policy && policy->has_value());
  EXPECT_EQ((*policy)->source_fingerprint.hex, kHex);
  // An empty array is not null, so the optional reader must pass on the record's own message
  // instead of answering "none".
  auto bad_policy = read_optional_blank_balance_policy_from_text("[]");
  ASSERT_FALSE(bad_policy);
  EXPECT_EQ(bad_policy.error(),
            "invalid length 0, expected struct BlankBalancePolicy with 2 elements at line 1 column 2");
  // The two values in order read as the policy.
  auto positional = read_optional_blank_balance_policy_from_text("[1,\"" + kHex + "\"]");
  ASSERT_TRUE(positional && positional->has_value()) << positional.error();
  // The first star opens the Result and the second the optional, so the policies themselves are
  // compared.
  EXPECT_EQ(**positional, **policy);

  // Indexes follow the record's full member list, including members that a given text leaves out.
  // `prior` is 8, the last of nine, because `identityLayout` is counted too.
  auto first = match_selected_evidence_key("blankBalancePolicy");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, std::optional<std::size_t>(0));
  auto prior = match_selected_evidence_key("prior");
  ASSERT_TRUE(prior);
  EXPECT_EQ(*prior, std::optional<std::size_t>(8));
  // An unknown key gives an empty optional for a record that drops such members, and an error for
  // one that refuses them, as the selection does below.
  auto skipped = match_observed_cell_key("bold");
  ASSERT_TRUE(skipped);
  EXPECT_FALSE(skipped->has_value());
  auto refused = match_selection_key("scope");
  ASSERT_FALSE(refused);
  // rfind with position 0 can match only at the start, so this checks the beginning of the message
  // without repeating the whole key list.
  EXPECT_EQ(refused.error().rfind("unknown field `scope`, expected one of `sourceFingerprint`", 0),
            0u);
}

TEST(TrialBalanceRecords, WritingAppendsAndLeavesTheBufferOnFailure) {
  auto reading = read_trial_balance_reading_from_text(kReading);
  ASSERT_TRUE(reading) << reading.error();
  std::string buffer = "prefix:";
  ASSERT_TRUE(write_trial_balance_reading_json(*reading, buffer));
  EXPECT_EQ(buffer, "prefix:" + kReading);

  // C3 opens a two-byte sequence that never gets its second byte, so the name cannot be written as
  // JSON text. The members before it are fine, so a writer that appended as it went along would
  // leave part of a record behind the prefix.
  reading->client_name = "\xc3";  // cut UTF-8
  buffer = "prefix:";
  EXPECT_FALSE(write_trial_balance_reading_json(*reading, buffer));
  EXPECT_EQ(buffer, "prefix:");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

// One reader's text and value forms, each giving the compact text it read or
// its message.
struct FormReader {
  const char* name;
  std::function<Result<std::string>(std::string_view)> from_text;
  std::function<Result<std::string>(const json::Value&)> from_value;
};

// Both forms give back compact text, so their results can be compared as strings without the test
// knowing the record type.
template <class T, class Text, class Value>
FormReader form_reader(const char* name, Text text, Value value) {
  return {name,
          [text](std::string_view t) -> Result<std::string> {
            LEDVIK_TRY(T record, text(t));
            return records::to_compact_text(record);
          },
          [value](const json::Value& v) -> Result<std::string> {
            LEDVIK_TRY(T record, value(v));
            return records::to_compact_text(record);
          }};
}

// The evidence and selection use the IPC reader and the measure uses the value reader. Both kinds
// make the same records call, so either stands for the other.
const FormReader kEvidenceForms = form_reader<SelectedEvidence>(
    "SelectedEvidence", read_selected_evidence_from_text, read_selected_evidence_from_ipc);
const FormReader kSelectionForms =
    form_reader<Selection>("Selection", read_selection_from_text, read_selection_from_ipc);
const FormReader kMeasureForms =
    form_reader<Measure>("Measure", read_measure_from_text, read_measure_from_value);
const FormReader kPolicyForms = form_reader<BlankBalancePolicy>(
    "BlankBalancePolicy",
    [](std::string_view t) { return records::read_record_from_text<BlankBalancePolicy>(t); },
    [](const json::Value& v) { return records::read_record_from_value<BlankBalancePolicy>(v); });

// The first `keep` members of an object's text as an array of their values.
std::string as_array(std::string_view object_text, std::size_t keep) {
  // Only values are kept, so their order is all that says which member each belongs to; that is
  // why the members are walked in document order. as_array(kPolicy, 1) gives `[1]`, the version
  // alone. A `keep` above the member count gives all of them.
  const auto value = json::read_strict_json_value(object_text);
  EXPECT_TRUE(value) << value.error();
  json::Array values;
  const json::Object* object = value ? value->as_object() : nullptr;
  // Also reached when the text did not parse, which the EXPECT above has already reported.
  if (object == nullptr) return {};
  for (const auto* member : records::members_in_document_order(*object)) {
    if (values.size() == keep) break;
    values.push_back(member->second);
  }
  return *json::to_compact_text(json::Value(std::move(values)));
}

// For an array that is too short the reader stops at the closing bracket, the last byte, so the
// column equals the length: `[1]` gives column 3.
std::string at_end(std::string_view text) { return " at line 1 column " + std::to_string(text.size()); }

// Runs each input through both readers of a record. They must accept the same inputs with the same
// result, and their refusals must differ only in the position, except where a case says otherwise.
TEST(TrialBalanceRecords, PositionalFormsAndMessagesOfBothReaders) {
  struct Case {
    const FormReader& reader;
    std::string input;
    // Left empty for an input that reads but has no fixture to compare with; such a case is
    // checked only for agreement between the readers.
    std::string want;        // the compact text read, or the text reader's message
    // Left empty for a refusal whose message is `want` without its position.
    std::string from_value;  // the value reader's message; "=" when it reads as text does
    bool reads = false;
  };
  // Ten values stop just before the three members that may be left off. Nine also lack
  // `conflicts`, which is required, so that array is refused.
  const std::string measure_ten = as_array(kMeasureFull, 10);
  const std::string measure_nine = as_array(kMeasureFull, 9);
  // Written out by hand because kEvidenceFull has no `identityLayout`; taking its values in order
  // would put the current measure in that place. The null fills the gap. Eight values lack
  // `prior`, which may be left out by name but not by position.
  const std::string evidence_eight =
      "[" + kPolicy + ",1," + kSelection + ",3,1,2,null," + kMeasure + "]";
  // Takes off the closing bracket so that the ninth value can be added.
  const std::string evidence_nine = evidence_eight.substr(0, evidence_eight.size() - 1) + "," +
                                    kMeasureFull + "]";
  const std::string selection_nine = as_array(kSelection, 9);
  const std::string selection_eight = as_array(kSelection, 8);
  // Keys are matched with their letter case, so `SheetName` is unknown and not another spelling of
  // `sheetName`.
  const std::string selection_other_case =
      replaced(kSelection, R"("sheetName")", R"("SheetName")");
  const std::string policy_extra = replaced(kPolicy, R"("version":1)", R"("version":1,"note":1)");
  // The text reader names the repeated field itself. The strict JSON parser refuses the same text,
  // so there is no value to try the other reader on.
  const std::string role_twice = replaced(kMeasure, R"("role":"closing")", R"("role":"a","role":"a")");
  // The one case where the wording differs: the text reader meets the third date as trailing
  // characters, while the value reader already has the whole array and reports its length, 3.
  const std::string interval_three = replaced(kMeasureFull, R"(["2023-03-01","2024-02-29"])",
                                              R"(["2023-03-01","2023-09-01","2024-02-29"])");
  const std::string evidence_version_256 = replaced(kEvidenceBare, R"("version":2)", R"("version":256)");
  const std::string evidence_version_fraction = replaced(kEvidenceBare, R"("version":2)", R"("version":1.5)");
  // Zero is accepted and written back, here and for `echoColumn` below: these readers check that a
  // number fits its type, not that it names a real row or column.
  const std::string header_zero = replaced(kEvidenceBare, R"("headerRow":3)", R"("headerRow":0)");
  // The unknown member holds an object, so the reader has to skip a whole nested value and still
  // find `prior` after it.
  const std::string unknown_in_evidence = replaced(kEvidenceBare, R"("prior":null)", R"("py":{"x":1},"prior":null)");
  const std::string echo_zero = replaced(kMeasureFull, R"("echoColumn":6)", R"("echoColumn":0)");
  // Only `nameColumn` is taken out; it comes back as null, which makes the result equal to
  // kEvidenceBare.
  const std::string policy_first_only = replaced(kEvidenceBare, R"(,"nameColumn":null)", "");
  const std::string nine_keys =
      "expected one of `sourceFingerprint`, `sheetName`, `currentMeasureId`, `currentRole`, "
      "`currentDate`, `periodStart`, `priorMeasureId`, `priorDate`, `scopeConfirmed`";
  // In the last case the empty object is reported for `version`, not for `blankBalancePolicy`
  // before it, because the policy is optional.
  const Case cases[] = {
      {kMeasureForms, measure_ten, "", "=", true},
      {kMeasureForms, measure_nine,
       "invalid length 9, expected struct Measure with 13 elements" + at_end(measure_nine), ""},
      {kEvidenceForms, evidence_nine, kEvidenceFull, "=", true},
      {kEvidenceForms, evidence_eight,
       "invalid length 8, expected struct SelectedEvidence with 9 elements" +
           at_end(evidence_eight),
       ""},
      {kSelectionForms, selection_nine, kSelection, "=", true},
      {kSelectionForms, selection_eight,
       "invalid length 8, expected struct Selection with 9 elements" + at_end(selection_eight), ""},
      {kSelectionForms, selection_other_case,
       "unknown field `SheetName`, " + nine_keys + at_end_of(selection_other_case, R"("SheetName")"), ""},
      {kPolicyForms, policy_extra,
       "unknown field `note`, expected `version` or `sourceFingerprint`" + at_end_of(policy_extra, R"("note")"), ""},
      {kPolicyForms, "[1]", "invalid length 1, expected struct BlankBalancePolicy with 2 elements at line 1 column 3", ""},
      {kMeasureForms, role_twice, "duplicate field `role`" + at_end_of(role_twice, R"("a","role")"), ""},
      {kMeasureForms, interval_three,
       "trailing characters" + at_end_of(interval_three, R"("2023-09-01","2024-02-29")"),
       "invalid length 3, expected fewer elements in array"},
      {kEvidenceForms, evidence_version_256,
       "invalid value: integer `256`, expected u8" + at_end_of(evidence_version_256, "256"), ""},
      {kEvidenceForms, evidence_version_fraction,
       "invalid type: floating point `1.5`, expected u8" + at_end_of(evidence_version_fraction, "1.5"), ""},
      {kEvidenceForms, header_zero, header_zero, "=", true},
      {kEvidenceForms, unknown_in_evidence, kEvidenceBare, "=", true},
      {kMeasureForms, echo_zero, echo_zero, "=", true},
      {kEvidenceForms, policy_first_only, kEvidenceBare, "=", true},
      {kEvidenceForms, "{}", "missing field `version` at line 1 column 2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reader.name) + " " + c.input);
    const auto text = c.reader.from_text(c.input);
    const auto value = json::read_strict_json_value(c.input);
    const bool has_value = value.has_value();
    if (c.reads) {
      ASSERT_TRUE(text) << text.error();
      if (!c.want.empty()) {
        EXPECT_EQ(*text, c.want);
      }
      ASSERT_TRUE(has_value);
      const auto from_value = c.reader.from_value(*value);
      ASSERT_TRUE(from_value) << from_value.error();
      // Compared with the text reader's result and not with `want`, so the cases with an empty
      // `want` are checked as well.
      EXPECT_EQ(*from_value, *text);
      continue;
    }
    ASSERT_FALSE(text) << *text;
    EXPECT_EQ(text.error(), c.want);
    if (!has_value) continue;  // a repeated key never reaches a value
    const auto from_value = c.reader.from_value(*value);
    ASSERT_FALSE(from_value) << *from_value;
    std::string want = c.from_value;
    if (want.empty()) want = c.want.substr(0, c.want.rfind(" at line "));
    EXPECT_EQ(from_value.error(), want);
  }
  // A measure's first ten values read without its three left-off members.
  const auto ten = read_measure_from_text(measure_ten);
  ASSERT_TRUE(ten) << ten.error();
  // Members left off the end must be unset, not filled with a default value.
  EXPECT_FALSE(ten->interpretation || ten->echo_column || ten->as_of_basis);
  // Selections compare in every member.
  auto a = *read_selection_from_text(kSelection);
  auto b = a;
  EXPECT_TRUE(selection_equals(a, b));
  // Flips the last member only, so a comparison that stopped earlier would still call the two
  // equal.
  b.scope_confirmed = !b.scope_confirmed;
  EXPECT_FALSE(selection_equals(a, b));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core
