/*
 * Exercises the client record, the papers home, the preparer record and the local date against
 * files in temporary folders and literal expected values. Most tests walk a table whose rows carry
 * a name or date for SCOPED_TRACE, so a failure tells which row broke. In the tables an empty
 * optional stands for a missing file on the input side and for a refusal or no client on the
 * expected side. Rows that share a folder rely on the file being removed between them.
 */
#include "ledvik/papers/client/current_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "papers_test_support.hpp"

namespace ledvik::papers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// Pins the exact bytes on disk: trimmed values, an indent of two spaces and no final line break.
TEST(CurrentClient, IsRecordedTrimmedInTheFolder) {
  TempFolder root;
  ASSERT_TRUE(record_current_client(root.path(), "  Acme Ltd \t", " 2025-02-28 "));
  EXPECT_EQ(read_text(root / "current-client.json"),
            "{\n  \"clientName\": \"Acme Ltd\",\n  \"yearEnd\": \"2025-02-28\"\n}");
  // The empty pair means no current client; it replaces the file whole.
  ASSERT_TRUE(record_current_client(root.path(), "", ""));
  EXPECT_EQ(read_current_client(*read_text(root / "current-client.json")).value(),
            (CurrentClient{"", ""}));

  // A folder that cannot hold the file reports the writer's message.
  write_text(root / "file", "x");
  // "file" is a regular file, so a record inside it cannot be created and the write has to fail.
  // Just the start of the message is compared, which leaves the rest of its wording free to
  // change.
  auto refused = record_current_client(root / "file", "Acme", "2025-02-28");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind("Cannot ", 0), 0U) << refused.error();
}

TEST(CurrentClient, ReadsTheObjectOrAPairArray) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<CurrentClient> client;
  };
  // Rows with nullopt must be refused. The reader tolerates an extra member in the object form but
  // no third element in the array form, and it keeps spaces, since trimming belongs to the writer.
  const Case cases[] = {
      {"object", R"({"clientName": "Acme", "yearEnd": "2025-02-28"})",
       CurrentClient{"Acme", "2025-02-28"}},
      {"extra member", R"({"clientName": "Acme", "yearEnd": "2025-02-28", "at": 1})",
       CurrentClient{"Acme", "2025-02-28"}},
      {"untrimmed kept", R"({"clientName": " Acme ", "yearEnd": ""})",
       CurrentClient{" Acme ", ""}},
      {"pair array", R"(["Acme", "2025-02-28"])", CurrentClient{"Acme", "2025-02-28"}},
      {"year end a number", R"({"clientName": "Acme", "yearEnd": 20250228})", std::nullopt},
      {"year end missing", R"({"clientName": "Acme"})", std::nullopt},
      {"member twice", R"({"clientName": "A", "clientName": "B", "yearEnd": ""})", std::nullopt},
      {"array of three", R"(["Acme", "2025-02-28", "x"])", std::nullopt},
      {"array with a number", R"(["Acme", 2025])", std::nullopt},
      {"trailing characters", R"(["Acme", "2025-02-28"],)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = read_current_client(c.text);
    // This is an ASSERT because the dereference below needs a value when the row expects one.
    ASSERT_EQ(client.has_value(), c.client.has_value());
    if (c.client) {
      EXPECT_EQ(*client, *c.client);
    }
  }
}

TEST(PapersHome, ReportsTheCurrentClientOnlyWhenItIsListed) {
  TempFolder root;
  // Neither folder holds an identity document, so the listing falls back to the folder names. The
  // last 11 bytes are split off as the dash and year end, which keeps the hyphen inside
  // "Acme-Ltd".
  fs::create_directories(root / "engagements" / "Acme-Ltd-2025-02-28");
  fs::create_directories(root / "engagements" / "Beta-2024-12-31");
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nullopt: no current-client.json
    std::optional<CurrentClient> current;
  };
  // A recorded client that does not match the list exactly, in letter case and spaces too, must
  // give no current client; the damaged and missing files must give the same without disturbing
  // the rest of the record.
  const Case cases[] = {
      {"listed", R"({"clientName": "Acme-Ltd", "yearEnd": "2025-02-28"})",
       CurrentClient{"Acme-Ltd", "2025-02-28"}},
      {"pair array", R"(["Beta", "2024-12-31"])", CurrentClient{"Beta", "2024-12-31"}},
      {"folder removed", R"(["Gone", "2024-12-31"])", std::nullopt},
      {"other case", R"(["acme-ltd", "2025-02-28"])", std::nullopt},
      {"untrimmed", R"([" Beta", "2024-12-31"])", std::nullopt},
      {"empty pair", R"(["", ""])", std::nullopt},
      {"damaged", "{", std::nullopt},
      {"missing", std::nullopt, std::nullopt},
  };
  const fs::path parent = "/home/ana/Documents";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this removal the "missing" row would still find the damaged file of the row before
    // it.
    fs::remove(root / "current-client.json");
    if (c.file) write_text(root / "current-client.json", *c.file);
    const PapersHome home = papers_home_record(root.path(), parent);
    EXPECT_EQ(home.root, root.path().string());
    EXPECT_EQ(home.suggested_default, "/home/ana/Documents/Ledvik");
    EXPECT_EQ(home.engagements, (std::vector<EngagementEntry>{{"Acme-Ltd", "2025-02-28"},
                                                              {"Beta", "2024-12-31"}}));
    EXPECT_EQ(home.current_client, c.current);
  }
}

TEST(PapersHome, IsWrittenWithTheMembersTheUserInterfaceReads) {
  // With no current client the member is left out of the text altogether, not written as null; the
  // full comparison below would show it.
  PapersHome home{"/p", "/d/Ledvik", {{"Acme", "2025-02-28"}}, std::nullopt};
  EXPECT_EQ(records::to_compact_text(home).value(),
            R"({"root":"/p","suggestedDefault":"/d/Ledvik","engagements":[{"clientName":"Acme",)"
            R"("yearEnd":"2025-02-28"}]})");
  home.current_client = CurrentClient{"Acme", "2025-02-28"};
  auto text = records::to_compact_text(home).value();
  EXPECT_NE(text.find(R"("currentClient":{"clientName":"Acme","yearEnd":"2025-02-28"})"),
            std::string::npos)
      << text;
  // Reading the text back must give an equal record, which covers the members that the search
  // above does not look at.
  EXPECT_EQ(records::read_record_text<PapersHome>(text).value(), home);
}

TEST(Preparer, ReadsTextMembersTrimmedAndNeverFails) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    Preparer preparer;
  };
  const Case cases[] = {
      {"both", R"({"initials": " AB ", "fullName": " Ana Botha\n"})", {"AB", "Ana Botha"}},
      {"initials a number", R"({"initials": 7, "fullName": "  Ana Botha "})", {"", "Ana Botha"}},
      {"extra members", R"({"fullName": "Ana", "role": "senior"})", {"", "Ana"}},
      {"an array", R"(["AB", "Ana"])", {"", ""}},
      {"not JSON", "initials=AB", {"", ""}},
      {"missing", std::nullopt, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row keeps an earlier preparer.json from reaching the "missing" row.
    TempFolder root;
    if (c.file) write_text(root / "preparer.json", *c.file);
    EXPECT_EQ(read_preparer(root.path()), c.preparer);
  }
}

TEST(LocalDateText, AppliesTheOffsetAcrossMidnight) {
  using namespace std::chrono;
  struct Case {
    sys_seconds moment;
    seconds offset;
    const char* date;
  };
  // The rows cross midnight in both directions. 2024-02-28 22:00 at +2 h lands exactly on midnight
  // and must already count as the leap day, and the last two rows cross the epoch, where day
  // numbers turn negative.
  const Case cases[] = {
      {sys_days{2025y / 2 / 28} + 23h + 30min, hours(2), "2025-03-01"},
      {sys_days{2025y / 2 / 28} + 23h + 30min, hours(0), "2025-02-28"},
      {sys_days{2025y / 3 / 1} + 3h, hours(-5), "2025-02-28"},
      {sys_days{2024y / 2 / 28} + 22h, hours(2), "2024-02-29"},
      {sys_days{1969y / 12 / 31} + 23h, hours(1), "1970-01-01"},
      {sys_days{1970y / 1 / 1} + 0h, hours(-1), "1969-12-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(local_date_text(c.moment, c.offset), c.date);
  }
  // Today's date depends on the machine's clock and zone, so just the length of YYYY-MM-DD is
  // checked.
  EXPECT_EQ(today_local_date_text().size(), 10U);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::papers
