// GCC 12 warns, wrongly, that a copied stratum membership (a variant holding
// an optional text) may be read uninitialised wherever a sample run is
// copied; the state must be set before the standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "ledvik/sample_planning/run/run_records.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/round_trip.hpp"
#include "run_records_fixture.hpp"

namespace ledvik::sample_planning::run {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = records;
using testing::full_run;
using testing::plain_run;
using testing::preview_of;

// A failed write is reported but does not stop the test, so the caller then compares whatever
// bytes the buffer holds.
std::string compact(const SampleRun& run) {
  r::TextBuffer buffer;
  EXPECT_TRUE(write_sample_run_json(buffer, run));
  return buffer.bytes();
}
std::string compact(const SelectionPreview& preview) {
  r::TextBuffer buffer;
  EXPECT_TRUE(write_selection_preview_json(buffer, preview));
  return buffer.bytes();
}
// The result is dereferenced without a check, so this is for units that can be written.
std::string unit_text(const SelectedUnit& unit) { return *r::to_compact_text(unit); }

// The keys of a JSON object's text in the order they stand.
std::vector<std::string> top_keys(std::string_view text) {
  // The raw text is walked once, tracking only strings, bracket depth and whether a key is due.
  // For `{"b":"x","a":[1,"c"]}` it gives `b` and `a`: `x` follows a key, and `c` stands at depth
  // 2. The text must be a valid object, since the walk does no checking of its own.
  std::vector<std::string> keys;
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value) << value.error();
  // The strict reader's object keeps byte order; walk the text instead.
  int depth = 0;
  bool in_string = false;
  std::string current;
  bool expect_key = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // An escaped character is taken together with its backslash, so that `\"` does not end the
      // string. Both bytes are kept as written, so a key with escapes comes out undecoded.
      if (c == '\\') {
        current += c;
        current += text[++i];
      } else if (c == '"') {
        in_string = false;
        // `expect_key` is cleared when the key ends, so a string value after the colon is not
        // taken for another key; only a comma at depth 1 sets it again.
        if (depth == 1 && expect_key) keys.push_back(current);
        expect_key = false;
      } else {
        current += c;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      current.clear();
    } else if (c == '{' || c == '[') {
      ++depth;
      // Only the outermost bracket opens a key position; objects nested deeper leave it off.
      if (depth == 1) expect_key = true;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 1) {
      expect_key = true;
    }
  }
  return keys;
}

TEST(RunRecords, WritesTheseBytes) {
  SelectedUnit u;
  u.unit_id = std::string("q\"b\\t\tn\n") + '\x1f' + "\xc3\xa9/" + '\x7f';
  u.categories = {};
  u.absolute_exposure = "0";
  // The draw indexes include 0 and 2^64-1, which must come out as 18446744073709551615; a detour
  // through a double would round it.
  u.reasons = {EntirePopulationReason{}, RiskScoreThresholdReason{12, 10},
               RandomDrawReason{"sha256-counter-fisher-yates-v3", "representative", 4},
               RandomDrawReason{"v", "s", 0},
               RandomDrawReason{"v", "s", std::numeric_limits<std::uint64_t>::max()}};
  // The raw string is broken around the UTF-8 bytes and 0x7f so that these stand as real bytes;
  // inside a raw literal `\xc3` would be four characters. `primaryCategory` and
  // `underlyingSourceRows` are not set above, so this also fixes their defaults.
  const std::string want =
      std::string(R"({"unitId":"q\"b\\t\tn\n\u001f)") + "\xc3\xa9/" + '\x7f' +
      R"(","primaryCategory":"representative","categories":[],"reasons":[)"
      R"({"reason_type":"entire_population"},)"
      R"({"reason_type":"risk_score_threshold","score":12,"userThreshold":10},)"
      R"({"reason_type":"random_draw","algorithmVersion":"sha256-counter-fisher-yates-v3","stratumId":"representative","drawIndex":4},)"
      R"({"reason_type":"random_draw","algorithmVersion":"v","stratumId":"s","drawIndex":0},)"
      R"({"reason_type":"random_draw","algorithmVersion":"v","stratumId":"s","drawIndex":18446744073709551615}],)"
      R"("absoluteExposure":"0","underlyingSourceRows":[]})";
  EXPECT_EQ(unit_text(u), want);
  // Read back from either text form, the same unit.
  EXPECT_EQ(*r::read_record_from_text<SelectedUnit>(want), u);
  EXPECT_EQ(*r::read_record_from_text<SelectedUnit>(*r::to_pretty_text(u)), u);

  // Empty lists in the indented form: nothing between the brackets.
  const auto pretty = *r::to_pretty_text(SelectionExclusions{0, 0, 0, {}});
  EXPECT_EQ(pretty,
            "{\n  \"structuralRows\": 0,\n  \"userExcludedRows\": 0,\n  \"blockedRowsNotAdmitted\": 0,\n"
            "  \"unassignedResidualUnits\": []\n}");

  // A run without MUS plan, stratum and summaries: 32 members, `coverage`
  // then `selectedUnits`; with all three, 35.
  const auto plain_keys = top_keys(compact(plain_run()));
  ASSERT_EQ(plain_keys.size(), 32u);
  const auto at = std::find(plain_keys.begin(), plain_keys.end(), "coverage");
  // The test stops here if `coverage` is absent, because the next line reads the element after it.
  ASSERT_NE(at, plain_keys.end());
  EXPECT_EQ(*(at + 1), "selectedUnits");
  EXPECT_EQ(top_keys(compact(full_run())).size(), 35u);
  const auto preview_keys = top_keys(compact(preview_of(plain_run())));
  // The preview leaves out the same three members, so 21 here stands against 24 for a preview of
  // the full run.
  EXPECT_EQ(preview_keys.size(), 21u);
  EXPECT_EQ(*(std::find(preview_keys.begin(), preview_keys.end(), "coverage") + 1), "selectedUnits");

  // `priorRunId` and `firmPolicyOverride` are null in every form.
  const SampleRun run = plain_run();
  // The same run comes from the buffer writer, the indented writer and the value tree. The last
  // lists its keys in another order, so only the presence of each pair is checked, not its place.
  for (const std::string& text : {compact(run), *write_sample_run_pretty(run),
                                  *json::to_compact_text(sample_run_to_value(run))}) {
    SCOPED_TRACE(text.substr(0, 60));
    // A line break within a string is written as an escape, so a real one occurs only in the
    // indented text, which also puts a space after the colon.
    const bool pretty_form = text.find('\n') != std::string::npos;
    EXPECT_NE(text.find(pretty_form ? R"("priorRunId": null)" : R"("priorRunId":null)"), std::string::npos);
    EXPECT_NE(text.find(pretty_form ? R"("firmPolicyOverride": null)" : R"("firmPolicyOverride":null)"),
              std::string::npos);
  }
}

// Each record through every writer and reader family: the same compact bytes.
TEST(RunRecords, EveryRecordSurvivesEveryForm) {
  // The full run carries the MUS plan, the material stratum and the account summaries, the plain
  // one none of them, so both the written and the left-out case go through the round trip.
  const SampleRun full = full_run();
  const SampleRun plain = plain_run();
  EXPECT_EQ(r::round_trip_fault(full), std::nullopt);
  EXPECT_EQ(r::round_trip_fault(plain), std::nullopt);
  EXPECT_EQ(r::round_trip_fault(preview_of(full)), std::nullopt);
  EXPECT_EQ(r::round_trip_fault(preview_of(plain)), std::nullopt);
  // Nested records go through on their own as well, so that a fault is pinned to the record and
  // not just to the run around it. The dereference and the index 1 below need a full run with a
  // stratum and at least two summaries.
  EXPECT_EQ(r::round_trip_fault(full.coverage), std::nullopt);
  EXPECT_EQ(r::round_trip_fault(full.selected_units[0]), std::nullopt);
  EXPECT_EQ(r::round_trip_fault(*full.material_stratum), std::nullopt);
  EXPECT_EQ(r::round_trip_fault(full.account_summaries[1]), std::nullopt);

  // The named operations agree with each other.
  const std::string bytes = compact(full);
  // Comparing runs, not texts, also catches a member that a writer leaves out: it would be missing
  // from the run read back.
  EXPECT_EQ(*read_sample_run_from_text(bytes), full);
  EXPECT_EQ(*read_sample_run_from_text(*write_sample_run_pretty(full)), full);
  EXPECT_EQ(*read_sample_run_from_value(sample_run_to_value(full)), full);
  EXPECT_EQ(*read_sample_run_from_ipc(*json::read_strict_json_value(bytes)), full);
  EXPECT_EQ(*read_selection_preview_from_value(selection_preview_to_value(preview_of(full))), preview_of(full));
  EXPECT_EQ(*read_selection_preview_from_text(*write_selection_preview_pretty(preview_of(full))),
            preview_of(full));
  // The counter and the digest stream are fed by the writer directly, so both are held against the
  // buffered text: one against its size, the other against its hash.
  r::LengthCounter counter;
  ASSERT_TRUE(count_sample_run_json(counter, full));
  EXPECT_EQ(counter.count(), bytes.size());
  r::DigestStream stream;
  ASSERT_TRUE(serialize_sample_run(stream, full));
  EXPECT_EQ(*stream.finish(), *core::source_sha256_hex(bytes));

  // Value trees list keys in byte order.
  EXPECT_EQ(top_keys(*json::to_compact_text(sample_run_to_value(full))),
            (std::vector<std::string>{
                "accountSummaries", "actor", "coverage", "disclaimer", "exclusions", "finalisedAt",
                "firmPolicyOverride", "importDecisions", "importVersion", "issues", "mappingFingerprint",
                "materialStratum", "methodologyFingerprint", "musPlan", "populationFingerprint",
                "populationVersion", "priorRunId", "recordFingerprint", "revision", "riskConfig",
                "riskConfigFingerprint", "riskEngineVersion", "runId", "sampleRunVersion", "samplingPlan",
                "samplingPlanFingerprint", "samplingUnit", "seed", "selectedUnits", "selectionEngineVersion",
                "selectionFingerprint", "sheetName", "sourceWorkbookFingerprint", "state", "strata"}));
  // A plain preview has 21 keys here too: `accountSummaries`, `materialStratum` and `musPlan` are
  // absent from the value tree, not present as null.
  EXPECT_EQ(top_keys(*json::to_compact_text(selection_preview_to_value(preview_of(plain)))),
            (std::vector<std::string>{"coverage", "disclaimer", "exclusions", "importDecisions",
                                      "importVersion", "issues", "mappingFingerprint", "methodologyFingerprint",
                                      "populationFingerprint", "populationVersion", "riskConfigFingerprint",
                                      "riskEngineVersion", "riskEvaluation", "sampleRunVersion",
                                      "samplingPlanFingerprint", "seed", "selectedUnits",
                                      "selectionEngineVersion", "selectionFingerprint", "state", "strata"}));
  // Byte order puts capitals before small letters, so `carveOutTieOut` comes before `carvedOut`:
  // `O` is 0x4f and `d` is 0x64.
  EXPECT_EQ(top_keys(*json::to_compact_text(r::record_to_value(full.coverage))),
            (std::vector<std::string>{"carveOutTieOut", "carvedOut", "countCoveragePercent",
                                      "eligiblePopulation", "individuallySignificant", "manualAdditions",
                                      "overlapUnitCount", "representativeSelected",
                                      "residualBeforeRepresentativeSelection", "riskTargeted",
                                      "uniqueSelected", "valueCoveragePercent"}));
}

// Readers settle what they are given: sets merge, nulls and empties drop out.
TEST(RunRecords, ReadingSettlesSetsNullsAndEmpties) {
  const std::string rest = R"(,"reasons":[],"absoluteExposure":"1","underlyingSourceRows":[]})";
  // Three entries name two categories, one of them twice: as a plain string and as an object with
  // a null value. The result has two, written in the set's own order with `risk_targeted` first,
  // which is neither the input's order nor the alphabet's.
  const std::string in = R"({"unitId":"u","primaryCategory":"representative","categories":["manual_addition","risk_targeted",{"manual_addition":null}])" + rest;
  // The text reader and the value reader are separate ways in, so each must settle the same input
  // to the same unit.
  for (bool from_text : {true, false}) {
    auto got = from_text ? r::read_record_from_text<SelectedUnit>(in)
                         : r::read_record_from_value<SelectedUnit>(*json::read_strict_json_value(in));
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->categories.size(), 2u);
    EXPECT_EQ(unit_text(*got),
              R"({"unitId":"u","primaryCategory":"representative","categories":["risk_targeted","manual_addition"])" + rest);
  }
  // A reason's tag may stand anywhere; extras are passed over.
  const std::string reason_cases[][2] = {
      {R"({"score":12,"userThreshold":10,"reason_type":"risk_score_threshold"})",
       R"({"reason_type":"risk_score_threshold","score":12,"userThreshold":10})"},
      {R"(["risk_score_threshold",12,10])", R"({"reason_type":"risk_score_threshold","score":12,"userThreshold":10})"},
      {R"({"score":1,"reason_type":"entire_population"})", R"({"reason_type":"entire_population"})"},
      {R"(["entire_population"])", R"({"reason_type":"entire_population"})"},
      {R"({"note":[1,{"a":2}],"performanceMateriality":"b","absoluteExposure":"abc","reason_type":"material_entry"})",
       R"({"reason_type":"material_entry","absoluteExposure":"abc","performanceMateriality":"b"})"},
  };
  // Each pair holds an input and the compact text it must settle to. The array form gives the tag
  // first and then the fields in order, so `["risk_score_threshold",12,10]` becomes score 12 and
  // threshold 10. Unknown members such as `note` are dropped, and the tag is written first again.
  for (const auto& [input, want] : reason_cases) {
    auto text = r::read_from_text(selection_reason_codec, input);
    ASSERT_TRUE(text) << input << ": " << text.error();
    EXPECT_EQ(*r::codec_to_text(selection_reason_codec, *text, json::TextStyle::Compact), want);
    auto value = r::read_from_value(selection_reason_codec, *json::read_strict_json_value(input));
    ASSERT_TRUE(value) << input << ": " << value.error();
    EXPECT_EQ(*value, *text);
  }
  // musPlan and materialStratum null, accountSummaries empty: written back without them,
  // and the record fingerprint is the one of the input without them.
  const SampleRun plain = plain_run();
  std::string bytes = compact(plain);
  // The fragment starts with a comma and goes in front of the comma before `selectedUnits`, so the
  // text stays valid JSON. `musPlan` and `materialStratum` may be null, but `accountSummaries`
  // gets an empty list, because null is refused there.
  const std::string with_nulls = std::string(bytes).insert(
      bytes.find(R"(,"selectedUnits")"), R"(,"musPlan":null,"materialStratum":null,"accountSummaries":[])");
  auto read = read_sample_run_from_text(with_nulls);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(compact(*read), bytes);
  EXPECT_EQ(*sample_run_record_fingerprint(*read), *sample_run_record_fingerprint(plain));
  // An absent priorRunId reads like null and is written as null.
  std::string without_prior = bytes;
  // The trailing comma is erased with the member, since the object would not be valid JSON with it
  // left over.
  without_prior.erase(without_prior.find(R"("priorRunId":null,)"), std::string_view(R"("priorRunId":null,)").size());
  EXPECT_EQ(compact(*read_sample_run_from_text(without_prior)), bytes);
}

// One input that both readers must refuse, with the exact words of each. The input must still be
// valid JSON, because the value reader gets it only after the strict parser has accepted it.
struct Refusal {
  std::string what;
  std::string input;
  std::string from_text;   // with the position
  std::string from_value;  // without, also for a command's arguments
};

// Runs each row through both readers. The `ASSERT_` macros need a function returning void, and a
// failing one leaves only this helper: later rows are skipped while the calling test goes on.
template <class Read, class ReadValue>
void expect_refusals(const std::vector<Refusal>& table, Read read_text, ReadValue read_value) {
  for (const Refusal& c : table) {
    SCOPED_TRACE(c.what);
    auto text = read_text(c.input);
    ASSERT_FALSE(text) << c.input;
    EXPECT_EQ(text.error(), c.from_text);
    auto parsed = json::read_strict_json_value(c.input);
    ASSERT_TRUE(parsed) << parsed.error();
    auto value = read_value(*parsed);
    ASSERT_FALSE(value) << c.input;
    EXPECT_EQ(value.error(), c.from_value);
  }
}

// A JSON array of the record's values in declared order, cut to `n`.
std::string values_of(std::string_view compact_object, std::size_t n) {
  // The names come from the text walk, as the parsed object lists them in byte order, and the
  // values are then looked up by name. For `{"b":1,"a":2}` and `n` 1 this gives `[1]`. `n` must
  // not exceed the number of members, since `keys[i]` is not checked.
  auto value = *json::read_strict_json_value(compact_object);
  const auto keys = top_keys(compact_object);
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += ',';
    out += *json::to_compact_text(*value.find(keys[i]));
  }
  return out + "]";
}

// Columns count bytes from 1, so the end of a prefix of one-line text is its size: `"run"` has 5
// bytes, and its error stands at column 5.
std::string column_of_end(const std::string& s) { return " at line 1 column " + std::to_string(s.size()); }

TEST(RunRecords, RefusesInExactWords) {
  const std::string preview = compact(preview_of(plain_run()));  // 21 members: no left-out ones
  const SelectionPreview full_preview = preview_of(full_run());
  const std::string preview24 = compact(full_preview);
  const std::string p16 = values_of(preview24, 16), p10 = values_of(preview24, 10);
  // All 24 values plus a 25th, put in just before the closing bracket. The text reader stops at
  // the extra value and calls it trailing, while the value reader knows the whole length of 25.
  const std::string p25 = values_of(preview24, 24).insert(values_of(preview24, 24).size() - 1, ",1");
  const std::string run35 = compact(full_run());
  const std::string r26 = values_of(run35, 26), r10 = values_of(run35, 10);
  const std::string base_unit = unit_text(testing::unit("u"));
  // Swaps the unit's `reasons` value for another text. The 10 is the length of `"reasons":`, and
  // the old value is taken to end at the comma before `absoluteExposure`, so those two members
  // must stand next to each other.
  auto unit_with_reasons = [&](const std::string& reasons) {
    std::string u = base_unit;
    const auto from = u.find(R"("reasons":)") + 10;
    const auto to = u.find(R"(,"absoluteExposure")");
    return u.replace(from, to - from, reasons);
  };
  // Replaces the value of one member in the plain run's compact text. The search takes the first
  // `"key":` it meets, so it suits names whose first place is the run's own member. The 3 added to
  // the key's size covers two quotes and the colon.
  auto run_with = [&](const std::string& key, const std::string& value) {
    std::string text = compact(plain_run());
    const auto at = text.find("\"" + key + "\":") + key.size() + 3;
    auto end = at;
    int depth = 0;
    bool in_string = false;
    // The value ends at the first comma at its own depth, or at a closing bracket it did not open,
    // as happens for a last member. In `"revision":7,` only the `7` is replaced.
    for (; end < text.size(); ++end) {
      const char c = text[end];
      // Inside a string, commas and brackets do not count, and a backslash takes the next
      // character with it, so that an escaped quote does not end the string.
      if (in_string) { if (c == '\\') ++end; else if (c == '"') in_string = false; continue; }
      if (c == '"') in_string = true;
      else if (c == '{' || c == '[') ++depth;
      else if (c == '}' || c == ']') { if (depth == 0) break; --depth; }
      else if (c == ',' && depth == 0) break;
    }
    return text.replace(at, end - at, value);
  };
  // Gives the text through the first `upto`; the length of that prefix is the column of the error.
  // `upto` must occur in the text, and its first place must be the one where the reader stops.
  auto cut = [](const std::string& s, std::string_view upto) { return s.substr(0, s.find(upto) + upto.size()); };

  // With 16 values the error counts 19: the next three members may be left out and are passed
  // over, so the first absent one that must be given has index 19. With 10 values the very next
  // member is required, and the count stays 10. `"Preview"` ends at column 18: 1 byte for the
  // brace, 8 for `"state":` and 9 for the value.
  const std::vector<Refusal> previews = {
      {"16 values", p16, "invalid length 19, expected struct SelectionPreview with 24 elements" + column_of_end(p16),
       "invalid length 19, expected struct SelectionPreview with 24 elements"},
      {"10 values", p10, "invalid length 10, expected struct SelectionPreview with 24 elements" + column_of_end(p10),
       "invalid length 10, expected struct SelectionPreview with 24 elements"},
      {"25 values", p25, "trailing characters" + column_of_end(p25.substr(0, p25.size() - 1)),
       "invalid length 25, expected fewer elements in array"},
      {"empty object", "{}", "missing field `state` at line 1 column 2", "missing field `state`"},
      {"state Preview", std::string(preview).replace(preview.find(R"("preview")"), 9, R"("Preview")"),
       "unknown variant `Preview`, expected `preview` or `finalised` at line 1 column 18",
       "unknown variant `Preview`, expected `preview` or `finalised`"},
      {"accountSummaries null", std::string(preview).insert(preview.find(R"(,"selectedUnits")"), R"(,"accountSummaries":null)"),
       "", "invalid type: null, expected a sequence"},
  };
  // The position of the accountSummaries null depends on the text; check it
  // separately below and leave only the words here.
  for (const Refusal& c : previews) {
    SCOPED_TRACE(c.what);
    auto text = read_selection_preview_from_text(c.input);
    ASSERT_FALSE(text);
    // This row's `from_text` is empty, so the expected column is worked out from where the null
    // ends in the input.
    if (c.what == "accountSummaries null") {
      const auto at = c.input.find(R"("accountSummaries":null)") + std::string_view(R"("accountSummaries":null)").size();
      EXPECT_EQ(text.error(), c.from_value + column_of_end(c.input.substr(0, at)));
    } else {
      EXPECT_EQ(text.error(), c.from_text);
    }
    auto value = read_selection_preview_from_value(*json::read_strict_json_value(c.input));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), c.from_value);
  }

  // The second key ends at byte 51: 1 for the brace, 22 for the key, 1 for the colon, 4 for null,
  // 1 for the comma and 22 again. The repeat is refused at the key, even though the first value
  // was null.
  const std::string dup = std::string(R"({"countCoveragePercent":null,"countCoveragePercent":"1"})");
  auto dup_read = r::read_record_from_text<SelectionCoverage>(dup);
  ASSERT_FALSE(dup_read);
  EXPECT_EQ(dup_read.error(), "duplicate field `countCoveragePercent` at line 1 column 51");

  // The lambdas fix the record type, as a function template cannot be handed over by its bare
  // name.
  auto read_unit_text = [](std::string_view t) { return r::read_record_from_text<SelectedUnit>(t); };
  auto read_unit_value = [](const json::Value& v) { return r::read_record_from_value<SelectedUnit>(v); };
  auto with_reason = [&](const std::string& reason) { return unit_with_reasons("[" + reason + "]"); };
  // The count in the error leaves out the tag: this array has three entries, but only two are
  // values for a reason that needs three.
  const std::string d2 = with_reason(R"(["random_draw","v","s"])");
  const std::string d4 = with_reason(R"(["random_draw","v","s",1,2])");
  const std::string neg = with_reason(R"({"reason_type":"risk_score_threshold","score":-1,"userThreshold":1})");
  const std::string str = with_reason(R"({"reason_type":"risk_score_threshold","score":"12","userThreshold":1})");
  const std::string tag = with_reason(R"({"reason_type":"Risk_Rule"})");
  // A reason without fields refuses an extra value in array form, though its object form passes
  // over extra members.
  const std::string ep1 = with_reason(R"(["entire_population",1])");
  // Null in place of the whole list and null as one reason within it fail with different words, so
  // both are tried.
  const std::string nul = unit_with_reasons("null");
  const std::string nul_el = with_reason("null");
  const std::string num_tag = with_reason(R"({"reason_type":1})");
  const std::string no_tag = with_reason(R"({"score":1})");
  const std::string no_certain = with_reason(R"({"reason_type":"monetary_unit_hit","intervalNumber":1,"samplingInterval":"1","randomStart":"1"})");
  // In text, a wrong value or tag is reported where it ends, a wrong count at the closing bracket
  // and a missing field at the closing brace, as only there is it certain that nothing more
  // follows. The value reader gives the same words without a position.
  expect_refusals(
      {
          {"random_draw of 2", d2,
           "invalid length 2, expected struct variant SelectionReason::RandomDraw with 3 elements" +
               column_of_end(cut(d2, R"("s"])")),
           "invalid length 2, expected struct variant SelectionReason::RandomDraw with 3 elements"},
          {"random_draw of 4", d4, "invalid length 4, expected 3 elements in sequence" + column_of_end(cut(d4, "1,2]")),
           "invalid length 4, expected 3 elements in sequence"},
          {"entire_population with a value", ep1,
           "invalid length 1, expected 0 elements in sequence" + column_of_end(cut(ep1, "1]")),
           "invalid length 1, expected 0 elements in sequence"},
          {"score -1", neg, "invalid value: integer `-1`, expected u64" + column_of_end(cut(neg, "-1")),
           "invalid value: integer `-1`, expected u64"},
          {"score \"12\"", str, "invalid type: string \"12\", expected u64" + column_of_end(cut(str, R"("12")")),
           "invalid type: string \"12\", expected u64"},
          {"tag Risk_Rule", tag,
           "unknown variant `Risk_Rule`, expected one of `entire_population`, `risk_rule`, `risk_score_threshold`, "
           "`random_draw`, `manual_addition`, `monetary_unit_hit`, `material_entry`, `monetary_unit_minimum_one`" +
               column_of_end(cut(tag, R"("Risk_Rule")")),
           "unknown variant `Risk_Rule`, expected one of `entire_population`, `risk_rule`, `risk_score_threshold`, "
           "`random_draw`, `manual_addition`, `monetary_unit_hit`, `material_entry`, `monetary_unit_minimum_one`"},
          {"tag 1", num_tag, "invalid type: integer `1`, expected variant identifier" + column_of_end(cut(num_tag, R"(":1)")),
           "invalid type: integer `1`, expected variant identifier"},
          {"no tag", no_tag, "missing field `reason_type`" + column_of_end(cut(no_tag, R"(1})")),
           "missing field `reason_type`"},
          {"no certain", no_certain, "missing field `monetaryUnit`" + column_of_end(cut(no_certain, R"("1"})")),
           "missing field `monetaryUnit`"},
          {"reasons null", nul, "invalid type: null, expected a sequence" + column_of_end(cut(nul, "null")),
           "invalid type: null, expected a sequence"},
          {"a null reason", nul_el,
           "invalid type: null, expected internally tagged enum SelectionReason" + column_of_end(cut(nul_el, "null")),
           "invalid type: null, expected internally tagged enum SelectionReason"},
      },
      read_unit_text, read_unit_value);

  auto text_run = [](std::string_view t) { return read_sample_run_from_text(t); };
  auto value_run = [](const json::Value& v) { return read_sample_run_from_value(v); };
  // 2^32 is one above the largest u32, 4294967295, so this is a well-formed integer that is out of
  // range.
  const std::string rev_big = run_with("revision", "4294967296");
  const std::string rev_neg = run_with("revision", "-1");
  // A whole number written with a fraction is refused by its type and not converted: `1.0` counts
  // as floating point.
  const std::string rev_float = run_with("revision", "1.0");
  const std::string rev_text = run_with("revision", R"("1")");
  const std::string journal = run_with("samplingUnit", R"("Journal")");
  const std::string acc_null = std::string(compact(plain_run())).insert(compact(plain_run()).find(R"(,"selectedUnits")"), R"(,"accountSummaries":null)");
  // The 26 values reach one member into the three that may be left out; the other two are passed
  // over, so the error counts 28. Ten values end right before a required member and count as 10.
  expect_refusals(
      {
          {"26 values", r26, "invalid length 28, expected struct SampleRun with 35 elements" + column_of_end(r26),
           "invalid length 28, expected struct SampleRun with 35 elements"},
          {"10 values", r10, "invalid length 10, expected struct SampleRun with 35 elements" + column_of_end(r10),
           "invalid length 10, expected struct SampleRun with 35 elements"},
          {"revision 2^32", rev_big,
           "invalid value: integer `4294967296`, expected u32" + column_of_end(cut(rev_big, R"("revision":4294967296)")),
           "invalid value: integer `4294967296`, expected u32"},
          {"revision -1", rev_neg, "invalid value: integer `-1`, expected u32" + column_of_end(cut(rev_neg, R"("revision":-1)")),
           "invalid value: integer `-1`, expected u32"},
          {"revision 1.0", rev_float,
           "invalid type: floating point `1.0`, expected u32" + column_of_end(cut(rev_float, R"("revision":1.0)")),
           "invalid type: floating point `1.0`, expected u32"},
          {"revision \"1\"", rev_text,
           "invalid type: string \"1\", expected u32" + column_of_end(cut(rev_text, R"("revision":"1")")),
           "invalid type: string \"1\", expected u32"},
          {"samplingUnit Journal", journal,
           "unknown variant `Journal`, expected one of `line`, `journal`, `document`, `custom`" +
               column_of_end(cut(journal, R"("Journal")")),
           "unknown variant `Journal`, expected one of `line`, `journal`, `document`, `custom`"},
          {"accountSummaries null", acc_null,
           "invalid type: null, expected a sequence" + column_of_end(cut(acc_null, R"("accountSummaries":null)")),
           "invalid type: null, expected a sequence"},
          {"a string", R"("run")", "invalid type: string \"run\", expected struct SampleRun at line 1 column 5",
           "invalid type: string \"run\", expected struct SampleRun"},
      },
      text_run, value_run);
}

TEST(RunRecords, FingerprintsHashTheCompactBytes) {
  // The selection fingerprint input and its known vector.
  EXPECT_EQ(*selection_fingerprint_input({}), R"(["audit-selection-v2",[]])");
  EXPECT_EQ(*selection_fingerprint({}), "af57d0512bce6d408ca6fa6dc62d7f0caa94493746926aa8d3512c06d2952c34");
  const SampleRun run = full_run();
  // The units' compact texts are joined in the order they stand, so the order is part of the
  // input.
  EXPECT_EQ(*selection_fingerprint_input(run.selected_units),
            "[\"audit-selection-v2\",[" + unit_text(run.selected_units[0]) + "," + unit_text(run.selected_units[1]) + "]]");

  // The record fingerprint input ends with an emptied `recordFingerprint`.
  const std::string input = *sample_run_record_fingerprint_input(run);
  // On failure only the last 40 characters are printed, the part this check is about.
  EXPECT_TRUE(input.ends_with(R"(,"recordFingerprint":""})")) << input.substr(input.size() - 40);
  const std::string print = *sample_run_record_fingerprint(run);
  EXPECT_EQ(print, *core::source_sha256_hex(input));
  // A SHA-256 has 32 bytes, which makes 64 hex digits.
  EXPECT_EQ(print.size(), 64u);

  // What changes it and what does not.
  SampleRun disclaimer = run;
  disclaimer.disclaimer += ".";
  SampleRun revision = run;
  revision.revision += 1;
  SampleRun swapped = run;
  std::swap(swapped.selected_units[0], swapped.selected_units[1]);
  SampleRun nested = run;
  nested.selected_units[1].underlying_source_rows[0].sheet_name = "GM";
  // The changed runs differ in a text, a number, the order of the units and a row nested inside a
  // unit; each of these must reach the hash.
  for (const SampleRun* changed : {&disclaimer, &revision, &swapped, &nested}) {
    EXPECT_NE(*sample_run_record_fingerprint(*changed), print);
  }
  SampleRun stored = run;
  // The stored fingerprint is emptied for hashing, since a hash cannot cover itself. A run with
  // some other text in that member therefore still gives `print`.
  stored.record_fingerprint = "anything";
  EXPECT_EQ(*sample_run_record_fingerprint(stored), print);
  // The input is the compact text of the run with the member emptied.
  SampleRun emptied = stored;
  emptied.record_fingerprint.clear();
  EXPECT_EQ(*sample_run_record_fingerprint_input(stored), compact(emptied));
  const std::string pretty = *write_sample_run_pretty(run);
  const std::string reordered = json::to_compact_text(sample_run_to_value(run)).value();
  std::string extra = compact(run);
  // Index 1 is just after the opening brace, and the fragment brings its own comma.
  extra.insert(1, R"("note":{"a":[1,2]},)");
  // Indentation, key order and an unknown member are gone once the run is read, because the
  // fingerprint is taken over text written afresh in declared order, not over the input.
  for (const std::string& text : {pretty, reordered, extra}) {
    auto read = read_sample_run_from_text(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*sample_run_record_fingerprint(*read), print);
  }

  // Every sink sees the buffer's bytes.
  for (const SampleRun& each : {plain_run(), full_run()}) {
    const std::string bytes = compact(each);
    r::LengthCounter counter;
    ASSERT_TRUE(count_sample_run_json(counter, each));
    EXPECT_EQ(counter.count(), bytes.size());
    r::DigestStream stream;
    ASSERT_TRUE(serialize_sample_run(stream, each));
    EXPECT_EQ(*stream.finish(), *core::source_sha256_hex(bytes));
    const SelectionPreview preview = preview_of(each);
    r::LengthCounter preview_counter;
    ASSERT_TRUE(count_selection_preview_json(preview_counter, preview));
    EXPECT_EQ(preview_counter.count(), compact(preview).size());
    r::DigestStream preview_stream;
    ASSERT_TRUE(serialize_selection_preview(preview_stream, preview));
    EXPECT_EQ(*preview_stream.finish(), *core::source_sha256_hex(compact(preview)));
  }
  // A counter started near 2^64 overflows.
  r::LengthCounter near_end(std::numeric_limits<std::uint64_t>::max() - 10);
  auto over = count_sample_run_json(near_end, run);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "Serialized length overflow");
}

// Inside a scope a run sealed with its record fingerprint is given it again;
// a run differing from it in any member, its fingerprint included, is
// written and hashed in full.
TEST(RunRecords, KeptRecordFingerprintStandsOnlyForItsOwnRun) {
  SampleRun unsealed = full_run();
  unsealed.record_fingerprint.clear();
  const std::string print = *sample_run_record_fingerprint(unsealed);
  // `sealed` is `unsealed` with nothing but the fingerprint filled in, so both must hash to
  // `print`.
  SampleRun sealed = unsealed;
  sealed.record_fingerprint = print;
  // Each carries the sealed run's fingerprint, but the last.
  SampleRun disclaimer = sealed;
  disclaimer.disclaimer += ".";
  SampleRun revision = sealed;
  revision.revision += 1;
  SampleRun actor = sealed;
  actor.actor = "Someone else";
  // The content is the sealed run's, but the stored fingerprint is 64 zeros. As that member is
  // emptied for hashing, the expected value is still `print`.
  SampleRun foreign = sealed;
  foreign.record_fingerprint = std::string(64, '0');
  // The expected values are computed before the scope opens, so they come from full hashing and
  // cannot be affected by what the scope keeps.
  const struct {
    const char* what;
    const SampleRun* run;
    std::string expected;  // taken outside any scope
  } cases[] = {
      {"the sealed run", &sealed, print},
      {"another disclaimer", &disclaimer, *sample_run_record_fingerprint(disclaimer)},
      {"another revision", &revision, *sample_run_record_fingerprint(revision)},
      {"another actor", &actor, *sample_run_record_fingerprint(actor)},
      {"a foreign fingerprint, the same content", &foreign, print},
  };
  // The changed runs must have other fingerprints of their own; otherwise one wrongly handed the
  // sealed run's value would go unnoticed below.
  for (const SampleRun* changed : {&disclaimer, &revision, &actor}) {
    EXPECT_NE(*sample_run_record_fingerprint(*changed), print);
  }
  // Outside a scope nothing is kept, not even after the calls above.
  EXPECT_EQ(kept_record_fingerprints().size(), 0u);
  {
    // The scope needs a name to live until the block ends. Its end empties the store, which the
    // check after the block relies on.
    const KeptRecordFingerprints::Scope scope(kept_record_fingerprints());
    // Hashing the unsealed run is what fills the store, so this comes before the `contains` check.
    // The entry stands for the run with its fingerprint filled in: `sealed` is found although only
    // `unsealed` has been hashed in this scope.
    EXPECT_EQ(*sample_run_record_fingerprint(unsealed), print);
    EXPECT_TRUE(kept_record_fingerprints().contains(sealed));
    // The runs with another disclaimer, revision or actor still carry the sealed run's
    // fingerprint, so a lookup by that member alone would hand them `print` and fail here.
    for (const auto& c : cases) {
      EXPECT_EQ(*sample_run_record_fingerprint(*c.run), c.expected) << c.what;
    }
  }
  EXPECT_EQ(kept_record_fingerprints().size(), 0u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::run
