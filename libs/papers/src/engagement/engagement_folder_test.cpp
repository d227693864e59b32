/*
 * Checks the rules that turn a client name and a year end into a folder under `engagements`, and
 * those that turn such folders back into a list. The naming and date tests are tables of inputs
 * with expected answers. The identity and listing tests first build a temporary papers root with
 * `engagement.json` documents in it and then ask about that root. The last table covers the byte
 * limits on names and paths that the lock code checks before it makes a file.
 */
#include "ledvik/papers/engagement/engagement_folder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "papers_test_support.hpp"

namespace ledvik::papers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_text;

using EngagementIdentity = testing::StorageTest;

// The values are pasted in unescaped, so a quote or backslash in either would break the document.
std::string identity(const std::string& client, const std::string& year_end) {
  return R"({"clientName": ")" + client + R"(", "yearEnd": ")" + year_end + R"("})";
}

// ---- Naming --------------------------------------------------------------------

TEST(ClientFolderSlug, DropsUnsafeCharactersAndJoinsWords) {
  struct Case {
    std::string client;
    std::string slug;
  };
  // `  A/B:  C*  ` loses `/`, `:` and `*`, which leaves the words `AB` and `C`, joined by one
  // hyphen however many blanks lay between them. Dots are kept, so `..` comes out whole and a slug
  // by itself is not fit to be a path.
  const Case cases[] = {
      {"Acme Trading (Pty) Ltd", "Acme-Trading-(Pty)-Ltd"},
      {"  A/B:  C*  ", "AB-C"},  // removed characters join their neighbours
      {"\\/:*?\"<>|", ""},
      {" | ? ", ""},
      {"Smith & Sons\t\nCC", "Smith-&-Sons-CC"},
      {"Caf\u00e9\u00a0Noir\u3000Ltd", "Caf\u00e9-Noir-Ltd"},  // Unicode white space
      {"Dot.Com..Ltd", "Dot.Com..Ltd"},
      {"..", ".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    EXPECT_EQ(client_folder_slug(c.client), c.slug);
  }
}

TEST(EngagementFolder, JoinsSlugAndYearEndInsideEngagements) {
  const fs::path root = "/home/ana/Documents/Ledvik";
  EXPECT_EQ(engagement_folder(root, "Acme Trading (Pty) Ltd", "2025-02-28").value(),
            root / "engagements" / "Acme-Trading-(Pty)-Ltd-2025-02-28");
  // The star is dropped and the blanks around it form no word, so the slug is empty and the folder
  // name starts at the hyphen.
  EXPECT_EQ(engagement_folder(root, " * ", "2025-02-28").value(),
            root / "engagements" / "-2025-02-28");
  // A client name cannot lead out: its separators are not part of the slug.
  EXPECT_EQ(engagement_folder(root, "../../etc", "2025-02-28").value(),
            root / "engagements" / "....etc-2025-02-28");
}

TEST(EngagementFolder, RefusesANameThatWouldLeadOutsideEngagements) {
  struct Case {
    const char* name;
    std::string client;
    std::string year_end;
  };
  // The year end is not slugged, so a separator in it would reach the path and has to be refused.
  // The lengths 13 and 6 count the NUL and what follows it; built from the literals alone, the
  // strings would end at the NUL and look like ordinary names.
  const Case cases[] = {
      {"year end climbs out", "Acme", "2025/../../../outside"},
      {"year end is a path", "Acme", "/etc"},
      {"backslash", "Acme", "2025-02-28\\..\\x"},
      {"NUL in year end", "Acme", std::string("2025-02-28\0/x", 13)},
      {"NUL in client", std::string("Acme\0x", 6), "2025-02-28"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = engagement_folder("/papers", c.client, c.year_end);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), unsafe_engagement_name_message);
  }
}

// ---- Dates -----------------------------------------------------------------------

TEST(EngagementDates, ShapeAndCanonicalDate) {
  // `shape` asks for four, two and two ASCII digits with hyphens, once outer white space is
  // trimmed. `canonical` also asks for a day that exists in the years 1900 to 2199, so no row has
  // it without `shape`.
  struct Case {
    const char* text;
    bool shape;
    bool canonical;
  };
  const Case cases[] = {
      {"2025-02-28", true, true},
      {" 2025-02-28\t", true, true},
      {"2024-02-29", true, true},
      {"2025-02-29", true, false},  // not a real day
      {"2025-13-01", true, false},
      {"1899-12-31", true, false},  // outside the years allowed
      {"1900-01-01", true, true},
      {"2199-12-31", true, true},
      {"2200-01-01", true, false},
      {"2025-2-28", false, false},
      {"2025/02/28", false, false},
      {"20250228", false, false},
      {"2025-02-28x", false, false},
      {"\uff12025-02-28", false, false},  // a full-width digit is not ASCII
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(has_iso_date_shape(c.text), c.shape);
    EXPECT_EQ(is_canonical_date(c.text), c.canonical);
  }
}

// ---- Checks ------------------------------------------------------------------------

TEST(TestSessionClient, NeedsASafeSlugAndAnExactCanonicalYearEnd) {
  struct Case {
    std::string client;
    std::string year_end;
    std::optional<std::string_view> message;
  };
  // Blanks alone and unsafe characters alone both give an empty slug, which is refused here. A
  // year end with a blank in front counts as canonical in the date table, but not here: it goes
  // into the folder name unchanged, so it must be exact.
  const Case cases[] = {
      {"Acme Ltd", "2025-02-28", std::nullopt},
      {"  ", "2025-02-28", test_client_unsafe_message},
      {"*?", "2025-02-28", test_client_unsafe_message},
      {"Acme\x01Ltd", "2025-02-28", test_client_unsafe_message},
      {"Acme\u0085Ltd", "2025-02-28", std::nullopt},  // NEL is white space: it splits words
      {"Acme\u009bLtd", "2025-02-28", test_client_unsafe_message},
      {"Acme", " 2025-02-28", test_year_end_message},
      {"Acme", "2025-02-29", test_year_end_message},
      {"Acme", "2025-2-28", test_year_end_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client + " / " + c.year_end);
    auto checked = check_test_session_client(c.client, c.year_end);
    ASSERT_EQ(checked.has_value(), !c.message.has_value());
    if (c.message) {
      EXPECT_EQ(checked.error(), *c.message);
    }
  }
  // Outside a test session everything is accepted.
  if (!testing::storage_refused()) {
    // Both arguments are of a kind the check itself refuses, so acceptance shows that it was not
    // applied.
    EXPECT_TRUE(validate_test_session_client("", "not a date"));
  }
}

TEST_F(EngagementIdentity, AcceptsOnlyTheEngagementItsFolderNames) {
  TempFolder root;
  const fs::path engagements = root / "engagements";
  write_text(engagements / "Acme-Ltd-2025-02-28" / "engagement.json",
             identity("Acme Ltd", "2025-02-28"));
  // The slug drops the trailing blank, so asking for `Spaced` finds this folder, and the stored
  // text then fails to match.
  write_text(engagements / "Spaced-2025-02-28" / "engagement.json",
             identity("Spaced ", "2025-02-28"));
  write_text(engagements / "Broken-2025-02-28" / "engagement.json", "{\"clientName\": ");
  // Sound JSON with a number for the year end counts as a mismatch, not as an unreadable document.
  write_text(engagements / "Numbered-2025-02-28" / "engagement.json",
             R"({"clientName": "Numbered", "yearEnd": 20250228})");
  write_text(engagements / "Other-2025-02-28" / "engagement.json",
             identity("Somebody Else", "2025-02-28"));
  fs::create_directories(engagements / "Folder-2025-02-28" / "engagement.json");

  struct Case {
    std::string client;
    std::string year_end;
    std::optional<std::string_view> message;
  };
  // The messages separate four stages: names that form no valid engagement, a document that is not
  // there, one that does not parse, and one that names something else. `Acme Ltd ` reaches the
  // last stage because its slug `Acme-Ltd` leads to an existing folder.
  const Case cases[] = {
      {"Acme Ltd", "2025-02-28", std::nullopt},
      {"   ", "2025-02-28", invalid_engagement_message},
      {"Acme Ltd", "2025-2-28", invalid_engagement_message},
      {"Acme Ltd", "2025/../../x", invalid_engagement_message},
      {"Acme Ltd", "2024-02-28", engagement_unavailable_message},
      {"Folder", "2025-02-28", engagement_unavailable_message},
      {"Broken", "2025-02-28", engagement_unreadable_message},
      {"Numbered", "2025-02-28", engagement_mismatch_message},
      {"Other", "2025-02-28", engagement_mismatch_message},
      // Texts are compared untrimmed, both ways.
      {"Spaced", "2025-02-28", engagement_mismatch_message},
      {"Acme Ltd ", "2025-02-28", engagement_mismatch_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.client + "' / " + c.year_end);
    auto checked = check_engagement_identity(root.path(), c.client, c.year_end);
    ASSERT_EQ(checked.has_value(), !c.message.has_value());
    if (c.message) {
      EXPECT_EQ(checked.error(), *c.message);
    }
  }
}

// ---- Listing -----------------------------------------------------------------------

TEST(CollectEngagements, ListsDocumentsAndFolderNamesSortedOnce) {
  TempFolder root;
  const fs::path engagements = root / "engagements";
  // Named by its folder only.
  fs::create_directories(engagements / "Acme-2024-12-31");
  // The document's names win over the folder's, trimmed.
  write_text(engagements / "Acme-2025-02-28" / "engagement.json",
             identity("  Beta Holdings ", " 2025-02-28 "));
  // Two folders naming one engagement are listed once.
  write_text(engagements / "copy-one" / "engagement.json", identity("Gamma", "2024-06-30"));
  // Neither `copy-one` nor `copy-two` has a date in its name; the document alone is enough to list
  // them.
  write_text(engagements / "copy-two" / "engagement.json", identity("Gamma", "2024-06-30"));
  // Names differing in case are two entries, next to each other.
  write_text(engagements / "lower" / "engagement.json", identity("acme", "2024-12-31"));
  // A blank or unreadable document falls back to the folder's name.
  write_text(engagements / "Delta-Ltd-2023-03-31" / "engagement.json",
             R"({"clientName": " ", "yearEnd": "2023-03-31"})");
  write_text(engagements / "Echo-2022-01-31" / "engagement.json", "not json");
  write_text(engagements / "Foxtrot-2022-01-31" / "engagement.json", R"(["Zulu", "2022"])");
  // Passed over: a name without the date form, too short a name, a file,
  // a link to a folder and the lock folder.
  fs::create_directories(engagements / "notes");
  // The date form is there, but the 11 characters are just a hyphen and the date, with nothing
  // left for the client.
  fs::create_directories(engagements / "-2024-12-31");
  fs::create_directories(engagements / ".locks");
  write_text(engagements / "Hotel-2024-12-31", "a file");
  fs::create_directories(root / "elsewhere" / "India-2024-12-31");
  fs::create_directory_symlink(root / "elsewhere" / "India-2024-12-31",
                               engagements / "India-2024-12-31");

  // The order ignores case first and then goes by the exact text, which puts `Acme` before `acme`.
  // `Delta-Ltd` keeps its hyphen, since a folder name cannot tell whether that was once a blank.
  const std::vector<EngagementEntry> expected = {
      {"Acme", "2024-12-31"},          {"acme", "2024-12-31"},
      {"Beta Holdings", "2025-02-28"}, {"Delta-Ltd", "2023-03-31"},
      {"Echo", "2022-01-31"},          {"Foxtrot", "2022-01-31"},
      {"Gamma", "2024-06-30"},
  };
  EXPECT_EQ(collect_engagements(root.path()), expected);
}

TEST(CollectEngagements, RepeatsAreRemovedWhateverTheFolderOrder) {
  // acme/Acme/Acme sort as one key; the exact name must still bring the two
  // Acme entries together so that one of them goes.
  TempFolder root;
  const fs::path engagements = root / "engagements";
  // Read in name order, the entry of `c` falls between two runs of `Acme`. The order in which a
  // directory is read is not fixed, so the result must not lean on it.
  for (const char* folder : {"a", "b", "c", "d", "e", "f"}) {
    const bool lower = std::string(folder) == "c";
    write_text(engagements / folder / "engagement.json",
               identity(lower ? "acme" : "Acme", "2024-12-31"));
  }
  const std::vector<EngagementEntry> expected = {{"Acme", "2024-12-31"}, {"acme", "2024-12-31"}};
  EXPECT_EQ(collect_engagements(root.path()), expected);
}

TEST(CollectEngagements, AMissingFolderGivesNothing) {
  TempFolder root;
  EXPECT_TRUE(collect_engagements(root / "nowhere").empty());
  // Now the root exists but `engagements` cannot be read as a folder; that too is an empty list.
  write_text(root / "engagements", "a file, not a folder");
  EXPECT_TRUE(collect_engagements(root.path()).empty());
}

TEST(EngagementEntry, IsWrittenWithItsJsonNames) {
  auto text = records::to_compact_text(EngagementEntry{"Acme", "2025-02-28"});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  // The entry is in parentheses because the macro would otherwise take the comma inside the braces
  // for one between its arguments.
  EXPECT_EQ(records::read_record_text<EngagementEntry>(*text).value(),
            (EngagementEntry{"Acme", "2025-02-28"}));
}

TEST(NameRoom, RefusesANameOrPathTheSystemCouldNotTakeWithRoomForWhatIsAdded) {
  struct Case {
    const char* what;
    std::string path;
    std::size_t name_room;
    std::size_t path_room;
    bool accepted;
  };
  // `deep` is 201 bytes, so the loop stops after 20 of them at 4,020 bytes, and a slash with 74
  // letters fills the rest. No single name comes near 255 bytes, so these rows test the path limit
  // alone.
  const std::string deep = "/" + std::string(200, 'd');
  std::string near_path_limit;
  while (near_path_limit.size() + deep.size() < 4095) near_path_limit += deep;
  near_path_limit += "/" + std::string(4095 - near_path_limit.size() - 1, 'f');  // 4,095 bytes in all
  // The room asked for counts towards the limit: 215 + 40 is 255 and passes, 216 + 40 is 256 and
  // does not. The limit on names holds for a folder along the way too, not just for the last name.
  const Case cases[] = {
      {"a name of 255 bytes", "/papers/" + std::string(255, 'a'), 0, 0, true},
      {"a name of 256 bytes", "/papers/" + std::string(256, 'a'), 0, 0, false},
      {"a folder name of 256 bytes", "/" + std::string(256, 'a') + "/paper.json", 0, 0, false},
      {"a name of 215 bytes with 40 to spare", "/papers/" + std::string(215, 'a'), 40, 0, true},
      {"a name of 216 bytes with 40 to spare", "/papers/" + std::string(216, 'a'), 40, 0, false},
      {"a name of 300 characters", std::string(300, 'a'), 0, 0, false},
      {"a path of 4,095 bytes", near_path_limit, 0, 0, true},
      {"a path of 4,096 bytes", near_path_limit + "f", 0, 0, false},
      {"a path of 4,095 bytes with 1 to spare", near_path_limit, 0, 1, false},
      {"a relative name", "paper.json", 40, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto checked = check_name_room(c.path, c.name_room, c.path_room);
    EXPECT_EQ(checked ? std::string("accepted") : checked.error(),
              c.accepted ? std::string("accepted") : std::string(name_too_long_message));
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::papers
