/*
 * Runs the engagement commands through dispatch against scratch homes and checks three things
 * together: the answer, its failure code and words, and what is left on disk. A typical test
 * points the papers variable at its home, writes files straight into an engagement folder, sends a
 * command, then reads the files back, because a refusal must also leave stored work as it was.
 * Arguments are built by the shared fixtures, and expected messages come from the same error
 * functions the commands use. The case with an unreadable file runs in a process of its own.
 */
#include "commands/engagement_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_fixtures.hpp"
#include "ledvik/core/testing/permissions_bind.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;

// A missing member and one that is not an unsigned number both give nothing, so comparing with an
// expected number fails the check instead of reading through a null pointer.
std::optional<std::uint64_t> member_number(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  if (member == nullptr || member->as_unsigned() == nullptr) return std::nullopt;
  return *member->as_unsigned();
}

// A file that is missing, is not strict JSON or has no usable revision gives nothing, which never
// equals an expected revision.
std::optional<unsigned> stored_revision(const fs::path& file) {
  auto value = json::read_strict_json_value(read_text(file).value_or(""));
  if (!value) return std::nullopt;
  auto revision = member_number(*value, "revision");
  if (!revision) return std::nullopt;
  return static_cast<unsigned>(*revision);
}

// Begins with a comma because it is joined on behind members the fixture has already written.
constexpr const char* kConfirmation = R"(,"yearEndConfirmation":{"confirmedNonMonthEnd":true,"note":"52-week year"})";

// ---- create_engagement -------------------------------------------------------------

TEST(CreateEngagement, StoresRevisionOneWhateverTheArgumentCarries) {
  ScratchHome home;
  home.use_papers_variable();
  // The argument claims revision 7, yet both the reply and the file must say 1.
  Answer created = dispatch("create_engagement", engagement_args(engagement_json("Acme Trading", "2025-02-28", 7)));
  ASSERT_TRUE(created.ok) << created.json;
  // The reply is the record as stored, compact, in declaration order.
  EXPECT_EQ(created.json.rfind(R"({"clientName":"Acme Trading","yearEnd":"2025-02-28","framework":"ifrs",)", 0), 0u)
      << created.json;
  EXPECT_EQ(member_number(reply_value(created), "revision"), 1u);
  const fs::path folder = home.folder("Acme-Trading-2025-02-28");
  EXPECT_EQ(stored_revision(folder / "engagement.json"), 1u);
  // A first write has no earlier file to keep, so no backup may appear.
  EXPECT_FALSE(fs::exists(folder / "engagement.json.bak"));
}

TEST(CreateEngagement, RefusesWhereAnEngagementIsStoredOrCannotBeRead) {
  struct Case {
    const char* name;
    std::string stored;  // the engagement.json already in Acme's folder
    const char* code;
    std::string message;
  };
  // Acme's folder holding Beta's record is told apart from a plain duplicate: it gets its own code
  // and a message naming both engagements.
  const Case cases[] = {
      {"a readable one", engagement_json("Acme", "2025-02-28", 3), "ENGAGEMENT_REVISION_CONFLICT",
       engagement_already_exists().message},
      {"another client's", engagement_json("Beta", "2024-06-30", 3), "ENGAGEMENT_IDENTITY_CONFLICT",
       identity_conflict("Beta", "2024-06-30", "Acme", "2025-02-28").message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    home.use_papers_variable();
    const fs::path file = home.folder("Acme-2025-02-28") / "engagement.json";
    write_text(file, c.stored);
    Answer refused = dispatch("create_engagement", engagement_args(engagement_json("Acme", "2025-02-28")));
    EXPECT_EQ(failure_code(refused), c.code);
    EXPECT_EQ(failure_message(refused), c.message);
    // Comparing the full text, not just the revision, shows that the refused create did not even
    // rewrite the file with equal content.
    EXPECT_EQ(read_text(file), c.stored);
    EXPECT_FALSE(fs::exists(file.parent_path() / "engagement.json.bak"));
  }
}

// A client name or year end too long to name a folder is refused in words
// before any folder or lock file is made for it.
TEST(CreateEngagement, ANameTooLongForAFolderIsRefusedWithNothingMade) {
  for (const auto& [client, year_end] : {std::pair<std::string, std::string>{std::string(300, 'A'), "2025-02-28"},
                                         std::pair<std::string, std::string>{"Acme", std::string(300, '9')}}) {
    ScratchHome home;
    home.use_papers_variable();
    // Made beforehand because is_empty throws for a path that does not exist, and so that a stray
    // engagement folder or lock file would show up inside it.
    fs::create_directories(home.papers() / "engagements");
    Answer refused = dispatch("create_engagement", engagement_args(engagement_json(client, year_end)));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(failure_code(refused), "PATH_NOT_PERMITTED") << refused.json;
    EXPECT_TRUE(fs::is_empty(home.papers() / "engagements")) << "no folder and no lock file";
  }
}

// Every file and folder below `folder`, links not followed.
std::vector<fs::path> tree_of(const fs::path& folder) {
  // Directory order is unspecified, so the paths are sorted to make two snapshots comparable. Only
  // names are collected: a file whose content changed would not be noticed. An error ends the walk
  // and keeps what was found so far.
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Each command that writes into an engagement folder named by the page
// refuses a name it cannot use in words, with no folder, lock file or
// `.locks` folder made anywhere.
TEST(EngagementCommands, RefusedNamesAreRefusedInWordsWithNothingMade) {
  std::string euros;
  // Each euro sign takes 3 bytes, so 86 of them make 258. That is over the usual limit of 255
  // bytes for a file name although the character count is far below it, which shows that length
  // must be judged in bytes.
  for (int i = 0; i < 86; ++i) euros += "\xE2\x82\xAC";  // 86 characters, 258 bytes
  const std::string generic = program_kit::path_not_permitted().message;
  struct Name {
    const char* what;
    std::string client;
    std::string year_end;
    bool long_root;  // a papers root whose store lock name the system cannot take
    bool link;       // a link where the engagement's folder belongs
    std::string code;
    std::string message;
  };
  // The client with a NUL is built with an explicit length of 12 (4 + 1 + 7), since a string made
  // from the bare literal would end at Acme. The two name lengths and the long root expect their
  // own messages; the other rows expect the generic one.
  const Name names[] = {
      {"a year end that climbs out", "Acme", "../../x", false, false, "PATH_NOT_PERMITTED", generic},
      {"a NUL in the client", std::string("Acme\0Trading", 12), "2025-02-28", false, false, "PATH_NOT_PERMITTED",
       generic},
      {"a client of 300 characters", std::string(300, 'A'), "2025-02-28", false, false, "PATH_NOT_PERMITTED",
       std::string(papers::engagement_name_too_long_message)},
      {"a client of 258 bytes", euros, "2025-02-28", false, false, "PATH_NOT_PERMITTED",
       std::string(papers::engagement_name_too_long_message)},
      {"a link where the folder belongs", "Acme", "2025-02-28", false, true, "PATH_NOT_PERMITTED", generic},
      {"a papers root of 240 bytes", "Acme", "2025-02-28", true, false, "PATH_NOT_PERMITTED",
       std::string(papers::name_too_long_message)},
  };
  // A plain function pointer is enough because the lambdas capture nothing. It lets each command
  // shape the same client and year end into the arguments it expects.
  struct Command {
    const char* name;
    std::string (*args)(const std::string& client, const std::string& year_end);
  };
  const Command commands[] = {
      {"create_engagement",
       [](const std::string& c, const std::string& y) { return engagement_args(engagement_json(c, y)); }},
      {"save_engagement",
       [](const std::string& c, const std::string& y) { return engagement_args(engagement_json(c, y)); }},
      {"save_paper", [](const std::string& c, const std::string& y) { return save_paper_args(c, y, paper_json(0)); }},
      {"start_new_paper_after_damage", [](const std::string& c, const std::string& y) { return client_args(c, y); }},
      {"restore_paper_from_backup", [](const std::string& c, const std::string& y) { return client_args(c, y); }},
  };
  // Five commands by six names make 30 runs, each in a new home, so what one run leaves behind
  // cannot affect the next.
  for (const Command& command : commands) {
    for (const Name& name : names) {
      SCOPED_TRACE(std::string(command.name) + ", " + name.what);
      ScratchHome home;
      // A folder name of 240 bytes can still be created, which the setup below relies on; it is
      // the longer lock name derived from it that does not fit.
      const fs::path root = name.long_root ? home.documents() / std::string(240, 'L') : home.papers();
      fs::create_directories(root / "engagements");
      // Set by hand because the long root is not the home's usual papers folder.
      set_env("LEDVIK_PAPERS_ROOT", root.string());
      fs::create_directories(home.root() / "elsewhere");
      // The link leads to a real, existing folder, so the refusal is due to its being a link and
      // not to a missing target.
      if (name.link) fs::create_directory_symlink(home.root() / "elsewhere", root / "engagements" / "Acme-2025-02-28");
      // Taken after the whole setup, and over the whole home instead of the papers root alone, so
      // that something made by a year end such as ../../x would be seen as well.
      const std::vector<fs::path> before = tree_of(home.root());
      Answer refused = dispatch(command.name, command.args(name.client, name.year_end));
      EXPECT_FALSE(refused.ok);
      EXPECT_EQ(failure_code(refused), name.code) << refused.json;
      EXPECT_EQ(failure_message(refused), name.message);
      EXPECT_EQ(tree_of(home.root()), before) << "no folder, lock file or .locks folder is made";
    }
  }
  // An engagement save of one that is not stored makes no lock file for it.
  ScratchHome home;
  // The loop left the variable set to the root of its last run, so it is pointed at this new home
  // before the next command.
  home.use_papers_variable();
  fs::create_directories(home.papers() / "engagements");
  Answer missing = dispatch("save_engagement", engagement_args(engagement_json("Nobody", "2025-02-28")));
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(failure_code(missing), "ENGAGEMENT_REVISION_CONFLICT") << missing.json;
  EXPECT_TRUE(fs::is_empty(home.papers() / "engagements")) << "no lock file or .locks folder";
}

TEST(CreateEngagement, ADamagedFileIsSetAsideThenTheNextCreateStartsAgain) {
  ScratchHome home;
  home.use_papers_variable();
  const fs::path folder = home.folder("Acme-2025-02-28");
  // Each half would be fine alone; the repeated clientName key is what the strict reader refuses,
  // and that makes the file count as damaged.
  write_text(folder / "engagement.json", R"({"clientName":"Acme","clientName":"Acme"})");
  Answer refused = dispatch("create_engagement", engagement_args(engagement_json("Acme", "2025-02-28")));
  EXPECT_EQ(failure_code(refused), "ENGAGEMENT_DECODE_FAILED");
  EXPECT_EQ(failure_message(refused), engagement_unreadable().message);
  // The damaged text is kept byte for byte under the new name, so nothing is lost when a later
  // create writes a fresh file.
  EXPECT_EQ(read_text(folder / "engagement.json.corrupt"), R"({"clientName":"Acme","clientName":"Acme"})");
  // save finds nothing to save over; create starts at revision 1.
  EXPECT_EQ(failure_code(dispatch("save_engagement", engagement_args(engagement_json("Acme", "2025-02-28")))),
            "ENGAGEMENT_REVISION_CONFLICT");
  // The argument says 9, but with the damaged file out of the way this is a first create again and
  // starts at 1.
  EXPECT_TRUE(dispatch("create_engagement", engagement_args(engagement_json("Acme", "2025-02-28", 9))).ok);
  EXPECT_EQ(stored_revision(folder / "engagement.json"), 1u);
}

TEST(CreateEngagement, AFolderOfTheFileNameIsNotReplaced) {
  ScratchHome home;
  home.use_papers_variable();
  const fs::path file = home.folder("Acme-2025-02-28") / "engagement.json";
  // The inner folder makes the directory non-empty, so its survival shows that the directory was
  // neither removed nor swapped for a file.
  fs::create_directories(file / "kept");
  EXPECT_EQ(failure_code(dispatch("create_engagement", engagement_args(engagement_json("Acme", "2025-02-28")))),
            "ENGAGEMENT_WRITE_FAILED");
  EXPECT_TRUE(fs::is_directory(file / "kept"));
}

// Returns void because a fatal gtest assertion leaves its function with a plain return. Meant to
// run through in_fresh_process.
void create_refuses_over_a_file_it_cannot_read() {
  ScratchHome home;
  home.use_papers_variable();
  const fs::path file = home.folder("Acme-2025-02-28") / "engagement.json";
  const std::string stored = engagement_json("Acme", "2025-02-28", 5);
  write_text(file, stored);
  // With no permission bits the file exists but cannot be read, which is a different case from a
  // missing one.
  fs::permissions(file, fs::perms::none);
  {
    // Taken before the first command, so the workers started for it bind too.
    ledvik::testing::PermissionsBind bind;
    ASSERT_TRUE(bind.ok()) << bind.error();
    // Taking unreadable for missing would let the create write revision 1 over the stored revision
    // 5, so it has to fail instead.
    EXPECT_EQ(failure_code(dispatch("create_engagement", engagement_args(engagement_json("Acme", "2025-02-28")))),
              "ENGAGEMENT_WRITE_FAILED");
    // Reads keep "no engagement".
    EXPECT_EQ(failure_message(dispatch("open_engagement_by_client", client_args("Acme", "2025-02-28"))),
              no_saved_paper().message);
  }
  // Permission is given back so that the check below can read the file and compare its text.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_text(file), stored);
  // Not being able to read a file says nothing about its content, so it must not be set aside as
  // damaged.
  EXPECT_FALSE(fs::exists(file.parent_path() / "engagement.json.corrupt"));
}

TEST(CreateEngagement, AFileThatCannotBeReadIsWriteFailedAndIntact) {
  // In a shared process an earlier test could already have started the workers, and those would
  // not be bound by the permissions set up inside the function.
  in_fresh_process(create_refuses_over_a_file_it_cannot_read);
}

TEST(CreateEngagement, AYearEndThatCannotFormAFolderMakesNoFolder) {
  ScratchHome home;
  const fs::path root = home.use_papers_variable();
  // A slash would split the folder name into several levels. Both spellings must be refused by the
  // two writing commands and by the open alike.
  for (const char* year_end : {"2025/02/28", "2025:02:28"}) {
    SCOPED_TRACE(year_end);
    for (const char* command : {"create_engagement", "save_engagement"}) {
      EXPECT_EQ(failure_code(dispatch(command, engagement_args(engagement_json("Acme", year_end)))),
                "PATH_NOT_PERMITTED");
    }
    EXPECT_EQ(failure_code(dispatch("open_engagement_by_client", client_args("Acme", year_end))), "PATH_NOT_PERMITTED");
  }
  // Even the parent folder is absent, so the refusal came before any directory was created.
  EXPECT_FALSE(fs::exists(root / "engagements"));
}

// ---- save_engagement ----------------------------------------------------------------

TEST(SaveEngagement, StoresTheNextRevisionOnceAndKeepsThePreviousFile) {
  ScratchHome home;
  home.use_papers_variable();
  const fs::path folder = home.folder("Acme-2025-02-28");
  // Written by the set-up program, with a key only it knows.
  const std::string setup = engagement_json("Acme", "2025-02-28", 4, R"(,"setupOnly":{"a":1})");
  write_text(folder / "engagement.json", setup);

  // The sent revision 4 equals the stored one, which the save requires. The extra pageOnly key
  // mirrors setupOnly in the file, so one save shows that unknown keys from either side are left
  // out.
  const std::string request = engagement_args(engagement_json("Acme", "2025-02-28", 4, R"(,"pageOnly":1)"));
  Answer saved = dispatch("save_engagement", request);
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(member_number(reply_value(saved), "revision"), 5u);
  EXPECT_EQ(stored_revision(folder / "engagement.json"), 5u);
  // The backup is the earlier file as it was, so a key dropped from the new record can still be
  // found there.
  EXPECT_EQ(read_text(folder / "engagement.json.bak"), setup);
  // Exactly the record's keys are written; the others are gone.
  const std::string stored = read_text(folder / "engagement.json").value_or("");
  EXPECT_EQ(stored.find("setupOnly"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("pageOnly"), std::string::npos) << stored;

  // The same request again is stale.
  Answer again = dispatch("save_engagement", request);
  EXPECT_EQ(failure_code(again), "ENGAGEMENT_REVISION_CONFLICT");
  EXPECT_EQ(failure_message(again), revision_conflict().message);
  EXPECT_EQ(read_text(folder / "engagement.json"), stored);
}

TEST(SaveEngagement, KeepsTheStoredYearEndConfirmationEitherWay) {
  struct Case {
    const char* name;
    const char* stored_more;
    const char* sent_more;
    bool confirmation_after;
  };
  // The two rows are mirror images: in each the result follows the file and not the request, so a
  // page can neither add a confirmation through a save nor lose one by leaving it out.
  const Case cases[] = {
      {"sent but none stored", "", kConfirmation, false},
      {"stored but none sent", kConfirmation, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    home.use_papers_variable();
    const fs::path file = home.folder("Acme-2025-02-28") / "engagement.json";
    write_text(file, engagement_json("Acme", "2025-02-28", 2, c.stored_more));
    Answer saved = dispatch("save_engagement", engagement_args(engagement_json("Acme", "2025-02-28", 2, c.sent_more)));
    ASSERT_TRUE(saved.ok) << saved.json;
    // Reply and file are checked separately, since a reply could show one state while the file
    // holds another.
    EXPECT_EQ(reply_value(saved).find("yearEndConfirmation") != nullptr, c.confirmation_after) << saved.json;
    EXPECT_EQ(read_text(file).value_or("").find("52-week year") != std::string::npos, c.confirmation_after);
  }
}

TEST(SaveEngagement, NothingStoredIsARevisionConflictAndMakesNoFolder) {
  ScratchHome home;
  const fs::path root = home.use_papers_variable();
  // Sending revision 0 does not turn a save into a create: with nothing stored there is no
  // revision to match.
  EXPECT_EQ(failure_code(dispatch("save_engagement", engagement_args(engagement_json("Acme", "2025-02-28", 0)))),
            "ENGAGEMENT_REVISION_CONFLICT");
  EXPECT_FALSE(fs::exists(root / "engagements" / "Acme-2025-02-28"));
}

TEST(SaveEngagement, ALockHeldInThisProcessIsARevisionConflict) {
  ScratchHome home;
  home.use_papers_variable();
  const fs::path folder = home.folder("Acme-2025-02-28");
  write_text(folder / "engagement.json", engagement_json("Acme", "2025-02-28", 1));
  // Holds the same locks a save would need, standing in for another command that is still at work
  // on this folder.
  auto held = papers::open_engagement_locks(folder);
  ASSERT_TRUE(held) << held.error();
  // The revision matches, so the lock alone causes the refusal. It carries the same code as a
  // stale revision.
  EXPECT_EQ(failure_code(dispatch("save_engagement", engagement_args(engagement_json("Acme", "2025-02-28", 1)))),
            "ENGAGEMENT_REVISION_CONFLICT");
  EXPECT_EQ(failure_code(dispatch("create_engagement", engagement_args(engagement_json("Acme", "2025-02-28", 1)))),
            "ENGAGEMENT_REVISION_CONFLICT");
  held->release();
  // The identical request now succeeds, which also shows that the refused attempts left revision 1
  // in place.
  EXPECT_TRUE(dispatch("save_engagement", engagement_args(engagement_json("Acme", "2025-02-28", 1))).ok);
}

// ---- open_engagement_by_client -----------------------------------------------------------

TEST(OpenEngagementByClient, FindsTheFolderOfTheSameNameWhateverTheSpacingOrSlashes) {
  ScratchHome home;
  home.use_papers_variable();
  write_text(home.folder("Acme-Partners-2025-02-28") / "engagement.json", engagement_json("Acme Partners", "2025-02-28"));
  // The four spellings lead to the one folder Acme-Partners-2025-02-28: runs of spaces, and a
  // slash with a space beside it, end up as a single dash.
  for (const char* client : {"Acme Partners", "Acme   Partners", "Acme /Partners", " Acme / Partners "}) {
    SCOPED_TRACE(client);
    Answer opened = dispatch("open_engagement_by_client", client_args(client, "2025-02-28"));
    ASSERT_TRUE(opened.ok) << opened.json;
    // The reply carries the client name as stored, not the spelling used to ask for it. A search
    // from position 0 with rfind can match only at the start, so this is a prefix test.
    EXPECT_EQ(opened.json.rfind(R"({"clientName":"Acme Partners","yearEnd":"2025-02-28",)", 0), 0u) << opened.json;
  }
  // A slash between two letters joins them: another folder.
  Answer missing = dispatch("open_engagement_by_client", client_args("Acme/Partners", "2025-02-28"));
  EXPECT_EQ(failure_code(missing), "ENGAGEMENT_DECODE_FAILED");
  EXPECT_EQ(failure_message(missing), no_saved_paper().message);
}

// ---- open_engagement --------------------------------------------------------------------

TEST(OpenEngagement, OpensOnlyAnEngagementInsideThePapersRootAndItsOwnFolder) {
  ScratchHome home;
  const fs::path root = home.use_papers_variable();
  const fs::path acme = home.folder("Acme-2025-02-28");
  const fs::path beta = home.folder("Beta-2025-02-28");
  write_text(acme / "engagement.json", engagement_json("Acme", "2025-02-28"));
  write_text(acme / "paper.json", R"({"reference":"10.70"})");
  fs::create_directories(root / "engagements" / "Empty-2025-02-28");
  // Copied into Beta's folder.
  write_text(beta / "engagement.json", engagement_json("Acme", "2025-02-28"));
  // Lies beside the papers root and not below it, with a record that would be valid in its proper
  // place.
  const fs::path outside = home.root() / "elsewhere" / "Acme-2025-02-28";
  write_text(outside / "engagement.json", engagement_json("Acme", "2025-02-28"));
  // Gives a path that reads as if it were inside the papers root but resolves to the folder
  // outside it.
  fs::create_directory_symlink(home.root() / "elsewhere", root / "engagements" / "Linked");

  struct Case {
    std::string path;
    const char* code;  // nullptr: opens Acme
    std::string message;
  };
  const std::string no_engagement = no_engagement_at_location().message;
  // The path with .. would lead back to Acme's own folder and is refused all the same. For
  // not-yet.json the nearest existing part is Acme's folder, so the path is permitted and the read
  // then finds no file. The empty path has no existing part at all and is therefore not permitted.
  const Case cases[] = {
      {acme.string(), nullptr, ""},
      {(acme / "engagement.json").string(), nullptr, ""},
      {(acme / ".." / "Acme-2025-02-28").string(), "PATH_NOT_PERMITTED", path_not_permitted().message},
      {outside.string(), "PATH_NOT_PERMITTED", path_not_permitted().message},
      {(root / "engagements" / "Linked" / "Acme-2025-02-28").string(), "PATH_NOT_PERMITTED",
       path_not_permitted().message},
      {(root / "engagements" / "Empty-2025-02-28").string(), "ENGAGEMENT_DECODE_FAILED", no_engagement},
      {(acme / "not-yet.json").string(), "ENGAGEMENT_DECODE_FAILED", no_engagement},
      {(beta / "engagement.json").string(), "ENGAGEMENT_IDENTITY_CONFLICT",
       file_folder_mismatch("Acme", "2025-02-28").message},
      {beta.string(), "ENGAGEMENT_IDENTITY_CONFLICT", file_folder_mismatch("Acme", "2025-02-28").message},
      // A file that is not an engagement stays where it is.
      {(acme / "paper.json").string(), "ENGAGEMENT_DECODE_FAILED", engagement_unreadable().message},
      {"", "PATH_NOT_PERMITTED", path_not_permitted().message},
  };
  // The cases share one home and run in order, so a file moved by one of them would also disturb
  // those after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Answer opened = dispatch("open_engagement", path_args(c.path));
    if (c.code == nullptr) {
      ASSERT_TRUE(opened.ok) << opened.json;
      EXPECT_EQ(opened.json.rfind(R"({"clientName":"Acme","yearEnd":"2025-02-28",)", 0), 0u) << opened.json;
      continue;
    }
    EXPECT_EQ(failure_code(opened), c.code);
    EXPECT_EQ(failure_message(opened), c.message);
  }
  // Nothing was renamed or set aside.
  EXPECT_EQ(read_text(acme / "paper.json"), R"({"reference":"10.70"})");
  EXPECT_EQ(read_text(beta / "engagement.json"), engagement_json("Acme", "2025-02-28"));
  for (const fs::path& folder : {acme, beta}) {
    EXPECT_FALSE(fs::exists(folder / "engagement.json.corrupt")) << folder;
  }
  // A path holding a NUL names no place.
  EXPECT_EQ(dispatch("open_engagement", R"({"path":"/a\u0000/engagement.json"})").json,
            nul_path_refusal("open_engagement"));
}

TEST(OpenEngagement, ADamagedEngagementFileChosenIsSetAsideInItsFolder) {
  ScratchHome home;
  home.use_papers_variable();
  const fs::path acme = home.folder("Acme-2025-02-28");
  // An array cut short is not valid JSON, so the file counts as damaged and not merely as the
  // wrong kind of record.
  write_text(acme / "engagement.json", "[1,");
  // Choosing the folder stands for the engagement.json inside it, so the damaged file is reached
  // without being named.
  EXPECT_EQ(failure_code(dispatch("open_engagement", path_args(acme))), "ENGAGEMENT_DECODE_FAILED");
  EXPECT_EQ(read_text(acme / "engagement.json.corrupt"), "[1,");
  // The file was moved and not copied, so its old name is free for a new engagement.
  EXPECT_FALSE(fs::exists(acme / "engagement.json"));
}

TEST(OpenEngagement, AFileOutsideAnEngagementsFolderIsNotCheckedAgainstItsFolder) {
  ScratchHome home;
  const fs::path root = home.use_papers_variable();
  // The folder name copies does not match Acme and its year end. It opens because its parent is
  // the papers root itself, and the match is required only directly under engagements.
  write_text(root / "copies" / "engagement.json", engagement_json("Acme", "2025-02-28"));
  EXPECT_TRUE(dispatch("open_engagement", path_args(root / "copies")).ok);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
