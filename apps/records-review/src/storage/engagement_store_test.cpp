/*
 * Pins how the engagement record is named, matched, read and replaced, first with tables of plain
 * texts and then with real files in a scratch home. A file test lays bytes down in the client's
 * folder, calls read, load or write, and compares both the result and what then lies in the
 * folder. The folder is spelled out by hand as `Acme-2025-02-28`, which has to be the name the
 * store derives from `Acme` and `2025-02-28`, or the store would look beside the prepared file.
 */
#include "storage/engagement_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/command_fixtures.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/testing/permissions_bind.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;

// Goes through the text reader, so the record is one the reader accepts. Text that does not parse
// marks the test failed and yields an empty record; gtest's ASSERT macros return without a value
// and cannot be used in a function that returns one.
Engagement engagement_of(std::string_view client, std::string_view year_end, unsigned revision = 1) {
  auto read = read_engagement_text(engagement_json(client, year_end, revision), engagement_forms);
  EXPECT_TRUE(read) << read.error();
  return read ? std::move(read).value() : Engagement{};
}

// The members of the stored file, in the order it holds them.
std::vector<std::string> stored_keys(const fs::path& file) {
  // A missing file becomes empty text, which is not JSON, so the list comes back empty and the
  // caller's comparison fails.
  auto value = json::read_strict_json_value(read_text(file).value_or(""));
  std::vector<std::string> keys;
  if (!value || !value->is_object()) return keys;
  for (const auto& [key, member] : *value->as_object()) keys.push_back(key);
  return keys;
}

TEST(EngagementFolderPath, NamesTheFolderBySlugAndYearEndAsGiven) {
  const fs::path root = "/papers";
  struct Case {
    const char* client;
    const char* year_end;
    const char* folder;  // nullptr: PATH_NOT_PERMITTED
  };
  // Blanks and a slash between words become one hyphen, so `Acme / Partners` gives
  // `Acme-Partners`; a tab followed by a space also gives one, and outer blanks are dropped.
  // Parentheses stay. Each refused row has a forbidden character in its year end, not in the
  // client name, where the slug takes care of a slash.
  const Case cases[] = {
      {"Acme / Partners", "2025-02-28", "Acme-Partners-2025-02-28"},
      {"Acme (Pty) Ltd", "2025-02-28", "Acme-(Pty)-Ltd-2025-02-28"},
      {" Acme\t Trading ", "2025-02-28", "Acme-Trading-2025-02-28"},
      // The year end is neither trimmed nor cleaned.
      {"Acme", " 2025-02-28", "Acme- 2025-02-28"},
      {"Acme", "2025/02/28", nullptr},
      {"Acme", "2025:02:28", nullptr},
      {"Acme", "2025\\02\\28", nullptr},
      {"Acme", "2025-02-28*", nullptr},
      {"Acme", "2025-02-28?", nullptr},
      {"Acme", "\"2025-02-28\"", nullptr},
      {"Acme", "<2025-02-28>", nullptr},
      {"Acme", "2025|02|28", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.client) + " | " + c.year_end);
    auto folder = engagement_folder_path(root, c.client, c.year_end);
    if (c.folder == nullptr) {
      ASSERT_FALSE(folder);
      EXPECT_EQ(folder.error().code, "PATH_NOT_PERMITTED");
    } else {
      ASSERT_TRUE(folder) << folder.error().code;
      EXPECT_EQ(*folder, root / "engagements" / c.folder);
    }
  }
  // A NUL inside either text cannot name a file.
  auto nul = engagement_folder_path(root, "Acme", std::string_view("2025\0-02-28", 11));
  // The length 11 counts four digits, the NUL and six more bytes. Built from the pointer alone,
  // the view would end at `2025` and the NUL would not be tested.
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().code, "PATH_NOT_PERMITTED");
}

TEST(EngagementIdentity, ComparesClientSlugsAndTrimmedYearEnds) {
  struct Case {
    const char* stored_client;
    const char* stored_year_end;
    bool belongs;
  };
  // The slug of the folder's client is `Acme-Partners`, so other spacing still matches, while
  // `AcmePartners` has no hyphen and `acme partners` differs in case. Year ends lose their outer
  // blanks but are not read as dates, which is why `2025-2-28` does not match.
  const Case cases[] = {
      {"Acme Partners", "2025-02-28", true},   {"Acme   Partners", "2025-02-28", true},
      {"Acme / Partners", "2025-02-28", true}, {"AcmePartners", "2025-02-28", false},
      {"acme partners", "2025-02-28", false},  {"Acme Partners", "2025-02-28 ", true},
      {"Acme Partners", " 2025-02-28", true},  {"Acme Partners", "2025-2-28", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored_client) + " | " + c.stored_year_end);
    Engagement stored;
    stored.client_name = c.stored_client;
    stored.year_end = c.stored_year_end;
    EXPECT_EQ(belongs_to_folder(stored, "Acme / Partners", "2025-02-28"), c.belongs);
  }
}

TEST(EngagementFile, ARepeatedKeyIsSetAsideAndThenNoEngagement) {
  ScratchHome home;
  const fs::path file = home.folder("Acme-2025-02-28") / "engagement.json";
  const std::string damaged = R"({"clientName":"Acme","clientName":"Beta"})";
  write_text(file, damaged);
  auto first = read_engagement_file(file);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().code, "ENGAGEMENT_DECODE_FAILED");
  EXPECT_EQ(first.error().message, engagement_unreadable().message);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(read_text(file.parent_path() / "engagement.json.corrupt"), damaged);
  // The first read moved the file away, so the same call now meets a missing file and succeeds
  // with no engagement.
  auto second = read_engagement_file(file);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, std::nullopt);
}

// The client file the README shows (a name and a year end only) is a whole
// object records review cannot use: refused in words naming what it lacks,
// left where it is as it is, and never written over.
TEST(EngagementFile, AWholeObjectItCannotUseIsRefusedByNameAndStays) {
  ScratchHome home;
  const fs::path folder = home.folder("Acme-2025-02-28");
  const fs::path file = folder / "engagement.json";
  const std::string client_file = R"({"clientName": "Acme", "yearEnd": "2025-02-28"})";
  write_text(file, client_file);
  auto read = read_engagement_file(file);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, "ENGAGEMENT_DECODE_FAILED");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // message begins with this text. The name of the missing field, between this part and the
  // ending, is left open.
  EXPECT_EQ(read.error().message.rfind("The engagement file does not hold what this program needs (missing field `", 0),
            0u)
      << read.error().message;
  EXPECT_TRUE(read.error().message.ends_with(
      "). It was left as it is: complete it in the Engagement Setup, then open the engagement again."))
      << read.error().message;
  auto written = write_records_engagement_json(home.papers(), engagement_of("Acme", "2025-02-28", 1));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "ENGAGEMENT_WRITE_FAILED");
  EXPECT_EQ(read_text(file), client_file);
  EXPECT_FALSE(fs::exists(folder / "engagement.json.corrupt"));
  EXPECT_FALSE(fs::exists(folder / "engagement.json.bak"));
}

TEST(EngagementFile, AFileThatCannotBeReadIsNoEngagementAndStays) {
  ScratchHome home;
  const fs::path folder = home.folder("Acme-2025-02-28");
  const fs::path file = folder / "engagement.json";
  write_text(file, engagement_json("Acme", "2025-02-28"));
  // Only the file loses its permissions. Its folder stays writable, so on POSIX systems a rename
  // over the file could still succeed; the write has to refuse because it could not read what is
  // there.
  fs::permissions(file, fs::perms::none);
  {
    ledvik::testing::PermissionsBind bind;
    ASSERT_TRUE(bind.ok()) << bind.error();
    auto read = read_engagement_file(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, std::nullopt);
    // Nor is it written over.
    auto written = write_records_engagement_json(home.papers(), engagement_of("Acme", "2025-02-28", 4));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, "ENGAGEMENT_WRITE_FAILED");
  }
  // Access comes back before the comparison, since the test itself could not read the bytes
  // otherwise.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_text(file), engagement_json("Acme", "2025-02-28"));
  EXPECT_FALSE(fs::exists(folder / "engagement.json.corrupt"));
  EXPECT_FALSE(fs::exists(folder / "engagement.json.bak"));
}

TEST(EngagementFile, WritesKeepTheReadablePreviousFileAndSetTheDamagedOneAside) {
  ScratchHome home;
  const fs::path folder = home.folder("Acme-2025-02-28");
  const fs::path file = folder / "engagement.json";

  // The first write makes the folder and the file, and no backup.
  ASSERT_TRUE(write_records_engagement_json(home.papers(), engagement_of("Acme", "2025-02-28", 1)));
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_FALSE(fs::exists(folder / "engagement.json.bak"));
  // Pretty, keys in byte order, the nine the set-up program writes (no
  // confirmation stored here, so eight).
  const std::string first = read_text(file).value_or("");
  EXPECT_EQ(first.rfind("{\n  \"accountingSystem\": \"sage\",\n", 0), 0u) << first;
  EXPECT_EQ(stored_keys(file), (std::vector<std::string>{"accountingSystem", "clientName", "framework", "materiality",
                                                         "preparedOn", "preparer", "revision", "yearEnd"}));

  // Over a readable file: its bytes go to the backup.
  write_text(file, engagement_json("Acme", "2025-02-28", 1, R"(,"setupOnly":true)"));
  ASSERT_TRUE(write_records_engagement_json(home.papers(), engagement_of("Acme", "2025-02-28", 2)));
  // The backup still holds `setupOnly`, a key the record does not write, which shows that the old
  // bytes were copied and not written anew from the decoded record.
  EXPECT_EQ(read_text(folder / "engagement.json.bak"),
            engagement_json("Acme", "2025-02-28", 1, R"(,"setupOnly":true)"));
  auto stored = read_engagement_file(file);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->revision, 2u);

  // Over a damaged one: it goes aside, the backup stays as it was.
  write_text(file, "{\"clientName\":");
  ASSERT_TRUE(write_records_engagement_json(home.papers(), engagement_of("Acme", "2025-02-28", 3)));
  EXPECT_EQ(read_text(folder / "engagement.json.corrupt"), "{\"clientName\":");
  // The backup is still the revision 1 file. Revision 2 was overwritten by the cut-off text before
  // the third write, and that text went to the corrupt name, so a damaged file does not push out
  // the last readable backup.
  EXPECT_EQ(read_text(folder / "engagement.json.bak"),
            engagement_json("Acme", "2025-02-28", 1, R"(,"setupOnly":true)"));
  stored = read_engagement_file(file);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->revision, 3u);
}

TEST(EngagementFile, AFolderOfTheFileNameIsNeitherReadNorReplaced) {
  ScratchHome home;
  const fs::path file = home.folder("Acme-2025-02-28") / "engagement.json";
  // The inner folder gives the later check something to find: had the path been replaced or
  // emptied, `inside` would be gone.
  fs::create_directories(file / "inside");
  auto read = read_engagement_file(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, std::nullopt);
  auto written = write_records_engagement_json(home.papers(), engagement_of("Acme", "2025-02-28"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "ENGAGEMENT_WRITE_FAILED");
  EXPECT_TRUE(fs::is_directory(file / "inside"));
}

TEST(EngagementFile, AFolderNamingAnotherClientIsAnIdentityConflictWithTheStoredNamesFirst) {
  ScratchHome home;
  const fs::path file = home.folder("Acme-2025-02-28") / "engagement.json";
  write_text(file, engagement_json("Beta Ltd", "2024-06-30"));
  auto loaded = load_client_engagement(home.papers(), "Acme", "2025-02-28");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().code, "ENGAGEMENT_IDENTITY_CONFLICT");
  EXPECT_EQ(loaded.error().message,
            "The saved engagement in this folder names Beta Ltd, 2024-06-30, but the folder is for Acme, 2025-02-28. "
            "Nothing was changed. Check the saved file and folder before continuing.");
  // Unlike text that does not decode, a sound record of another client keeps its name and its
  // bytes.
  EXPECT_EQ(read_text(file), engagement_json("Beta Ltd", "2024-06-30"));

  // A folder with nothing stored: no engagement; a stored one of this client: it.
  auto none = load_client_engagement(home.papers(), "Gamma", "2025-02-28");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);
  write_text(file, engagement_json("Acme ", "2025-02-28 "));
  auto found = load_client_engagement(home.papers(), "Acme", "2025-02-28");
  ASSERT_TRUE(found && *found);
  // The stored blanks did not prevent the match, and they are handed back as stored: matching does
  // not tidy the record.
  EXPECT_EQ((*found)->client_name, "Acme ");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
