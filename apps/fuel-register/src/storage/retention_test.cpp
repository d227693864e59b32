/*
 * Drives the commands that list, read and delete a company's stored files, and checks the JSON,
 * bytes or refusal they answer with. The fixture points LOCALAPPDATA and APPDATA at a scratch
 * folder and writes a workspace with two clients and the demo. Tests then change files or
 * workspace.json directly between calls, and the commands must go by what is on disk at that
 * moment. The read hook outlives a single test, so the fixture clears it when a test ends.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "storage/retention.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using program_kit::test_support::Answer;

const std::string entry_a =
    R"({"id":"ent-1","name":"Farm","createdAt":"2027-01-01T00:00:00.000Z","updatedAt":"2027-01-01T00:00:00.000Z"})";
const std::string entry_b =
    R"({"id":"ent-2","name":"Other","createdAt":"2027-01-01T00:00:00.000Z","updatedAt":"2027-01-01T00:00:00.000Z"})";
// Carries a kind field that the client entries lack; PreCheckRefusals expects this company to be
// refused as no client at all.
const std::string entry_demo =
    R"({"id":"demo","name":"Demo","createdAt":"2027-01-01T00:00:00.000Z","updatedAt":"2027-01-01T00:00:00.000Z",)"
    R"("kind":"sample_demo"})";

// The demo is listed but demoSession is null, so this is the state with client data open.
std::string client_workspace() {
  return R"({"schemaVersion":2,"revision":4,"activeEntityId":"ent-1","entities":[)" + entry_a + "," + entry_b + "," +
         entry_demo + R"(],"demoSession":null})";
}
std::string demo_open_workspace() {
  return R"({"schemaVersion":2,"revision":4,"activeEntityId":"demo","entities":[)" + entry_a + "," + entry_demo +
         R"(],"demoSession":{"demoEntityId":"demo","returnEntityId":"ent-1"}})";
}

// The retention commands through the real dispatcher, on scratch
// application-data folders.
class RetentionCommands : public ::testing::Test {
 protected:
  RetentionCommands()
      : local_("LOCALAPPDATA", (temp.path() / "local").string()),
        roaming_("APPDATA", (temp.path() / "roaming").string()) {
    write_text(data_dir() / "workspace.json", client_workspace());
    for (const char* id : {"ent-1", "ent-2", "demo"}) write_text(company(id) / "document.json", "{}");
  }
  // The hook set in these tests captures locals by reference, so one left behind would point at
  // dead objects in the next test that reads a file.
  ~RetentionCommands() override { retention_read_hook() = nullptr; }

  [[nodiscard]] fs::path data_dir() const { return temp.path() / "roaming" / "com.ledvik.fuelregister"; }
  [[nodiscard]] fs::path company(const std::string& id) const { return data_dir() / "entities" / id; }

  static Answer call(const std::string& name, const std::string& args) {
    Answer answer = program_kit::test_support::call_and_wait(dispatch_fuel_command, name, args);
    EXPECT_TRUE(answer.handled) << name;
    return answer;
  }
  static std::string list(const std::string& id) {
    return R"({"entityId":")" + id + R"("})";
  }
  // The path is escaped because tests pass backslashes: evidence\a\b.pdf put in raw would hold \a,
  // which is no JSON escape, and the call would fail before the path check.
  static std::string read(const std::string& id, const std::string& path) {
    return R"({"entityId":")" + id + R"(","relativePath":)" + json_text(path) + "}";
  }
  // Covers only backslash and quote; a control character would need an escape of its own.
  static std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
    return out + "\"";
  }
  // The refusal's text; a test fails when the call succeeded.
  static std::string refusal(const Answer& answer) {
    EXPECT_FALSE(answer.ok) << answer.json;
    // A refusal is answered as one JSON string. Anything else comes back as a marked text, so the
    // caller's comparison fails and shows the answer.
    auto value = json::read_strict_json_value(answer.json);
    if (!value || value->as_text() == nullptr) return "not a text: " + answer.json;
    return *value->as_text();
  }

  // Declared ahead of local_ and roaming_, whose initialisers use its path; destruction runs the
  // other way, so they go before the folder does.
  TempFolder temp;

 private:
  ScopedVariable local_;
  ScopedVariable roaming_;
};

TEST_F(RetentionCommands, OnlyTheDocumentListsNothing) {
  const Answer answer = call("list_diesel_retention_files", list("ent-1"));
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(answer.json, "[]");
}

TEST_F(RetentionCommands, InventoryAndReadGiveTheStoredFiles) {
  // ent-2 is not the active company here, and its files are listed and read all the same.
  write_text(company("ent-2") / "evidence" / "w01.pdf", "%PDF-1");
  write_text(company("ent-2") / "document.json.bak", "{\"a\":1}");
  const Answer listed = call("list_diesel_retention_files", list("ent-2"));
  ASSERT_TRUE(listed.ok) << listed.json;
  const std::string pdf_sha = *core::source_sha256_hex(std::string_view("%PDF-1"));
  const std::string bak_sha = *core::source_sha256_hex(std::string_view("{\"a\":1}"));
  // The whole text is compared, so key and file order are fixed too. document.json is left out but
  // its .bak is listed, with 7 bytes against 6 for the PDF.
  EXPECT_EQ(listed.json, R"([{"relativePath":"document.json.bak","mimeType":"application/json","sha256":")" +
                             bak_sha + R"(","sizeBytes":7},{"relativePath":"evidence/w01.pdf","mimeType":)"
                             R"("application/pdf","sha256":")" +
                             pdf_sha + R"(","sizeBytes":6}])");
  const Answer bytes = call("read_diesel_retention_file", read("ent-2", "evidence/w01.pdf"));
  ASSERT_TRUE(bytes.ok) << bytes.json;
  // The file's bytes, raw: the value itself.
  EXPECT_EQ(bytes.bytes, "%PDF-1");
  EXPECT_EQ(bytes.runs, (std::vector<platform::ByteRun>{{"[]", 6}}));
}

TEST_F(RetentionCommands, PreCheckRefusals) {
  struct Case {
    std::string workspace, id, expected;
  };
  // ent-1 is a client, yet the open demo session blocks it. The demo is listed in the workspace
  // but refused like the unknown ent-9. The last workspace repeats a key, which makes it
  // unreadable instead of letting one value win.
  const std::vector<Case> cases = {
      {demo_open_workspace(), "ent-1", "Return fully to client data before creating a company-removal backup."},
      {client_workspace(), "ent-9", "That client company is not in the durable workspace."},
      {client_workspace(), "demo", "That client company is not in the durable workspace."},
      {client_workspace(), "a/b", "Invalid company id."},
      {"{\"schemaVersion\":2,\"schemaVersion\":2}", "ent-1", "Cannot verify the company before retention export: "},
  };
  for (const Case& c : cases) {
    write_text(data_dir() / "workspace.json", c.workspace);
    // Both commands must give the same refusal. No company has evidence/x.pdf, so the company
    // checks have to answer ahead of the file lookup.
    for (const auto& [name, args] : {std::pair{"list_diesel_retention_files", list(c.id)},
                                     std::pair{"read_diesel_retention_file", read(c.id, "evidence/x.pdf")}}) {
      const std::string text = refusal(call(name, args));
      if (c.expected.back() == ' ') {
        EXPECT_EQ(text.rfind(c.expected, 0), 0u) << name << ": " << text;
        EXPECT_GT(text.size(), c.expected.size()) << name;
      } else {
        EXPECT_EQ(text, c.expected) << name << " " << c.id;
      }
    }
  }
}

TEST_F(RetentionCommands, UnsafePathsAreRefused) {
  write_text(company("ent-1") / "evidence" / "a" / "b.pdf", "x");
  const std::string invalid = "The retained company-file path is invalid.";
  // evidence/a/b.pdf exists, so its variants with a leading slash, backslashes or a trailing slash
  // are refused for their form, not for a missing file. document.json is well formed but is the
  // live document, not a retained file. The last path has ten components, one over the limit.
  for (const std::string& path :
       {std::string("document.json"), std::string(".."), std::string("evidence/../document.json"),
        std::string("a//b"), std::string("/evidence/a/b.pdf"), std::string("evidence\\a\\b.pdf"),
        std::string("evidence/a/b.pdf/"), std::string("./evidence"), std::string(""),
        std::string("a/b/c/d/e/f/g/h/i/j")}) {
    EXPECT_EQ(refusal(call("read_diesel_retention_file", read("ent-1", path))), invalid) << path;
  }
  // Nine components are a path like any other: here one that does not exist.
  EXPECT_EQ(refusal(call("read_diesel_retention_file", read("ent-1", "a/b/c/d/e/f/g/h/i")))
                .rfind("Cannot inspect the retained company file: ", 0),
            0u);
  EXPECT_EQ(refusal(call("read_diesel_retention_file", read("ent-1", "evidence"))),
            "The retained company-file path does not resolve to a regular file.");
  EXPECT_EQ(refusal(call("read_diesel_retention_file", read("ent-1", "evidence/a/b.pdf/c"))),
            "The retained company-file path does not resolve to a regular file.");
  // ent-2 has no document.json.bak in this test, so the link is reported ahead of the missing file
  // behind it.
  fs::create_symlink(company("ent-2"), company("ent-1") / "link");
  EXPECT_EQ(refusal(call("read_diesel_retention_file", read("ent-1", "link/document.json.bak"))),
            "The retained company-file path contains a symbolic link.");
  ASSERT_EQ(::mkfifo((company("ent-1") / "evidence" / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(refusal(call("read_diesel_retention_file", read("ent-1", "evidence/pipe"))),
            "A retained company file is not a regular file.");
}

// A file replaced after its digest was taken is never answered.
TEST_F(RetentionCommands, FileReplacedBetweenHashAndRead) {
  write_text(company("ent-1") / "evidence" / "w.pdf", "first");
  // "other" is as long as "first", 5 bytes, so only its content gives the change away; the second
  // replacement changes the size as well.
  for (const std::string& replacement : {std::string("other"), std::string("longer text")}) {
    retention_read_hook() = [&](const fs::path& file) { write_text(file, replacement); };
    EXPECT_EQ(refusal(call("read_diesel_retention_file", read("ent-1", "evidence/w.pdf"))),
              "A retained company file changed while the Excel backup was being created.")
        << replacement;
    // Puts the old content back for the next round and for the closing read.
    write_text(company("ent-1") / "evidence" / "w.pdf", "first");
  }
  retention_read_hook() = nullptr;
  // With the hook gone the same call succeeds, so the refusals above came from the replacement.
  EXPECT_TRUE(call("read_diesel_retention_file", read("ent-1", "evidence/w.pdf")).ok);
}

TEST_F(RetentionCommands, CleanupKeepsDocumentsAndRefusesTheDemo) {
  write_text(company("demo") / "evidence" / "d.pdf", "demo");
  EXPECT_EQ(refusal(call("delete_diesel_entity_stored_evidence", list("demo"))),
            "The sample demo's stored files are not deleted this way.");
  EXPECT_TRUE(fs::exists(company("demo") / "evidence" / "d.pdf"));
  EXPECT_EQ(refusal(call("delete_diesel_entity_stored_evidence", list("ent-9"))),
            "That company is not in the durable workspace.");

  // Nothing to delete is a success with zero counts, not a refusal.
  const Answer none = call("delete_diesel_entity_stored_evidence", list("ent-1"));
  ASSERT_TRUE(none.ok) << none.json;
  EXPECT_EQ(none.json, R"({"removedFiles":0,"removedBytes":0})");

  // An inactive company is cleaned while the demo is open.
  write_text(data_dir() / "workspace.json",
             R"({"schemaVersion":2,"revision":4,"activeEntityId":"demo","entities":[)" + entry_a + "," + entry_b + "," +
                 entry_demo + R"(],"demoSession":{"demoEntityId":"demo","returnEntityId":"ent-1"}})");
  write_text(company("ent-2") / "evidence" / "w1.pdf", "12345");
  write_text(company("ent-2") / "evidence" / "w2.png", "123");
  write_text(company("ent-2") / "document.json.bak", "{}");
  const Answer cleaned = call("delete_diesel_entity_stored_evidence", list("ent-2"));
  ASSERT_TRUE(cleaned.ok) << cleaned.json;
  // 5 and 3 bytes from the two evidence files make 8; the 2 bytes of document.json.bak are not
  // counted, and that file stays.
  EXPECT_EQ(cleaned.json, R"({"removedFiles":2,"removedBytes":8})");
  EXPECT_FALSE(fs::exists(company("ent-2") / "evidence" / "w1.pdf"));
  EXPECT_TRUE(fs::exists(company("ent-2") / "document.json"));
  EXPECT_TRUE(fs::exists(company("ent-2") / "document.json.bak"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
