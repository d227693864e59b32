// A saved engagement made into its packet: the gates of kind, version and
// failure evidence, the checks against a receipt, the selection under the
// saved settings and choices, the amount texts, and the journal picker's
// own saved engagements importing as the packets of the same reports.
#include "journal_sample/engagement_conversion.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "journal_receipt/value_rules.hpp"
#include "journal_sample/import.hpp"
#include "journal_sample/packet.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using json::Value;

// Reads the file as raw bytes. A file that can't be opened gives an empty text, which is recorded
// as a failure with its path while the caller still runs on with that empty text.
std::string fixture_text(const std::string& name) {
  const auto path = std::filesystem::path(LEDVIK_SOURCE_DIR) / "apps/records-review/src/journal_sample/fixtures" / name;
  // Binary mode keeps the bytes as they lie on disk; text mode could translate line ends on some
  // platforms.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, so it won't compile in
  // a function that returns a string.
  EXPECT_FALSE(text.str().empty()) << path;
  return text.str();
}

// Aborts the whole test program on text the strict reader refuses, because a helper that returns a
// value can't end the test. Use it on fixtures and on packets already known to be converted, not
// on input whose refusal is being tested.
Value parse(const std::string& text) {
  auto value = json::read_strict_json_value(text);
  if (!value) std::abort();
  return *value;
}

// Gives a mutable reference into the tree, so an edit through it changes the saved engagement in
// place. Don't hold it across a change to an array that contains it.
json::Array& arr(Value& v) {
  json::Array* a = v.as_array();
  if (a == nullptr) std::abort();
  return *a;
}
json::Object& obj(Value& v) {
  json::Object* o = v.as_object();
  if (o == nullptr) std::abort();
  return *o;
}

// The reference points into `v`, so `v` must outlive its use. Passing a temporary, as in
// `member(parse(...), "schema")`, holds good just to the end of that full expression.
const Value& member(const Value& v, const char* key) {
  const Value* found = v.find(key);
  if (found == nullptr) std::abort();
  return *found;
}
const json::Array& items(const Value& v) {
  const json::Array* a = v.as_array();
  if (a == nullptr) std::abort();
  return *a;
}
// Hands back the text itself, without the quotes and escapes that `text_of` would write for the
// same value.
const std::string& text_in(const Value& v) {
  const std::string* t = v.as_text();
  if (t == nullptr) std::abort();
  return *t;
}

// Turns an edited tree back into bytes for the converter, and a part of a packet into one line
// that can be compared whole.
std::string text_of(const Value& v) { return json::to_compact_text(v).value(); }

// A saved engagement of the first kind without a receipt: Acme, year end
// 2025-02-28, the materiality in cents and the routine keywords given.
std::string backup(const std::string& journals, const std::string& more = "", std::int64_t materiality = 100000,
                   const std::string& routine = R"(["wages"])") {
  // The spaces around the client and after the year end are deliberate: the packet is expected to
  // carry "Acme" and "2025-02-28" without them. `journals` goes in bare between the brackets, so
  // several are joined with commas, while `more` follows the closed "parsed" object and must begin
  // with its own comma.
  return R"({"kind":"ledvik.journalPicker.engagement","settings":{"entityName":" Acme ","yearEnd":"2025-02-28 ",)"
         R"("performanceMaterialityCents":)" +
         std::to_string(materiality) + R"(,"unusualKeywords":["fraud"],"routineKeywords":)" + routine +
         R"(},"parsed":{"format":"format1","journals":[)" + journals + "]}" + more + "}";
}

// One journal: its id, date ("" leaves it out), posting date and a debit
// and a credit line of `cents`, with members added.
std::string journal(const std::string& id, const std::string& date, std::int64_t cents = 500,
                    const std::string& more = "", const std::string& posted_on = "") {
  // The id, dates and added members go in unescaped, so an id holding a quote would break the
  // JSON.
  std::string out = R"({"journalId":")" + id + '"';
  if (!date.empty()) out += R"(,"date":")" + date + '"';
  if (!posted_on.empty()) out += R"(,"postedOn":")" + posted_on + '"';
  // Both lines carry the same amount, which agrees with "balances":true. The first line's fixed
  // date of 2025-01-01 differs from the journal dates used in the tests, so a row can use it as a
  // keyword and show that line dates aren't searched. `more` lands at journal level, after the
  // lines, and needs a leading comma.
  out += R"(,"balances":true,"lines":[{"accountName":"Bank","date":"2025-01-01","debitCents":)" +
         std::to_string(cents) + R"(,"creditCents":0},{"accountCode":"9000","debitCents":0,"creditCents":)" +
         std::to_string(cents) + "}]" + more + "}";
  return out;
}

// The expected rows are brace lists filled by position, so the order of these members is part of
// every row: {{"A"}, {}, {}, {}, {}} means A is material and nothing else. Equality compares the
// vectors element by element, so order and repeats count.
struct Buckets {
  std::vector<std::string> material, year_end, unusual, kept, excluded;
  friend bool operator==(const Buckets&, const Buckets&) = default;
};

// Keeps the packet's order and repeats, which the rows on saved order and on a repeated id depend
// on.
std::vector<std::string> ids(const Value& list) {
  std::vector<std::string> out;
  for (const Value& j : items(list)) out.push_back(text_in(member(j, "journalId")));
  return out;
}

// The first four lists come from "sample", the last from the packet's top level. The braces must
// follow the member order of Buckets. The ids are copied out, so the result outlives the parsed
// packet.
Buckets buckets_of(const std::string& packet_text) {
  const Value packet = parse(packet_text);
  const Value& sample = member(packet, "sample");
  return {ids(member(sample, "material")), ids(member(sample, "yearEnd")), ids(member(sample, "unusual")),
          ids(member(sample, "keptFromRoutine")), ids(member(packet, "excludedRoutine"))};
}

// Folds both outcomes into one text, so a table row can hold either "converted" or the refusal
// message it expects.
std::string message_of(const Result<std::string, program_kit::CommandError>& result) {
  return result ? std::string("converted") : result.error().message;
}

// The cases cover the places where cents go wrong: a fraction is dropped when zero but otherwise
// has two digits (10 gives "0.10"), and the sign must survive a whole part of zero (-5 gives
// "-0.05"). The smallest int64 has no positive counterpart in the type, so negating it first would
// overflow.
TEST(EngagementConversion, AmountTextsAreExactCents) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},      {100, "1"},     {-100, "-1"},  {500, "5"},
      {7, "0.07"},   {10, "0.10"},   {150, "1.50"}, {-5, "-0.05"},
      {999, "9.99"}, {123456, "1234.56"},
      {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
      {std::numeric_limits<std::int64_t>::max(), "92233720368547758.07"},
  };
  for (const auto& [cents, text] : cases) EXPECT_EQ(cents_to_decimal(cents), text) << cents;
}

TEST(EngagementConversion, KindVersionAndFailureEvidenceGateTheBackup) {
  const std::string not_packet = sample_not_a_packet().message;
  const std::string mismatch = sample_evidence_mismatch().message;
  // The least that converts: with nothing parsed there is no journal to sample, so a row that
  // passes the gates ends in "converted".
  const std::string settings = R"("settings":{"entityName":"Acme","yearEnd":"2025-02-28","performanceMaterialityCents":1})";
  // What counts is an "importEvidence" that isn't null. The rows with a text as the failure, or
  // with null evidence, are expected to convert as if no failure had been saved.
  const std::string failure = R"("sourceFailure":{"ok":false,"reason":"r","importEvidence":{"version":2}})";
  // `more` must bring its own leading comma. The repeated-member row uses this helper to write
  // "kind" twice in one object.
  const auto with = [&](const std::string& kind_and_version, const std::string& more = "") {
    return "{" + kind_and_version + "," + settings + more + "}";
  };
  const std::string v1 = R"("kind":"ledvik.journalPicker.engagement")";
  const std::string v2 = R"("kind":"ledvik.journalPicker.engagement.v2")";
  // In the blank client and blank year end rows the settings are an array, not an object, and are
  // still expected to get as far as the client and year end check instead of being refused as no
  // packet.
  const struct {
    const char* name;
    std::string text;
    std::string outcome;
  } cases[] = {
      {"first kind without version", with(v1), "converted"},
      {"first kind, version 1", with(v1 + R"(,"version":1)"), "converted"},
      {"first kind, version 2", with(v1 + R"(,"version":2)"), mismatch},
      {"second kind without version", with(v2), mismatch},
      {"second kind, version 1", with(v2 + R"(,"version":1)"), mismatch},
      // A version 2 envelope needs a receipt.
      {"second kind, version 2, nothing parsed", with(v2 + R"(,"version":2)"), mismatch},
      {"a kind in another case", with(R"("kind":"ledvik.journalpicker.engagement")"), not_packet},
      {"another kind", with(R"("kind":"ledvik.journalSample.v1")"), not_packet},
      {"no settings", "{" + v1 + "}", not_packet},
      {"a repeated member", with(v1 + "," + v1), not_packet},
      {"failure evidence, second kind", with(v2 + R"(,"version":2)", "," + failure), engagement_review_only().message},
      {"failure evidence, first kind", with(v1, "," + failure), mismatch},
      {"a failure that is a text", with(v1, R"(,"sourceFailure":"lost")"), "converted"},
      {"a failure whose evidence is null", with(v1, R"(,"sourceFailure":{"importEvidence":null})"), "converted"},
      {"blank client", R"({"kind":"ledvik.journalPicker.engagement","settings":["  ","2025-02-28",1]})",
       sample_missing_client().message},
      {"blank year end", R"({"kind":"ledvik.journalPicker.engagement","settings":["Acme","\t",1]})",
       sample_missing_client().message},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the message, since the refusals here share a code and the message is what tells
    // them apart.
    EXPECT_EQ(message_of(convert_engagement_backup(c.text)), c.outcome);
  }
}

// Compares the whole text, so it pins the byte order of the members, the empty lists written for
// absent ones, and the first schema tag with null evidence when there is no receipt. The client is
// trimmed but the keyword " Wages " is written as saved, and 150 cents become "1.50".
TEST(EngagementConversion, AnEmptyFirstKindBackupGivesAnEmptyPacket) {
  auto packet = convert_engagement_backup(
      R"({"kind":"ledvik.journalPicker.engagement","settings":{"entityName":" Acme ","yearEnd":"2025-02-28",)"
      R"("performanceMaterialityCents":150,"routineKeywords":[" Wages "]}})");
  ASSERT_TRUE(packet) << packet.error().message;
  EXPECT_EQ(*packet,
            R"({"engagement":{"entityName":"Acme","performanceMateriality":"1.50","routineKeywords":[" Wages "],)"
            R"("unusualKeywords":[],"yearEnd":"2025-02-28"},"excludedRoutine":[],"sample":{"keptFromRoutine":[],)"
            R"("material":[],"unusual":[],"yearEnd":[]},"schema":"ledvik.journalSample.v1",)"
            R"("source":{"importEvidence":null}})");
  auto imported = import_sample_packet(*packet);
  ASSERT_TRUE(imported) << imported.error().message;
  // The import gives three buckets even when no journal is in them, although the packet's "sample"
  // holds four lists.
  EXPECT_EQ(imported->buckets.size(), 3u);
}

// Unless a row says otherwise the threshold is 100000 cents, the year end 2025-02-28 and the
// routine keyword "wages". The rows fix the precedence: a routine match removes even a material
// journal unless it is kept or lacks both date and reason; material and year end can hold the same
// journal; a late posting date alone makes a journal unusual, but not when it is already in one of
// those two. At threshold 0 a line of 0 cents reaches it, while a journal without lines has
// nothing to compare.
TEST(EngagementConversion, TheSampleIsSelectedUnderTheSavedSettingsAndChoices) {
  const struct {
    const char* name;
    std::string text;
    Buckets expected;
  } cases[] = {
      {"material at the threshold, one cent below is not",
       backup(journal("A", "2025-01-10", 100000) + "," + journal("B", "2025-01-10", 99999)), {{"A"}, {}, {}, {}, {}}},
      {"a routine keyword in any case, in the description, even when material",
       backup(journal("A", "2025-01-10", 900000, R"(,"description":"Monthly WAGES")"), "", 100000, R"(["Wages"])"),
       {{}, {}, {}, {}, {"A"}}},
      {"a routine journal kept stays in its bucket",
       backup(journal("A", "2025-01-10", 900000, R"(,"postedBy":"wages clerk")"), R"(,"keptFromRoutine":["A"])"),
       {{"A"}, {}, {}, {}, {}}},
      {"a blank keyword matches nothing", backup(journal("A", "2025-01-10", 900000), "", 100000, R"(["   ",""])"),
       {{"A"}, {}, {}, {}, {}}},
      {"a keyword in the journal's source is a match",
       backup(journal("A", "2025-01-10", 900000, R"(,"source":"Wages run")")), {{}, {}, {}, {}, {"A"}}},
      {"a keyword in a line's date is no match",
       backup(journal("A", "2025-01-10", 900000), "", 100000, R"(["2025-01-01"])"), {{"A"}, {}, {}, {}, {}}},
      {"a routine journal without a date or reason stays, unusual",
       backup(journal("A", "", 5, R"(,"description":"wages")")), {{}, {}, {"A"}, {}, {}}},
      {"a routine journal without a date but with a reason is excluded",
       backup(journal("A", "", 5, R"(,"description":"wages")"), R"(,"noDateReasons":{"A":"accrual"})"),
       {{}, {}, {}, {}, {"A"}}},
      {"threshold 0: a zero line is material", backup(journal("A", "2025-01-10", 0), "", 0), {{"A"}, {}, {}, {}, {}}},
      {"threshold 0: a journal without lines is not",
       backup(R"({"journalId":"A","date":"2025-01-10"})", "", 0), {{}, {}, {}, {}, {}}},
      {"dated on the year end and posted after: year end only",
       backup(journal("A", "2025-02-28", 5, "", "2025-03-02")), {{}, {"A"}, {}, {}, {}}},
      {"dated after the year end: unusual", backup(journal("A", "2025-03-01", 5)), {{}, {}, {"A"}, {}, {}}},
      {"posted after the year end: unusual", backup(journal("A", "2025-02-01", 5, "", "2025-03-01")),
       {{}, {}, {"A"}, {}, {}}},
      {"material and dated on the year end: both", backup(journal("A", "2025-02-28", 900000)),
       {{"A"}, {"A"}, {}, {}, {}}},
      {"material and posted after: material only", backup(journal("A", "2025-02-01", 900000, "", "2025-03-01")),
       {{"A"}, {}, {}, {}, {}}},
      {"a date of spaces without a reason: unusual", backup(journal("A", "   ", 5)), {{}, {}, {"A"}, {}, {}}},
      {"a date of spaces with a reason of spaces: unusual",
       backup(journal("A", "   ", 5), R"(,"noDateReasons":{"A":"  "})"), {{}, {}, {"A"}, {}, {}}},
      {"a date of spaces with a reason: left out", backup(journal("A", "   ", 5), R"(,"noDateReasons":{"A":"cut"})"),
       {{}, {}, {}, {}, {}}},
      {"ticked and kept: kept only", backup(journal("A", "2025-01-10", 5), R"(,"keptFromRoutine":["A"],"unusualTicks":["A"])"),
       {{}, {}, {}, {"A"}, {}}},
      {"ticked alone: unusual", backup(journal("A", "2025-01-10", 5), R"(,"unusualTicks":["A"])"),
       {{}, {}, {"A"}, {}, {}}},
      {"ticks are exact in case", backup(journal("A", "2025-01-10", 5), R"(,"unusualTicks":["a"])"),
       {{}, {}, {}, {}, {}}},
      {"without a receipt a repeated id is converted twice",
       backup(journal("A", "2025-01-10", 900000) + "," + journal("A", "2025-01-11", 900000)),
       {{"A", "A"}, {}, {}, {}, {}}},
      {"saved order is kept", backup(journal("B", "2025-03-05", 900000) + "," + journal("A", "2025-01-10", 900000)),
       {{"B", "A"}, {}, {}, {}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto packet = convert_engagement_backup(c.text);
    // ASSERT because the next line dereferences the packet. It ends the test at the first refused
    // row, so later rows don't run.
    ASSERT_TRUE(packet) << packet.error().message;
    EXPECT_EQ(buckets_of(*packet), c.expected);
  }
}

// Without a receipt nothing recomputes the balance: "balances":false is carried over, and so is a
// negative credit. Members absent from the backup appear as explicit nulls.
TEST(EngagementConversion, WithoutAReceiptTheSavedBalanceFlagAndValuesAreWrittenAsSaved) {
  auto packet = convert_engagement_backup(backup(
      R"({"journalId":"A","date":"2025-01-10","postedBy":"ab","balances":false,"lines":[)"
      R"({"sourceRow":7,"continuationRows":[8],"debitCents":900010,"creditCents":-5}]})"));
  ASSERT_TRUE(packet) << packet.error().message;
  const Value value = parse(*packet);
  // The debit of 900010 cents is over the threshold of 100000, which puts the journal in the
  // material list; `at` throws if it isn't there.
  const Value& a = items(member(member(value, "sample"), "material")).at(0);
  EXPECT_EQ(text_of(a),
            R"({"balances":false,"date":"2025-01-10","description":null,"journalId":"A","lines":[{"accountCode":null,)"
            R"("accountName":null,"companionEvidence":null,"continuationRows":[8],"credit":"-0.05","date":null,)"
            R"("debit":"9000.10","description":null,"flatRegisterEvidence":null,"hierarchicalEvidence":null,)"
            R"("reference":null,"sourceRow":7}],"postedBy":"ab","postedOn":null,"source":null})");
  EXPECT_EQ(text_of(member(value, "engagement")),
            R"({"entityName":"Acme","performanceMateriality":"1000","routineKeywords":["wages"],)"
            R"("unusualKeywords":["fraud"],"yearEnd":"2025-02-28"})");
}

// The picker's saved engagements, and the same with one journal edited.
Value engagement_fixture(const std::string& name) { return parse(fixture_text(name + "-engagement.json")); }
// Mutable, so the tests can add, drop or alter saved journals in place before the tree is written
// out again.
json::Array& journals_of(Value& backup) { return arr(obj(obj(backup).at("parsed")).at("journals")); }

// Puts the bucket's name first and its journal ids after it, so one comparison checks both, as in
// {"material", id, id}.
std::vector<std::vector<std::string>> bucket_ids(const PacketImportResult& result) {
  std::vector<std::vector<std::string>> out;
  for (const JournalBucket& bucket : result.buckets) {
    out.emplace_back();
    out.back().push_back(bucket.bucket);
    for (const Journal& j : bucket.journals) out.back().push_back(j.id);
  }
  return out;
}

// Runs two routes to the same result: the saved engagement converted and then imported, and the
// packet exported from the same report imported directly. Both the buckets and the source receipt
// must agree.
TEST(EngagementConversion, ThePickersSavedEngagementsImportAsThePacketsOfTheSameReports) {
  for (const char* name : {"paired", "flat", "batch"}) {
    SCOPED_TRACE(name);
    auto packet = convert_engagement_backup(fixture_text(std::string(name) + "-engagement.json"));
    ASSERT_TRUE(packet) << packet.error().message;
    auto from_backup = import_sample_packet(*packet);
    ASSERT_TRUE(from_backup) << from_backup.error().message;
    auto from_packet = import_sample_packet(fixture_text(std::string(name) + "-packet.json"));
    ASSERT_TRUE(from_packet) << from_packet.error().message;
    EXPECT_EQ(from_backup->buckets, from_packet->buckets);
    EXPECT_EQ(from_backup->source_receipt, from_packet->source_receipt);
    // Guards the comparison above, which two empty imports would also pass.
    EXPECT_FALSE(from_backup->buckets.at(0).journals.empty());
    // These fixtures carry a receipt, so the packet must bear the second schema tag, unlike the
    // engagements built in this file without one.
    EXPECT_EQ(text_in(member(parse(*packet), "schema")), kSampleTagV2);
  }
}

TEST(EngagementConversion, ABatchListingWithAnOpenEntryImportsItsPostedEntries) {
  Value backup = engagement_fixture("batch");
  // The fixture is parsed and written out again before conversion, so this also shows that the
  // result doesn't hang on the file's own layout.
  auto packet = convert_engagement_backup(text_of(backup));
  ASSERT_TRUE(packet) << packet.error().message;
  auto imported = import_sample_packet(*packet);
  ASSERT_TRUE(imported) << imported.error().message;
  EXPECT_EQ(bucket_ids(*imported).at(0),
            (std::vector<std::string>{"material", R"(["1","1"])", R"(["1","3"])", R"(["1","4"])"}));
  // The Open entry's receipt rows are still needed: a Posted entry left out is refused.
  journals_of(backup).pop_back();
  EXPECT_EQ(message_of(convert_engagement_backup(text_of(backup))), sample_evidence_mismatch().message);
}

// The same fixtures convert unedited in the test of the picker's saved engagements, so a refusal
// here comes from the row's edit. The edits cover both directions: a journal the receipt can't
// account for, and a receipt entry left without its journal.
TEST(EngagementConversion, AgainstAReceiptEveryJournalIsAdmittedOnceAndProved) {
  const std::string mismatch = sample_evidence_mismatch().message;
  const struct {
    const char* name;
    const char* fixture;
    std::function<void(Value&)> edit;
  } cases[] = {
      {"a journal twice", "paired",
       [](Value& b) { journals_of(b).push_back(journals_of(b).front()); }},
      {"a journal the receipt does not know", "flat",
       [](Value& b) { obj(journals_of(b).front()).at("journalId") = Value(R"(["D9","GENJNL"])"); }},
      {"a journal left out", "paired", [](Value& b) { journals_of(b).pop_back(); }},
      {"no journals", "flat", [](Value& b) { journals_of(b).clear(); }},
      // A flat register's lines carry their reported amounts.
      {"an amount changed", "flat",
       [](Value& b) {
         // The explicit int64 keeps the value a JSON integer, as saved cents are, so the row tests
         // a wrong amount and not a wrong type.
         obj(arr(obj(journals_of(b).front()).at("lines")).front()).at("debitCents") = Value(std::int64_t{1});
       }},
      // The register is grouped by Source Code: every line must name its code.
      {"a line without its source code", "flat",
       [](Value& b) {
         Value& line = arr(obj(journals_of(b).front()).at("lines")).front();
         // Removes the member itself instead of blanking it, leaving the rest of the line's
         // evidence in place.
         obj(obj(line).at("flatRegisterEvidence")).erase("sourceCode");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed anew for each row, so one row's edit can't carry over into the next.
    Value backup = engagement_fixture(c.fixture);
    c.edit(backup);
    EXPECT_EQ(message_of(convert_engagement_backup(text_of(backup))), mismatch);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
