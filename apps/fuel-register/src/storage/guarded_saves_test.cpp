// The fuel register's saves as two windows make them: the revision each save
// names, and two processes saving the same files at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/two_process_saves.hpp"
#include "storage/document_changes.hpp"
#include "storage/state_files.hpp"
#include "storage/workspace_store.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::read_text;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using program_kit::test_support::Answer;

// Holds revision 4 and one client, ent-1, which is also the active one; the document saves below
// pass 4 as the workspace revision they read. It must stay valid JSON on its own, since the tests
// both write it as the file and splice it into command arguments.
const std::string workspace_text =
    R"({"schemaVersion":2,"revision":4,"activeEntityId":"ent-1","entities":[{"id":"ent-1","name":"Farm",)"
    R"("createdAt":"2027-01-01T00:00:00.000Z","updatedAt":"2027-01-01T00:00:00.000Z","kind":"client"}],)"
    R"("demoSession":null})";

// Each test runs in its own temporary folder, with APPDATA and LOCALAPPDATA pointing inside it.
// The tests write and read files directly through the path helpers, and save either through the
// command table with call or by calling the store's functions with data(). Both ways must reach
// the same files, or the comparisons would read something the save never touched.
class FuelGuardedSaves : public ::testing::Test {
 protected:
  FuelGuardedSaves()
      : roaming_("APPDATA", (temp.path() / "roaming").string()),
        local_("LOCALAPPDATA", (temp.path() / "local").string()) {}

  // Spelled out by hand, so it has to match the folder the commands derive from APPDATA. If the
  // two drifted apart, the saves made through call would miss the files stored here.
  [[nodiscard]] fs::path data() const { return temp.path() / "roaming" / "com.ledvik.fuelregister"; }
  [[nodiscard]] fs::path document() const { return data() / "entities" / "ent-1" / "document.json"; }
  // Uses the store's own naming of sibling files, so the tests follow it if the naming changes.
  [[nodiscard]] fs::path backup() const { return state_sibling_path(document(), "bak"); }

  // Waits for the command's answer, so a test may read the files as soon as this returns.
  static Answer call(const std::string& name, const std::string& args) {
    return program_kit::test_support::call_and_wait(dispatch_fuel_command, name, args);
  }
  // A refused command answers with a JSON text, which is unwrapped here so the tests can search
  // its words. The check for a refusal is not fatal: a save that wrongly went through is recorded,
  // and the file comparisons after it still run.
  static std::string refusal(const Answer& answer) {
    EXPECT_FALSE(answer.ok) << answer.json;
    auto value = json::read_strict_json_value(answer.json);
    return value && value->as_text() ? *value->as_text() : "not a text: " + answer.json;
  }

  // A document's revision is the SHA-256 in hex of its stored bytes. It is computed from the file
  // at each call, so call it after the file is in the state the save is meant to have read.
  [[nodiscard]] std::string revision() const { return core::source_sha256_hex(read_text(document())).value(); }
  // The company's document stored as `text`, with no backup beside it.
  void store(const std::string& text) {
    write_text(data() / "workspace.json", workspace_text);
    write_text(document(), text);
    // Removing a backup that does not exist is no error, so this also works on the first call in a
    // fresh folder.
    fs::remove(backup());
  }

  // Must stay declared before the two variables: members are built in declaration order, and the
  // constructor takes their values from this path. Destruction runs the other way, so the folder
  // outlives both.
  TempFolder temp;

 private:
  ScopedVariable roaming_;
  ScopedVariable local_;
};

// Every save command refuses a revision that is null, left out, stale, of
// the wrong type or empty over a stored file, in words, and writes nothing:
// the file and its backup stay byte for byte.
TEST_F(FuelGuardedSaves, EverySaveNamesTheRevisionItRead) {
  write_text(data() / "workspace.json", workspace_text);
  write_text(document(), R"({"business":{"name":"Stored"}})");
  // The backup names another business than the document, so a refused save that had already copied
  // the document over its backup would be noticed.
  write_text(backup(), R"({"business":{"name":"Older"}})");
  const std::string document_revision = core::source_sha256_hex(read_text(document())).value();
  // Equals the stored document after the single change that save_changes sends, so one expected
  // value serves both kinds of save.
  const std::string doc = R"({"business":{"name":"Sent"}})";
  // revision_member is raw JSON spliced in before the closing brace. It brings its own leading
  // comma, and an empty text leaves the member out altogether.
  const auto save_document = [&](const std::string& revision_member) {
    return call("save_diesel_document", R"({"entityId":"ent-1","expectedWorkspaceRevision":4,)"
                                        R"("allowUnregisteredEntity":false,"document":)" +
                                            doc + revision_member + "}");
  };
  const auto save_changes = [&](const std::string& revision_member) {
    return call("save_diesel_document_changes", R"({"entityId":"ent-1","expectedWorkspaceRevision":4,)"
                                                R"("allowUnregisteredEntity":false,)"
                                                R"("changes":[{"path":["business","name"],"value":"Sent"}])" +
                                                    revision_member + "}");
  };
  const auto save_workspace = [&](const std::string& revision_member) {
    return call("save_diesel_workspace", R"({"workspace":)" + workspace_text + revision_member + "}");
  };
  struct Case {
    const char* name;
    std::function<Answer()> save;
    const char* words;  // found in the refusal
  };
  // A null, absent or wrongly typed revision is refused by naming the argument, while a well-typed
  // one that does not match gets the message about another window. The stale document revision is
  // 64 letters a, the length of a real SHA-256 in hex, so only its value is wrong. For the
  // workspace, 3 is stale against the stored 4, and "4" has the right number but the wrong type.
  const std::vector<Case> cases = {
      {"document, null", [&] { return save_document(R"(,"expectedDocumentRevision":null)"); }, "expectedDocumentRevision"},
      {"document, absent", [&] { return save_document(""); }, "expectedDocumentRevision"},
      {"document, empty over a stored file", [&] { return save_document(R"(,"expectedDocumentRevision":"")"); },
       "Another Ledvik window saved this company's file"},
      {"document, stale", [&] { return save_document(R"(,"expectedDocumentRevision":")" + std::string(64, 'a') + "\""); },
       "Another Ledvik window saved this company's file"},
      {"document, wrong type", [&] { return save_document(R"(,"expectedDocumentRevision":7)"); }, "expectedDocumentRevision"},
      {"changes, null", [&] { return save_changes(R"(,"expectedDocumentRevision":null)"); }, "expectedDocumentRevision"},
      {"changes, absent", [&] { return save_changes(""); }, "expectedDocumentRevision"},
      {"changes, empty over a stored file", [&] { return save_changes(R"(,"expectedDocumentRevision":"")"); },
       "Another Ledvik window saved this company's file"},
      {"changes, stale", [&] { return save_changes(R"(,"expectedDocumentRevision":")" + std::string(64, 'a') + "\""); },
       "Another Ledvik window saved this company's file"},
      {"changes, wrong type", [&] { return save_changes(R"(,"expectedDocumentRevision":7)"); }, "expectedDocumentRevision"},
      {"workspace, null", [&] { return save_workspace(R"(,"expectedRevision":null)"); }, "expectedRevision"},
      {"workspace, absent", [&] { return save_workspace(""); }, "expectedRevision"},
      {"workspace, stale", [&] { return save_workspace(R"(,"expectedRevision":3)"); }, "changed in another open Ledvik window"},
      {"workspace, wrong type", [&] { return save_workspace(R"(,"expectedRevision":"4")"); }, "expectedRevision"},
  };
  // Taken once for all cases: a write by one case would also show in those after it.
  const std::string workspace_before = read_text(data() / "workspace.json");
  const std::string document_before = read_text(document());
  const std::string backup_before = read_text(backup());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(refusal(c.save()).find(c.words), std::string::npos);
    EXPECT_EQ(read_text(data() / "workspace.json"), workspace_before);
    EXPECT_EQ(read_text(document()), document_before);
    EXPECT_EQ(read_text(backup()), backup_before);
  }
  // The revision it read saves, whole or as its changes.
  EXPECT_TRUE(save_changes(R"(,"expectedDocumentRevision":")" + document_revision + "\"").ok);
  // Compared as parsed values, because the save lays the JSON out in its own form and the bytes
  // differ from the text sent.
  EXPECT_EQ(*json::read_strict_json_value(read_text(document())), *json::read_strict_json_value(doc));
  // The save just made changed the bytes and with them the revision, so the next save has to name
  // the new one; document_revision would now be refused as stale.
  const std::string changed_revision = core::source_sha256_hex(read_text(document())).value();
  EXPECT_TRUE(save_document(R"(,"expectedDocumentRevision":")" + changed_revision + "\"").ok);
}

// A document of at least `bytes` that names `marker`.
std::string large_document(const std::string& marker, std::size_t bytes) {
  // The marker goes in unescaped, so it must not hold quotes, backslashes or control characters.
  std::string text = R"({"business":{"name":")" + marker + R"("},"movements":[)";
  // The size is tested before each movement is added, so the text ends at or a little over the
  // size asked for, never under it. The comma goes before every movement but the first, which
  // leaves no trailing comma for the strict reader to refuse.
  for (int k = 0; text.size() < bytes; ++k) {
    if (k > 0) text += ",";
    text += R"({"id":"m)" + std::to_string(k) + R"(","date":"2026-03-01","litresMl":125000,"note":"Harvest"})";
  }
  return text + "]}";
}

// Two windows that read the same revisions save at once or a little apart,
// each its whole document or only what it changed in the large stored one:
// exactly one is told it saved, and a third window reads what that one sent.
TEST_F(FuelGuardedSaves, TwoProcessesSavingTheSameDocument) {
  write_text(data() / "workspace.json", workspace_text);
  // 8u << 20 is 8,388,608 bytes, so each whole save has megabytes to write while the other process
  // is starting or waiting.
  const std::string first_text = large_document("First", 8u << 20);
  const std::string second_text = large_document("Second", 8u << 20);
  struct Round {
    std::chrono::milliseconds delay;
    bool first_leads;
    bool changes;  // only what changed, over the stored document
  };
  std::vector<Round> rounds;
  // The whole documents first: the changes then go over a large stored one.
  for (const bool changes : {false, true}) {
    // Five delays, two leaders and two kinds of save make 20 rounds: numbers 0 to 9 save whole
    // documents, 10 to 19 save changes.
    for (const auto delay : {0ms, 5ms, 20ms, 60ms, 300ms}) {
      for (const bool first_leads : {true, false}) rounds.push_back({delay, first_leads, changes});
    }
  }
  // The rounds build on each other: each starts from the file the previous winner left, and round
  // 10 needs the large document stored by round 9.
  for (std::size_t n = 0; n < rounds.size(); ++n) {
    const Round& round = rounds[n];
    SCOPED_TRACE(std::to_string(round.delay.count()) + " ms, " + (round.first_leads ? "first" : "second") + " leads" +
                 (round.changes ? ", changes" : ", whole"));
    // Read before either process starts, so both saves name the same revision. In round 0 no
    // document is stored yet, and the empty text is the revision that stands for that.
    const std::string read_at = read_text(document()).empty() ? "" : core::source_sha256_hex(read_text(document())).value();
    // Setting the round number as well as the name keeps the change real when the same name wins
    // twice running. In round 11, "First" sets round to 11 and the business name to First, and
    // leaves the movements as stored.
    const auto changes_to = [&](const std::string& name) {
      return *json::read_strict_json_value(R"([{"path":["round"],"value":)" + std::to_string(n) +
                                           R"(},{"path":["business","name"],"value":")" + name + R"("}])");
    };
    // Each round's documents differ from every stored one.
    const auto in_round = [&](const std::string& text, const std::string& name) {
      // Dropping the text's opening brace lets the round go in as the first member: round 3 gives
      // {"round":3,"business":... and so on.
      if (!round.changes) return *json::read_strict_json_value(R"({"round":)" + std::to_string(n) + "," + text.substr(1));
      // For changes, the expected document is worked out in memory from the file as it stands
      // before the race, with the same steps the save will send.
      json::Value doc = *json::read_strict_json_value(read_text(document()));
      EXPECT_TRUE(apply_document_changes(doc, changes_to(name)).has_value());
      return doc;
    };
    const json::Value first_doc = in_round(first_text, "First");
    const json::Value second_doc = in_round(second_text, "Second");
    const auto save = [&](const std::string& name, const json::Value& doc) -> std::function<bool()> {
      if (round.changes) {
        const json::Value changes = changes_to(name);
        // changes is local to the enclosing lambda and must be captured by copy, since a reference
        // would dangle once that lambda returns. The rest is captured by reference and lives until
        // the round ends. The workspace revision stays 4 in every round, because saving a document
        // does not raise it.
        return [&, changes] { return save_diesel_document_changes(data(), "ent-1", 4, false, changes, read_at).has_value(); };
      }
      return [&, doc] { return save_diesel_document(data(), "ent-1", 4, false, doc, read_at).has_value(); };
    };
    // The leading save is passed first, so first_saved in the outcome belongs to the leader, not
    // to the document named First. The line that sets the local first_saved translates it back:
    // when Second leads and wins, outcome.first_saved is 1 and the local value is false.
    const auto outcome = round.first_leads
                             ? program_kit::testing::save_in_two_processes(save("First", first_doc), save("Second", second_doc), round.delay)
                             : program_kit::testing::save_in_two_processes(save("Second", second_doc), save("First", first_doc), round.delay);
    ASSERT_TRUE(outcome.reported);
    // A sum of 2 would mean one window's work was overwritten without a word, and 0 that both were
    // turned away.
    ASSERT_EQ(outcome.first_saved + outcome.second_saved, 1);
    const bool first_saved = round.first_leads ? outcome.first_saved == 1 : outcome.second_saved == 1;
    // The third window.
    auto loaded = load_diesel_document(data(), "ent-1");
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(loaded->document, first_saved ? first_doc : second_doc);
    // The document itself must be readable after the race; a load that had to fall back on the
    // backup would hide a damaged file.
    EXPECT_FALSE(loaded->recovered_from_backup);
  }
}

// The same race for the workspace file: both processes name the revision they read and differ only
// in the company's name. One save goes through, the revision rises by exactly one, and the stored
// name is the winner's.
TEST_F(FuelGuardedSaves, TwoProcessesSavingTheWorkspace) {
  write_text(data() / "workspace.json", workspace_text);
  // Starts from the fixed text each time, so its revision is 4 until the save puts in the one read
  // this round.
  const auto named = [](const std::string& name) {
    DieselWorkspace workspace = *records::read_record_from_text<DieselWorkspace>(workspace_text);
    workspace.entities.front().name = name;
    return workspace;
  };
  for (const auto delay : {0ms, 5ms, 20ms, 60ms, 300ms}) {
    for (const bool first_leads : {true, false}) {
      SCOPED_TRACE(std::to_string(delay.count()) + " ms");
      // Read again in each round, because every winning save raises it: the first round reads 4
      // and the tenth reads 13, leaving 14 stored.
      const std::uint64_t read_at = load_durable_workspace(data() / "workspace.json", "testing")->revision;
      const auto save = [&](const std::string& name) {
        return [&, name] {
          DieselWorkspace workspace = named(name);
          workspace.revision = read_at;
          return save_diesel_workspace(data(), read_at, workspace).has_value();
        };
      };
      const auto outcome = first_leads ? program_kit::testing::save_in_two_processes(save("A"), save("B"), delay)
                                       : program_kit::testing::save_in_two_processes(save("B"), save("A"), delay);
      ASSERT_TRUE(outcome.reported);
      ASSERT_EQ(outcome.first_saved + outcome.second_saved, 1);
      const bool a_saved = first_leads ? outcome.first_saved == 1 : outcome.second_saved == 1;
      auto stored = load_durable_workspace(data() / "workspace.json", "testing");
      ASSERT_TRUE(stored.has_value()) << stored.error();
      // Only the winner may count: a refused save that still raised the revision would leave
      // read_at + 2.
      EXPECT_EQ(stored->revision, read_at + 1);
      EXPECT_EQ(stored->entities.front().name, a_saved ? "A" : "B");
    }
  }
}

// A company's document saved as only what changed: the file then holds byte
// for byte what the save of the whole changed document writes, with the
// same backup; changes that do not fit the stored file write nothing.

json::Value parsed(const std::string& text) { return *json::read_strict_json_value(text); }

// Stored compact, as an older save or a seed may have left it: a save
// writes it again in the program's own form.
const std::string stored_text =
    R"({"business":{"name":"Karoo","vat":"4123"},"claimSupportExportEvents":[{"id":"e1","mode":"final"}],)"
    R"("checklist":{"exportedAt":"2026-12-01","note":"x"},"rate":1.25,"movements":[{"id":"m1","litresMl":5}]})";

TEST_F(FuelGuardedSaves, ChangesWriteWhatTheWholeSaveWrites) {
  struct Case {
    const char* name;
    const char* changes;
    const char* whole;  // the changed document
  };
  // Index 1 in a list of one element appends, and a path to an absent member creates it. A step
  // without a value removes a member, and an empty path replaces the whole document. The third
  // case depends on order: m1 becomes m9 with 7.5 litresMl, then that new element's value becomes
  // 8; the other way round it would end at 7.5. With no changes the compact stored text is still
  // rewritten, just as a whole save of it would be.
  const std::vector<Case> cases = {
      {"nothing changed", "[]", stored_text.c_str()},
      {"an appended event and a new member",
       R"([{"path":["claimSupportExportEvents",1],"value":{"id":"e2","mode":"draft"}},)"
       R"({"path":["updatedAt"],"value":"2027-01-04T06:00:00.000Z"}])",
       R"({"business":{"name":"Karoo","vat":"4123"},"claimSupportExportEvents":[{"id":"e1","mode":"final"},)"
       R"({"id":"e2","mode":"draft"}],"checklist":{"exportedAt":"2026-12-01","note":"x"},"rate":1.25,)"
       R"("movements":[{"id":"m1","litresMl":5}],"updatedAt":"2027-01-04T06:00:00.000Z"})"},
      {"a member removed, an element and a deep member replaced, in order",
       R"([{"path":["checklist","exportedAt"]},{"path":["movements",0],"value":{"id":"m9","litresMl":7.5}},)"
       R"({"path":["movements",0,"litresMl"],"value":8},{"path":["business","name"],"value":"Karoo \u00e9 \"B\""}])",
       R"({"business":{"name":"Karoo \u00e9 \"B\"","vat":"4123"},"claimSupportExportEvents":[{"id":"e1","mode":"final"}],)"
       R"("checklist":{"note":"x"},"rate":1.25,"movements":[{"id":"m9","litresMl":8}]})"},
      {"the whole document", R"([{"path":[],"value":{"business":{"name":"New"}}}])", R"({"business":{"name":"New"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store(stored_text);
    ASSERT_TRUE(save_diesel_document(data(), "ent-1", 4, false, parsed(c.whole), revision()).has_value());
    const std::string whole_file = read_text(document());
    const std::string whole_backup = read_text(backup());
    // Puts back the same stored bytes and removes the backup the whole save made, so both saves
    // start from one state and their files can be compared byte for byte.
    store(stored_text);
    auto saved = save_diesel_document_changes(data(), "ent-1", 4, false, parsed(c.changes), revision());
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(read_text(document()), whole_file);
    EXPECT_EQ(read_text(backup()), whole_backup);
    // The returned text is the revision of the file just written, which a window can name in its
    // next save without reading the file again.
    EXPECT_EQ(*saved, revision());
  }
}

TEST_F(FuelGuardedSaves, ChangesThatDoNotFitWriteNothing) {
  const std::string misfit(changes_do_not_fit_message);
  struct Case {
    const char* name;
    const char* changes;
    std::string words;
  };
  // The stored movements list has one element, so index 1 would append but index 2 would leave a
  // gap. List elements are named by number and members by text, and only members can be removed.
  // In the case with a later misfit, the change of rate fits by itself, yet it must not reach the
  // file. The last case fits as a change but yields a list, so it is refused by a different check
  // with other words.
  const std::vector<Case> cases = {
      {"not a list", R"({"path":[]})", misfit},
      {"a step without a path", R"([{"value":1}])", misfit},
      {"a step with another member", R"([{"path":["rate"],"value":2,"op":"add"}])", misfit},
      {"a place above the last missing", R"([{"path":["period","start"],"value":"2026-01-01"}])", misfit},
      {"an element past one beyond the end", R"([{"path":["movements",2],"value":{}}])", misfit},
      {"an element named by text", R"([{"path":["movements","0"],"value":{}}])", misfit},
      {"a member named by index", R"([{"path":["business",0],"value":"x"}])", misfit},
      {"removing a missing member", R"([{"path":["business","phone"]}])", misfit},
      {"removing an element", R"([{"path":["movements",0]}])", misfit},
      {"removing the whole document", R"([{"path":[]}])", misfit},
      {"into a text", R"([{"path":["business","name","first"],"value":"x"}])", misfit},
      {"a later step not fitting after one that does",
       R"([{"path":["rate"],"value":2},{"path":["missing","x"],"value":1}])", misfit},
      {"a document that is not a claim document", R"([{"path":[],"value":[1,2]}])", "would not open again"},
  };
  store(stored_text);
  // Has to come after store, which removes the backup.
  write_text(backup(), R"({"business":{"name":"Older"}})");
  const std::string file_before = read_text(document());
  const std::string backup_before = read_text(backup());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The revision named is the current one, so each refusal comes from the changes and not from a
    // stale read.
    auto saved = save_diesel_document_changes(data(), "ent-1", 4, false, parsed(c.changes), revision());
    ASSERT_FALSE(saved.has_value());
    EXPECT_NE(saved.error().find(c.words), std::string::npos) << saved.error();
    EXPECT_EQ(read_text(document()), file_before);
    EXPECT_EQ(read_text(backup()), backup_before);
  }
}

// With no file stored there is nothing to change: no file is made.
TEST_F(FuelGuardedSaves, ChangesWithNoStoredFile) {
  // Only the workspace is written, not a document, so the empty revision is the right one to name.
  // The same empty list of changes is accepted over a stored file, so what is refused here is the
  // absence of a document.
  write_text(data() / "workspace.json", workspace_text);
  auto saved = save_diesel_document_changes(data(), "ent-1", 4, false, parsed("[]"), "");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), changes_do_not_fit_message);
  EXPECT_FALSE(fs::exists(document()));
  EXPECT_FALSE(fs::exists(backup()));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
