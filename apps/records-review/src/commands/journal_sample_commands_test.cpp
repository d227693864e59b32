// The three journal-sample commands through the real dispatcher: the route
// a file takes, the check that a sample belongs to the paper, the
// adoption's search, filing and reply, and the engagement folder's sample.
#include "commands/journal_sample_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_fixtures.hpp"
#include "journal_sample/workbook_fixtures.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/papers/testing/killed_publication.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::Answer;
using testing::failure_code;
using testing::failure_message;

// 2025-03-07T23:30:00Z
std::chrono::system_clock::time_point fixed_time() {
  // The time is half an hour before midnight UTC, so a date taken in a zone one hour ahead would
  // read 2025-03-08. The tests expect 2025-03-07 and so also pin that the commands date an import
  // in UTC.
  return std::chrono::system_clock::time_point(std::chrono::seconds(1741390200));
}

// Tests send a command name and its JSON arguments through the dispatcher instead of calling the
// command bodies, so argument reading, refusals and the reply's text are covered along with the
// work itself.
class JournalSampleCommands : public ::testing::Test {
 protected:
  // Must stay declared before `context`: members are initialised in the order they are declared,
  // and `context` is built from the watch.
  papers::LauncherClientWatch watch = testing::fresh_watch();
  CommandContext context{watch, [] { return fixed_time(); }};
  testing::ScratchHome home;

  Answer call(const std::string& name, const std::string& args) { return testing::dispatch(context, name, args); }

  // The defaults name the same client and year end that `engagement("Acme")` writes, so a test
  // states only the part it wants to differ.
  Answer import_file(const fs::path& path, const std::string& client = "Acme", const std::string& year_end = "2025-02-28",
                     bool confirmed = false) {
    // The strings are quoted as JSON before they are joined, so a path or name with a quote or
    // backslash still gives valid arguments and reaches the command unchanged.
    return call("import_journals", R"({"path":)" + platform::json_quote(path.string()) + R"(,"clientName":)" +
                                       platform::json_quote(client) + R"(,"yearEnd":)" +
                                       platform::json_quote(year_end) + R"(,"associationConfirmed":)" +
                                       (confirmed ? "true" : "false") + "}");
  }

  // A second call with the same name replaces the text, which lets a loop of cases reuse one path.
  // The name's extension matters, since it decides how the import reads the file.
  fs::path file(const std::string& name, const std::string& text) const {
    const fs::path path = home.root() / "picked" / name;
    testing::write_text(path, text);
    return path;
  }
};

// One balanced journal, 5000 debit against 5000 credit, so a packet with it in one bucket counts
// as 1. The quoted id `"J1"` is searched for and replaced by the killed-save test, so changing it
// here breaks that test.
constexpr const char* kJournal =
    R"({"journalId":"J1","date":"2025-02-01","balances":true,"lines":[)"
    R"({"sourceRow":null,"continuationRows":[],"companionEvidence":null,"flatRegisterEvidence":null,)"
    R"("hierarchicalEvidence":null,"date":null,"accountCode":"1000","accountName":"Bank","description":null,)"
    R"("reference":null,"debit":5000,"credit":0},)"
    R"({"sourceRow":null,"continuationRows":[],"companionEvidence":null,"flatRegisterEvidence":null,)"
    R"("hierarchicalEvidence":null,"date":null,"accountCode":"2000","accountName":"Rent","description":null,)"
    R"("reference":null,"debit":0,"credit":5000}]})";

// A version 1 packet without a receipt, its engagement as given (or none).
std::string packet(const std::string& engagement, const std::string& material = kJournal,
                   const std::string& source = "null") {
  // An empty `engagement` leaves the member out altogether, which is how the tests make a sample
  // without an identity. An empty `material` gives a packet with no journals. The single
  // `excludedRoutine` entry is what the replies report as a `routineCount` of 1.
  std::string out = R"({"schema":"ledvik.journalSample.v1","source":)" + source;
  if (!engagement.empty()) out += R"(,"engagement":)" + engagement;
  return out + R"(,"sample":{"material":[)" + material + R"(],"yearEnd":[],"unusual":[],"keptFromRoutine":[]},)" +
         R"("excludedRoutine":[{"journalId":"R1"}]})";
}

// `more` is raw JSON that must start with a comma. Passing it replaces the default materiality, so
// a caller that still wants one has to write it again.
std::string engagement(const std::string& entity, const std::string& year_end = "2025-02-28",
                       const std::string& more = R"(,"performanceMateriality":"1000.50")") {
  return R"({"entityName":)" + platform::json_quote(entity) + R"(,"yearEnd":)" + platform::json_quote(year_end) +
         more + "}";
}

// Uses EXPECT because an ASSERT cannot be used in a function that returns a value. After a failure
// the caller gets a default value, and the lookups that follow report their own failures instead
// of dereferencing nothing.
json::Value reply(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.json;
  auto value = json::read_strict_json_value(answer.json);
  EXPECT_TRUE(value) << answer.json;
  return value ? *value : json::Value();
}

// The result refers into `v`, so `v` must outlive it; this is why the tests keep a parsed reply in
// a named variable. The static value gives an absent key something valid to refer to after the
// failure is recorded.
const json::Value& member(const json::Value& v, const char* key) {
  static const json::Value missing;
  const json::Value* found = v.find(key);
  EXPECT_NE(found, nullptr) << key;
  return found != nullptr ? *found : missing;
}

// A member that is not a text yields a marker rather than an empty string, so it cannot pass for a
// member that is really empty.
std::string text_at(const json::Value& v, const char* key) {
  const std::string* text = member(v, key).as_text();
  return text != nullptr ? *text : std::string("<not a text>");
}

// Adds up the journals over all buckets of a reply, the same sum the adoption puts in its receipt
// as `rows`. A `buckets` member that is not an array counts as 0.
std::size_t journal_count(const json::Value& journals) {
  std::size_t count = 0;
  const json::Array* buckets = member(journals, "buckets").as_array();
  if (buckets == nullptr) return 0;
  for (const json::Value& bucket : *buckets) {
    if (const json::Array* list = member(bucket, "journals").as_array()) count += list->size();
  }
  return count;
}

// A fixture that cannot be read becomes an empty text, so look at the path first if a test using
// one fails to import or adopt.
std::string source_fixture(const std::string& name) {
  return testing::read_text(fs::path(LEDVIK_SOURCE_DIR) / "apps/records-review/src/journal_sample/fixtures" / name)
      .value_or("");
}

// The route depends on the file's name and not its content: the same packet text is imported as
// `Sample.JSON` and refused as a workbook under the other names.
TEST_F(JournalSampleCommands, AFileTakesTheJsonRouteByItsExtensionInAnyCase) {
  const std::string acme = packet(engagement("Acme"));
  Answer json = import_file(file("Sample.JSON", acme));
  const json::Value imported = reply(json);
  EXPECT_EQ(text_at(imported, "sourceFileName"), "Sample.JSON");
  EXPECT_EQ(text_at(imported, "importedAt"), "2025-03-07");
  EXPECT_EQ(journal_count(imported), 1u);
  EXPECT_EQ(member(imported, "routineCount"), json::Value(1u));
  // The packet's `source` is null, and the reply then leaves `sourceReceipt` out instead of
  // writing it as null.
  EXPECT_EQ(imported.find("sourceReceipt"), nullptr);
  // `sample.json.bak` has `.json` in the middle but ends in another extension, and `sample` has
  // none; both go to the workbook reader.
  for (const char* name : {"sample.json.bak", "sample"}) {
    SCOPED_TRACE(name);
    Answer workbook = import_file(file(name, acme));
    EXPECT_EQ(failure_code(workbook), "WORKBOOK_READ_FAILED");
    EXPECT_EQ(failure_message(workbook),
              "The workbook could not be read. Please check that it is a valid Excel file and try again.");
  }
  EXPECT_EQ(failure_code(import_file(home.root() / "picked" / "missing.json")), "WORKBOOK_READ_FAILED");
  // A relative path names no file, whatever the working folder holds.
  EXPECT_EQ(failure_code(import_file("picked/Sample.JSON")), "WORKBOOK_READ_FAILED");
  // A path no file can have.
  EXPECT_EQ(call("import_journals",
                 R"({"path":"/a\u0000.json","clientName":"A","yearEnd":"B","associationConfirmed":false})")
                .json,
            testing::nul_path_refusal("import_journals"));
  // A folder is no file.
  fs::create_directories(home.root() / "folder.json");
  // The name has the right extension, so it is the kind of file system entry that causes the
  // refusal here.
  EXPECT_EQ(failure_code(import_file(home.root() / "folder.json")), "WORKBOOK_READ_FAILED");
  // This file can be read but does not parse, so its message speaks of the content, unlike the
  // read failures above.
  EXPECT_EQ(failure_message(import_file(file("broken.json", "{"))),
            "That file is not a Journal Picker packet or a saved engagement. Open the JSON Journal Picker wrote.");
}

// Confirming the association helps just a sample that carries no engagement. One that names
// another client or year end is refused even when `confirmed` is true, as the last case shows.
TEST_F(JournalSampleCommands, ASampleMustBelongToThePapersClientAndYearEnd) {
  const std::string other_message =
      ", not this paper's client and year end. Nothing was imported. Export the sample for this engagement from "
      "Journal Picker.";
  // The names are compared after clean-up: `  Acme:  Trading ` matches `Acme Trading` once the
  // colon and spare spaces are gone, while a difference in letter case still counts. Year ends are
  // compared as text, so `2025/02/28` does not match `2025-02-28` although both mean the same day;
  // only the message turns the date into 28/02/2025.
  const struct {
    const char* name;
    std::string text;
    std::string client;
    std::string year_end;
    bool confirmed;
    std::string outcome;  // "imports", or the message
  } cases[] = {
      {"forbidden characters and spaces do not count", packet(engagement("  Acme:  Trading ")), "Acme Trading",
       "2025-02-28", false, "imports"},
      {"letter case does", packet(engagement("acme trading")), "Acme Trading", "2025-02-28", false,
       "The journal sample you selected is for acme trading, 28/02/2025" + other_message},
      {"the paper's year end is trimmed", packet(engagement("Acme")), "Acme", "2025-02-28 ", false, "imports"},
      {"a year end written otherwise", packet(engagement("Acme")), "Acme", "2025/02/28", false,
       "The journal sample you selected is for Acme, 28/02/2025" + other_message},
      {"no entity name is an empty one, confirmed or not",
       packet(R"({"yearEnd":"2025-02-28","performanceMateriality":null})"), "Acme", "2025-02-28", true,
       "The journal sample you selected is for , 28/02/2025" + other_message},
      {"no engagement, not confirmed", packet(""), "Acme", "2025-02-28", false,
       "This older journal sample has no client or year end. Confirm that it belongs to this paper before importing "
       "it."},
      {"no engagement, confirmed", packet(""), "Acme", "2025-02-28", true, "imports"},
      {"the identity is checked before the evidence",
       packet(engagement("Other"), kJournal, R"({"importEvidence":{"version":2,"broken":true}})"), "Acme",
       "2025-02-28", false, "The journal sample you selected is for Other, 28/02/2025" + other_message},
      {"the same evidence for this client is refused",
       packet(engagement("Acme"), kJournal, R"({"importEvidence":{"version":2,"broken":true}})"), "Acme",
       "2025-02-28", false,
       "The journal sample's source evidence is missing, altered or does not match its journals. Nothing was "
       "imported. Export the sample again from Journal Picker."},
      {"another kind is read as a packet",
       R"({"kind":"ledvik.somethingElse",)" + packet(engagement("Acme")).substr(1), "Acme", "2025-02-28", false,
       "imports"},
      {"a saved engagement of the second kind", source_fixture("batch-engagement.json"), "Acme", "2024-02-29",
       false, "imports"},
      {"a saved engagement for another year end", source_fixture("batch-engagement.json"), "Acme", "2025-02-28",
       true, "The journal sample you selected is for Acme, 29/02/2024" + other_message},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file keeps the name `sample.json` in all cases, so they share the JSON route and differ
    // in the text, the paper's identity and the confirmation.
    Answer answer = import_file(file("sample.json", c.text), c.client, c.year_end, c.confirmed);
    if (c.outcome == "imports") {
      EXPECT_TRUE(answer.ok) << answer.json;
    } else {
      EXPECT_EQ(failure_message(answer), c.outcome);
    }
  }
}

// Compares the whole reply as text, so a change to the order of members, to a default or to an
// amount's form shows up here.
TEST_F(JournalSampleCommands, AWorkbookImportsWithoutReceiptOrRoutineCount) {
  const fs::path path = home.root() / "picked" / "journals.xlsx";
  fs::create_directories(path.parent_path());
  // A single debit row: `#1234.56` is read as 1234.56 and the blank credit as 0. With nothing on
  // the credit side the journal comes out as `"balanced":false`, and it is still imported.
  const auto bytes = testing::journal_workbook(
      {{"Material", {testing::kJournalHeader, {"2025-02-01", "GJ", "JV1", "1000", "Rent", "ab", "#1234.56", ""}}}});
  // Building the string from both iterators keeps its full length; a workbook is binary and may
  // hold zero bytes, at which a C string would end.
  testing::write_text(path, std::string(bytes.begin(), bytes.end()));
  // The reply in the record's own order.
  EXPECT_EQ(import_file(path).json,
            R"({"buckets":[{"bucket":"material","journals":[{"id":"JV1-1","documentNo":"JV1","postingDate":)"
            R"("2025-02-01","userId":"ab","lines":[{"postingDate":"2025-02-01","sourceCode":"GJ","documentNo":"JV1",)"
            R"("accountNo":"1000","description":"Rent","userId":"ab","debit":"1234.56","credit":"0"}],)"
            R"("balanced":false,"ticks":[],"comment":""}]}],"sourceFileName":"journals.xlsx",)"
            R"("importedAt":"2025-03-07","routineCount":0})");
}

// The command is given no path: it builds the folder from the root, client and year end, then
// looks for the sample in it.
TEST_F(JournalSampleCommands, TheEngagementFolderSampleOrTheYearEndShownInItsAbsence) {
  // Puts the scratch home's papers folder in force as the root, so the command looks where the
  // test writes.
  home.use_papers_variable();
  const auto import_here = [&](const std::string& client, const std::string& year_end) {
    return call("import_engagement_journal_sample", R"({"clientName":)" + platform::json_quote(client) +
                                                        R"(,"yearEnd":)" + platform::json_quote(year_end) +
                                                        R"(,"associationConfirmed":false})");
  };
  Answer missing = import_here("Acme", "2025-02-28");
  EXPECT_EQ(failure_code(missing), "JOURNAL_SAMPLE_MISSING");
  EXPECT_EQ(failure_message(missing),
            "No sample yet for Acme, 28/02/2025. Finish Journal Picker first, or import a file.");
  // A year end that is not a date is shown as it was given, where `2025-02-28` above became
  // 28/02/2025.
  EXPECT_EQ(failure_message(import_here("Acme", "FY2025")),
            "No sample yet for Acme, FY2025. Finish Journal Picker first, or import a file.");
  // The slash is refused while the folder path is being built, before any sample is looked for, so
  // the code is about the path and not a missing sample.
  EXPECT_EQ(failure_code(import_here("Acme", "2025/02/28")), "PATH_NOT_PERMITTED");

  // Sitting in the client's folder does not prove that the sample is the client's: its own
  // identity is still checked. The message says "in this folder" instead of "you selected" because
  // the request carries the engagement folder as its origin.
  testing::write_text(home.folder("Acme-2025-02-28") / "journal-sample.v1.json", packet(engagement("Other")));
  EXPECT_EQ(failure_message(import_here("Acme", "2025-02-28")),
            "The journal sample in this folder is for Other, 28/02/2025, not this paper's client and year end. "
            "Nothing was imported. Export the sample for this engagement from Journal Picker.");
  testing::write_text(home.folder("Acme-2025-02-28") / "journal-sample.v1.json", packet(engagement("Acme")));
  const json::Value imported = reply(import_here("Acme", "2025-02-28"));
  EXPECT_EQ(text_at(imported, "sourceFileName"), "journal-sample.v1.json");
  EXPECT_EQ(journal_count(imported), 1u);
}

// ---- Adoption ------------------------------------------------------------------

class Adoption : public JournalSampleCommands {
 protected:
  Answer adopt(const fs::path& path) { return call("adopt_journal_picker_folder", testing::path_args(path)); }
  // The root in force is `papers()`, by LEDVIK_PAPERS_ROOT.
  void SetUp() override { home.use_papers_variable(); }
  // A second papers root beside the one in force. Filing under it proves that the root came from
  // the chosen path.
  fs::path other_root() const { return home.root() / "elsewhere" / "Ledvik"; }
};

// A chosen client folder, or a file directly in one, gives the root two levels above that folder.
// A chosen `engagements` folder gives its parent. Anything else falls back to the root in force,
// even a folder that itself contains `engagements`.
TEST_F(Adoption, TheSampleIsFiledUnderTheRootTheChosenPlaceNames) {
  const std::string acme = packet(engagement("Acme"));
  const fs::path client_folder = other_root() / "engagements" / "Acme-2025-02-28";
  testing::write_text(client_folder / "journal-sample.v1.json", acme);
  testing::write_text(home.root() / "downloads" / "acme.json", acme);
  testing::write_text(home.root() / "ledvik" / "engagements" / "Acme-2025-02-28" / "journal-sample.v1.json", acme);
  // `ledvik` and `ledvik/engagements` lead to the same sample but to different roots: the first is
  // filed under `papers()`, the second under `ledvik`.
  const struct {
    const char* name;
    fs::path chosen;
    fs::path root;
  } cases[] = {
      {"the client folder's sample file", client_folder / "journal-sample.v1.json", other_root()},
      {"the client folder", client_folder, other_root()},
      {"a file in an unrelated folder", home.root() / "downloads" / "acme.json", home.papers()},
      {"a folder holding engagements with one sample", home.root() / "ledvik", home.papers()},
      {"the engagements folder itself", home.root() / "ledvik" / "engagements", home.root() / "ledvik"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two of the cases file under `papers()`. Without this, the second could pass on the file left
    // by the first.
    fs::remove_all(home.papers() / "engagements");
    const json::Value adopted = reply(adopt(c.chosen));
    const fs::path filed = c.root / "engagements" / "Acme-2025-02-28";
    EXPECT_EQ(text_at(adopted, "engagementDir"), filed.string());
    EXPECT_EQ(text_at(member(adopted, "papersRoot"), "root"), c.root.string());
    EXPECT_EQ(member(member(adopted, "papersRoot"), "configured"), json::Value(true));
    // Filed as its parsed tree, pretty, keys in byte order.
    auto tree = json::read_strict_json_value(acme);
    ASSERT_TRUE(tree);
    // The expected text is built from the parsed tree because the source is compact; comparing
    // with `acme` itself would fail.
    EXPECT_EQ(testing::read_text(filed / "journal-sample.v1.json"), json::to_pretty_text(*tree).value());
  }
  // Nothing written beside the sample.
  EXPECT_FALSE(fs::exists(other_root() / "engagements" / "Acme-2025-02-28" / "engagement.json"));
}

// The padded client and year end are trimmed before the folder name is built, which is how the
// adoption finds the engagement stored under `Acme-2025-02-28`.
TEST_F(Adoption, TheReplyCarriesTheSamplesEngagementAndTheStoredOne) {
  // The stored engagement has revision 3, so the reply's `existingEngagement` can be told from a
  // newly made one.
  testing::write_text(home.folder("Acme-2025-02-28") / "engagement.json",
                      testing::engagement_json("Acme", "2025-02-28", 3));
  const fs::path sample = home.root() / "downloads" / "acme.json";
  testing::write_text(sample, packet(engagement(" Acme ", " 2025-02-28 ",
                                                R"(,"performanceMateriality":"1000.50","routineKeywords":[" wages ","  ","Depreciation"])")));
  const Answer answer = adopt(sample);
  const json::Value adopted = reply(answer);
  EXPECT_EQ(text_at(adopted, "clientName"), "Acme");
  EXPECT_EQ(text_at(adopted, "yearEnd"), "2025-02-28");
  // The amount keeps its two decimals; it is not shortened to 1000.5.
  EXPECT_EQ(text_at(adopted, "performanceMateriality"), "1000.50");
  // ` wages ` is trimmed and the blank keyword is dropped, while the order of the rest is kept.
  EXPECT_EQ(json::to_compact_text(member(adopted, "routineKeywords")).value(), R"(["wages","Depreciation"])");
  EXPECT_EQ(member(member(adopted, "existingEngagement"), "revision"), json::Value(3u));
  const json::Value& journals = member(adopted, "journals");
  // The reply gives the name the sample is filed under, not `acme.json`, the name of the file that
  // was chosen.
  EXPECT_EQ(text_at(journals, "sourceFileName"), "journal-sample.v1.json");
  EXPECT_EQ(text_at(journals, "importedAt"), "2025-03-07");
  // The receipt comes last, its members in their order.
  EXPECT_TRUE(answer.json.ends_with(
      R"(,"receipt":{"sample":null,"journals":{"fileName":"journal-sample.v1.json","rows":1},"trialBalance":null,)"
      R"("takenAt":"2025-03-07"}})"))
      << answer.json;
  EXPECT_TRUE(answer.json.starts_with(R"({"clientName":"Acme","yearEnd":"2025-02-28","performanceMateriality":)"))
      << answer.json;
  EXPECT_EQ(member(member(adopted, "papersRoot"), "migrationNotice"), json::Value(nullptr));

  // No journals: no receipt member; no stored engagement: null.
  testing::write_text(sample, packet(engagement("Beta", "2025-02-28", R"(,"performanceMateriality":null)"), ""));
  const json::Value empty = reply(adopt(sample));
  EXPECT_EQ(empty.find("receipt"), nullptr);
  EXPECT_EQ(member(empty, "existingEngagement"), json::Value(nullptr));
  // A null materiality is accepted and becomes 0, in contrast to the value `true`, which a later
  // test shows being refused.
  EXPECT_EQ(text_at(empty, "performanceMateriality"), "0");
}

// These refusals come before the adoption opens locks or creates folders. Moving a check that can
// fail below those steps would leave an empty engagement folder behind and break this test.
TEST_F(Adoption, WhatCannotBeAdoptedAndWhatItLeaves) {
  const fs::path sample = home.root() / "downloads" / "acme.json";
  const std::string not_packet =
      "That file is not a Journal Picker packet or a saved engagement. Open the JSON Journal Picker wrote.";
  const std::string no_client = "That sample has no client name or year end. Export again from Journal Picker.";
  const struct {
    const char* name;
    std::string text;
    std::string code;
    std::string message;
  } cases[] = {
      {"a year end with a slash", packet(engagement("Acme", "2025/02/28")), "PATH_NOT_PERMITTED",
       "That location is not one you can save to. Please choose a folder the tool is allowed to write to."},
      {"a year end with a backslash", packet(engagement("Acme", "2025\\02")), "PATH_NOT_PERMITTED", ""},
      {"materiality true", packet(engagement("Acme", "2025-02-28", R"(,"performanceMateriality":true)")),
       "SAMPLE_JSON_READ_FAILED", not_packet},
      {"no engagement", packet(""), "SAMPLE_JSON_READ_FAILED", no_client},
      {"a blank client", packet(engagement("  ")), "SAMPLE_JSON_READ_FAILED", no_client},
      {"not JSON", "{", "SAMPLE_JSON_READ_FAILED", not_packet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_text(sample, c.text);
    Answer answer = adopt(sample);
    EXPECT_EQ(failure_code(answer), c.code);
    // An empty message in the table means that the code alone is checked for that case.
    if (!c.message.empty()) {
      EXPECT_EQ(failure_message(answer), c.message);
    }
    EXPECT_FALSE(fs::exists(home.papers() / "engagements")) << "something was made";
  }

  const std::string missing =
      "No Journal Picker sample was found in that folder. Pick the client folder where you exported the sample, or "
      "finish Journal Picker first.";
  EXPECT_EQ(failure_message(adopt(home.root() / "nowhere")), missing);
  // An empty path is not absolute, so it is refused before any lookup, as is the relative path
  // below it.
  EXPECT_EQ(failure_message(adopt("")), missing);
  EXPECT_EQ(failure_message(adopt("downloads/acme.json")), missing);
  // A client folder without a sample is passed over in the search, so finding folders but no file
  // ends in the same message as finding no folder.
  fs::create_directories(home.root() / "empty" / "engagements" / "Acme-2025-02-28");
  EXPECT_EQ(failure_message(adopt(home.root() / "empty")), missing);
  // Both packets are for Acme. The search counts sample files without reading them, so two are
  // refused even when they say the same.
  for (const char* client : {"Acme-2025-02-28", "Beta-2025-02-28"}) {
    testing::write_text(home.root() / "two" / "engagements" / client / "journal-sample.v1.json",
                        packet(engagement("Acme")));
  }
  Answer two = adopt(home.root() / "two");
  EXPECT_EQ(failure_code(two), "JOURNAL_SAMPLE_MISSING");
  EXPECT_EQ(failure_message(two),
            "That folder has more than one sample. Pick the client folder Journal Picker saved, not the Ledvik folder.");
}

TEST_F(Adoption, HeldEngagementLocksRefuseTheAdoptionWithNothingWritten) {
  const fs::path sample = home.root() / "downloads" / "acme.json";
  testing::write_text(sample, packet(engagement("Acme")));
  const fs::path folder = home.folder("Acme-2025-02-28");
  // The test takes the engagement's locks itself, standing in for another holder; the adoption
  // then cannot open them and stops before it writes.
  auto held = papers::open_engagement_locks(folder);
  ASSERT_TRUE(held) << held.error();
  Answer answer = adopt(sample);
  EXPECT_EQ(failure_code(answer), "ENGAGEMENT_WRITE_FAILED");
  EXPECT_EQ(failure_message(answer),
            "The engagement could not be saved. Please try saving again, and if it keeps failing, keep the file you "
            "were working from.");
  EXPECT_FALSE(fs::exists(folder / "journal-sample.v1.json"));
  // Assigning empty locks releases those held. The same adoption then succeeds, which shows that
  // the locks were the sole cause of the refusal.
  held = papers::HeldLocks{};
  EXPECT_TRUE(adopt(sample).ok);
  EXPECT_TRUE(fs::exists(folder / "journal-sample.v1.json"));
}

// A saved engagement is converted to a packet before anything else is read from it. The converted
// text is also what gets filed, so later imports from the folder find an ordinary packet.
TEST_F(Adoption, ASavedEngagementIsFiledAsItsPacket) {
  const fs::path saved = home.root() / "downloads" / "acme.journal-picker.json";
  testing::write_text(saved, source_fixture("flat-engagement.json"));
  const json::Value adopted = reply(adopt(saved));
  EXPECT_EQ(text_at(adopted, "yearEnd"), "2024-02-29");
  EXPECT_EQ(text_at(adopted, "performanceMateriality"), "0.01");
  EXPECT_EQ(json::to_compact_text(member(adopted, "routineKeywords")).value(),
            R"(["wages","depreciation","inventory adjustment"])");
  EXPECT_EQ(journal_count(member(adopted, "journals")), 3u);
  // A missing file gives an empty text here, and the ASSERT below stops the test before the result
  // is dereferenced.
  auto filed = json::read_strict_json_value(
      testing::read_text(home.folder("Acme-2024-02-29") / "journal-sample.v1.json").value_or(""));
  ASSERT_TRUE(filed);
  EXPECT_EQ(text_at(*filed, "schema"), "ledvik.journalSample.v2");
}

// ---- A sample saved while it is read -------------------------------------------------

// The journal picker's save of its pair (the workbook, then the packet),
// killed at each step of the publication; then each reader of the pair
// reads it: the sample it takes is the earlier one or the new one, never the
// packet of one beside the workbook of the other, and nothing of the killed
// save is left in the folder.
TEST_F(Adoption, EachReaderOfASaveKilledAtAnyStepTakesTheEarlierSampleOrTheNew) {
  // Makes a packet that can be told apart by its journal id, which the reply carries through. The
  // 4 replaced characters are `"J1"` with its quotes.
  const auto with_journal = [](const std::string& id) {
    std::string journal = kJournal;
    journal.replace(journal.find("\"J1\""), 4, "\"" + id + "\"");
    return json::to_pretty_text(*json::read_strict_json_value(packet(engagement("Acme"), journal))).value();
  };
  const fs::path folder = home.folder("Acme-2025-02-28");
  const papers::PublishedPair pair = papers::journal_sample_pair(folder);
  struct Reader {
    const char* name;
    std::function<Answer()> read;
  };
  // Returns the first journal's id, or the failure code when the command failed, so a mismatch
  // prints the reason. An adoption holds its import one level down, under `journals`.
  const auto journals_of = [](const Answer& answer, bool adopted) -> std::string {
    if (!answer.ok) return failure_code(answer);
    const json::Value value = reply(answer);
    const json::Value& journals = adopted ? member(value, "journals") : value;
    const json::Value& first = member(member(journals, "buckets").as_array()->front(), "journals");
    return text_at(first.as_array()->front(), "id");
  };
  // The first two readers only read, while the adoption also writes the packet back. The text
  // before a name's first space is not parsed, but a name starting with `adopt` is what marks the
  // adoption below.
  const Reader readers[] = {
      {"import_engagement_journal_sample",
       [&] {
         return call("import_engagement_journal_sample",
                     R"({"clientName":"Acme","yearEnd":"2025-02-28","associationConfirmed":false})");
       }},
      {"import_journals of the packet", [&] { return import_file(pair.packet); }},
      {"adopt_journal_picker_folder of the folder", [&] { return adopt(folder); }},
  };
  for (const bool earlier : {true, false}) {
    for (const Reader& reader : readers) {
      for (papers::PublicationStep at : papers::testing::every_publication_step) {
        SCOPED_TRACE(std::string(reader.name) + (earlier ? ", over an earlier sample" : ", the first sample") +
                     ", killed at " + papers::testing::step_name(at));
        // Starts from an empty folder because the previous round's reader may have finished the
        // save or filed a packet there.
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (earlier) {
          testing::write_text(pair.workbook, "OLD-XLSX");
          testing::write_text(pair.packet, with_journal("J-OLD"));
        }
        const std::string fresh = with_journal("J-NEW");
        // Stops the test if the save was not killed at this step, since the checks below would
        // then be judging some other state.
        ASSERT_TRUE(papers::testing::killed_at(at, [&](const papers::PublicationProbe& probe) {
          (void)papers::publish_file_pair({pair.workbook, pair.packet, "NEW-XLSX", fresh}, probe);
        }));
        const bool adopted = std::string_view(reader.name).starts_with("adopt");
        const Answer answer = reader.read();
        // The step decides the outcome: from some steps the save is completed, from the others it
        // is undone.
        const bool new_pair = papers::testing::leaves_new_pair(at);
        if (new_pair || earlier) {
          EXPECT_EQ(journals_of(answer, adopted), new_pair ? "J-NEW" : "J-OLD");
        } else {
          // No sample yet: none is taken (found missing, or gone once the
          // killed save is finished).
          ASSERT_FALSE(answer.ok) << answer.json;
          // The codes differ by reader. The engagement import checks that the file exists under
          // the pair's lock and reports it missing, and the picked import reports a failed read.
          // The adoption searches before it takes the lock, so it reports a missing sample if it
          // finds none, or a failed read if the packet it found is gone once the save is undone.
          EXPECT_THAT(failure_code(answer), ::testing::AnyOf("JOURNAL_SAMPLE_MISSING", "WORKBOOK_READ_FAILED"));
        }
        // A reader that looked at the pair finished the killed save: the
        // workbook beside the sample read is the one saved with it, and
        // nothing else of the save stays (the adoption's search of a folder
        // without a sample reads nothing, and leaves what it found to the
        // next save).
        if (answer.ok || !adopted) {
          if (new_pair || earlier) {
            // The adoption rewrites just the packet, so the workbook's text shows which save the
            // folder ended up with for it too.
            EXPECT_EQ(testing::read_text(pair.workbook).value_or("<none>"), new_pair ? "NEW-XLSX" : "OLD-XLSX");
          }
          std::vector<std::string> left;
          for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
          // A directory iterator gives entries in no set order, so the names are sorted before
          // they are compared.
          std::sort(left.begin(), left.end());
          const std::vector<std::string> whole{"journal-sample.v1.json", "journal-sample.xlsx"};
          EXPECT_EQ(left, new_pair || earlier ? whole : std::vector<std::string>{});
        }
      }
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
