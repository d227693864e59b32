/*
 * Runs the register's storing commands against real files in a scratch folder and compares
 * replies, refusal texts and the bytes left on disk. Most tests go through the real dispatcher:
 * the fixture points the data folder at the scratch one, a test lays down files by hand, sends a
 * command as JSON, then reads the files again. A few call the state file functions directly, where
 * a size or a recovery has to be exact. The thread running through them is revisions: a workspace
 * carries a counter, a company's file is known by the digest of its bytes, and a save must name
 * the one it was based on. Refusals are checked twice over, by their words and by files that did
 * not change.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "storage/state_files.hpp"
#include "storage/workspace.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::read_text;
using platform::testing::write_text;
using program_kit::test_support::Answer;

// The refusal for a workspace revision that does not match. A company's file that moved on is
// refused with stale_file_message instead, so the two texts tell which of the two checks stopped a
// save.
const std::string stale =
    "The Diesel workspace changed in another open Ledvik window. No stale data was saved. Reload Ledvik before "
    "continuing.";

// The id goes into the JSON unescaped, so it must hold no quote or backslash. The member order
// matters too: StaleSavesLeaveTheFile compares a reply containing this text byte for byte.
std::string entity(const std::string& id, const std::string& kind = "client") {
  return R"({"id":")" + id + R"(","name":"Farm )" + id + R"(","createdAt":"2027-01-01T00:00:00.000Z",)"
         R"("updatedAt":"2027-01-01T00:00:00.000Z","kind":")" + kind + R"("})";
}
// `entities` is the inside of the list, so two companies are passed as entity("a") + "," +
// entity("b"). `demo` is raw JSON, null or an object, while `active` is put between quotes here.
std::string workspace(std::uint64_t revision, const std::string& entities = entity("ent-1"),
                      const std::string& active = "ent-1", const std::string& demo = "null", int schema = 2) {
  return R"({"schemaVersion":)" + std::to_string(schema) + R"(,"revision":)" + std::to_string(revision) +
         R"(,"activeEntityId":")" + active + R"(","entities":[)" + entities + R"(],"demoSession":)" + demo + "}";
}

// A member of a reply, or a failure and null.
const json::Value& at(const json::Value& v, std::string_view key) {
  // Static so that a reference can still be returned when the member is missing. On success the
  // reference points into `v`, which must therefore outlive it; the helpers below copy what they
  // find, so they can be given a temporary.
  static const json::Value none;
  const json::Value* m = v.find(key);
  if (m == nullptr) {
    ADD_FAILURE() << "no member " << key;
    return none;
  }
  return *m;
}
std::string text_at(const json::Value& v, std::string_view key) {
  // A member of another type gives a marker text rather than a crash, and the comparison in the
  // calling test then fails showing it.
  const std::string* t = at(v, key).as_text();
  return t != nullptr ? *t : "<not a text>";
}
std::optional<bool> bool_at(const json::Value& v, std::string_view key) {
  // Not a boolean gives no value, which equals neither true nor false, so a wrong type cannot pass
  // for an expected false.
  const bool* b = at(v, key).as_bool();
  return b != nullptr ? std::optional<bool>(*b) : std::nullopt;
}
std::uint64_t unsigned_at(const json::Value& v, std::string_view key) {
  // The fallback has all 64 bits set, far above the highest revision a workspace may have, so it
  // cannot be taken for a real one.
  const std::uint64_t* u = at(v, key).as_unsigned();
  return u != nullptr ? *u : ~std::uint64_t{0};
}
// The first company of a workspace value.
const json::Value& first_entity(const json::Value& ws) {
  static const json::Value none;
  const json::Array* list = at(ws, "entities").as_array();
  if (list == nullptr || list->empty()) {
    ADD_FAILURE() << "no companies";
    return none;
  }
  return list->front();
}

// Calls through the real dispatcher over a scratch roaming folder.
class FuelStore : public ::testing::Test {
 protected:
  // Both variables are set before a test body runs, so commands called from it resolve their
  // folders under the scratch one. The path in data() has to match what the program builds from
  // APPDATA; the replies' "dataDir" is compared with it.
  FuelStore()
      : roaming_("APPDATA", (temp.path() / "roaming").string()),
        local_("LOCALAPPDATA", (temp.path() / "local").string()) {}

  [[nodiscard]] fs::path data() const { return temp.path() / "roaming" / "com.ledvik.fuelregister"; }
  [[nodiscard]] fs::path workspace_file() const { return data() / "workspace.json"; }
  // Joins the id as given, without the checks the commands make, so a test can also place files
  // where a company's folder would be.
  [[nodiscard]] fs::path document_of(const std::string& id) const { return data() / "entities" / id / "document.json"; }

  // A command name the dispatcher does not know fails here, next to the name, and not later as a
  // puzzling reply.
  static Answer call(const std::string& name, const std::string& args = "{}") {
    Answer answer = program_kit::test_support::call_and_wait(dispatch_fuel_command, name, args);
    EXPECT_TRUE(answer.handled) << name;
    return answer;
  }
  static json::Value ok_value(const Answer& answer) { return program_kit::test_support::reply_value(answer); }
  // A refusal's reply is one JSON text, decoded here so that quotes and backslashes in it compare
  // as plain characters. Called with its result dropped, it still checks that the command was
  // refused.
  static std::string refusal(const Answer& answer) {
    EXPECT_FALSE(answer.ok) << answer.json;
    auto value = json::read_strict_json_value(answer.json);
    return value && value->as_text() ? *value->as_text() : "not a text: " + answer.json;
  }
  // The revision is sent twice, as the expected one and inside the workspace. Keeping them
  // separate lets a test make the two disagree.
  static Answer save_workspace(std::uint64_t expected, const std::string& ws) {
    return call("save_diesel_workspace", R"({"expectedRevision":)" + std::to_string(expected) + R"(,"workspace":)" + ws + "}");
  }
  // A save that names the revision of the company's file as it stands now,
  // or the revision given.
  [[nodiscard]] Answer save_document(const std::string& id, std::uint64_t revision, bool allow, const std::string& doc,
                                     std::optional<std::string> document_revision = std::nullopt) const {
    // Worked out just before the call, so by default a save is up to date even over a damaged
    // file. A test that plays a window with an older view passes the revision itself; an empty
    // text plays one that found no file.
    if (!document_revision) document_revision = revision_of(document_of(id));
    return call("save_diesel_document", R"({"entityId":")" + id + R"(","expectedWorkspaceRevision":)" +
                                            std::to_string(revision) + R"(,"allowUnregisteredEntity":)" +
                                            (allow ? "true" : "false") + R"(,"document":)" + doc +
                                            R"(,"expectedDocumentRevision":)" + platform::json_quote(*document_revision) +
                                            "}");
  }
  // A file's revision: the SHA-256 of its bytes, empty while it does not exist.
  static std::string revision_of(const fs::path& file) {
    // Empty for a missing file is what a save takes as "no file was read", so the result can be
    // sent as it is. The file is read whole, which is why the 1 GB case below does not use this.
    if (!fs::exists(file)) return "";
    return core::source_sha256_hex(read_text(file)).value();
  }
  static Answer load_document(const std::string& id) { return call("load_diesel_document", R"({"entityId":")" + id + R"("})"); }
  // The stored workspace's revision.
  [[nodiscard]] std::uint64_t stored_revision() const {
    // Text that is not JSON gives 0, the same as a workspace at revision 0, so compare the result
    // with a higher number, as the tests below do.
    auto value = json::read_strict_json_value(read_text(workspace_file()));
    return value ? unsigned_at(*value, "revision") : 0;
  }

  // Declared before the two variables because their initialisers call temp.path(): members are
  // built in the order of declaration, and below them it would be used before it exists.
  TempFolder temp;

 private:
  ScopedVariable roaming_;
  ScopedVariable local_;
};

TEST(FuelCompanyIds, Canonical) {
  struct Case {
    std::string id, expected;
  };
  // Outer blanks are trimmed before the other checks: " ab " is accepted as "ab", while "a b" is
  // refused and " \t " counts as no id at all. The length limit is pinned from both sides, 128
  // characters accepted and 129 refused. A dot, a slash and a letter outside ASCII are refused; an
  // accepted id becomes a folder name under "entities".
  const std::vector<Case> cases = {
      {" ab ", "ab"},
      {std::string(128, 'a'), std::string(128, 'a')},
      {std::string(129, 'a'), "Invalid company id."},
      {"a.b", "Invalid company id."},
      {"a/b", "Invalid company id."},
      {"a b", "Invalid company id."},
      {"caf\xC3\xA9", "Invalid company id."},
      {"ent-1_X", "ent-1_X"},
      {"", "Company id is required."},
      {" \t ", "Company id is required."},
  };
  for (const Case& c : cases) {
    auto id = validate_company_id(c.id);
    // An accepted id and a refusal's text share one column, so a case that changes from one to the
    // other shows up as a plain text difference.
    EXPECT_EQ(id ? *id : id.error(), c.expected) << c.id;
  }
}

// A holder whose work throws leaves the lock unusable for every later taker.
TEST(FuelStorageLock, UnusableAfterAnAbnormalEnd) {
  EXPECT_EQ(storage_mutex().unavailable_message(), "Fuel Register storage lock is unavailable.");
  // A lock of its own, because the one from storage_mutex() is a static shared by the whole
  // process: breaking that one would make later storage tests in the same run fail.
  program_kit::StorageLock lock("Fuel Register");
  auto first = lock.run<int>([]() -> Result<int> { return 1; });
  EXPECT_EQ(first.value(), 1);
  // The exception does not leave run(): it comes back as an error ending in the exception's own
  // text.
  auto thrown = lock.run<int>([]() -> Result<int> { throw std::runtime_error("disk gone"); });
  EXPECT_EQ(thrown.error(), "Fuel Register storage stopped unexpectedly: disk gone");
  // This work would succeed if it ran, so the error comes from the lock and not from the work.
  auto later = lock.run<int>([]() -> Result<int> { return 2; });
  EXPECT_EQ(later.error(), "Fuel Register storage lock is unavailable.");
}

TEST_F(FuelStore, DamagedFileWithGoodBackupIsRecovered) {
  // The first text is not JSON at all; the second is well formed but names "a" twice, which the
  // strict reader refuses. On the second round a `.corrupt` file from the first is already there,
  // so the recovery must also replace an older one.
  for (const std::string& damaged : {std::string("{not json"), std::string(R"({"a":1,"a":2})")}) {
    write_text(document_of("ent-1"), damaged);
    write_text(state_sibling_path(document_of("ent-1"), "bak"), R"({"business":{},"kept":true})");
    const json::Value reply = ok_value(load_document("ent-1"));
    EXPECT_EQ(json::to_compact_text(at(reply, "document")).value(), R"({"business":{},"kept":true})");
    const fs::path corrupt = state_sibling_path(document_of("ent-1"), "corrupt");
    EXPECT_EQ(text_at(reply, "recoveryNotice"),
              "The saved Fuel Register file was damaged. Ledvik restored the last valid backup and preserved the "
              "damaged file as '" + corrupt.string() + "'.");
    EXPECT_EQ(bool_at(reply, "recoveredFromBackup"), true);
    // The damaged bytes are kept exactly, and they are the ones of this round.
    EXPECT_EQ(read_text(corrupt), damaged);
    // The restored file is the backup's value written as a save writes it, not a copy of the
    // backup's bytes. Compact in the backup, it is indented here.
    EXPECT_EQ(read_text(document_of("ent-1")), "{\n  \"business\": {},\n  \"kept\": true\n}");
    // Since the text was written anew, its digest differs from the backup's. The reply must give
    // the revision of the restored file, or the next save from this window would be refused as
    // stale.
    EXPECT_EQ(text_at(reply, "revision"), revision_of(document_of("ent-1")));
  }
}

TEST_F(FuelStore, MissingFileWithBackupAndNeither) {
  Answer answer = load_document("ent-1");
  // Reading a company that has no folder makes none.
  EXPECT_FALSE(fs::exists(data() / "entities" / "ent-1"));
  // Compared as one text, so the order of the members and the explicit nulls are pinned as well.
  // The empty revision says that no file exists, and a first save sends it back.
  EXPECT_EQ(answer.json, R"({"document":null,"recoveryNotice":null,"recoveredFromBackup":false,"dataDir":)" +
                             platform::json_quote(data().string()) + R"(,"revision":""})");
  write_text(state_sibling_path(document_of("ent-1"), "bak"), R"({"business":{}})");
  // Now the folder and a backup exist but no file, so the load restores from the backup. The
  // notice differs from the damaged case and names no kept copy, as there were no damaged bytes to
  // keep.
  const json::Value reply = ok_value(load_document("ent-1"));
  EXPECT_EQ(text_at(reply, "recoveryNotice"),
            "The active Fuel Register file was missing. Ledvik restored the last valid backup.");
  EXPECT_EQ(read_text(document_of("ent-1")), "{\n  \"business\": {}\n}");
  EXPECT_EQ(text_at(reply, "revision"), revision_of(document_of("ent-1")));
}

TEST_F(FuelStore, ApartFromStaleTempFilesNothingElseIsSwept) {
  write_text(document_of("ent-1"), R"({"business":{}})");
  // The leftover's name comes from replacing the extension, so document.json gives document.tmp.
  // That one name is deleted; there is no search by pattern.
  const fs::path stale_tmp = data() / "entities" / "ent-1" / "document.tmp";
  // Also ends in .tmp, but has the full file name and a process id in it. Such a file could belong
  // to a write still going on, so it must survive the load.
  const fs::path live_tmp = data() / "entities" / "ent-1" / ("document.json." + std::to_string(::getpid()) + "-99.tmp");
  write_text(stale_tmp, "x");
  write_text(live_tmp, "y");
  ok_value(load_document("ent-1"));
  EXPECT_FALSE(fs::exists(stale_tmp));
  EXPECT_EQ(read_text(live_tmp), "y");
}

// Documents: checked against the durable workspace, stored as sent, the
// previous valid version kept as the backup.
TEST_F(FuelStore, DocumentSaves) {
  write_text(workspace_file(), workspace(3));
  const std::string before = read_text(workspace_file());
  // The workspace stands at 3 and the save names 2. The body "{}" would itself be refused as a
  // document, so the text also shows that the workspace revision is checked first.
  EXPECT_EQ(refusal(save_document("ent-1", 2, false, "{}")), stale);
  EXPECT_EQ(refusal(save_document("ent-2", 3, false, "{}")),
            "That company is no longer in the durable workspace. No stale company data was saved.");
  // A refusal at this stage comes before any folder is made.
  EXPECT_FALSE(fs::exists(data() / "entities"));
  // Allowing an unregistered company does not lift the check of the id.
  EXPECT_EQ(refusal(save_document("a/b", 3, true, "{}")), "Invalid company id.");

  // ent-2 is not in the workspace; the allow flag lets it through where the same id was refused
  // above. The members are sent out of order to show that the file sorts them at every depth.
  ok_value(save_document("ent-2", 3, true, R"({"z":1,"business":{"y":2,"b":[3]}})"));
  EXPECT_EQ(read_text(document_of("ent-2")),
            "{\n  \"business\": {\n    \"b\": [\n      3\n    ],\n    \"y\": 2\n  },\n  \"z\": 1\n}");
  // A first save replaces nothing, so there is no previous version to keep.
  EXPECT_FALSE(fs::exists(state_sibling_path(document_of("ent-2"), "bak")));
  // A document the program would not open again is not written.
  for (const char* unreadable : {"null", "{}", R"({"business":{},"tanks":{"capacity":1}})"}) {
    SCOPED_TRACE(unreadable);
    EXPECT_NE(refusal(save_document("ent-1", 3, false, unreadable)).find("this document would not open again"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(document_of("ent-1")));
  }
  // Valid JSON but not a claim document, so it fails the check and not the parser.
  write_text(document_of("ent-1"), "null");
  // A file that is no claim document is never saved over nor made the backup.
  EXPECT_NE(refusal(save_document("ent-1", 3, false, R"({"business":{}})")).find("' could not be read, so nothing was saved over it"), std::string::npos);
  EXPECT_EQ(read_text(document_of("ent-1")), "null");
  EXPECT_FALSE(fs::exists(state_sibling_path(document_of("ent-1"), "bak")));
  // Written compact by hand, so that the backup comparison below can tell a byte copy from a
  // rewritten text.
  write_text(document_of("ent-1"), R"({"business":{"name":"A"}})");
  const Answer saved = save_document("ent-1", 3, false, R"({"business":{"name":"B"}})");
  EXPECT_EQ(saved.json, R"({"revision":")" + revision_of(document_of("ent-1")) + R"("})");
  // The backup is the replaced file byte for byte, still compact, although the new file is
  // indented.
  EXPECT_EQ(read_text(state_sibling_path(document_of("ent-1"), "bak")), R"({"business":{"name":"A"}})");
  EXPECT_EQ(read_text(workspace_file()), before);

  // Saving over a damaged file is refused: the file and the older good backup stay.
  write_text(document_of("ent-1"), "{damaged");
  // Tried as a window that read no file, then as one that names the damaged bytes' own digest.
  // Knowing the current revision does not entitle a save to replace a file that cannot be read.
  refusal(save_document("ent-1", 3, false, R"({"business":{}})", ""));
  refusal(save_document("ent-1", 3, false, R"({"business":{}})"));
  EXPECT_EQ(read_text(document_of("ent-1")), "{damaged");
  EXPECT_EQ(read_text(state_sibling_path(document_of("ent-1"), "bak")), R"({"business":{"name":"A"}})");
}

// A document that would be larger than a state file is read is not saved:
// the file and its backup stay byte for byte and the file keeps opening.
TEST_F(FuelStore, ADocumentLargerThanIsReadIsNotSavedAndTheFilesKept) {
  const fs::path file = document_of("ent-1");
  // No check is passed, so a value without "business" is accepted. No revision is named either,
  // which holds because no file is stored yet.
  auto first = save_state_with_backup(file, *json::read_strict_json_value(R"({"first":1})"));
  ASSERT_TRUE(first.has_value()) << first.error();
  // A file exists now, so the save must name its revision, which the first save returned.
  // Afterwards the file holds "second" and the backup "first".
  auto second = save_state_with_backup(file, *json::read_strict_json_value(R"({"second":2})"), nullptr, "", *first);
  ASSERT_TRUE(second.has_value()) << second.error();
  const std::string before = read_text(file);
  const std::string backup_before = read_text(state_sibling_path(file, "bak"));
  // A document of one text whose file is exactly `size` bytes.
  auto document_of_size = [](std::uint64_t size) {
    // The frame is the indented text around an empty value, 13 bytes with no final newline. For
    // the limit plus one, 67,108,865 bytes, the text is therefore 67,108,852 letters long. `size`
    // must be at least 13 or the subtraction wraps around.
    const std::size_t frame = std::string_view("{\n  \"t\": \"\"\n}").size();
    return *json::read_strict_json_value(R"({"t":")" + std::string(static_cast<std::size_t>(size) - frame, 'x') + R"("})");
  };
  // Names the revision the file really has, so its size is the one thing wrong with this save.
  auto saved = save_state_with_backup(file, document_of_size(state_file_limit + 1), nullptr, "", *second);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(),
            "Failed to save Fuel Register state safely: the document would be larger than 64 MiB, the largest Fuel "
            "Register file the program reads; nothing was changed.");
  EXPECT_EQ(read_text(file), before);
  EXPECT_EQ(read_text(state_sibling_path(file, "bak")), backup_before);
  // The file, its backup and the lock every save of it takes.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 3);
  auto opened = load_state_with_recovery(file);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_FALSE(opened->recovered_from_backup);
  EXPECT_EQ(json::to_compact_text(*opened->value).value(), R"({"second":2})");

  // One of exactly the limit is saved and opens again as it was.
  const json::Value largest = document_of_size(state_file_limit);
  // The revision from before the refused save is still accepted, which shows once more that the
  // refusal changed nothing.
  auto kept = save_state_with_backup(file, largest, nullptr, "", *second);
  ASSERT_TRUE(kept.has_value()) << kept.error();
  // The limit itself is allowed: both the writer and the reader refuse only what is larger.
  EXPECT_EQ(fs::file_size(file), state_file_limit);
  auto back = load_state_with_recovery(file);
  ASSERT_TRUE(back.has_value()) << back.error();
  ASSERT_TRUE(back->value.has_value());
  EXPECT_EQ(*back->value, largest);
}

// A backup within the read limit whose restored file would be larger than
// is read back (kept compact, pretty-printed on restore) is not restored:
// the damaged or missing file and the backup stay as they were, and no
// damaged copy is made.
TEST_F(FuelStore, ABackupThatWouldBeRestoredLargerThanIsReadIsRefusedAndTheFilesKept) {
  const fs::path file = document_of("ent-1");
  const fs::path backup = state_sibling_path(file, "bak");
  const fs::path corrupt = state_sibling_path(file, "corrupt");
  // Thirty-two arrays deep, then a million and a tenth ones: about 2 MiB
  // compact, about 72 MiB with each one on its own indented line.
  std::string backup_text = R"({"business":{},"deep":)" + std::string(32, '[');
  // An element sits 33 levels deep, one object and 32 arrays, so its line takes 66 spaces, the
  // digit, a comma and a line break: 69 bytes against 2 in compact form. Over 1,100,000 elements
  // that is about 75.9 million bytes, above the limit of 67,108,864.
  for (int i = 0; i < 1'100'000; ++i) backup_text += i == 0 ? "1" : ",1";
  backup_text += std::string(32, ']') + "}";
  const json::Value backup_value = *json::read_strict_json_value(backup_text);
  // These two assertions guard the premise. If the writer's layout changed so that the text
  // fitted, the test would stop here and not fail further down for an unclear reason.
  ASSERT_LT(backup_text.size(), state_file_limit);
  ASSERT_GT(json::to_pretty_text(backup_value)->size(), state_file_limit);
  const std::string refused =
      "Fuel Register could not restore the last valid backup: the document would be larger than 64 MiB, the largest "
      "Fuel Register file the program reads; nothing was changed.";
  struct Case {
    const char* name;
    std::optional<std::string> active;
  };
  for (const Case& c : {Case{"damaged file", std::string("{damaged")}, Case{"missing file", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    // Starts the case from an empty folder, so that nothing the previous case left can be mistaken
    // for its own result.
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    if (c.active) write_text(file, *c.active);
    write_text(backup, backup_text);
    auto loaded = load_state_with_recovery(file);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), refused);
    // The same refusal has to reach the page through the command. It is searched for within the
    // reply, so other words around it do not matter.
    EXPECT_NE(refusal(load_document("ent-1")).find(refused), std::string::npos);
    EXPECT_EQ(read_text(backup), backup_text);
    if (c.active) {
      EXPECT_EQ(read_text(file), *c.active);
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
    // The restored text is composed and measured before the damaged file is copied aside, so a
    // refusal at that point leaves no copy. Swapping those steps in the load would break this.
    EXPECT_FALSE(fs::exists(corrupt));
  }
}

TEST_F(FuelStore, CompanyFolderThatIsAFileOrLinkIsRefused) {
  // Both companies are registered and the revision matches, so the refusals below can only be
  // about their folders.
  write_text(workspace_file(), workspace(0, entity("ent-1") + "," + entity("ent-2"), "ent-1"));
  write_text(data() / "entities" / "ent-1", "a file");
  fs::create_directories(temp.path() / "elsewhere");
  // The link leads to a real directory, so a test that followed links would accept it. The entry
  // itself has to be a directory.
  fs::create_symlink(temp.path() / "elsewhere", data() / "entities" / "ent-2");
  EXPECT_EQ(refusal(save_document("ent-1", 0, false, "{}")),
            "The company folder is not a regular directory; no company data was changed.");
  EXPECT_EQ(refusal(save_document("ent-2", 0, false, "{}")),
            "The company folder is not a regular directory; no company data was changed.");
  EXPECT_EQ(read_text(data() / "entities" / "ent-1"), "a file");
  // Nothing was written through the link into the folder it leads to.
  EXPECT_TRUE(fs::is_empty(temp.path() / "elsewhere"));
}

TEST_F(FuelStore, WorkspaceRevisions) {
  // 2^53 - 1, the highest revision a workspace may have. The steps below approach it from one
  // under, sit on it, then go one over.
  const std::uint64_t last = 9007199254740991ULL;
  write_text(workspace_file(), workspace(last - 1));
  // A save stores the sent revision plus one, so the highest number can still be reached.
  const json::Value saved = ok_value(save_workspace(last - 1, workspace(last - 1)));
  EXPECT_EQ(unsigned_at(saved, "revision"), last);
  // The expected, sent and stored revisions agree here, so this is not a stale save: there is
  // simply no next number to give.
  EXPECT_EQ(refusal(save_workspace(last, workspace(last))),
            "The Diesel workspace revision limit was reached. No data was changed.");
  EXPECT_EQ(stored_revision(), last);
  // Put there by hand, as no save would produce it. The number still parses, and the load refuses
  // it by its range.
  write_text(workspace_file(), workspace(last + 1));
  EXPECT_EQ(refusal(call("load_diesel_workspace")), "workspace.json revision is outside the supported range.");
}

TEST_F(FuelStore, StaleSavesLeaveTheFile) {
  // A window that read a workspace finds none: another window took it away.
  EXPECT_EQ(refusal(save_workspace(0, workspace(0))), stale);
  // The refused save did not create the workspace either, although revision 0 might look like a
  // first one.
  EXPECT_FALSE(fs::exists(workspace_file()));
  write_text(workspace_file(), workspace(5));
  const std::string before = read_text(workspace_file());
  EXPECT_EQ(refusal(save_workspace(4, workspace(5))), stale);  // the sent workspace disagrees
  EXPECT_EQ(refusal(save_workspace(4, workspace(4))), stale);  // the stored one moved on
  EXPECT_EQ(read_text(workspace_file()), before);
  const Answer saved = save_workspace(5, workspace(5));
  // The reply has the workspace's members in their own order, schemaVersion first, and the
  // revision moved from 5 to 6.
  EXPECT_EQ(saved.json, R"({"schemaVersion":2,"revision":6,"activeEntityId":"ent-1","entities":[)" + entity("ent-1") +
                            R"(],"demoSession":null})");
  // The file, unlike the reply, has its keys sorted, so it starts with activeEntityId. rfind with
  // position 0 finds the text only at the very beginning, which makes this a "starts with" test.
  EXPECT_EQ(read_text(workspace_file()).rfind("{\n  \"activeEntityId\": \"ent-1\",\n  \"demoSession\": null,\n  \"entities\"", 0), 0u);
}

TEST_F(FuelStore, WorkspaceNormalisedOnLoadRefusedOnSave) {
  struct Case {
    std::string name, stored, loaded;
  };
  // The active company is ent-1 while the session names "demo". The load is expected to clear the
  // session and keep both companies.
  const std::string client_with_demo = workspace(4, entity("ent-1") + "," + entity("demo", "sample_demo"), "ent-1",
                                                 R"({"demoEntityId":"demo","returnEntityId":"ent-1"})");
  // In the first case the old schema number becomes 2 and the company's kind becomes "client". In
  // both cases the revision stays 4: bringing a workspace up to date on load is not counted as a
  // save.
  const std::vector<Case> cases = {
      {"schema 1", workspace(4, entity("ent-1", "sample_demo"), "ent-1", "null", 1),
       workspace(4, entity("ent-1"))},
      {"demo session while a client is active", client_with_demo,
       workspace(4, entity("ent-1") + "," + entity("demo", "sample_demo"))},
  };
  for (const Case& c : cases) {
    write_text(workspace_file(), c.stored);
    // Done before the load, because the load rewrites the file. The revision matches, so the
    // refusal is about the form of the workspace sent, which a save does not repair.
    EXPECT_EQ(refusal(save_workspace(4, c.stored)), "The next workspace must use the current schema.") << c.name;
    const json::Value loaded = ok_value(call("load_diesel_workspace"));
    EXPECT_EQ(json::to_compact_text(at(loaded, "workspace")).value(),
              json::to_compact_text(json::read_strict_json_value(c.loaded).value()).value())
        << c.name;
    // The load also stored the corrected form. Values are compared here because the file's text is
    // indented and sorted.
    EXPECT_EQ(json::read_strict_json_value(read_text(workspace_file())).value(),
              json::read_strict_json_value(c.loaded).value())
        << c.name;
  }
  // Defaults: no revision, no kind, no demo session.
  write_text(workspace_file(), R"({"schemaVersion":2,"activeEntityId":"a","entities":[{"id":"a","name":"","createdAt":"t","updatedAt":"t"}]})");
  const Answer loaded = call("load_diesel_workspace");
  // The missing members come back as revision 0, kind "client" and a null session. The empty name
  // and the "t" timestamps pass unchanged, so the load does not insist on a date format.
  EXPECT_EQ(loaded.json,
            R"({"workspace":{"schemaVersion":2,"revision":0,"activeEntityId":"a","entities":[{"id":"a","name":"",)"
            R"("createdAt":"t","updatedAt":"t","kind":"client"}],"demoSession":null},"recoveryNotice":null,"dataDir":)" +
                platform::json_quote(data().string()) + R"(,"migratedLegacy":false})");
  // A second sample demo.
  const std::string two_demos = workspace(0, entity("ent-1") + "," + entity("d1", "sample_demo") + "," +
                                                 entity("d2", "sample_demo"));
  // The stored workspace counts as revision 0, so the revision is right and the second demo is
  // what gets refused.
  EXPECT_EQ(refusal(save_workspace(0, two_demos)), "workspace.json contains more than one sample demo.");
}

TEST_F(FuelStore, FirstStart) {
  const json::Value loaded = ok_value(call("load_diesel_workspace"));
  const json::Value& ws = at(loaded, "workspace");
  const std::string id = text_at(ws, "activeEntityId");
  EXPECT_EQ(id.rfind("ent-", 0), 0u);
  // Needed beside the next check, which would also pass if nothing followed the prefix.
  EXPECT_GT(id.size(), 4u);
  EXPECT_EQ(id.find_first_not_of("0123456789", 4), std::string::npos) << id;
  EXPECT_TRUE(at(loaded, "recoveryNotice").is_null());
  EXPECT_EQ(bool_at(loaded, "migratedLegacy"), false);
  const json::Value& company = first_entity(ws);
  EXPECT_EQ(text_at(company, "name"), "");
  const std::string created = text_at(company, "createdAt");
  // The length of a timestamp with milliseconds and a final Z, as in 2027-01-01T00:00:00.000Z.
  EXPECT_EQ(created.size(), 24u) << created;
  // A clock value left at zero would print a date in 1970 and still have the right length.
  EXPECT_NE(created.rfind("1970-", 0), 0u) << created;
  EXPECT_TRUE(fs::exists(workspace_file()));
  // The new company has no folder yet; the workspace alone is stored on a first start.
  EXPECT_FALSE(fs::exists(data() / "entities"));
}

TEST_F(FuelStore, LegacyDocumentMovesIntoTheWorkspace) {
  write_text(data() / "document.json", R"({"business":{"name":"  Karoo Farm \t"},"tanks":[]})");
  const json::Value loaded = ok_value(call("load_diesel_workspace"));
  const json::Value& company = first_entity(at(loaded, "workspace"));
  // The company's name is taken from the document's business name with the blanks around it
  // trimmed.
  EXPECT_EQ(text_at(company, "name"), "Karoo Farm");
  EXPECT_EQ(text_at(loaded, "recoveryNotice"),
            "Ledvik moved your existing diesel records into the multi-company workspace.");
  EXPECT_EQ(bool_at(loaded, "migratedLegacy"), true);
  const std::string id = text_at(company, "id");
  // The document itself moves unchanged: its business name still has the blanks that the company's
  // name lost.
  EXPECT_EQ(json::read_strict_json_value(read_text(document_of(id))).value(),
            json::read_strict_json_value(R"({"business":{"name":"  Karoo Farm \t"},"tanks":[]})").value());
  // The old name must be free again, or a later start could find the same records to move; a file
  // ending in .migrated stands in its place.
  EXPECT_FALSE(fs::exists(data() / "document.json"));
  EXPECT_TRUE(fs::exists(data() / "document.json.migrated"));
}

TEST_F(FuelStore, InterruptedRemovalsAreReconciled) {
  // The workspace decides what becomes of a staged folder. "keep" is registered and has no live
  // folder, so it is put back; "gone" is not registered, so its removal is finished; "twin" is
  // registered and has a live folder too, so both are left alone.
  write_text(workspace_file(), workspace(2, entity("keep") + "," + entity("twin"), "keep"));
  const fs::path staging = data() / "retention-delete-staging";
  // Different contents in the four files show afterwards which one ended up where.
  write_text(staging / "keep" / "document.json", "1");
  write_text(staging / "gone" / "document.json", "2");
  write_text(staging / "twin" / "document.json", "3");
  write_text(data() / "entities" / "twin" / "document.json", "4");
  const json::Value loaded = ok_value(call("load_diesel_workspace"));
  // The sentences come in the order gone, keep, twin, not the order in which the folders were made
  // above.
  EXPECT_EQ(text_at(loaded, "recoveryNotice"),
            "Ledvik completed protected cleanup for company 'gone', which was already removed after backup. "
            "Ledvik restored company 'keep' after an interrupted removal. No company data was deleted. "
            "Ledvik found both the live and protected staged folders for company 'twin'. Neither folder was changed; "
            "review the local data before removing this company again.");
  EXPECT_EQ(read_text(document_of("keep")), "1");
  EXPECT_FALSE(fs::exists(staging / "gone"));
  EXPECT_EQ(read_text(staging / "twin" / "document.json"), "3");
  EXPECT_EQ(read_text(document_of("twin")), "4");
}

TEST_F(FuelStore, StagedDataWithoutAWorkspaceIsRefused) {
  write_text(data() / "retention-delete-staging" / "x" / "document.json", "1");
  // An empty data folder would get a new workspace. With staged data present that must not happen:
  // the new workspace would not list "x", which would then look like a removal to be finished, as
  // "gone" does above.
  EXPECT_EQ(refusal(call("load_diesel_workspace")),
            "Ledvik found unfinished company-removal data but no durable workspace to reconcile it against. No "
            "staged data was changed.");
  EXPECT_FALSE(fs::exists(workspace_file()));
  EXPECT_FALSE(fs::exists(data() / "entities"));
}

// Each file the register keeps, damaged every way a file can be while the
// program is closed: the load refuses naming the file, no save replaces it
// or makes it the backup, and its bytes stay as they were. A damaged claim
// document beside a good backup is restored from it, the damaged bytes kept.
TEST_F(FuelStore, DamagedFilesAreNamedKeptAndNeverSavedOver) {
  const std::string good_document =
      R"({"schemaVersion":5,"onboardingComplete":true,"business":{"name":"Boer Farms"},"tanks":[{"id":"t1"}],)"
      R"("periods":[],"selectedPeriodId":""})";
  const std::string good_workspace = workspace(1);
  // Fails when the text to replace is not there. Otherwise a change to the good texts could turn a
  // damage into an undamaged file unnoticed.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  struct Damage {
    std::string name;
    std::string document, workspace;  // the damaged texts; "1 GB" grows the good file instead
  };
  const std::string gb = "1 GB";
  // Apart from the cut and the 1 GB files these are well-formed JSON, so the check has to refuse
  // them and not the parser. In the "another program's file" case the workspace is given the
  // register's own claim document, which is just as wrong in that place.
  const std::vector<Damage> damages = {
      {"member renamed", replaced(good_document, R"("tanks")", R"("tanks_old")"),
       replaced(good_workspace, R"("entities")", R"("companies")")},
      {"object for a list", replaced(good_document, R"([{"id":"t1"}])", R"({"id":"t1"})"),
       replaced(good_workspace, "[" + entity("ent-1") + "]", entity("ent-1"))},
      {"list for an object", replaced(good_document, R"({"name":"Boer Farms"})", R"(["Boer Farms"])"),
       replaced(good_workspace, R"("demoSession":null)", R"("demoSession":[])")},
      {"null", "null", "null"},
      {"empty list", "[]", "[]"},
      {"another program's file", R"({"revision":3,"loans":[{"id":"L1"}]})", good_document},
      {"cut", good_document.substr(0, good_document.size() - 20), good_workspace.substr(0, good_workspace.size() - 20)},
      {gb, gb, gb},
  };
  const fs::path document = document_of("ent-1");
  const fs::path backup = state_sibling_path(document, "bak");
  // A file as the checks compare it: its size, its time of change and, up to
  // 1 MiB, its bytes (the 1 GB file is not read).
  auto fingerprint = [](const fs::path& file) {
    // The time of change also catches a file written again with the same bytes, and with the size
    // it is what the 1 GB case rests on.
    const std::string bytes = fs::file_size(file) <= (std::uint64_t{1} << 20) ? read_text(file) : std::string();
    return std::to_string(fs::file_size(file)) + " " +
           std::to_string(fs::last_write_time(file).time_since_epoch().count()) + " " + bytes;
  };
  auto write_damaged = [&](const fs::path& file, const std::string& good, const std::string& damaged) {
    write_text(file, good);
    // Grown to 2^30 bytes, 16 times the limit, so it is refused for its size although it begins
    // with the good text.
    if (damaged == gb) fs::resize_file(file, std::uint64_t{1} << 30);
    else write_text(file, damaged);
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // Clears the backup and the `.corrupt` copy of the previous round. With a backup present the
    // load below would recover and not refuse.
    fs::remove_all(data());

    // The company's claim document.
    write_text(workspace_file(), good_workspace);
    write_damaged(document, good_document, d.document);
    const std::string before = fingerprint(document);
    // Hashing would mean reading the whole gigabyte, so that case names a made-up text of a
    // digest's length.
    const std::string digest = d.document == gb ? std::string(64, '0') : revision_of(document);
    EXPECT_NE(refusal(load_document("ent-1")).find("'" + document.string() + "'"), std::string::npos);
    for (const std::string& named : {std::string(""), digest}) {
      // These words belong to the refusal for an unreadable stored file; stale_file_message is
      // worded differently. So the damage is reported even when the named revision is not the
      // file's.
      EXPECT_NE(refusal(save_document("ent-1", 1, false, good_document, named)).find("nothing was saved over it"),
                std::string::npos);
    }
    EXPECT_EQ(fingerprint(document), before);
    EXPECT_FALSE(fs::exists(backup));
    // Left out for the 1 GB file, because a recovery copies the damaged file to `.corrupt`.
    if (d.document != gb) {
      write_text(backup, good_document);
      const json::Value reply = ok_value(load_document("ent-1"));
      EXPECT_EQ(bool_at(reply, "recoveredFromBackup"), true);
      EXPECT_EQ(at(reply, "document"), json::read_strict_json_value(good_document).value());
      EXPECT_EQ(read_text(state_sibling_path(document, "corrupt")), d.document);
    }

    // The workspace.
    fs::remove_all(data());
    write_damaged(workspace_file(), good_workspace, d.workspace);
    write_text(document, good_document);
    const std::string workspace_before = fingerprint(workspace_file());
    // A damaged workspace must be refused and not taken for a first start, which would put a new
    // one in its place.
    refusal(call("load_diesel_workspace"));
    refusal(save_workspace(1, good_workspace));
    // The document is good and its revision is right, yet the save is refused: without a readable
    // workspace it cannot be checked against one.
    refusal(save_document("ent-1", 1, false, good_document));
    EXPECT_EQ(fingerprint(workspace_file()), workspace_before);
    EXPECT_EQ(read_text(document), good_document);
    EXPECT_FALSE(fs::exists(backup));
  }
}

// Two windows on one company's file: each save names the revision its
// window last read or saved, so in either order the later window's save is
// refused in words and the earlier one's stays; read again, it saves on top.
TEST_F(FuelStore, TwoWindowsOnOneDocumentLoseNeitherSave) {
  for (const bool first_is_a : {true, false}) {
    SCOPED_TRACE(first_is_a ? "A saves first" : "B saves first");
    fs::remove_all(data());
    write_text(workspace_file(), workspace(1));
    // Document saves leave the workspace revision alone, so 1 stays right for the saves in this
    // round.
    ASSERT_TRUE(save_document("ent-1", 1, false, R"({"business":{},"purchases":[]})").ok);
    // Both windows load the same untouched file and so hold the same revision. Whichever saves
    // first makes the other's out of date.
    const std::string read_by_a = text_at(ok_value(load_document("ent-1")), "revision");
    const std::string read_by_b = text_at(ok_value(load_document("ent-1")), "revision");
    const std::string first = first_is_a ? "A" : "B";
    const std::string second = first_is_a ? "B" : "A";
    auto with = [](const std::string& purchases) { return R"({"business":{},"purchases":[)" + purchases + "]}"; };
    const json::Value saved = ok_value(
        save_document("ent-1", 1, false, with(R"({"id":")" + first + R"("})"), first_is_a ? read_by_a : read_by_b));
    // The reply gives the revision of the file just written, so the window that saved can save
    // again without loading.
    EXPECT_EQ(text_at(saved, "revision"), revision_of(document_of("ent-1")));
    EXPECT_EQ(refusal(save_document("ent-1", 1, false, with(R"({"id":")" + second + R"("})"),
                                    first_is_a ? read_by_b : read_by_a)),
              std::string(stale_file_message));
    EXPECT_EQ(json::read_strict_json_value(read_text(document_of("ent-1"))).value(),
              json::read_strict_json_value(with(R"({"id":")" + first + R"("})")).value());
    // The refused window reads the file again and saves both.
    const std::string again = text_at(ok_value(load_document("ent-1")), "revision");
    // Names the revision just read and sends both purchases. The program does not merge: the
    // window has to put the other one's purchase into its own document.
    ok_value(save_document("ent-1", 1, false, with(R"({"id":")" + first + R"("},{"id":")" + second + R"("})"), again));
    EXPECT_EQ(json::read_strict_json_value(read_text(document_of("ent-1"))).value(),
              json::read_strict_json_value(with(R"({"id":")" + first + R"("},{"id":")" + second + R"("})")).value());
    // A company file removed since it was read is not made again by a stale save.
    fs::remove(document_of("ent-1"));
    // The backup goes too, since a load would otherwise bring the file back from it.
    fs::remove(state_sibling_path(document_of("ent-1"), "bak"));
    // The revision has to be passed here. Left to the default it would be empty, as the file is
    // gone, and the save would count as a first one.
    EXPECT_EQ(refusal(save_document("ent-1", 1, false, with(""), again)), std::string(stale_file_message));
    EXPECT_FALSE(fs::exists(document_of("ent-1")));
  }
}

// Another process holding the storage lock makes a save wait for it, and the
// save then works on what that process stored.
TEST_F(FuelStore, SaveWaitsForAnotherProcess) {
  write_text(workspace_file(), workspace(3));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The lock file is what holds processes apart; the mutex works within one process, so a second
  // thread would not test the same thing.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    auto held = platform::wait_for_exclusive_lock(data() / storage_lock_file_name);
    // _exit ends the child at once, without running the fixture's destructors or the rest of the
    // test run a second time. The end of the process also gives up the lock it holds.
    if (!held) ::_exit(2);
    (void)!::write(ready[1], "L", 1);
    ::usleep(300'000);
    // Stored after the pause and still under the lock, so the parent's save has to wait to see
    // revision 4.
    write_text(workspace_file(), workspace(4));
    ::_exit(0);
  }
  ::close(ready[1]);
  char signal = 0;
  // One byte means the child holds the lock. The parent has closed its own writing end, so if the
  // child fails the read returns 0 and the test stops here without hanging.
  ASSERT_EQ(::read(ready[0], &signal, 1), 1);
  ::close(ready[0]);
  // Names revision 4 while the file probably still says 3. A save that did not wait would find 3
  // and be refused as stale; one that waits finds 4 and stores 5.
  const Answer saved = save_workspace(4, workspace(4));
  int status = 0;
  ::waitpid(child, &status, 0);
  // An exit status of 2 would mean that the child did not get the lock.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(stored_revision(), 5u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
