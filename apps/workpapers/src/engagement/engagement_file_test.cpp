/*
 * Runs the engagement file's reader and writer and the papers-root status against files in a
 * scratch home, checking both the answers and what is left on disk. Reading treats a missing file
 * as no engagement, moves damaged text aside to `.corrupt`, and leaves a whole but unusable object
 * where it is. Saving goes through the same distinctions: a good old file is copied to `.bak`, a
 * damaged one to `.corrupt`, and an unusable object blocks the save. The status tests also depend
 * on environment variables, which they set step by step between calls.
 */
#include "engagement/engagement_file.hpp"

#include <gtest/gtest.h>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;

// A record that reads without error and from which the failing cases are derived by small edits.
// Those edits rely on its exact spelling: it opens with a brace at index 0, holds `"ifrs"` once
// and ends in `,"revision":3}`.
constexpr std::string_view engagement_text =
    R"({"clientName":"Acme","yearEnd":"2026-02-28","framework":"ifrs","accountingSystem":"sage",)"
    R"("materiality":{"overall":"500000","performance":"375000","clearlyTrivial":"0","workingPaperRef":"10.60"},)"
    R"("preparer":{"initials":"AB","fullName":"A B"},"preparedOn":"2026-03-01","revision":3})";

// Ends each name with a semicolon, so comparing with `"engagement.json;"` proves both that the
// file is there and that nothing else is. Directory order is unspecified, so an exact comparison
// is dependable only where at most one entry is expected.
std::string file_names(const fs::path& folder) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + ";";
  return names;
}

TEST(EngagementFile, ReadsTheRecordOrNothing) {
  ScratchHome home("workpapers");
  // The reader is given the file's own path, so this folder can sit directly under the papers
  // root. The writer is given only the root and the record, so the tests that save ask
  // `engagement_folder` for the place instead.
  const fs::path file = home.papers() / "Acme 2026-02-28" / "engagement.json";
  auto missing = read_engagement_file(file);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(*missing, std::nullopt);

  write_text(file, engagement_text);
  auto read = read_engagement_file(file);
  // The outer result says that reading did not fail, the inner optional that there was an
  // engagement to read. Both must be checked before the record is used.
  ASSERT_TRUE(read.has_value());
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ((*read)->client_name, "Acme");
  EXPECT_EQ((*read)->framework, ReportingFramework::Ifrs);
  EXPECT_EQ((*read)->revision, 3u);

  // A folder of that name cannot be read as a file: no engagement, nothing moved.
  fs::remove(file);
  fs::create_directory(file);
  auto folder = read_engagement_file(file);
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, std::nullopt);
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(file_names(file.parent_path()), "engagement.json;");
}

TEST(EngagementFile, ADamagedFileIsSetAside) {
  ScratchHome home("workpapers");
  const fs::path folder = home.papers() / "Acme 2026-02-28";
  const fs::path file = folder / "engagement.json";
  struct Case {
    const char* name;
    std::string text;
  };
  // The cases share one folder that is not emptied between them, so from the second on each finds
  // the `.corrupt` of the case before and must replace it. The repeated member goes in at index 1,
  // just after the brace, giving `{"revision":1,"clientName":...,"revision":3}`: a repeat counts
  // as damage even though both values are well formed.
  const Case cases[] = {
      {"not JSON", "{\"clientName\":"},
      {"a second damaged file replaces the first copy", "not json at all"},
      {"a repeated member", std::string(engagement_text).insert(1, R"("revision":1,)")},
      {"no object", R"(["Acme","2026-02-28"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(file, c.text);
    auto read = read_engagement_file(file);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().code, "ENGAGEMENT_DECODE_FAILED");
    EXPECT_EQ(read.error().message,
              "The engagement file could not be read. It may be incomplete or damaged, so please save a new one "
              "rather than opening this one.");
    // `engagement.json` itself must be gone, and the next line checks that the copy set aside
    // holds the damaged text byte for byte, so the user can still recover something from it.
    EXPECT_EQ(file_names(folder), "engagement.json.corrupt;");
    EXPECT_EQ(read_text(folder / "engagement.json.corrupt"), c.text);
  }
}

// A whole object that lacks a member the workpapers need, or holds one in a
// form they do not take, is the user's file (the client file the README
// shows, with only a name and a year end): refused in words naming the
// member, left where it is as it is, and never written over.
TEST(EngagementFile, AWholeObjectItCannotUseIsRefusedByNameAndLeftAsItIs) {
  ScratchHome home("workpapers");
  // The record is valid, so when the save below is refused the cause can only be the file already
  // on disk.
  Engagement record = read_engagement_text(engagement_text, engagement_forms).value();
  const fs::path folder = papers::engagement_folder(home.papers(), "Acme", "2026-02-28").value();
  const fs::path file = folder / "engagement.json";
  struct Case {
    const char* name;
    std::string text;
    std::string reason;  // the part of the message that names what is wrong
  };
  // Each text must stay a complete JSON object, or it would count as damaged and be set aside.
  // `,"revision":3` is 13 characters, so cutting them leaves the closing brace, and `"ifrs"` with
  // its quotes is 6, the same as its replacement.
  const Case cases[] = {
      {"a client name and a year end only", R"({"clientName": "Acme", "yearEnd": "2026-02-28"})",
       "missing field `framework`"},
      {"no revision", std::string(engagement_text).replace(std::string(engagement_text).find(R"(,"revision":3)"), 13, ""),
       "missing field `revision`"},
      {"a framework in capitals", std::string(engagement_text).replace(std::string(engagement_text).find("\"ifrs\""), 6,
                                                                       "\"IFRS\""),
       "`IFRS`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from no folder, so the listing below shows only what this case's read and
    // save left behind.
    fs::remove_all(folder);
    write_text(file, c.text);
    auto read = read_engagement_file(file);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().code, "ENGAGEMENT_DECODE_FAILED");
    const std::string& message = read.error().message;
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins.
    EXPECT_EQ(message.rfind("The engagement file does not hold what this program needs (", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(
        "). It was left as it is: complete it in the Engagement Setup, then open the engagement again."))
        << message;
    // A save over it is refused too.
    auto written = write_engagement_file(home.papers(), record);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, "ENGAGEMENT_WRITE_FAILED");
    EXPECT_EQ(file_names(folder), "engagement.json;");
    EXPECT_EQ(read_text(file), c.text);
  }
}

struct StatusHome : ScratchHome {
  StatusHome() : ScratchHome("workpapers") {}
  [[nodiscard]] fs::path legacy() const { return root() / "data" / "com.ledvik.workpapers"; }
  // Works the status out anew on each call, so a test can change the environment or the folders
  // and ask the same home again.
  [[nodiscard]] Result<PapersRootStatus, CommandError> status() const {
    return workpapers_papers_root_status(documents(), legacy());
  }
};

TEST(PapersRootStatus, ReportsTheRootAndTheLaunchValues) {
  // The expected text below has null for both launch values, which holds only if the test process
  // starts without a launch client and year end.
  ASSERT_EQ(core::launch_override(), std::nullopt);
  StatusHome home;
  auto status = home.status();
  ASSERT_TRUE(status.has_value());
  // The paths are pasted into the expected JSON without escaping, so the comparison needs scratch
  // paths free of quotes, backslashes and control characters.
  EXPECT_EQ(records::to_compact_text(*status).value(),
            R"({"configured":true,"root":")" + (home.documents() / "Ledvik").string() + R"(","suggestedDefault":")" +
                (home.documents() / "Ledvik").string() + R"(","legacyRoot":")" + home.legacy().string() +
                R"(","legacyHasPapers":false,"migrationNotice":null,"launchClient":null,"launchYearEnd":null})");

  // Every member is written, an absent one as null.
  EXPECT_EQ(records::to_compact_text(PapersRootStatus{false, std::nullopt, "/d", "", false, {}, {}, {}}).value(),
            R"({"configured":false,"root":null,"suggestedDefault":"/d","legacyRoot":"","legacyHasPapers":false,)"
            R"("migrationNotice":null,"launchClient":null,"launchYearEnd":null})");

  set_env("LEDVIK_ENGAGEMENT_CLIENT", "Acme");
  set_env("LEDVIK_ENGAGEMENT_YEAR_END", "");
  // The variables are set from the lowest rank to the highest and the earlier ones stay set. The
  // root therefore moves from `rr` to `wp` to the papers folder only if each new variable outranks
  // those before it.
  set_env("LEDVIK_RR_HOME", (home.root() / "rr").string());
  status = home.status();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->launch_client, std::optional<std::string>("Acme"));
  EXPECT_EQ(status->launch_year_end, std::nullopt) << "an empty variable is not set";
  EXPECT_EQ(status->root, (home.root() / "rr").string());
  // The workpapers' own home variable comes before the records review's,
  // LEDVIK_PAPERS_ROOT before both.
  set_env("LEDVIK_WORKPAPERS_HOME", (home.root() / "wp").string());
  EXPECT_EQ(home.status()->root, (home.root() / "wp").string());
  set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
  EXPECT_EQ(home.status()->root, home.papers().string());
}

TEST(PapersRootStatus, CountsOnlyRealLegacyFolders) {
  StatusHome home;
  const fs::path engagements = home.legacy() / "engagements";
  const auto has_papers = [&] { return home.status().value().legacy_has_papers; };
  EXPECT_FALSE(has_papers()) << "no legacy folder";
  write_text(engagements / "notes.txt", "files only");
  EXPECT_FALSE(has_papers());
  fs::create_directories(home.root() / "elsewhere");
  // `notes.txt` is still there, so the folder now holds a file and a link, and neither counts as
  // papers. `remove_all` below deletes the link without following it.
  fs::create_directory_symlink(home.root() / "elsewhere", engagements / "linked");
  EXPECT_FALSE(has_papers()) << "a link to a folder";
  // A folder that cannot be listed (a file in place of `engagements`).
  fs::remove_all(engagements);
  write_text(engagements, "not a folder");
  EXPECT_FALSE(has_papers());
  fs::remove(engagements);
  fs::create_directories(engagements / "Acme 2026-02-28");
  EXPECT_TRUE(has_papers());
}

TEST(PapersRootStatus, ADamagedSettingIsPapersRootUnavailable) {
  StatusHome home;
  write_text(home.settings_file(), "{damaged");
  // A setting that exists but cannot be parsed must be an error. Falling back to the suggested
  // default would show the user an empty root while their papers sit elsewhere.
  auto status = home.status();
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().code, "PAPERS_ROOT_UNAVAILABLE");
  EXPECT_EQ(status.error().message,
            "The saved Ledvik folder setting cannot be read. Choose the existing Ledvik folder again in Ledvik Audit "
            "before continuing.");
}

// The writer over each state of the folder: what is kept, set aside or refused.
TEST(EngagementFileWriter, NeverLosesTheLastGoodFile) {
  ScratchHome home("workpapers");
  Engagement record = read_engagement_text(engagement_text, engagement_forms).value();
  // The old files below carry revision 3, so a 4 in the file shows that the save took place.
  record.revision = 4;
  const fs::path folder = papers::engagement_folder(home.papers(), "Acme", "2026-02-28").value();
  const fs::path file = folder / "engagement.json";
  const std::string new_bytes = *json::to_pretty_text(engagement_to_value(record));

  // A new folder: made, the record written, no backup.
  ASSERT_TRUE(write_engagement_file(home.papers(), record));
  EXPECT_EQ(read_text(file), new_bytes);
  EXPECT_EQ(file_names(folder), "engagement.json;");

  struct Case {
    const char* name;
    std::string old_bytes;
    // An empty optional here, as in `corrupt`, expects that there is no such file to read.
    std::optional<std::string> backup;   // the .bak afterwards
    std::optional<std::string> corrupt;  // the .corrupt afterwards
  };
  // The old bytes end up in exactly one of the two copies. Damaged text must not go to `.bak`,
  // since that name is kept for a file that could be read.
  const Case cases[] = {
      {"over a good file", std::string(engagement_text), std::string(engagement_text), std::nullopt},
      {"over a damaged file", "{\"clientName\":", std::nullopt, "{\"clientName\":"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    write_text(file, c.old_bytes);
    ASSERT_TRUE(write_engagement_file(home.papers(), record));
    EXPECT_EQ(read_text(file), new_bytes);
    EXPECT_EQ(read_text(folder / "engagement.json.bak"), c.backup);
    EXPECT_EQ(read_text(folder / "engagement.json.corrupt"), c.corrupt);
  }

  // A backup that cannot be written stops the save before anything changes.
  const auto read_only = [](const fs::path& bak) {
    write_text(bak, "kept");
    fs::permissions(bak, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  };
  const auto a_folder = [](const fs::path& bak) { fs::create_directory(bak); };
  // Lambdas without captures convert to plain function pointers, which lets two of different types
  // stand in one list. Each makes the backup path unwritable in its own way.
  for (const auto& [name, block] : {std::pair<const char*, void (*)(const fs::path&)>{"read-only", read_only},
                                    std::pair<const char*, void (*)(const fs::path&)>{"a folder", a_folder}}) {
    SCOPED_TRACE(name);
    fs::remove_all(folder);
    write_text(file, engagement_text);
    block(folder / "engagement.json.bak");
    auto refused = write_engagement_file(home.papers(), record);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "ENGAGEMENT_WRITE_FAILED");
    EXPECT_EQ(refused.error().message,
              "The engagement could not be saved. Please try saving again, and if it keeps failing, keep the file "
              "you were working from.");
    // The old text is still in place, which shows that the backup is tried before the engagement
    // file is touched.
    EXPECT_EQ(read_text(file), std::string(engagement_text));
    // Adds the owner's rights to those already set, so the block does not outlast this pass.
    fs::permissions(folder / "engagement.json.bak", fs::perms::owner_all, fs::perm_options::add);
  }

  // A folder that cannot be made: a file stands where it goes.
  fs::remove_all(home.papers() / "engagements");
  write_text(home.papers() / "engagements", "a file where the folder goes");
  auto no_folder = write_engagement_file(home.papers(), record);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().code, "ENGAGEMENT_WRITE_FAILED");

  // No conflict is played out here. Only the ready-made error is checked: its code differs from
  // `ENGAGEMENT_WRITE_FAILED`, so a caller can tell a stale revision from a failed save.
  EXPECT_EQ(stale_engagement_error().code, "ENGAGEMENT_REVISION_CONFLICT");
  EXPECT_EQ(stale_engagement_error().message,
            "This engagement has been changed since you opened it. Please open the latest version before continuing.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
