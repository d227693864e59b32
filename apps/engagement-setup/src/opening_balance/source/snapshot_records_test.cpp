/*
 * A table of JSON texts drives these tests: a text is read into a record, the record is written
 * back compactly, and the result is compared byte for byte with an expected text or an expected
 * refusal. One template, round_trip, does that work for whichever record type it is given, and the
 * table holds pointers to its instantiations, so unlike types share one loop. The shared text
 * constants are cut and joined to build larger inputs, which makes their exact first and last
 * characters matter. Three further tests cover what the table can't show: arrays in place of
 * objects, and the wording of refusals.
 */
#include "opening_balance/source/snapshot_records.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "opening_balance/source/snapshot_fixtures.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fx = fixtures;

// Reads the text as a stored document is read and writes the record back
// compact, in declaration order; nullopt when the read refuses.
template <class T>
std::optional<std::string> round_trip(const std::string& text) {
  // The first read decides the outcome. When it refuses, the function returns before the second
  // reader runs, so the comparison of the two readers below happens for accepted input.
  auto read = records::read_record_text<T>(text);
  if (!read) return std::nullopt;
  auto written = records::to_compact_text(*read);
  // A failed write gives the same nullopt as a refused read. A case that expects nullopt therefore
  // doesn't tell the two apart, while a case that expects text fails on either.
  if (!written) return std::nullopt;
  // The token reader agrees with the value reader on every case.
  auto direct = records::read_record_from_text<T>(text);
  // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns void.
  // The test carries on after a failure here, which is why the next line tests the result again
  // before it is dereferenced.
  EXPECT_TRUE(direct.has_value()) << text;
  if (direct) {
    // Compares the records in memory, not their text, so a difference that the writer would drop
    // or normalise still shows up.
    EXPECT_EQ(*direct, *read) << text;
  }
  // Hands back what the writer produced, never the input, so a caller sees the effects of
  // normalising, such as a null optional member that has gone.
  return *written;
}

using RoundTrip = std::optional<std::string> (*)(const std::string&);

// One row of the table. Holding the reader as a plain function pointer lets instantiations for
// different record types sit in the same vector, since round_trip has the same signature for each
// of them.
struct Case {
  // Shown through SCOPED_TRACE when the case fails. The cases share one assertion line, so this
  // text is what tells them apart in a failure report.
  const char* name;
  RoundTrip read;
  // An owning string, because many inputs are joined from the constants below and the temporaries
  // that form them are gone once the table is built.
  std::string input;
  std::optional<std::string> expected;  // nullopt: refused
};

// Just the five members a cell must have. The other five (raw, numberFormat, cellType, formula,
// bold) are left out when they hold no value, so this is also the expected output for a cell that
// gives them as null.
const std::string kCellMin =
    R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"","hasCachedValue":false})";
// The written form of a state without code or amount. Those two members are written as null even
// when the input omits them, whereas a null confidence is left out, so this text serves as the
// expected result for both kinds of input.
const std::string kState = R"({"accountCode":null,"description":"Bank","amount":null,"issues":[],"disposition":"accepted"})";
// An unfinished object: it stops after the comma that follows the empty cells list, and the user
// appends the remaining members and the closing brace. One case cuts off the last three
// characters, "[],", to put its own cell in the list, so the text must go on ending that way.
const std::string kRowHead = R"({"id":"x:TB:2","sourceRowNumber":2,"cells":[],)";
// Built from kRowHead, which has to stay above it, since strings at namespace scope in one source
// file are initialised in the order they are defined. As an expected result it shows that code and
// amount are written as null, while empty splitCandidates and corrections and a null confidence
// are left out.
const std::string kRowMin = kRowHead +
    R"("accountCode":null,"description":"","amount":null,"issues":[],"disposition":"excluded"})";
// Cases cut this text by position, so its form matters. The evidence-first case drops both braces
// and the last 17 characters, which are the length of ,"confirmed":true with its comma, because it
// has already given that member at the front. If confirmed stopped being the last member, that cut
// would leave broken JSON. Other cases look up "headerRow" and "codeColumn":1 inside it.
const std::string kSelectionWritten = fx::selection_text();
// The version has to come before measureId, because measure_version keeps the text from measureId
// onwards and puts a version of its own in front.
const std::string kMeasure =
    R"({"version":1,"measureId":"v1:TB:1:3","sourceFingerprint":"f","columns":[3],"role":"closing","asOf":"2024-02-29","decision":"sourceHeadings","headings":[{"address":"C1","text":"2024"}]})";
// A complete object apart from its version, which policy puts in as the first member. It must
// begin with a brace directly followed by a member, since exactly one character is removed when
// the two are joined.
const std::string kPolicyHead =
    R"({"sealEncoding":"ieee754HexV1","recognition":"sourceHeadings","sourceFingerprint":"f","headingCells":[],"merges":["A1:B1"],"rowNumbers":[2,3]})";
// Takes the version as text so that a number too large for the field can be put into the JSON as
// it stands. The cases read 255 and refuse 256, which are the two sides of the limit of an 8-bit
// unsigned number.
std::string policy(const std::string& version) {
  // Dropping the first character removes the opening brace that the new start already supplies, so
  // policy("2") begins {"version":2,"sealEncoding": and goes on with the rest of the shared text.
  return R"({"version":)" + version + "," + kPolicyHead.substr(1);
}

// The written selection with its code column given as the text of a number.
std::string column_as(const std::string& number) {
  // Works on a copy, because replace changes the string in place and the other cases still need
  // the shared constant as it was.
  std::string text = kSelectionWritten;
  const std::string from = R"("codeColumn":1)";
  // If the member is not found, find gives npos and replace throws std::out_of_range, so a changed
  // fixture stops the test instead of leaving the column as it was. For column_as("3.0") the
  // result contains "codeColumn":3.0, with the spelling kept, which is the point of passing text:
  // the reader takes 0 but refuses 3.0.
  return text.replace(text.find(from), from.size(), R"("codeColumn":)" + number);
}
// Gives the measure evidence a version of the caller's choice, again as text, so that 256 and -1
// can reach the reader and be refused.
std::string measure_version(const std::string& version) {
  // Keeps the text from the measureId key to the end, closing brace included. measure_version("2")
  // therefore starts {"version":2,"measureId":"v1:TB:1:3" and is otherwise the same as kMeasure.
  return R"({"version":)" + version + "," + kMeasure.substr(kMeasure.find("\"measureId\""));
}

// Where input and expected text differ, the case shows a normalising rule: null optional members
// vanish, a missing accountCode or amount comes back as null, and members return to declaration
// order whatever order they came in. An explicit null for a list, such as splitCandidates or
// reportingColumns, is refused, although leaving the list out is accepted. Unknown keys are
// refused even when their value is null. An array may stop early, as the nine-value cell without
// bold does, but a cell of eleven values is refused.
std::vector<Case> cases() {
  // Number cases sit on both sides of a limit: 4294967295 is read for a row or column number and
  // 4294967296 refused, and a source revision is read up to 18446744073709551615. Whole numbers
  // spelled 3.0, 3e0 or "3" are refused too. Reading checks form and range, not meaning, so column
  // 0 and source revision 0 are read here, and it is validate_import_selection and
  // validate_source_snapshot that turn them down. A change that makes the reader stricter about
  // meaning would break these cases.
  return {
      // SourceCell
      {"cell minimal", round_trip<SourceCell>, kCellMin, kCellMin},
      {"cell nulls left out", round_trip<SourceCell>,
       R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"","raw":null,"numberFormat":null,"cellType":null,"formula":null,"hasCachedValue":false,"bold":null})",
       kCellMin},
      {"cell bold false kept", round_trip<SourceCell>,
       R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"","hasCachedValue":false,"bold":false})",
       R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"","hasCachedValue":false,"bold":false})"},
      {"cell raw kinds kept", round_trip<SourceCell>,
       R"j({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"100","raw":100,"numberFormat":"0.00","cellType":"n","formula":"SUM(A2)","hasCachedValue":true,"bold":true})j",
       R"j({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"100","raw":100,"numberFormat":"0.00","cellType":"n","formula":"SUM(A2)","hasCachedValue":true,"bold":true})j"},
      {"cell raw fraction kept", round_trip<SourceCell>,
       R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"","raw":100.5,"hasCachedValue":true})",
       R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"","raw":100.5,"hasCachedValue":true})"},
      {"cell raw whole float kept", round_trip<SourceCell>,
       R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"","raw":5.0,"hasCachedValue":true})",
       R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"","raw":5.0,"hasCachedValue":true})"},
      {"cell raw array read", round_trip<SourceCell>,
       R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"","raw":[1,"a"],"hasCachedValue":true})",
       R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"","raw":[1,"a"],"hasCachedValue":true})"},
      {"cell positional", round_trip<SourceCell>, R"(["A1",1,1,"x","x",null,"s",null,true])",
       R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":"x","raw":"x","cellType":"s","hasCachedValue":true})"},
      {"cell positional surplus", round_trip<SourceCell>,
       R"(["A1",1,1,"x","x",null,"s",null,true,true,1])", std::nullopt},
      {"rowNumber 2^32", round_trip<SourceCell>,
       R"({"address":"A1","rowNumber":4294967296,"columnNumber":1,"formatted":"","hasCachedValue":false})",
       std::nullopt},
      {"rowNumber -1", round_trip<SourceCell>,
       R"({"address":"A1","rowNumber":-1,"columnNumber":1,"formatted":"","hasCachedValue":false})",
       std::nullopt},
      {"rowNumber 3.0", round_trip<SourceCell>,
       R"({"address":"A1","rowNumber":3.0,"columnNumber":1,"formatted":"","hasCachedValue":false})",
       std::nullopt},
      {"rowNumber 3e0", round_trip<SourceCell>,
       R"({"address":"A1","rowNumber":3e0,"columnNumber":1,"formatted":"","hasCachedValue":false})",
       std::nullopt},
      {"rowNumber text", round_trip<SourceCell>,
       R"({"address":"A1","rowNumber":"3","columnNumber":1,"formatted":"","hasCachedValue":false})",
       std::nullopt},
      {"cell repeated member", round_trip<SourceCell>,
       R"({"address":"A1","address":"A2","rowNumber":1,"columnNumber":1,"formatted":"","hasCachedValue":false})",
       std::nullopt},
      {"cell missing hasCachedValue", round_trip<SourceCell>,
       R"({"address":"A1","rowNumber":1,"columnNumber":1,"formatted":""})", std::nullopt},

      {"cell bold false kept inside a row", round_trip<SourceRow>,
       kRowHead.substr(0, kRowHead.size() - 3) + "[" +
           R"({"address":"A2","rowNumber":2,"columnNumber":1,"formatted":"","hasCachedValue":false,"bold":false}],)" +
           R"("accountCode":null,"description":"","amount":null,"issues":[],"disposition":"excluded"})",
       kRowHead.substr(0, kRowHead.size() - 3) + "[" +
           R"({"address":"A2","rowNumber":2,"columnNumber":1,"formatted":"","hasCachedValue":false,"bold":false}],)" +
           R"("accountCode":null,"description":"","amount":null,"issues":[],"disposition":"excluded"})"},

      // RowState and RowCorrection
      {"state nulls written", round_trip<RowState>,
       R"({"description":"Bank","issues":[],"disposition":"accepted"})", kState},
      {"state null confidence left out", round_trip<RowState>,
       R"({"accountCode":null,"description":"Bank","amount":null,"issues":[],"disposition":"accepted","confidence":null})",
       kState},
      {"correction", round_trip<RowCorrection>,
       R"({"revision":1,"reason":"r","before":)" + kState + R"(,"after":)" + kState + "}",
       R"({"revision":1,"reason":"r","before":)" + kState + R"(,"after":)" + kState + "}"},
      {"correction revision 0 read", round_trip<RowCorrection>,
       R"({"revision":0,"reason":"r","before":)" + kState + R"(,"after":)" + kState + "}",
       R"({"revision":0,"reason":"r","before":)" + kState + R"(,"after":)" + kState + "}"},
      {"correction revision 2^64", round_trip<RowCorrection>,
       R"({"revision":18446744073709551616,"reason":"r","before":)" + kState + R"(,"after":)" + kState + "}",
       std::nullopt},
      {"correction state with a stray key", round_trip<RowCorrection>,
       R"({"revision":1,"reason":"r","before":)" + kState.substr(0, kState.size() - 1) +
           R"(,"note":1},"after":)" + kState + "}",
       std::nullopt},
      {"correction without before", round_trip<RowCorrection>,
       R"({"revision":1,"reason":"r","after":)" + kState + "}", std::nullopt},
      {"candidate needs description", round_trip<CombinedCandidate>, R"({"accountCode":"1"})",
       std::nullopt},

      // SourceRow
      {"row code and amount absent written null", round_trip<SourceRow>,
       kRowHead + R"("description":"","issues":[],"disposition":"excluded"})", kRowMin},
      {"row null code and amount", round_trip<SourceRow>, kRowMin, kRowMin},
      {"row empty lists left out", round_trip<SourceRow>,
       kRowHead +
           R"("accountCode":null,"description":"","amount":null,"issues":[],"disposition":"excluded","splitCandidates":[],"confidence":null,"corrections":[]})",
       kRowMin},
      {"row null splitCandidates", round_trip<SourceRow>,
       kRowHead +
           R"("description":"","issues":[],"disposition":"excluded","splitCandidates":null})",
       std::nullopt},
      {"row null corrections", round_trip<SourceRow>,
       kRowHead + R"("description":"","issues":[],"disposition":"excluded","corrections":null})",
       std::nullopt},
      {"row lists written", round_trip<SourceRow>,
       kRowHead +
           R"("accountCode":"1","description":"d","amount":"1.00","issues":["X"],"disposition":"unresolved","splitCandidates":[{"accountCode":"1","description":"d"}],"confidence":"ambiguous","corrections":[{"revision":1,"reason":"r","before":)" +
           kState + R"(,"after":)" + kState + "}]}",
       kRowHead +
           R"("accountCode":"1","description":"d","amount":"1.00","issues":["X"],"disposition":"unresolved","splitCandidates":[{"accountCode":"1","description":"d"}],"confidence":"ambiguous","corrections":[{"revision":1,"reason":"r","before":)" +
           kState + R"(,"after":)" + kState + "}]}"},
      {"row sourceRowNumber 2^32", round_trip<SourceRow>,
       R"({"id":"x:TB:2","sourceRowNumber":4294967296,"cells":[],"description":"","issues":[],"disposition":"excluded"})",
       std::nullopt},
      {"row sourceRowNumber 7.0", round_trip<SourceRow>,
       R"({"id":"x:TB:2","sourceRowNumber":7.0,"cells":[],"description":"","issues":[],"disposition":"excluded"})",
       std::nullopt},
      {"row sourceRowNumber 2^32-1", round_trip<SourceRow>,
       R"({"id":"x:TB:2","sourceRowNumber":4294967295,"cells":[],"description":"","issues":[],"disposition":"excluded"})",
       R"({"id":"x:TB:2","sourceRowNumber":4294967295,"cells":[],"accountCode":null,"description":"","amount":null,"issues":[],"disposition":"excluded"})"},
      {"row null cells", round_trip<SourceRow>,
       R"({"id":"x:TB:2","sourceRowNumber":2,"cells":null,"description":"","issues":[],"disposition":"excluded"})",
       std::nullopt},
      {"row note refused", round_trip<SourceRow>,
       kRowHead + R"("description":"","issues":[],"disposition":"excluded","note":"x"})",
       std::nullopt},
      {"row positional", round_trip<SourceRow>, R"(["x:TB:2",2,[],null,"",null,[],"excluded"])",
       kRowMin},

      // Selection and its evidence
      {"selection nulls written", round_trip<ImportSelection>,
       R"({"role":"priorAuditedClosing","provider":"caseware","sheetName":"TB","balanceDate":"2024-02-29","headerRow":1,"firstDataRow":2,"codeColumn":1,"descriptionColumn":2,"signedBalanceColumn":3,"blankAsZero":false,"dashAsZero":true,"confirmed":true})",
       kSelectionWritten},
      {"selection null evidence left out", round_trip<ImportSelection>,
       R"({"measureEvidence":null,"reportDateEvidence":null,)" + kSelectionWritten.substr(1),
       kSelectionWritten},
      {"selection headerRow null", round_trip<ImportSelection>,
       R"({"role":"r","provider":"p","sheetName":"s","balanceDate":"d","headerRow":null,"firstDataRow":1,"blankAsZero":true,"dashAsZero":false,"confirmed":true})",
       R"({"role":"r","provider":"p","sheetName":"s","balanceDate":"d","reportDate":null,"headerRow":null,"firstDataRow":1,"codeColumn":null,"descriptionColumn":null,"combinedColumn":null,"signedBalanceColumn":null,"debitColumn":null,"creditColumn":null,"blankAsZero":true,"dashAsZero":false,"confirmed":true})"},
      {"selection without confirmed", round_trip<ImportSelection>,
       R"({"role":"r","provider":"p","sheetName":"s","balanceDate":"d","firstDataRow":1,"blankAsZero":true,"dashAsZero":false})",
       std::nullopt},
      {"selection without firstDataRow", round_trip<ImportSelection>,
       R"({"role":"r","provider":"p","sheetName":"s","balanceDate":"d","blankAsZero":true,"dashAsZero":false,"confirmed":true})",
       std::nullopt},
      {"selection evidence first", round_trip<ImportSelection>,
       R"({"confirmed":true,"reportDateEvidence":{"address":"A1","text":"Feb 2024"},"measureEvidence":)" +
           kMeasure + "," + R"("recognizedBlankPolicy":)" + policy("1") + "," +
           kSelectionWritten.substr(1, kSelectionWritten.size() - 2 - 17) + "}",
       R"({"recognizedBlankPolicy":)" + policy("1") + R"(,"measureEvidence":)" + kMeasure + "," +
           R"("role":"priorAuditedClosing","provider":"caseware","sheetName":"TB","balanceDate":"2024-02-29","reportDate":null,"reportDateEvidence":{"address":"A1","text":"Feb 2024"},)" +
           kSelectionWritten.substr(kSelectionWritten.find("\"headerRow\""))},
      {"selection extra key, even null", round_trip<ImportSelection>,
       R"({"note":null,)" + kSelectionWritten.substr(1), std::nullopt},
      {"selection column 3.0", round_trip<ImportSelection>,
       column_as("3.0"), std::nullopt},
      {"selection column -1", round_trip<ImportSelection>, column_as("-1"), std::nullopt},
      {"selection column 2^32", round_trip<ImportSelection>, column_as("4294967296"), std::nullopt},
      {"selection column 2^32-1 read", round_trip<ImportSelection>, column_as("4294967295"),
       column_as("4294967295")},
      {"selection column 0 read", round_trip<ImportSelection>, column_as("0"), column_as("0")},
      {"measure heading of two keys", round_trip<MeasureHeadingEvidence>,
       R"({"address":"C1","text":"2024"})", R"({"address":"C1","text":"2024"})"},
      {"measure heading of four keys", round_trip<MeasureHeadingEvidence>,
       R"({"address":"B1","text":"Closing","rawDate":"2024-02-29","mergeRange":"B1:C1"})",
       R"({"address":"B1","text":"Closing","rawDate":"2024-02-29","mergeRange":"B1:C1"})"},
      {"measure heading without text", round_trip<MeasureHeadingEvidence>, R"({"address":"C1"})",
       std::nullopt},
      {"measure version 2 read", round_trip<MeasureSelectionEvidence>, measure_version("2"),
       measure_version("2")},
      {"measure version 256", round_trip<MeasureSelectionEvidence>, measure_version("256"),
       std::nullopt},
      {"measure version -1", round_trip<MeasureSelectionEvidence>, measure_version("-1"),
       std::nullopt},
      {"selection null measure evidence", round_trip<ImportSelection>,
       R"({"measureEvidence":null,"recognizedBlankPolicy":null,"nameOnlyIdentity":null,)" +
           kSelectionWritten.substr(1),
       kSelectionWritten},
      {"measure heading rawDate null left out", round_trip<MeasureHeadingEvidence>,
       R"({"address":"C1","text":"2024","rawDate":null,"mergeRange":null})",
       R"({"address":"C1","text":"2024"})"},
      {"measure columns as text", round_trip<MeasureSelectionEvidence>,
       R"({"version":1,"measureId":"m","sourceFingerprint":"f","columns":["3"],"role":"closing","asOf":"d","decision":"x","headings":[]})",
       std::nullopt},
      {"measure round trip", round_trip<MeasureSelectionEvidence>, kMeasure, kMeasure},
      {"report date note refused", round_trip<ReportDateEvidence>,
       R"({"address":"A1","text":"t","note":"x"})", std::nullopt},
      {"blank policy version 2 read", round_trip<BlankPolicy>, policy("2"), policy("2")},
      {"blank policy version 255 read", round_trip<BlankPolicy>, policy("255"), policy("255")},
      {"blank policy version 256 refused", round_trip<BlankPolicy>, policy("256"), std::nullopt},
      {"name identity", round_trip<NameIdentity>,
       R"({"version":1,"origin":"sourceNameOnly","rule":"stableNameOnlyV1","sourceFingerprint":"f","rows":[{"sourceRowNumber":4,"rawName":"Bank","generatedCode":"N1"}]})",
       R"({"version":1,"origin":"sourceNameOnly","rule":"stableNameOnlyV1","sourceFingerprint":"f","rows":[{"sourceRowNumber":4,"rawName":"Bank","generatedCode":"N1"}]})"},
      {"context reportingColumns missing", round_trip<CasewarePrecisionContext>,
       R"({"displaySubtotalVersion":1,"nestedDisplaySubtotalVersion":1})",
       R"({"displaySubtotalVersion":1,"nestedDisplaySubtotalVersion":1})"},
      {"context reportingColumns empty", round_trip<CasewarePrecisionContext>,
       R"({"displaySubtotalVersion":1,"nestedDisplaySubtotalVersion":1,"reportingColumns":[]})",
       R"({"displaySubtotalVersion":1,"nestedDisplaySubtotalVersion":1})"},
      {"context full", round_trip<CasewarePrecisionContext>,
       R"({"retainedZeroVersion":1,"retainedZeroEvidence":{"headerFingerprint":"h","rows":[{"id":"i","sourceRowNumber":2,"cellsFingerprint":"c"}]},"displaySubtotalVersion":1,"nestedDisplaySubtotalVersion":1,"reportingColumns":[4,5]})",
       R"({"retainedZeroVersion":1,"retainedZeroEvidence":{"headerFingerprint":"h","rows":[{"id":"i","sourceRowNumber":2,"cellsFingerprint":"c"}]},"displaySubtotalVersion":1,"nestedDisplaySubtotalVersion":1,"reportingColumns":[4,5]})"},
      {"context reportingColumns null", round_trip<CasewarePrecisionContext>,
       R"({"displaySubtotalVersion":1,"nestedDisplaySubtotalVersion":1,"reportingColumns":null})",
       std::nullopt},
      {"context null retained-zero members", round_trip<CasewarePrecisionContext>,
       R"({"retainedZeroVersion":null,"retainedZeroEvidence":null,"displaySubtotalVersion":1,"nestedDisplaySubtotalVersion":1})",
       R"({"displaySubtotalVersion":1,"nestedDisplaySubtotalVersion":1})"},
      {"context without displaySubtotalVersion", round_trip<CasewarePrecisionContext>,
       R"({"nestedDisplaySubtotalVersion":1})", std::nullopt},

      // Snapshots
      {"source", round_trip<PriorSource>, fx::source_text(), fx::source_text()},
      {"source null context and precision", round_trip<PriorSource>,
       R"({"casewarePrecisionContext":null,"precisionVersion":null,)" + fx::source_text().substr(1),
       fx::source_text()},
      {"source revision -1", round_trip<PriorSource>,
       fx::snapshot_head(R"("sourceRevision":-1)") + R"(,"acceptedTotal":"0","rows":[]})",
       std::nullopt},
      {"source revision 1.5", round_trip<PriorSource>,
       fx::snapshot_head(R"("sourceRevision":1.5)") + R"(,"acceptedTotal":"0","rows":[]})",
       std::nullopt},
      {"source revision 0 read", round_trip<PriorSource>,
       fx::snapshot_head(R"("sourceRevision":0)") + R"(,"acceptedTotal":"0","rows":[]})",
       fx::snapshot_head(R"("sourceRevision":0)") + R"(,"acceptedTotal":"0","rows":[]})"},
      {"source precision version 2^32", round_trip<PriorSource>,
       R"({"precisionVersion":4294967296,)" + fx::source_text().substr(1), std::nullopt},
      {"source max revision", round_trip<PriorSource>,
       fx::snapshot_head(R"("sourceRevision":18446744073709551615)") +
           R"(,"acceptedTotal":"0","rows":[]})",
       fx::snapshot_head(R"("sourceRevision":18446744073709551615)") +
           R"(,"acceptedTotal":"0","rows":[]})"},
      {"source with reviewRevision", round_trip<PriorSource>,
       fx::snapshot_head(R"("sourceRevision":1,"reviewRevision":0)") +
           R"(,"acceptedTotal":"0","rows":[]})",
       std::nullopt},
      {"source precise with context", round_trip<PriorSource>,
       R"({"precisionVersion":1,"casewarePrecisionContext":{"displaySubtotalVersion":1,"nestedDisplaySubtotalVersion":1},)" +
           fx::source_text().substr(1),
       R"({"casewarePrecisionContext":{"displaySubtotalVersion":1,"nestedDisplaySubtotalVersion":1},"precisionVersion":1,)" +
           fx::source_text().substr(1)},
      {"draft", round_trip<PriorReviewDraft>, fx::draft_text(), fx::draft_text()},
      {"draft with acceptedTotal", round_trip<PriorReviewDraft>,
       fx::snapshot_head(R"("reviewRevision":0)") + R"(,"acceptedTotal":"0","rows":[]})",
       std::nullopt},
      {"draft with sourceRevision", round_trip<PriorReviewDraft>,
       fx::snapshot_head(R"("reviewRevision":0,"sourceRevision":1)") + R"(,"rows":[]})",
       std::nullopt},
      {"draft not an object", round_trip<PriorReviewDraft>, R"("draft")", std::nullopt},
  };
}

TEST(SnapshotRecords, ReadAndWriteBack) {
  // The vector returned by cases() lives until the loop ends, so binding a reference to its
  // elements is sound.
  for (const Case& c : cases()) {
    // The trace also covers the EXPECT checks inside round_trip, which otherwise report the input
    // text but not the name of the case.
    SCOPED_TRACE(c.name);
    // Both sides are optional strings, so an expected refusal matches nothing but nullopt. For
    // accepted input the texts must be identical, which makes member order and number spelling
    // part of the check. A mismatch does not stop the loop.
    EXPECT_EQ(c.read(c.input), c.expected);
  }
}

// Position alone ties a value to its field here, so adding or reordering a field in one of these
// records means changing the arrays below. Reading the fixture as an object gives the record to
// compare with.
TEST(SnapshotRecords, PositionalSnapshotReadsLikeTheObject) {
  auto object = records::read_record_text<PriorSource>(fx::source_text());
  // Fatal, because the object is dereferenced at the end of the test.
  ASSERT_TRUE(object.has_value()) << object.error();
  // The same source, every record in it given as an array of its values.
  const std::string cell = R"(["A1",1,1,"Account","Account",null,"s",null,true])";
  // Twenty values in declaration order. The nulls hold the places of optional members and can't be
  // dropped, since leaving one out would shift the values after it into the wrong fields. The
  // first three stand for the blank policy, measure evidence and name identity, which come before
  // role.
  const std::string selection =
      R"([null,null,null,"priorAuditedClosing","caseware","TB","2024-02-29",null,null,1,2,1,2,null,3,null,null,false,true,true])";
  // The fingerprint is spliced in to form the row id. The empty list after "accepted" stands for
  // splitCandidates and is needed to reach confidence behind it; null would be refused there. The
  // corrections come last and are simply left off, which reads the same as an object without that
  // member.
  const std::string row =
      "[\"" + fx::kFingerprint +
      R"(:TB:2",2,[["A2",2,1,"1000","1000",null,"s",null,true],["C2",2,3,"12.50",12.5,null,"n",null,true]],"1000","Bank","12.50",[],"accepted",[],"high"])";
  // The two leading nulls take the places of the precision context and precision version, which
  // the object text leaves out. The fingerprint appears twice because the file and the selection
  // have one each, and the 1 after them is the source revision.
  const std::string positional =
      R"([null,null,"priorAuditedClosing","audited","tb.xlsx",")" + fx::kFingerprint + R"(",")" +
      fx::kFingerprint + R"(",1,)" + selection + ",[" + cell +
      R"(],"completeLedger","nominalAccounts","unclosed","12.50",[)" + row + "]]";
  auto array = records::read_record_text<PriorSource>(positional);
  ASSERT_TRUE(array.has_value()) << array.error();
  // Compares whole records, so a value that landed in the wrong field of any nested cell, row or
  // selection shows up, provided the two fields hold different values.
  EXPECT_EQ(*array, *object);
}

// The table can show that such a selection is refused, but not which member the message blames.
TEST(SnapshotRecords, AMissingFirstDataRowIsNamed) {
  // The header row and the column numbers are missing as well, but those are optional. That leaves
  // firstDataRow as the one required member the reader can complain about.
  auto read = records::read_record_text<ImportSelection>(
      R"({"role":"r","provider":"p","sheetName":"s","balanceDate":"d","blankAsZero":true,"dashAsZero":false,"confirmed":true})");
  // Fatal, because error() below may be asked for only when the read was refused.
  ASSERT_FALSE(read.has_value());
  // Looks for the member name alone, so the rest of the message can be reworded without breaking
  // the test.
  EXPECT_NE(read.error().find("firstDataRow"), std::string::npos) << read.error();
}

// Complements the table case with a stray note, which checks the refusal but not its reason.
TEST(SnapshotRecords, RefusalNamesTheUnknownKey) {
  auto read = records::read_record_text<ReportDateEvidence>(R"({"address":"A1","text":"t","note":1})");
  ASSERT_FALSE(read.has_value());
  // Stricter than the test above: the phrase and the backquotes around the key are part of what
  // must be found, so rewording this message breaks the test.
  EXPECT_NE(read.error().find("unknown field `note`"), std::string::npos) << read.error();
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
