// Population records: every type written, read from text, values and
// arguments, and written again to the same bytes; the readers' refusals in
// their exact words, with positions from text and none from values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "population/population_fixture.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

// Metrics of no rows exactly as the compact writer emits them, members in written order and empty
// count maps kept as {}. The bridges below repeat this text for each stage, and it serves both as
// input and as expected output, so any change to the written order has to be made here too.
constexpr std::string_view kZeroMetrics =
    R"({"rowCount":0,"debitTotal":"0","creditTotal":"0","netMovement":"0",)"
    R"("absoluteMonetaryValue":"0","negativeCount":0,"zeroCount":0,"positiveCount":0,)"
    R"("warningRows":0,"duplicateRowCount":0,"duplicateReferenceRowCount":0,)"
    R"("countsByAccount":{},"countsByMonth":{}})";

// One type's seven operations, reached through their names.
struct Operations {
  // The label that the case tables use and operations_of() looks up.
  std::string name;
  // Gives the compact text of the record that was read, or the reader's own error, so one call can
  // check both a success and a refusal.
  std::function<Result<std::string>(std::string_view)> text_to_compact;
  std::function<Result<std::string>(const json::Value&)> value_to_compact;
  // Kept apart from value_to_compact because it goes through a reader of its own; the tests hold
  // both to the same results and the same messages.
  std::function<Result<std::string>(const json::Value&)> ipc_to_compact;
  // From text: through the value form, the pretty form and the length form.
  std::function<std::string(std::string_view)> other_forms;
};

// Joins a reader to its writer. A failed read passes its error on unchanged, which lets the
// refusal test compare exact words, and a failed write is returned as an error as well.
template <class T>
Result<std::string> compact_of(const Result<T>& read,
                               Result<void> (*write)(records::TextBuffer&, const T&)) {
  if (!read) return fail(read.error());
  records::TextBuffer buffer;
  LEDVIK_TRY_VOID(write(buffer, *read));
  return std::string(buffer.bytes());
}

// The name is pasted into the names of the type's readers, writers, value form and length
// function, so a type that lacks one of them does not compile. The last lambda returns the compact
// text when all forms agree and otherwise a short phrase for the form that differs, which then
// shows up in the caller's comparison. The length starts at 7 rather than 0 to prove that the
// length pass adds to its counter: a text of 254 bytes must leave 261, and a function that merely
// set the counter would leave 254.
#define POPULATION_OPERATIONS(label, name, Type)                                                \
  Operations {                                                                                   \
    label, [](std::string_view t) { return compact_of(read_##name##_from_text(t), &write_##name##_compact_json<records::TextBuffer>); }, \
        [](const json::Value& v) { return compact_of(read_##name##_from_value(v), &write_##name##_compact_json<records::TextBuffer>); }, \
        [](const json::Value& v) { return compact_of(read_##name##_from_ipc(v), &write_##name##_compact_json<records::TextBuffer>); }, \
        [](std::string_view t) -> std::string {                                                   \
          auto read = read_##name##_from_text(t);                                                 \
          if (!read) return read.error();                                                         \
          auto via_value = compact_of(read_##name##_from_value(name##_to_value(*read)),           \
                                      &write_##name##_compact_json<records::TextBuffer>);          \
          json::TextWriter pretty(json::TextStyle::Pretty);                                       \
          write_##name##_json(pretty, *read);                                                     \
          auto pretty_text = std::move(pretty).finish();                                          \
          auto via_pretty = compact_of(read_##name##_from_text(*pretty_text),                     \
                                       &write_##name##_compact_json<records::TextBuffer>);         \
          std::uint64_t length = 7;                                                               \
          if (!name##_compact_length(*read, length)) return "length failed";                      \
          auto compact = compact_of(read, &write_##name##_compact_json<records::TextBuffer>);     \
          if (!via_value || *via_value != *compact) return "value form differs";                  \
          if (!via_pretty || *via_pretty != *compact) return "pretty form differs";               \
          if (length != 7 + compact->size()) return "length differs";                             \
          return *compact;                                                                        \
        }                                                                                         \
  }

// The table is built once, on the first call, and searched by label. An unknown label marks the
// test as failed but still returns the first entry, so the caller has something to run and the
// trace shows which label was wrong.
Operations operations_of(std::string_view type) {
  static const std::vector<Operations> all = {
      POPULATION_OPERATIONS("definition", population_definition, PopulationDefinition),
      POPULATION_OPERATIONS("control total input", control_total_input, ControlTotalInput),
      POPULATION_OPERATIONS("result", population_result, PopulationResult),
      POPULATION_OPERATIONS("unit", population_unit, PopulationUnit),
      POPULATION_OPERATIONS("line", population_line, PopulationLine),
      POPULATION_OPERATIONS("unit metrics", sampling_unit_metrics, SamplingUnitMetrics),
      POPULATION_OPERATIONS("metrics", population_metrics, PopulationMetrics),
      POPULATION_OPERATIONS("bridge", population_bridge, PopulationBridge),
      POPULATION_OPERATIONS("control total", control_total_status, ControlTotalStatus),
      POPULATION_OPERATIONS("balance check", balance_check_status, BalanceCheckStatus),
  };
  for (const Operations& o : all) {
    if (o.name == type) return o;
  }
  ADD_FAILURE() << "no operations for " << type;
  return all.front();
}

// Taken from the writer instead of spelt out, so the tests using it show that a line reads back to
// the same text, but do not pin that text themselves.
std::string line_text() { return *records::to_compact_text(fixture::line(3, "r3", "J1", "4000", "10.50")); }

// One unit over the single line above. Its metrics are written by hand to fit that line: one line,
// a debit of 10.50 and no credit, so net amount and exposure are both 10.50, and the earliest and
// latest dates are the same day.
std::string unit_text() {
  return R"({"unitId":"u1","groupKey":"J1","underlyingLines":[)" + line_text() +
         R"(],"metrics":{"underlyingLineCount":1,"grossDebits":"10.50","grossCredits":"0",)"
         R"("netAmount":"10.50","absoluteExposure":"10.50","accountsAffected":["4000"],)"
         R"("earliestDate":"2024-01-05","latestDate":"2024-01-05"}})";
}

// All seven stages hold the same zero metrics, so only the keys tell them apart. The keys stand in
// written order, because this text is also compared byte for byte with the writer's output.
std::string bridge_text() {
  std::string b = "{";
  for (std::string_view key : {"sourceRows", "structuralExclusions", "userExclusions",
                               "blockedRowsNotAdmitted", "oppositeSignUnits", "outOfScopeAccounts",
                               "eligibleRows"}) {
    // Only the opening brace is there before the first stage, so a longer text means a stage
    // already stands and needs a comma after it.
    if (b.size() > 1) b += ",";
    b += "\"" + std::string(key) + "\":" + std::string(kZeroMetrics);
  }
  return b + "}";
}

// The same bridge as an array without keys. Seven stages read back to bridge_text(); the refusal
// test passes six to get the length error.
std::string positional_bridge(std::size_t stages) {
  std::string b = "[";
  for (std::size_t i = 0; i < stages; ++i) b += (i ? "," : "") + std::string(kZeroMetrics);
  return b + "]";
}

// A complete result in the exact form the writer gives, used as input, as expected output and as
// the base for damaged inputs. The refusal test finds parts such as "headerRow":0 and
// "samplingUnit":"journal" in it by their text, so rewording them here breaks those cases. The
// mapped fields stand in the order the writer settles on: plain fields first, with
// transaction_date before amount, then the custom ones by name.
std::string result_text() {
  return R"({"populationVersion":"audit-population-v4","importVersion":"audit-import-preflight-v3",)"
         R"("populationFingerprint":"f","sourceWorkbookFingerprint":"wb1","sheetName":"GL",)"
         R"("headerRow":0,"mappingFingerprint":"m","mappedFields":["transaction_date","amount",)"
         R"({"custom_risk":"Approver"},{"custom_risk":"Zone"}],"decisions":{"userExclusions":[],)"
         R"("structuralInclusionOverrides":[]},"samplingUnit":"journal","bridge":)" +
         bridge_text() +
         R"(,"balanceCheck":{"status":"not_requested"},"controlTotal":{"status":"reconciled",)"
         R"("expectedNet":"100","actualNet":"100","difference":"0"},"units":[)" +
         unit_text() + "]}";
}

// The members of the result above as a positional array of `count` elements.
std::string positional_result(std::size_t count) {
  // Fourteen real members and a null, so a count of 13 is one short, 14 is complete and 15 is one
  // too many; a larger count would run past the list. Several members are deliberately not in
  // written form: the mapped fields are out of order and name amount twice, the decisions are a
  // bare pair of lists, and the unit kind is an object with a null value. Reading 14 must still
  // give result_text(), which shows that the reader brings them all to one form.
  const std::vector<std::string> members = {
      R"("audit-population-v4")", R"("audit-import-preflight-v3")", R"("f")", R"("wb1")",
      R"("GL")", "0", R"("m")",
      R"(["amount",{"custom_risk":"Zone"},"transaction_date",{"custom_risk":"Approver"},"amount"])",
      R"([[],[]])", R"({"journal":null})", positional_bridge(7), R"(["not_requested"])",
      R"(["reconciled","100","100","0"])", "[" + unit_text() + "]", "null"};
  std::string a = "[";
  for (std::size_t i = 0; i < count; ++i) a += (i ? "," : "") + members[i];
  return a + "]";
}

// Each case is read from text, from a parsed value and through the IPC reader, and each route must
// write the same expected text. Inputs that already equal their written form show stability; the
// others show what reading changes or drops.
TEST(PopulationRecords, EveryRecordComesBackByteForByteFromEveryForm) {
  struct Case {
    std::string type;
    std::string input;  // object in any order, positional, or the written form itself
    std::string written;
  };
  // The j in the raw string marks is needed because a key such as "(unmapped)" holds a closing
  // parenthesis followed by a quote, which would end a plain raw string. The keys stand in byte
  // order, "(" before digits, digits before capitals and capitals before small letters, which is
  // how the writer must list them whatever order the input used. An account with a count of 0
  // stays in the map.
  const std::string metrics =
      R"({"rowCount":3,"debitTotal":"12.50","creditTotal":"0","netMovement":"12.50",)"
      R"("absoluteMonetaryValue":"12.50","negativeCount":0,"zeroCount":1,"positiveCount":2,)"
      R"("warningRows":1,"duplicateRowCount":1,"duplicateReferenceRowCount":0,)"
      R"j("countsByAccount":{"(unmapped)":1,"4000":1,"A200":1,"b100":0},)j"
      R"j("countsByMonth":{"(undated)":1,"2024-01":1,"2024-02":1}})j";
  // The account codes keep their order, the repeated 4000 and the leading space of " 4100":
  // reading a definition neither sorts nor trims them, unlike the accounts of a unit's metrics.
  const std::string definition =
      R"({"samplingUnit":"line","sourceScope":"account_or_filtered_extract",)"
      R"("requestFullGlBalanceCheck":false,"controlTotal":{"availability":"unavailable"},)"
      R"("accountCodes":["4000","4000"," 4100"],"signScope":"debits"})";
  // The form that shorter inputs settle into. An empty list of account codes is left out when
  // written, an absent sign scope reads as "all", and an absent explanation is written as null.
  // One case reaches this text from an object without signScope, another from an array of only
  // four elements, whose last two members take their defaults.
  const std::string journal_definition =
      R"({"samplingUnit":"journal","sourceScope":"full_general_ledger",)"
      R"("requestFullGlBalanceCheck":true,"controlTotal":{"availability":"compare",)"
      R"("expectedNet":"100","differenceExplanation":null},"signScope":"all"})";
  // The two dates are written as null when there are none. The case that leaves both members out
  // of its input reads to this same text, so absent and null mean the same for them.
  const std::string empty_unit_metrics =
      R"({"underlyingLineCount":0,"grossDebits":"0","grossCredits":"0","netAmount":"0",)"
      R"("absoluteExposure":"0","accountsAffected":[],"earliestDate":null,"latestDate":null})";
  // Besides order and positional forms, the cases fix what reading keeps and drops. An unknown
  // member such as note is skipped. Amounts are plain text, so "", "x" and "1,000.00" come back as
  // written, and "5.0" beside "5" is still accepted as balanced. Members that do not belong to the
  // given status disappear, such as an explanation on an unresolved difference. A unit's affected
  // accounts become a sorted set: 2000, 1000, 2000 is written as 1000, 2000. The row count
  // 18446744073709551615 is the largest that fits in 64 bits.
  const std::vector<Case> cases = {
      {"metrics", metrics, metrics},
      {"metrics",
       R"j({"note":[1,{"x":null}],"countsByMonth":{"2024-02":1,"(undated)":1,"2024-01":1},)j"
       R"j("countsByAccount":{"b100":0,"A200":1,"(unmapped)":1,"4000":1},"zeroCount":1,)j"
       R"("rowCount":3,"debitTotal":"12.50","creditTotal":"0","netMovement":"12.50",)"
       R"("absoluteMonetaryValue":"12.50","negativeCount":0,"positiveCount":2,"warningRows":1,)"
       R"("duplicateRowCount":1,"duplicateReferenceRowCount":0})",
       metrics},
      {"metrics",
       R"j([3,"12.50","0","12.50","12.50",0,1,2,1,1,0,{"A200":1,"4000":1,"(unmapped)":1,"b100":0},)j"
       R"j({"2024-02":1,"2024-01":1,"(undated)":1}])j",
       metrics},
      {"metrics", std::string(kZeroMetrics), std::string(kZeroMetrics)},
      {"metrics",
       R"([18446744073709551615,"","x","1,000.00","-0.00",0,0,0,0,0,0,{},{}])",
       R"({"rowCount":18446744073709551615,"debitTotal":"","creditTotal":"x","netMovement":"1,000.00",)"
       R"("absoluteMonetaryValue":"-0.00","negativeCount":0,"zeroCount":0,"positiveCount":0,)"
       R"("warningRows":0,"duplicateRowCount":0,"duplicateReferenceRowCount":0,)"
       R"("countsByAccount":{},"countsByMonth":{}})"},
      {"bridge", bridge_text(), bridge_text()},
      {"bridge", positional_bridge(7), bridge_text()},
      {"control total",
       R"({"expectedNet":"10","status":"reconciled","difference":"0","actualNet":"10"})",
       R"({"status":"reconciled","expectedNet":"10","actualNet":"10","difference":"0"})"},
      {"control total", R"({"status":"no_control_total_available","expectedNet":"5"})",
       R"({"status":"no_control_total_available"})"},
      {"control total", R"(["difference_explained","1","2","1",""])",
       R"({"status":"difference_explained","expectedNet":"1","actualNet":"2","difference":"1","explanation":""})"},
      {"control total", R"({"status":"difference_unresolved","expectedNet":"100.00","actualNet":"90","difference":"-10","explanation":"x"})",
       R"({"status":"difference_unresolved","expectedNet":"100.00","actualNet":"90","difference":"-10"})"},
      {"balance check", R"(["unbalanced","100","90","10"])",
       R"({"status":"unbalanced","debitTotal":"100","creditTotal":"90","difference":"10"})"},
      {"balance check", R"(["not_requested"])", R"({"status":"not_requested"})"},
      {"balance check", R"({"difference":"9","creditTotal":"5","status":"balanced","debitTotal":"5.0"})",
       R"({"status":"balanced","debitTotal":"5.0","creditTotal":"5"})"},
      {"balance check", R"({"status":"not_applicable_to_account_extract"})",
       R"({"status":"not_applicable_to_account_extract"})"},
      {"definition", definition, definition},
      {"definition",
       R"({"controlTotal":{"expectedNet":"100","availability":"compare"},"requestFullGlBalanceCheck":true,)"
       R"("sourceScope":"full_general_ledger","samplingUnit":"journal","accountCodes":[]})",
       journal_definition},
      {"definition", R"(["journal","full_general_ledger",true,["compare","100",null]])",
       journal_definition},
      {"definition",
       R"(["line",{"account_or_filtered_extract":null},false,{"availability":"unavailable","expectedNet":"1"},["4000","4000"," 4100"],"debits"])",
       definition},
      {"definition",
       R"({"samplingUnit":{"custom":null},"sourceScope":"full_general_ledger","requestFullGlBalanceCheck":false,)"
       R"("controlTotal":{"availability":"compare","expectedNet":"12.50","differenceExplanation":" why "},"signScope":"credits"})",
       R"({"samplingUnit":"custom","sourceScope":"full_general_ledger","requestFullGlBalanceCheck":false,)"
       R"("controlTotal":{"availability":"compare","expectedNet":"12.50","differenceExplanation":" why "},"signScope":"credits"})"},
      {"control total input", R"(["unavailable"])", R"({"availability":"unavailable"})"},
      {"unit metrics",
       R"([2,"1","0","1","1",["2000","1000","2000"],"2024-01-01","2024-01-09"])",
       R"({"underlyingLineCount":2,"grossDebits":"1","grossCredits":"0","netAmount":"1",)"
       R"("absoluteExposure":"1","accountsAffected":["1000","2000"],"earliestDate":"2024-01-01",)"
       R"("latestDate":"2024-01-09"})"},
      {"unit metrics",
       R"({"underlyingLineCount":0,"grossDebits":"0","grossCredits":"0","netAmount":"0","absoluteExposure":"0","accountsAffected":[]})",
       empty_unit_metrics},
      {"unit", R"(["u1","g1",[],[0,"0","0","0","0",[],null,null]])",
       R"({"unitId":"u1","groupKey":"g1","underlyingLines":[],"metrics":)" + empty_unit_metrics + "}"},
      {"unit", unit_text(), unit_text()},
      {"line", line_text(), line_text()},
      {"result", result_text(), result_text()},
      {"result", positional_result(14), result_text()},
  };
  for (const Case& c : cases) {
    const Operations ops = operations_of(c.type);
    SCOPED_TRACE(c.type + ": " + c.input);
    auto from_text = ops.text_to_compact(c.input);
    // The next line dereferences the result, so a refusal has to stop here. This ends the whole
    // test, and the cases after it do not run.
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(*from_text, c.written);
    // The written form must read back to itself, otherwise a record would change each time it is
    // stored. A refusal turns into the word "refused", so it shows as a plain mismatch and nothing
    // failed is dereferenced.
    EXPECT_EQ(ops.text_to_compact(c.written).value_or("refused"), c.written);
    // Parsed once and handed to both value readers, so a difference between them cannot come from
    // the parsing.
    auto parsed = json::read_strict_json_value(c.input);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(ops.value_to_compact(*parsed).value_or("refused"), c.written);
    EXPECT_EQ(ops.ipc_to_compact(*parsed).value_or("refused"), c.written);
    // Starts from the written text, so the value, pretty and length forms are compared with text
    // already shown to be stable. On a mismatch the actual value names the form that differs.
    EXPECT_EQ(ops.other_forms(c.written), c.written);
  }
}

// Ties the writer, the length pass and the digest to each other on known texts, so a sink that
// loses or adds bytes is caught here.
TEST(PopulationRecords, MetricsOfNoRowsAre254BytesInEverySink) {
  const PopulationMetrics zero;
  records::TextBuffer buffer;
  ASSERT_TRUE(write_population_metrics_compact_json(buffer, zero));
  EXPECT_EQ(buffer.bytes(), kZeroMetrics);
  EXPECT_EQ(buffer.bytes().size(), 254u);
  std::uint64_t length = 0;
  ASSERT_TRUE(population_metrics_compact_length(zero, length));
  EXPECT_EQ(length, 254u);

  // Every record's length pass equals the bytes written, and the streamed
  // digest is that of the text however the writes were split.
  auto result = read_population_result_from_text(result_text());
  ASSERT_TRUE(result) << result.error();
  std::uint64_t result_length = 0;
  ASSERT_TRUE(population_result_compact_length(*result, result_length));
  EXPECT_EQ(result_length, result_text().size());
  // The digest takes the place of the text buffer in the same writer, so a result can be hashed
  // without its whole text being held first. It must equal the digest of the finished text.
  records::DigestStream digest;
  ASSERT_TRUE(write_population_result_compact_json(digest, *result));
  EXPECT_EQ(*digest.finish(), *core::source_sha256_hex(result_text()));
  // Splits of 1 and 7 bytes make many small appends; the other three lie just below, at and just
  // above 65536 bytes. The 70000 leading bytes make the text longer than the largest split, so
  // even 65537 gives more than one piece, and the last piece is shorter than the rest, which is
  // why its size is taken with min.
  for (std::size_t split : {1u, 7u, 65535u, 65536u, 65537u}) {
    records::DigestStream pieces;
    const std::string big = std::string(70000, 'x') + result_text();
    for (std::size_t at = 0; at < big.size(); at += split) {
      pieces.append(big.data() + at, std::min(split, big.size() - at));
    }
    EXPECT_EQ(*pieces.finish(), *core::source_sha256_hex(big)) << split;
  }
  // The counter starts at the largest 64-bit value less 253, so 253 more bytes would still fit and
  // the 254 of these metrics pass the limit by exactly one. The length pass must report that and
  // not wrap round to 0.
  std::uint64_t full = 18446744073709551615ULL - 253;
  EXPECT_EQ(population_metrics_compact_length(zero, full).error(), "Serialized length overflow");
  // A failed pass leaves the counter as it was, with no part of the length added.
  EXPECT_EQ(full, 18446744073709551615ULL - 253);
}

// The value form sorts its members by key, while the written text starts with populationVersion.
// This order matters beyond looks: it decides which fault a value reader meets first when an input
// has several.
TEST(PopulationRecords, ValueFormsListMembersInKeyByteOrder) {
  auto result = read_population_result_from_text(result_text());
  ASSERT_TRUE(result) << result.error();
  const json::Value value = population_result_to_value(*result);
  // Null when the value is not an object, so it has to be checked before the loop dereferences it.
  const json::Object* object = value.as_object();
  ASSERT_NE(object, nullptr);
  std::vector<std::string> keys;
  for (const auto& [key, member] : *object) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"balanceCheck", "bridge", "controlTotal", "decisions",
                                            "headerRow", "importVersion", "mappedFields",
                                            "mappingFingerprint", "populationFingerprint",
                                            "populationVersion", "samplingUnit", "sheetName",
                                            "sourceWorkbookFingerprint", "units"}));
  // Nested objects are sorted as well. In the unit, groupKey now comes first although the written
  // text starts with unitId, and in its metrics absoluteExposure comes before underlyingLineCount.
  auto text = json::to_compact_text(value);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"("metrics":{"absoluteExposure":"10.50","accountsAffected":["4000"],)"
                       R"("earliestDate":"2024-01-05","grossCredits":"0")"),
            std::string::npos);
  EXPECT_NE(text->find(R"({"groupKey":"J1","metrics":)"), std::string::npos);
}

TEST(PopulationRecords, ReadersRefuseInTheirOwnWords) {
  // The text reader's message ends at the byte `at` names (its last byte);
  // the value readers give the same fault, or another when the parsed value
  // meets the members in key order, without a position.
  struct Case {
    std::string type;
    std::string input;
    std::string text_message;
    std::string at;  // the text whose last byte the position names; empty: the whole input
    std::string value_message;
  };
  const std::string result = result_text();
  // Returns a copy of the good result with the first occurrence of one part exchanged, so each
  // case holds a single fault. The part must be present: if it is not found, replace() is given a
  // position past the end and throws.
  const auto with = [&](std::string from, std::string to) {
    std::string t = result;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // Left without its closing brace so that a case can add one more member. It is also the start of
  // the expected position, which saves counting columns by hand.
  const std::string definition_head =
      R"({"samplingUnit":"line","sourceScope":"full_general_ledger","requestFullGlBalanceCheck":true,)"
      R"("controlTotal":{"availability":"unavailable"})";
  // Closes the object that a case opens with its own underlyingLineCount. The dates are left out
  // because they are optional.
  const std::string metrics_tail = R"("grossDebits":"0","grossCredits":"0","netAmount":"0","absoluteExposure":"0","accountsAffected":[]})";
  // The two messages differ for a few reasons. A text is read in its own order, so unitId is
  // refused first there, while the value lists groupKey before it and fails on that. A repeated
  // key is refused by the strict parser before a value reader sees it. Some faults have their own
  // words in text, such as "trailing characters" where a value gives "invalid length". In tagged
  // arrays the tag is not counted, so ["balanced","100"] has length 1. Names must match in case:
  // HeaderRow is skipped as unknown, and headerRow is then missing.
  const std::vector<Case> cases = {
      {"unit", R"({"unitId":1,"groupKey":2,"underlyingLines":[],"metrics":[0,"0","0","0","0",[],null,null]})",
       "invalid type: integer `1`, expected a string", R"({"unitId":1)",
       "invalid type: integer `2`, expected a string"},
      {"unit", R"({"unitId":"u","unitId":"u","groupKey":"g"})", "duplicate field `unitId`",
       R"({"unitId":"u","unitId")", "Duplicate JSON object key is not supported at line 1 column 22"},
      {"unit", R"({"unitId":"u"})", "missing field `groupKey`", "", "missing field `groupKey`"},
      {"unit", R"(["u1","g1",[]])", "invalid length 3, expected struct PopulationUnit with 4 elements", "",
       "invalid length 3, expected struct PopulationUnit with 4 elements"},
      {"unit", R"(["u1","g1",[],[0,"0","0","0","0",[],null,null],1])", "trailing characters",
       R"(["u1","g1",[],[0,"0","0","0","0",[],null,null],1)",
       "invalid length 5, expected fewer elements in array"},
      {"result", with(R"("headerRow":0)", R"("sheetName":"GL","headerRow":0)"),
       "duplicate field `sheetName`", "",
       "Duplicate JSON object key is not supported"},  // its column is the text reader's
      {"result", with(R"("headerRow":0)", R"("headerRow":4294967296)"),
       "invalid value: integer `4294967296`, expected u32", R"("headerRow":4294967296)",
       "invalid value: integer `4294967296`, expected u32"},
      {"result", with(R"("headerRow":0)", R"("headerRow":-1)"),
       "invalid value: integer `-1`, expected u32", R"("headerRow":-1)",
       "invalid value: integer `-1`, expected u32"},
      {"result", with(R"("headerRow":0)", R"("headerRow":1.5)"),
       "invalid type: floating point `1.5`, expected u32", R"("headerRow":1.5)",
       "invalid type: floating point `1.5`, expected u32"},
      {"result", with(R"("headerRow":0)", R"("HeaderRow":0)"), "missing field `headerRow`", "",
       "missing field `headerRow`"},
      {"result", with(R"("samplingUnit":"journal")", R"("samplingUnit":"Line")"),
       "unknown variant `Line`, expected one of `line`, `journal`, `document`, `custom`",
       R"("samplingUnit":"Line")",
       "unknown variant `Line`, expected one of `line`, `journal`, `document`, `custom`"},
      {"result", with(R"("samplingUnit":"journal")", R"("samplingUnit":7)"), "expected value",
       R"("samplingUnit":7)", "invalid type: integer `7`, expected string or map"},
      {"result", positional_result(13), "invalid length 13, expected struct PopulationResult with 14 elements",
       "", "invalid length 13, expected struct PopulationResult with 14 elements"},
      {"result", positional_result(15), "trailing characters", "}}],null", "invalid length 15, expected fewer elements in array"},
      {"result", "\"x\"", "invalid type: string \"x\", expected struct PopulationResult", "",
       "invalid type: string \"x\", expected struct PopulationResult"},
      {"balance check", R"(["balanced","100"])",
       "invalid length 1, expected struct variant BalanceCheckStatus::Balanced with 2 elements", "",
       "invalid length 1, expected struct variant BalanceCheckStatus::Balanced with 2 elements"},
      {"balance check", R"(["not_requested","x"])", "invalid length 1, expected 0 elements in sequence", "",
       "invalid length 1, expected 0 elements in sequence"},
      {"balance check", R"([])", "missing field `status`", "", "missing field `status`"},
      {"control total", R"({"status":"difference_explained","expectedNet":"1","actualNet":"2","difference":"1"})",
       "missing field `explanation`", "", "missing field `explanation`"},
      {"control total", R"({"status":"Reconciled"})",
       "unknown variant `Reconciled`, expected one of `no_control_total_available`, `reconciled`, "
       "`difference_explained`, `difference_unresolved`",
       R"({"status":"Reconciled")",
       "unknown variant `Reconciled`, expected one of `no_control_total_available`, `reconciled`, "
       "`difference_explained`, `difference_unresolved`"},
      {"control total", R"({"status":null})", "invalid type: null, expected variant identifier",
       R"({"status":null)", "invalid type: null, expected variant identifier"},
      {"control total", R"("reconciled")",
       "invalid type: string \"reconciled\", expected internally tagged enum ControlTotalStatus", "",
       "invalid type: string \"reconciled\", expected internally tagged enum ControlTotalStatus"},
      {"control total", R"({"status":"reconciled","status":"reconciled"})", "duplicate field `status`",
       R"({"status":"reconciled","status")", "Duplicate JSON object key is not supported at line 1 column 31"},
      {"control total input", R"({"availability":"compare"})", "missing field `expectedNet`", "",
       "missing field `expectedNet`"},
      {"control total input", R"(["compare","100"])",
       "invalid length 1, expected struct variant ControlTotalInput::Compare with 2 elements", "",
       "invalid length 1, expected struct variant ControlTotalInput::Compare with 2 elements"},
      {"control total input", R"({"availability":"maybe"})",
       "unknown variant `maybe`, expected `unavailable` or `compare`", R"({"availability":"maybe")",
       "unknown variant `maybe`, expected `unavailable` or `compare`"},
      {"control total input", "5", "invalid type: integer `5`, expected internally tagged enum ControlTotalInput",
       "", "invalid type: integer `5`, expected internally tagged enum ControlTotalInput"},
      {"definition", definition_head + R"(,"signScope":null})", "expected value",
       definition_head + R"(,"signScope":null)", "invalid type: null, expected string or map"},
      {"definition", definition_head + R"(,"signScope":"Debits"})",
       "unknown variant `Debits`, expected one of `all`, `debits`, `credits`",
       definition_head + R"(,"signScope":"Debits")",
       "unknown variant `Debits`, expected one of `all`, `debits`, `credits`"},
      {"definition", definition_head + R"(,"accountCodes":null})", "invalid type: null, expected a sequence",
       definition_head + R"(,"accountCodes":null)", "invalid type: null, expected a sequence"},
      {"definition", R"({"samplingUnit":"line","sourceScope":"whole","requestFullGlBalanceCheck":1})",
       "unknown variant `whole`, expected `full_general_ledger` or `account_or_filtered_extract`",
       R"({"samplingUnit":"line","sourceScope":"whole")",
       "invalid type: integer `1`, expected a boolean"},
      {"definition", R"(["line","full_general_ledger",true])",
       "invalid length 3, expected struct PopulationDefinition with 6 elements", "",
       "invalid length 3, expected struct PopulationDefinition with 6 elements"},
      {"definition", R"({"sourceScope":"full_general_ledger"})", "missing field `samplingUnit`", "",
       "missing field `samplingUnit`"},
      {"metrics", R"({"rowCount":1,"rowCount":1})", "duplicate field `rowCount`", R"({"rowCount":1,"rowCount")",
       "Duplicate JSON object key is not supported at line 1 column 24"},
      {"metrics", R"({"countsByAccount":{"a":1,"a":2}})", "duplicate field `a`", R"({"countsByAccount":{"a":1,"a")",
       "Duplicate JSON object key is not supported at line 1 column 29"},
      {"metrics", R"({"rowCount":-1})", "invalid value: integer `-1`, expected u64", R"({"rowCount":-1)",
       "invalid value: integer `-1`, expected u64"},
      {"metrics", R"({"rowCount":18446744073709551616})",
       "invalid type: floating point `18446744073709551616.0`, expected u64", R"({"rowCount":18446744073709551616)",
       "invalid type: floating point `18446744073709551616.0`, expected u64"},
      {"metrics", R"({"countsByMonth":[]})", "invalid type: sequence, expected a map", R"({"countsByMonth":[])",
       "invalid type: sequence, expected a map"},
      {"metrics", R"({"debitTotal":"0"})", "missing field `rowCount`", "", "missing field `rowCount`"},
      {"bridge", positional_bridge(6), "invalid length 6, expected struct PopulationBridge with 7 elements", "",
       "invalid length 6, expected struct PopulationBridge with 7 elements"},
      {"unit metrics", R"({"underlyingLineCount":1.0,)" + metrics_tail,
       "invalid type: floating point `1.0`, expected u64", R"({"underlyingLineCount":1.0)",
       "invalid type: floating point `1.0`, expected u64"},
      {"unit metrics", R"({"underlyingLineCount":"2",)" + metrics_tail,
       "invalid type: string \"2\", expected u64", R"({"underlyingLineCount":"2")",
       "invalid type: string \"2\", expected u64"},
      {"unit metrics", R"({"underlyingLineCount":1,"grossDebits":"0","accountsAffected":[1]})",
       "invalid type: integer `1`, expected a string", R"({"underlyingLineCount":1,"grossDebits":"0","accountsAffected":[1)",
       "invalid type: integer `1`, expected a string"},
      {"line", R"({"classification":"kept"})",
       "unknown variant `kept`, expected one of `ready`, `review`, `blocked`, `structural_excluded`, `user_excluded`",
       R"({"classification":"kept")",
       "unknown variant `kept`, expected one of `ready`, `review`, `blocked`, `structural_excluded`, `user_excluded`"},
      {"line", "[1,2,3,4,5]", "invalid type: integer `1`, expected struct SourceIdentity", "[1",
       "invalid type: integer `1`, expected struct SourceIdentity"},
  };
  for (const Case& c : cases) {
    const Operations ops = operations_of(c.type);
    SCOPED_TRACE(c.type + ": " + c.input);
    // Columns count from 1, so the column of a byte is the length of the text up to and including
    // it. For the repeated unitId the start {"unitId":"u","unitId" is 22 bytes long, and the
    // message must end in column 22. An empty at means the fault is only noticed at the end of the
    // input, as with a missing member.
    std::string at = c.at.empty() ? c.input : c.input.substr(0, c.input.find(c.at) + c.at.size());
    // Here the key occurs twice and a plain search would stop at the first one. Only the second
    // sheetName is followed directly by headerRow, so searching for the two together finds it, and
    // 11 more bytes, the length of "sheetName" with its quotes, reach the end of the key where the
    // fault is reported.
    if (c.text_message.starts_with("duplicate field `sheetName`")) {
      at = c.input.substr(0, c.input.find(R"("sheetName":"GL","headerRow")") + 11);
    }
    auto from_text = ops.text_to_compact(c.input);
    // The inputs hold no line breaks, so the line is always 1 and the length of the start gives
    // the column. An input that reads when it should not shows up as the word "read".
    EXPECT_EQ(from_text ? "read" : from_text.error(),
              c.text_message + " at line 1 column " + std::to_string(at.size()));
    auto parsed = json::read_strict_json_value(c.input);
    // When the strict parser itself refuses the input, its message, with a position, is what
    // counts and no value reader runs. Otherwise the message comes from the value reader, and the
    // IPC reader must give exactly the same one.
    std::string value_message = parsed ? std::string() : parsed.error();
    if (parsed) {
      auto from_value = ops.value_to_compact(*parsed);
      auto from_ipc = ops.ipc_to_compact(*parsed);
      value_message = from_value ? "read" : from_value.error();
      EXPECT_EQ(from_ipc ? "read" : from_ipc.error(), value_message);
    }
    // Only the expected text without a column is compared by its start, since the parser adds a
    // position that the case does not spell out. Other duplicate cases give their column and are
    // compared in full.
    if (c.value_message.starts_with("Duplicate") && c.value_message.find("column") == std::string::npos) {
      EXPECT_TRUE(value_message.starts_with(c.value_message)) << value_message;
    } else {
      EXPECT_EQ(value_message, c.value_message);
    }
  }
}

// The deep part sits in a member that the definition does not know, so the limit must hold for
// values that are skipped as well as for those that are kept.
TEST(PopulationRecords, TheTextReaderTakes128LevelsAndRefusesThe129th) {
  // The outer object is itself one level, so only levels - 1 arrays are opened inside it: 128
  // levels are the object and 127 arrays.
  const auto nested = [](std::size_t levels) {
    return R"({"samplingUnit":"line","note":)" + std::string(levels - 1, '[') +
           std::string(levels - 1, ']') + "}";
  };
  // At 128 levels the nesting is accepted, and the reader gets as far as the closing brace before
  // it reports the first required member that is absent. The error therefore stands at the last
  // byte, column 30 + 127 + 127 + 1 = 285.
  EXPECT_EQ(read_population_definition_from_text(nested(128)).error(),
            "missing field `sourceScope` at line 1 column " + std::to_string(nested(128).size()));
  // The text before the first bracket is 30 bytes long. The object is level 1, so the 128th
  // bracket opens level 129, and the refusal stands at that very byte, column 158, without waiting
  // for the end of the text.
  EXPECT_EQ(read_population_definition_from_text(nested(129)).error(),
            "recursion limit exceeded at line 1 column " + std::to_string(30 + 128));
}

TEST(PopulationRecords, SharedMembersAndStatusesAsCommandsUseThem) {
  // Forms can be mixed: the definition is an array while its control total is an object. The two
  // members left off the end take their defaults.
  auto definition = read_population_definition_from_text(
      R"(["journal","full_general_ledger",true,{"availability":"compare","expectedNet":"12.50"}])");
  ASSERT_TRUE(definition) << definition.error();
  // The caller writes the braces and the comma before the member; the call appends only the key
  // and its value to the text already there. That is why the reply starts with a comma in place
  // and the expected text ends with the definition's brace alone.
  std::string reply = R"({"ok":true,)";
  ASSERT_TRUE(write_population_definition_member_json(reply, "populationDefinition", *definition));
  EXPECT_EQ(reply,
            R"({"ok":true,"populationDefinition":{"samplingUnit":"journal","sourceScope":"full_general_ledger",)"
            R"("requestFullGlBalanceCheck":true,"controlTotal":{"availability":"compare","expectedNet":"12.50",)"
            R"("differenceExplanation":null},"signScope":"all"})");
  // Both calls append to the same string, so the expected text shows the two arrays side by side:
  // [] for no summaries, then the list of one. An account without a name is written with null, not
  // left out.
  std::string summaries;
  ASSERT_TRUE(serialize_account_summary(summaries, {}));
  ASSERT_TRUE(serialize_account_summary(
      summaries, {ImportAccountSummary{"4000", std::nullopt, 2, "10", "0", "10", "10"}}));
  EXPECT_EQ(summaries, R"([][{"accountCode":"4000","accountName":null,"rowCount":2,"debitTotal":"10",)"
                       R"("creditTotal":"0","netMovement":"10","absoluteMonetaryValue":"10"}])");
  // The member goes into an object that the caller has opened and must close; called without one,
  // there would be no place for a key.
  json::TextWriter pretty(json::TextStyle::Pretty);
  pretty.begin_object();
  write_sampling_unit_member_json(pretty, SamplingUnitKind::Document);
  pretty.end_object();
  EXPECT_EQ(*std::move(pretty).finish(), "{\n  \"samplingUnit\": \"document\"\n}");
  EXPECT_EQ(*read_sampling_unit_kind_from_ipc(json::Value("custom")), SamplingUnitKind::Custom);
  // A kind alone is not enough, since requireDescriptionOrReference has no default. The position
  // is the closing brace, the 23rd byte.
  EXPECT_EQ(read_import_requirements_from_text(R"({"samplingUnit":"line"})").error(),
            "missing field `requireDescriptionOrReference` at line 1 column 23");
  // The requirements have two members, so a third element is refused even though the first two are
  // good.
  EXPECT_EQ(read_import_requirements_from_ipc(*json::read_strict_json_value(R"(["line",true,1])")).error(),
            "invalid length 3, expected fewer elements in array");
  // A difference with an explanation lets the work be finalised; the same amounts without one
  // block it.
  EXPECT_FALSE(blocks_finalisation(ControlTotalDifferenceExplained{"1", "2", "1", "why"}));
  EXPECT_TRUE(blocks_finalisation(ControlTotalDifferenceUnresolved{"1", "2", "1"}));
  // Copies of a result share one list of units.
  auto result = read_population_result_from_text(result_text());
  ASSERT_TRUE(result);
  // Copying a result must not copy its units. The check asks whether both hold the very same list,
  // which a comparison of contents could not tell.
  const PopulationResult copy = *result;
  EXPECT_TRUE(copy.units.shares_with(result->units));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
#undef POPULATION_OPERATIONS
