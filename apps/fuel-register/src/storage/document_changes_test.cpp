// A company's document saved as only what changed: the file then holds byte
// for byte what the save of the whole changed document writes, with the
// same backup; changes that do not fit the stored file write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "storage/document_changes.hpp"
#include "storage/state_files.hpp"
#include "storage/workspace_store.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// Revision 4 and the id ent-1 are the values the tests pass to the save functions, so change them
// together.
const std::string workspace_text =
    R"({"schemaVersion":2,"revision":4,"activeEntityId":"ent-1","entities":[{"id":"ent-1","name":"Farm",)"
    R"("createdAt":"2027-01-01T00:00:00.000Z","updatedAt":"2027-01-01T00:00:00.000Z","kind":"client"}],)"
    R"("demoSession":null})";

// Stored compact, as an older save or a seed may have left it: a save
// writes it again in the program's own form.
const std::string stored_text =
    R"({"business":{"name":"Karoo","vat":"4123"},"claimSupportExportEvents":[{"id":"e1","mode":"final"}],)"
    R"("checklist":{"exportedAt":"2026-12-01","note":"x"},"rate":1.25,"movements":[{"id":"m1","litresMl":5}]})";

// The result is used without a check, so the text passed in must be valid JSON.
json::Value parsed(const std::string& text) { return *json::read_strict_json_value(text); }

// Lays out a data folder with one workspace and one company document. The paths are worked out
// from temp on demand, and nothing is on disk until a test calls store() or writes the files
// itself.
class FuelDocumentChanges : public ::testing::Test {
 protected:
  [[nodiscard]] fs::path data() const { return temp.path() / "data"; }
  [[nodiscard]] fs::path document() const { return data() / "entities" / "ent-1" / "document.json"; }
  [[nodiscard]] fs::path backup() const { return state_sibling_path(document(), "bak"); }
  // Hashes the bytes on disk at the moment of the call. Used as an argument to a save it names the
  // file about to be replaced; called after the save it names the new one.
  [[nodiscard]] std::string revision() const { return core::source_sha256_hex(read_text(document())).value(); }
  void store() {
    write_text(data() / "workspace.json", workspace_text);
    write_text(document(), stored_text);
    // Without this, the backup from the whole save would still be there for the second save, and
    // the backup comparison could pass on that leftover.
    fs::remove(backup());
  }
  TempFolder temp;
};

TEST_F(FuelDocumentChanges, WritesWhatTheWholeSaveWrites) {
  struct Case {
    const char* name;
    const char* changes;
    const char* whole;  // the changed document
  };
  // In the second case the stored event list has one element, so index 1 appends e2, and updatedAt
  // is added as the last member. In the third, the first movement is replaced with litresMl 7.5
  // and a later step sets it to 8, so the expected 8 comes out only if the steps run in order.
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
    store();
    // The whole save runs first and its file and backup become the reference. The second store()
    // puts the starting bytes back, so both saves begin from the same file and the same revision.
    ASSERT_TRUE(save_diesel_document(data(), "ent-1", 4, false, parsed(c.whole), revision()).has_value());
    const std::string whole_file = read_text(document());
    const std::string whole_backup = read_text(backup());
    store();
    auto saved = save_diesel_document_changes(data(), "ent-1", 4, false, parsed(c.changes), revision());
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(read_text(document()), whole_file);
    EXPECT_EQ(read_text(backup()), whole_backup);
    // The save returns the SHA-256 of the file it has just written, which is the revision the next
    // save has to name.
    EXPECT_EQ(*saved, revision());
  }
}

TEST_F(FuelDocumentChanges, RefusesChangesThatDoNotFitAndWritesNothing) {
  const std::string misfit(changes_do_not_fit_message);
  struct Case {
    const char* name;
    const char* changes;
    std::string words;
  };
  // The stored movements hold one element, so index 1 would append while 2 is refused. In the case
  // of the later step, rate has already become 2 in memory when the second step fails, and the
  // file must still be unchanged. The last case fits as a change, since an empty path replaces the
  // whole document, but the save then refuses the resulting array, hence its different words.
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
  // Stored once for all cases: a refusal must leave the file as it was, so the next case starts
  // from the same bytes and revision.
  store();
  // The backup differs from the stored document, so a refused save that still copied the current
  // file over it would be noticed.
  write_text(backup(), R"({"business":{"name":"Older"}})");
  const std::string file_before = read_text(document());
  const std::string backup_before = read_text(backup());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto saved = save_diesel_document_changes(data(), "ent-1", 4, false, parsed(c.changes), revision());
    ASSERT_FALSE(saved.has_value());
    // Searches for the words instead of comparing the whole message, because the last case gives
    // just a fragment of its error.
    EXPECT_NE(saved.error().find(c.words), std::string::npos) << saved.error();
    EXPECT_EQ(read_text(document()), file_before);
    EXPECT_EQ(read_text(backup()), backup_before);
  }
}

// With no file stored there is nothing to change: no file is made.
TEST_F(FuelDocumentChanges, NoStoredFileToChange) {
  // The workspace lists ent-1 but its document is never written. The change list is empty, so no
  // step can be at fault and the refusal comes from the missing file.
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
