// The papers-folder, current-client, creation and deletion commands on
// scratch home folders: their replies, the files they write and leave, and
// their refusals word for word.

#include "engagements/engagement_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "testing/setup_fixtures.hpp"

namespace ledvik::engagement_setup {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::write_text;
using testing::ScopedVariable;

// Unsets the legacy home names and the dialog script for each test, so that values in the
// surrounding environment cannot change which root is found, whether a choice is saved or how a
// dialog is answered. LEDVIK_PAPERS_ROOT is not among them: tests that need the default folder
// unset it themselves.
class EngagementCommands : public testing::SetupFixture {
 protected:
  EngagementCommands()
      : rr_("LEDVIK_RR_HOME", std::nullopt),
        jp_("LEDVIK_JP_HOME", std::nullopt),
        wp_("LEDVIK_WORKPAPERS_HOME", std::nullopt),
        lt_("LEDVIK_LT_HOME", std::nullopt),
        script_("LEDVIK_DIALOG_SCRIPT", std::nullopt) {}

  [[nodiscard]] fs::path documents() const { return temp.path() / "profile" / "Documents"; }
  // Its absence is how the tests show that a choice was not saved.
  [[nodiscard]] fs::path setting() const { return temp.path() / "local" / "Ledvik" / "Shared" / "papers-root.json"; }
  [[nodiscard]] fs::path current_client_file() const { return papers.root() / "current-client.json"; }

  // Passes every check as it stands, so a test can change one field and know where a refusal comes
  // from. The amounts come in three spellings and are stored as 5800000, 4640000 and 174000.50,
  // each no larger than the one before.
  static CreateEngagementArguments form(std::string client = "Acme", std::string year_end = "2025-06-30") {
    CreateEngagementArguments a;
    a.client_name = std::move(client);
    a.year_end = std::move(year_end);
    a.overall = "R 5,800,000";
    a.performance = "4 640 000";
    a.clearly_trivial = "174000.50";
    a.framework = "ifrsForSmes";
    a.accounting_system = "xero";
    return a;
  }

  // Members, not locals of the constructor, so that they last as long as the test body runs.
  ScopedVariable rr_, jp_, wp_, lt_, script_;
};

// ---- The papers folder ------------------------------------------------------------

TEST_F(EngagementCommands, TheFirstStatusCreatesAndSavesTheDefaultFolder) {
  // With no variable naming a root and no setting saved, the status has to fall back to the folder
  // under the documents folder, which is why root and suggestedDefault are the same path below.
  ScopedVariable unset("LEDVIK_PAPERS_ROOT", std::nullopt);
  const auto answer = call("papers_home_status");
  ASSERT_TRUE(answer.ok) << answer.json;
  const std::string ledvik = (documents() / "Ledvik").string();
  EXPECT_EQ(answer.json, "{\"root\":\"" + ledvik + "\",\"suggestedDefault\":\"" + ledvik + "\",\"engagements\":[]}");
  EXPECT_TRUE(fs::is_directory(documents() / "Ledvik" / "engagements"));
  // Nothing by this name may be left behind once the status has answered.
  EXPECT_FALSE(fs::exists(documents() / "Ledvik" / "engagements" / ".folder-check"));
  EXPECT_EQ(read_text(setting()), "{\n  \"path\": \"" + ledvik + "\"\n}");
}

TEST_F(EngagementCommands, TheFolderPickerGivesNullAPathOrTheUnusableMessage) {
  // A cancel is a successful answer without a value, so the Result is checked first and the
  // optional inside it second.
  const auto cancelled = picked_folder_text(std::nullopt);
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(cancelled->has_value());
  EXPECT_EQ(*picked_folder_text(std::vector<fs::path>{"/srv/Ledvik"}), std::optional<std::string>("/srv/Ledvik"));
  // In turn: a relative path, a name holding a byte that never occurs in UTF-8, an empty
  // selection, and two folders where one is wanted.
  const std::vector<fs::path> unusable[] = {{"papers"}, {fs::path("/srv/Led\xffvik")}, {}, {"/a", "/b"}};
  for (const auto& answer : unusable) {
    const auto picked = picked_folder_text(answer);
    ASSERT_FALSE(picked);
    EXPECT_EQ(picked.error(), "That folder could not be used.");
  }
  // Through the command, with the dialog scripted: a cancel, then a folder.
  const fs::path script = temp.path() / "dialogs.json";
  // Each dialog takes the next entry of the script, null standing for a cancel, so the order of
  // the two calls below matters.
  write_text(script, "[null, \"/srv/Ledvik\"]");
  ScopedVariable scripted("LEDVIK_DIALOG_SCRIPT", script.string());
  EXPECT_EQ(call("pick_papers_folder").json, "null");
  EXPECT_EQ(call("pick_papers_folder").json, "\"/srv/Ledvik\"");
  // The log beside the script records what the dialog was asked, so the title can be checked
  // without a window.
  EXPECT_NE(read_text(fs::path(script.string() + ".log")).find("\"title\":\"Choose the Ledvik folder\""),
            std::string::npos);
}

TEST_F(EngagementCommands, AdoptingAFolderIsRefusedForADriveOrARelativePath) {
  struct Case {
    const char* path;
    const char* message;
  };
  // Blanks do not change the outcome: " / " is refused as "/" is, and three spaces leave an empty
  // path, which gets the same sentence as a relative one.
  const Case cases[] = {
      {"/", "The folder is /, which is a drive and cannot store a client. Choose a folder you can write."},
      {" / ", "The folder is /, which is a drive and cannot store a client. Choose a folder you can write."},
      {"papers", "No folder has been chosen, so a client cannot be added."},
      {"   ", "No folder has been chosen, so a client cannot be added."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto adopted = set_papers_root(c.path);
    ASSERT_FALSE(adopted);
    EXPECT_EQ(adopted.error(), c.message);
  }
  // The form of the path is checked before anything is saved, so none of the four refusals may
  // leave a setting.
  EXPECT_FALSE(fs::exists(setting()));
}

TEST_F(EngagementCommands, ReAdoptingTheRootClearsItsClientAndSavesTheChoice) {
  ScopedVariable unset("LEDVIK_PAPERS_ROOT", std::nullopt);
  papers.add_engagement("Acme-2025-06-30", "Acme", "2025-06-30");
  // Records a client that really is in this root, so the empty record found later comes from the
  // adoption and not from a missing engagement.
  ASSERT_TRUE(papers::record_current_client(papers.root(), "Acme", "2025-06-30"));
  // The path is sent with a blank at each end, and the reply must show it without them.
  const auto answer = call("set_papers_root", "{\"path\":\" " + papers.root().string() + " \"}");
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(answer.json, "{\"root\":\"" + papers.root().string() + "\",\"suggestedDefault\":\"" +
                             (documents() / "Ledvik").string() +
                             "\",\"engagements\":[{\"clientName\":\"Acme\",\"yearEnd\":\"2025-06-30\"}]}");
  // Clearing rewrites the file with two empty strings and does not remove it. The engagement
  // itself stays in the list.
  EXPECT_EQ(read_text(current_client_file()), "{\n  \"clientName\": \"\",\n  \"yearEnd\": \"\"\n}");
  EXPECT_EQ(read_text(setting()), "{\n  \"path\": \"" + papers.root().string() + "\"\n}");
  // A second adoption keeps the first choice as the backup.
  const fs::path other = temp.path() / "Other";
  ASSERT_TRUE(set_papers_root(other.string()));
  EXPECT_EQ(read_text(fs::path(setting().string() + ".bak")), "{\n  \"path\": \"" + papers.root().string() + "\"\n}");
  // The test never made this folder, so finding `engagements` in it shows that adoption creates
  // what is missing.
  EXPECT_TRUE(fs::is_directory(other / "engagements"));
}

TEST_F(EngagementCommands, AHomeVariableKeepsTheChoiceUnsaved) {
  // LEDVIK_PAPERS_ROOT names the fixture's root.
  const fs::path chosen = temp.path() / "Chosen";
  const auto adopted = set_papers_root(chosen.string());
  ASSERT_TRUE(adopted) << adopted.error();
  // The reply names the chosen folder although it was not saved, so the next status goes back to
  // the root that the variable names.
  EXPECT_EQ(adopted->root, chosen.string());
  EXPECT_FALSE(fs::exists(setting()));
  EXPECT_EQ(papers_home_status()->root, papers.root().string());

  // Only a legacy home name: still unsaved, and the status falls back to the default.
  ScopedVariable unset("LEDVIK_PAPERS_ROOT", std::nullopt);
  ScopedVariable legacy("LEDVIK_RR_HOME", (temp.path() / "rr").string());
  // A legacy name stops the saving but does not itself name the root, so the status below gives
  // the default folder and not `rr`.
  ASSERT_TRUE(set_papers_root(chosen.string()));
  EXPECT_FALSE(fs::exists(setting()));
  EXPECT_EQ(papers_home_status()->root, (documents() / "Ledvik").string());
}

TEST_F(EngagementCommands, TheCurrentClientMustBeAListedEngagement) {
  const fs::path acme = papers.add_engagement("Acme-2025-06-30", "Acme", "2025-06-30");
  papers.add_engagement("Beta-2025-06-30", "Beta", "2025-06-30");
  ASSERT_TRUE(set_current_client("Acme", "2025-06-30"));
  // Kept as the baseline: each refusal that follows must leave the file exactly like this.
  const std::string recorded = read_text(current_client_file());
  EXPECT_EQ(recorded, "{\n  \"clientName\": \"Acme\",\n  \"yearEnd\": \"2025-06-30\"\n}");

  const std::string choose = "Choose a client that is still in this Ledvik folder before opening a tool.";
  // Beta now has a well-formed name and year end but no folder, so it stands for a client that has
  // dropped out of the list.
  fs::remove_all(papers.engagements() / "Beta-2025-06-30");
  struct Case {
    const char* client;
    const char* year_end;
  };
  // One empty half is not a request to clear, and "acme" and " Acme" show that names must match
  // exactly, in case and in blanks.
  for (const Case& c : {Case{"", "2025-06-30"}, Case{"Acme", ""}, Case{"Beta", "2025-06-30"}, Case{"acme", "2025-06-30"},
                        Case{" Acme", "2025-06-30"}}) {
    SCOPED_TRACE(c.client);
    const auto set = set_current_client(c.client, c.year_end);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), choose);
    EXPECT_EQ(read_text(current_client_file()), recorded);
  }
  // An engagement whose folder went after it was listed.
  papers::EngagementEntry listed{"Acme", "2025-06-30"};
  // The `engagement.json` under `moved` names Acme, so the client is still listed, but its name no
  // longer leads to a folder. That is why the sentence here differs from the one in the loop
  // above.
  fs::rename(acme, papers.engagements() / "moved");
  write_text(papers.engagements() / "moved" / "engagement.json", R"({"clientName":"Acme","yearEnd":"2025-06-30"})");
  EXPECT_EQ(set_current_client(listed.client_name, listed.year_end).error(),
            "There is no folder for that client in this Ledvik folder.");
  EXPECT_EQ(read_text(current_client_file()), recorded);

  // Two empty halves are the request to clear. It succeeds, and a command with no value to give
  // replies with null.
  EXPECT_EQ(call("set_current_client", R"({"clientName":"","yearEnd":""})").json, "null");
  EXPECT_EQ(read_text(current_client_file()), "{\n  \"clientName\": \"\",\n  \"yearEnd\": \"\"\n}");
}

// ---- The reply ------------------------------------------------------------------------

TEST_F(EngagementCommands, TheReplyListsByLowerCaseNameAndNamesOnlyAnExactCurrentClient) {
  // These two folders hold no `engagement.json`, so their client and year end are read from the
  // folder name, hyphen and all. The third is called `whatever` and takes both from its file.
  fs::create_directories(papers.engagements() / "beta-2025-06-30");
  fs::create_directories(papers.engagements() / "Alpha-Ltd-2024-02-29");
  papers.add_engagement("whatever", "Acme", "2025-02-28");
  // Differs from the listed client only in case, which is enough for the reply to leave
  // currentClient out. The exact spelling written further down brings it back.
  write_text(current_client_file(), R"({"clientName":"ACME","yearEnd":"2025-02-28"})");
  const auto home = papers_home_status();
  ASSERT_TRUE(home) << home.error();
  const std::string root = papers.root().string();
  EXPECT_EQ(engagement_list_json(*home),
            "{\"root\":\"" + root + "\",\"suggestedDefault\":\"" + (documents() / "Ledvik").string() +
                "\",\"engagements\":[{\"clientName\":\"Acme\",\"yearEnd\":\"2025-02-28\"},"
                "{\"clientName\":\"Alpha-Ltd\",\"yearEnd\":\"2024-02-29\"},"
                "{\"clientName\":\"beta\",\"yearEnd\":\"2025-06-30\"}]}");
  write_text(current_client_file(), R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_EQ(papers_home_status()->current_client, (papers::CurrentClient{"Acme", "2025-02-28"}));
}

// ---- Creating ---------------------------------------------------------------------------

TEST_F(EngagementCommands, CreationChecksEachFactInOrder) {
  struct Case {
    const char* field;
    const char* value;
    const char* message;  // nullptr: accepted
  };
  // Each row changes one field of a valid form, whose overall is 5,800,000 and performance
  // 4,640,000. A performance of 5800000.01 is one cent over and refused, while R5,800,000.00 is
  // equal and accepted. A clearly trivial amount of 4640000.10 is ten cents over.
  const Case cases[] = {
      {"clientName", " \t", "Please enter the client name."},
      {"yearEnd", "2024-02-29", nullptr},
      {"yearEnd", " 2025-12-31 ", nullptr},
      {"yearEnd", "2025-6-30", "Year end must be written YYYY-MM-DD, for example 2025-06-30."},
      {"yearEnd", "2023-02-29", "2023-02-29 is not a real date. Check the day and month of the year end."},
      {"yearEnd", "2025-06-31", "2025-06-31 is not a real date. Check the day and month of the year end."},
      {"yearEnd", "1899-12-31", "1899-12-31 is not a real date. Check the day and month of the year end."},
      {"yearEnd", "2200-01-31", "2200-01-31 is not a real date. Check the day and month of the year end."},
      {"yearEnd", "2025-06-15",
       "2025-06-15 is not a month-end date. Confirm that it is the entity's actual financial year-end before "
       "continuing."},
      {"overall", "1,234.567", "Please enter overall materiality as a valid amount."},
      {"overall", "-5", "Please enter overall materiality as a valid amount."},
      {"overall", "12,34", "Please enter overall materiality as a valid amount."},
      {"overall", "0", "Overall materiality must be greater than zero."},
      {"performance", "x", "Please enter performance materiality as a valid amount."},
      {"performance", "0.00", "Performance materiality must be greater than zero."},
      {"performance", "5800000.01", "Performance materiality cannot exceed overall materiality."},
      {"performance", "R5,800,000.00", nullptr},
      {"clearlyTrivial", "", "Please enter clearly trivial materiality as a valid amount."},
      {"clearlyTrivial", "4640000.10", "The clearly-trivial threshold cannot exceed performance materiality."},
      {"clearlyTrivial", "0", nullptr},
      {"framework", "IFRS", "Please choose IFRS for SMEs or IFRS."},
      {"framework", " ifrs ", nullptr},
      {"accountingSystem", "Xero", "Please choose the accounting system."},
      {"accountingSystem", "businessCentral", nullptr},
  };
  int accepted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value);
    // The number in the name is the count of rows accepted so far, so each accepted row gets a
    // folder of its own. A refused row leaves the number for the next one, which works because a
    // refusal makes no folder.
    CreateEngagementArguments args = form("Client " + std::to_string(accepted));
    const std::string field = c.field;
    if (field == "clientName") args.client_name = c.value;
    if (field == "yearEnd") args.year_end = c.value;
    if (field == "overall") args.overall = c.value;
    if (field == "performance") args.performance = c.value;
    if (field == "clearlyTrivial") args.clearly_trivial = c.value;
    if (field == "framework") args.framework = c.value;
    if (field == "accountingSystem") args.accounting_system = c.value;
    const auto created = create_engagement(args, "2025-07-01");
    if (c.message == nullptr) {
      // Stops the test at the first wrong refusal, since the names of the later clients depend on
      // the count.
      ASSERT_TRUE(created) << created.error();
      ++accepted;
    } else {
      ASSERT_FALSE(created);
      EXPECT_EQ(created.error(), c.message);
    }
  }
  // Only the accepted ones made folders; the stored values are trimmed.
  std::size_t folders = 0;
  // `.locks` stands beside the engagements without being one. The comparison adds 1 for each other
  // entry and 0 for it.
  for (const auto& entry : fs::directory_iterator(papers.engagements())) folders += entry.path().filename() != ".locks";
  EXPECT_EQ(folders, static_cast<std::size_t>(accepted));
  // Client 1 is the second accepted row, " 2025-12-31 ". Being a month end, it must have no
  // confirmation block in its file.
  const std::string trimmed_year = read_text(papers.engagements() / "Client-1-2025-12-31" / "engagement.json");
  EXPECT_NE(trimmed_year.find("\"yearEnd\": \"2025-12-31\""), std::string::npos);
  EXPECT_EQ(trimmed_year.find("yearEndConfirmation"), std::string::npos);
  // Client 4 is the fifth accepted row, " ifrs ", after the two year ends, the equal performance
  // and the zero clearly trivial amount.
  EXPECT_NE(read_text(papers.engagements() / "Client-4-2025-06-30" / "engagement.json").find("\"framework\": \"ifrs\""),
            std::string::npos);
}

TEST_F(EngagementCommands, TheEngagementFileIsWrittenExactly) {
  // The blanks around the initials must be gone in the written file, where " JS " reads "JS".
  write_text(papers.root() / "preparer.json", R"({"initials":" JS ","fullName":"Jo Smith"})");
  // The outer blanks are trimmed from the name, and the inner one becomes a hyphen in the folder
  // name only: clientName keeps "Acme Traders". The 15th is no month end, so this creation needs
  // the confirmation set below.
  CreateEngagementArguments args = form("  Acme Traders ", "2025-06-15");
  args.year_end_confirmed = true;
  args.year_end_note = "  Aligned with the group  ";
  const auto created = create_engagement(args, "2025-07-01");
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(created->engagements, (std::vector<papers::EngagementEntry>{{"Acme Traders", "2025-06-15"}}));
  // Creating an engagement does not make it the current client.
  EXPECT_FALSE(created->current_client);
  // Comparing the whole text also fixes the order of the keys, the two-space indent and the lack
  // of a newline at the end.
  EXPECT_EQ(read_text(papers.engagements() / "Acme-Traders-2025-06-15" / "engagement.json"),
            "{\n"
            "  \"accountingSystem\": \"xero\",\n"
            "  \"clientName\": \"Acme Traders\",\n"
            "  \"framework\": \"ifrsForSmes\",\n"
            "  \"materiality\": {\n"
            "    \"clearlyTrivial\": \"174000.50\",\n"
            "    \"overall\": \"5800000\",\n"
            "    \"performance\": \"4640000\",\n"
            "    \"workingPaperRef\": \"10.60\"\n"
            "  },\n"
            "  \"preparedOn\": \"2025-07-01\",\n"
            "  \"preparer\": {\n"
            "    \"fullName\": \"Jo Smith\",\n"
            "    \"initials\": \"JS\"\n"
            "  },\n"
            "  \"revision\": 1,\n"
            "  \"yearEnd\": \"2025-06-15\",\n"
            "  \"yearEndConfirmation\": {\n"
            "    \"confirmedNonMonthEnd\": true,\n"
            "    \"note\": \"Aligned with the group\"\n"
            "  }\n"
            "}");
}

TEST_F(EngagementCommands, AConfirmedYearEndKeepsAnEmptyOrAShortenedNote) {
  CreateEngagementArguments args = form("Acme", "2025-06-15");
  args.year_end_confirmed = true;
  // No note is given, yet the confirmation block must be there with an empty one, since it records
  // that the date was confirmed.
  ASSERT_TRUE(create_engagement(args, "2025-07-01"));
  EXPECT_NE(read_text(papers.engagements() / "Acme-2025-06-15" / "engagement.json")
                .find("\"yearEndConfirmation\": {\n    \"confirmedNonMonthEnd\": true,\n    \"note\": \"\"\n  }"),
            std::string::npos);
  // 600 characters of two bytes each keep their first 500 characters.
  std::string note;
  for (int i = 0; i < 600; ++i) note += "\xc3\xa9";
  args = form("Beta", "2025-06-15");
  args.year_end_confirmed = true;
  args.year_end_note = note;
  ASSERT_TRUE(create_engagement(args, "2025-07-01"));
  // 500 characters of two bytes are 1000 bytes, hence the substr. A limit counted in bytes would
  // have kept only 250 characters. The closing quote in the searched text shows that nothing
  // follows them.
  EXPECT_NE(read_text(papers.engagements() / "Beta-2025-06-15" / "engagement.json")
                .find("\"note\": \"" + note.substr(0, 1000) + "\""),
            std::string::npos);
}

TEST_F(EngagementCommands, ClientsSharingAFolderAreRefusedAndAnEmptyFolderIsFilled) {
  // The slash and the colon are dropped from the folder name and the blank becomes a hyphen, so
  // this client and "AB Co" share one folder. The list still shows the name as it was entered.
  const auto first = create_engagement(form("A/B: Co"), "2025-07-01");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->engagements, (std::vector<papers::EngagementEntry>{{"A/B: Co", "2025-06-30"}}));
  const fs::path file = papers.engagements() / "AB-Co-2025-06-30" / "engagement.json";
  const std::string written = read_text(file);
  // The other name and the later date would both change the file if it were written again, so the
  // comparison below would notice.
  const auto second = create_engagement(form("AB Co"), "2025-07-02");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "A paper for this client and year end already exists. Open it instead of starting a new one.");
  EXPECT_EQ(read_text(file), written);

  // A folder with files but no `engagement.json` is not yet an engagement: creation goes ahead and
  // must leave the note in it.
  write_text(papers.engagements() / "Beta-2025-06-30" / "notes.txt", "kept");
  ASSERT_TRUE(create_engagement(form("Beta"), "2025-07-01"));
  EXPECT_TRUE(fs::exists(papers.engagements() / "Beta-2025-06-30" / "engagement.json"));
  EXPECT_EQ(read_text(papers.engagements() / "Beta-2025-06-30" / "notes.txt"), "kept");
}

TEST_F(EngagementCommands, CreationThroughTheBridgeRepliesWithTheList) {
  // Null for the two optional fields is taken as no answer, so the refusal is about the date and
  // not about the shape of the request.
  const auto answer = call("create_engagement",
                           R"({"clientName":"Acme","yearEnd":"2025-06-15","overall":"100","performance":"75",)"
                           R"("clearlyTrivial":"5","framework":"ifrs","accountingSystem":"sage",)"
                           R"("yearEndConfirmed":null,"yearEndNote":null})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, quoted("2025-06-15 is not a month-end date. Confirm that it is the entity's actual financial "
                                "year-end before continuing."));
  // Here the optional fields are left out altogether, which a month-end date allows.
  const auto created = call("create_engagement",
                            R"({"clientName":"Acme","yearEnd":"2025-06-30","overall":"100","performance":"75",)"
                            R"("clearlyTrivial":"5","framework":"ifrs","accountingSystem":"sage"})");
  ASSERT_TRUE(created.ok) << created.json;
  EXPECT_NE(created.json.find(R"("engagements":[{"clientName":"Acme","yearEnd":"2025-06-30"}]})"), std::string::npos);
}

// ---- Deleting -------------------------------------------------------------------------------

TEST_F(EngagementCommands, ThePreviewListsEveryFileLargestFirst) {
  const fs::path acme = papers.engagements() / "Acme-2025-06-30";
  // The JSON is 44 bytes long, so 2004 blanks bring the file to 2048 bytes. Blanks after the
  // object are still valid JSON.
  write_text(acme / "engagement.json", R"({"clientName":"Acme","yearEnd":"2025-06-30"})" + std::string(2048 - 44, ' '));
  write_text(acme / "notes" / "cover.txt", std::string(5 * 1024, 'x'));
  // This file and the next are equally large, so only the name decides between them. Names compare
  // as bytes, and upper case comes first.
  write_text(acme / "a.json", "12345");
  write_text(acme / "B.json", "12345");
  // An empty folder must add neither a row nor a count.
  fs::create_directories(acme / "empty");
  // The blank after "Acme" does not keep the folder from being found, but the reply repeats the
  // name as it was sent.
  const auto answer = call("preview_engagement_deletion", R"({"clientName":"Acme ","yearEnd":"2025-06-30"})");
  ASSERT_TRUE(answer.ok) << answer.json;
  // The total is 5120 + 2048 + 5 + 5 = 7178, over four files.
  EXPECT_EQ(answer.json, "{\"clientName\":\"Acme \",\"yearEnd\":\"2025-06-30\",\"folder\":\"" +
                             fs::canonical(acme).string() +
                             "\",\"files\":[{\"name\":\"notes/cover.txt\",\"bytes\":5120},"
                             "{\"name\":\"engagement.json\",\"bytes\":2048},{\"name\":\"B.json\",\"bytes\":5},"
                             "{\"name\":\"a.json\",\"bytes\":5}],\"fileCount\":4,\"totalBytes\":7178}");

  // A folder with no files at all can still be previewed: the answer is an empty list with zero
  // totals, not a refusal.
  fs::create_directories(papers.engagements() / "Empty-2025-06-30");
  const auto empty = preview_engagement_deletion("Empty", "2025-06-30");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->files.empty());
  EXPECT_EQ(empty->file_count, 0u);
  EXPECT_EQ(empty->total_bytes, 0u);
}

TEST_F(EngagementCommands, ALinkOutOfTheEngagementsFolderIsNeitherListedNorDeleted) {
  const fs::path outside = temp.path() / "outside";
  write_text(outside / "keep.txt", "keep");
  // The link has the name that client Out would lead to, but its target lies outside the
  // engagements folder. Both commands must refuse it by where it resolves.
  fs::create_symlink(outside, papers.engagements() / "Out-2025-06-30");
  const std::string refused =
      "That does not resolve to an engagement folder inside the Ledvik folder, so nothing was touched.";
  EXPECT_EQ(preview_engagement_deletion("Out", "2025-06-30").error(), refused);
  EXPECT_EQ(delete_engagement("Out", "2025-06-30").error(), refused);
  EXPECT_EQ(read_text(outside / "keep.txt"), "keep");
  // Nothing stands under this name, which gives a different sentence from a link that leads
  // outside.
  EXPECT_EQ(delete_engagement("Gone", "2025-06-30").error(), "There is no folder for that client in this Ledvik folder.");

  // A link inside an engagement is listed with its own size and removed as a link.
  const fs::path acme = papers.add_engagement("Acme-2025-06-30", "Acme", "2025-06-30");
  fs::create_symlink(outside, acme / "link");
  const auto preview = preview_engagement_deletion("Acme", "2025-06-30");
  ASSERT_TRUE(preview) << preview.error();
  // The two are `engagement.json` and the link itself. The file behind the link is not counted,
  // because the walk does not enter it.
  ASSERT_EQ(preview->file_count, 2u);
  EXPECT_EQ(preview->files[1].name, "link");
  // The size of a link is the length in bytes of the path it holds.
  EXPECT_EQ(preview->files[1].bytes, outside.string().size());
  ASSERT_TRUE(delete_engagement("Acme", "2025-06-30"));
  // symlink_status looks at the name itself and follows nothing, so a link left in its place would
  // be noticed too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(acme)));
  EXPECT_EQ(read_text(outside / "keep.txt"), "keep");
}

// `count` euro signs: three bytes of UTF-8 each.
std::string euros(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\xE2\x82\xAC";
  return text;
}

// Every entry below `folder`, relative to it, links not followed.
std::vector<std::string> entries_below(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    found.push_back(entry.path().lexically_relative(folder).string());
  }
  // The iterator gives entries in no fixed order, so sorting is what lets two listings be
  // compared. Only names are compared, not contents.
  std::sort(found.begin(), found.end());
  return found;
}

// A refused client name or year end is refused in words before any lock
// file or folder is made for it.
TEST_F(EngagementCommands, RefusedNamesLeaveNoLockFileOrFolder) {
  const std::string too_long(papers::engagement_name_too_long_message);
  const std::string no_folder = "There is no folder for that client in this Ledvik folder.";
  const std::string unsafe(papers::unsafe_engagement_name_message);
  struct Case {
    const char* what;
    bool create;
    std::string client;
    std::string year_end;
    std::string message;
  };
  // The 86 euro signs show that the limit is on bytes: with the year end added the folder name has
  // 97 characters but 269 bytes. The names with a NUL are built with an explicit length of 6,
  // since a plain literal would end at the NUL and become "Acme".
  const Case cases[] = {
      {"creating a client of 300 characters", true, std::string(300, 'A'), "2025-06-30", too_long},
      {"creating a client of 250 words", true, std::string(249, 'A') + " B", "2025-06-30", too_long},
      {"creating a client of 86 characters and 258 bytes", true, euros(86), "2025-06-30", too_long},
      {"creating with a NUL in the client", true, std::string("Acme\0x", 6), "2025-06-30", unsafe},
      {"deleting a client of 86 characters and 258 bytes", false, euros(86), "2025-06-30", too_long},
      {"deleting a client with no engagement", false, "Nobody", "2025-06-30", no_folder},
      {"deleting a client that begins with dots", false, "..Acme", "2025-06-30", no_folder},
      {"deleting a client of 300 characters", false, std::string(300, 'A'), "2025-06-30", too_long},
      {"deleting with a NUL in the client", false, std::string("Acme\0x", 6), "2025-06-30", unsafe},
      {"deleting with a year end that climbs out", false, "Acme", "../../x", unsafe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string message;
    if (c.create) {
      const auto created = create_engagement(form(c.client, c.year_end), "2025-07-01");
      // An unexpected success becomes a word that matches none of the expected sentences, so the
      // comparison reports it under the case's own label.
      message = created ? "created" : created.error();
    } else {
      const auto deleted = delete_engagement(c.client, c.year_end);
      message = deleted ? "deleted" : deleted.error();
    }
    EXPECT_EQ(message, c.message);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(papers.engagements())) {
      left.push_back(entry.path().lexically_relative(papers.engagements()).string());
    }
    // The folder starts empty and is checked after each case, so a lock file or folder is caught
    // at the case that left it.
    EXPECT_EQ(left, std::vector<std::string>{}) << "nothing is made in the engagements folder";
  }
}

// A create where a link stands in the engagement's place, or under a papers
// root whose store lock the system could not name, is refused in words and
// writes nothing, through the link or beside the root.
TEST_F(EngagementCommands, ACreateTheLocksCannotTakeWritesNothing) {
  fs::create_directories(temp.path() / "elsewhere");
  // The target exists, so a write through the link would succeed. It would show under `elsewhere`,
  // which the listings of the scratch folder cover.
  fs::create_directory_symlink(temp.path() / "elsewhere", papers.engagements() / "Acme-2025-06-30");
  // Taken once the link is in place, so that the link is part of both listings.
  const std::vector<std::string> before = entries_below(temp.path());
  const auto through_link = create_engagement(form(), "2025-07-01");
  EXPECT_EQ(through_link ? std::string("created") : through_link.error(), papers::engagement_unavailable_message);
  EXPECT_EQ(entries_below(temp.path()), before);

  // A name of 240 characters can still be made as a folder, so the root itself is there, and the
  // refusal comes from the longer name its lock would need.
  const fs::path long_root = temp.path() / std::string(240, 'L');
  fs::create_directories(long_root / "engagements");
  ScopedVariable root("LEDVIK_PAPERS_ROOT", long_root.string());
  // A new listing is needed because the long root has been added since the first one.
  const std::vector<std::string> beside = entries_below(temp.path());
  const auto under_long_root = create_engagement(form(), "2025-07-01");
  EXPECT_EQ(under_long_root ? std::string("created") : under_long_root.error(), papers::name_too_long_message);
  EXPECT_EQ(entries_below(temp.path()), beside);
}

TEST_F(EngagementCommands, DeletingTheCurrentClientKeepsItsFileAndAHeldLockRefuses) {
  const fs::path acme = papers.add_engagement("Acme-2025-06-30", "Acme", "2025-06-30");
  papers.add_engagement("Beta-2025-06-30", "Beta", "2025-06-30");
  ASSERT_TRUE(set_current_client("Acme", "2025-06-30"));
  const std::string recorded = read_text(current_client_file());
  {
    // The lock is held only inside these braces, so the deletion after them finds it free. It is
    // refused even though holder and caller are the same process.
    auto held = papers::open_engagement_locks(acme);
    ASSERT_TRUE(held) << held.error();
    EXPECT_EQ(delete_engagement("Acme", "2025-06-30").error(),
              "This engagement is being saved in another window. Wait for it to finish and try again.");
    // The refusal must come before anything is removed.
    EXPECT_TRUE(fs::exists(acme / "engagement.json"));
  }
  const auto answer = call("delete_engagement", R"({"clientName":"Acme","yearEnd":"2025-06-30"})");
  ASSERT_TRUE(answer.ok) << answer.json;
  // The file still names Acme, but Acme is no longer listed, so the reply leaves the current
  // client out.
  EXPECT_EQ(answer.json.find("currentClient"), std::string::npos);
  EXPECT_NE(answer.json.find(R"("engagements":[{"clientName":"Beta","yearEnd":"2025-06-30"}]})"), std::string::npos);
  EXPECT_FALSE(fs::exists(acme));
  // The deletion leaves the record as it was and does not clear it.
  EXPECT_EQ(read_text(current_client_file()), recorded);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup
