// Finding the audit programs and starting them for a client, through the
// real dispatcher: the lookup rule, the launch's environment and streams,
// the client and folder refusals, the locks, and the availability list.

#include "launch/tool_launch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "testing/setup_fixtures.hpp"

namespace ledvik::engagement_setup {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::Answer;
using testing::ScopedVariable;
using testing::SetupFixture;

// A reference into the constant table itself, not a copy. The lookup aborts on an unknown name, so
// a renamed row ends the whole test program instead of failing one test.
const ToolRow& workpapers = find_tool_row("launch_workpapers");

std::string not_found(const fs::path& path) {
  return "Could not find the Workpapers at '" + path.string() + "'. Build it with `" + std::string(workpapers_hint) +
         "`.";
}

TEST(ToolTable, HoldsTheTwentyFiveRowsInOrderWithOneHintPerProgram) {
  ASSERT_EQ(tool_table.size(), 25u);
  EXPECT_EQ(tool_table.front().command, "launch_ledger_tidy");
  EXPECT_EQ(tool_table.back().command, "launch_borrowings_and_loans");
  std::size_t workpapers_rows = 0;
  for (const ToolRow& row : tool_table) {
    SCOPED_TRACE(std::string(row.command));
    // The lookup returns the first match, so comparing addresses also catches a duplicated
    // command: the later of two equal rows would get the earlier row's address.
    EXPECT_EQ(&find_tool_row(row.command), &row);
    if (row.stem == workpapers_stem) {
      ++workpapers_rows;
      EXPECT_EQ(row.hint, workpapers_hint);
      // The started program is the same file for all of these rows, so the kind is what tells it
      // which paper to open; the programs of their own need none.
      EXPECT_TRUE(row.kind.has_value());
    } else {
      EXPECT_FALSE(row.kind.has_value());
      EXPECT_NE(row.hint, workpapers_hint);
    }
  }
  EXPECT_EQ(workpapers_rows, 21u);
  EXPECT_EQ(find_tool_row("launch_other_income_wp").kind, "otherIncome");
  EXPECT_EQ(find_tool_row("launch_trade_debtors_wp").kind, "debtors");
  EXPECT_EQ(tool_row_or_null("launch_Workpapers"), nullptr);
}

TEST_F(SetupFixture, TheLookupPrefersTheReleaseFolderOnlyBesideAFolderNamedDebug) {
  const fs::path base = temp.path() / "tree";
  struct Case {
    const char* folder;
    std::vector<const char*> copies;  // folders under base holding the program
    const char* found;                // folder under base, or null for missing
  };
  // With copies in both folders, `debug` yields the sibling `release`, and falls back to its own
  // copy when `release` holds none. `Debug` and `bin` do not look sideways: `Debug` with a copy
  // only in `release` counts as missing, because the folder name is compared with its capitals.
  const Case cases[] = {
      {"debug", {"release", "debug"}, "release"},
      {"debug", {"debug"}, "debug"},
      {"debug", {"release"}, "release"},
      {"Debug", {"release", "Debug"}, "Debug"},
      {"Debug", {"release"}, nullptr},
      {"bin", {"release", "bin"}, "bin"},
      {"debug", {}, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " case " + std::to_string(n));
    // Each case gets its own numbered tree, so a copy placed for one case cannot be found by the
    // next.
    const fs::path tree = base / std::to_string(n++);
    for (const char* copy : c.copies) install.add_stub(std::string(workpapers_stem), tree / copy);
    fs::create_directories(tree / c.folder);
    auto found = resolve_tool_executable(tree / c.folder, workpapers);
    if (c.found != nullptr) {
      ASSERT_TRUE(found) << found.error();
      EXPECT_EQ(*found, tree / c.found / workpapers_stem);
    } else {
      ASSERT_FALSE(found);
      // The path named is the one beside this program, even after the release folder.
      EXPECT_EQ(found.error(), not_found(tree / c.folder / workpapers_stem));
    }
  }
  // A folder of the program's name is missing, not found.
  fs::create_directories(install.folder() / workpapers_stem);
  auto folder = resolve_tool_executable(install.folder(), workpapers);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), not_found(install.folder() / workpapers_stem));
}

TEST_F(SetupFixture, ALaunchFromADebugFolderStartsTheReleaseCopy) {
  const fs::path debug = temp.path() / "tree" / "debug";
  // Both folders hold a copy, so the launch would succeed from either; only the path the stub
  // reports about itself shows which one ran.
  install.add_stub(std::string(workpapers_stem), debug);
  install.add_stub(std::string(workpapers_stem), debug.parent_path() / "release");
  papers.add_engagement("Acme-2025-02-28", "Acme", "2025-02-28");
  const auto answer = call("launch_workpapers", R"({"clientName":"Acme","yearEnd":"2025-02-28"})", nullptr, debug);
  ASSERT_TRUE(answer.ok) << answer.json;
  const auto runs = install.wait_for_runs(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].report.at("self"), (debug.parent_path() / "release" / workpapers_stem).string());
}

TEST_F(SetupFixture, AMissingProgramIsReportedBeforeTheClientIsLookedAt) {
  // The empty arguments would earn the choose-a-client refusal by themselves, so getting the
  // missing-program text instead proves the order of the two checks.
  const auto answer = call("launch_workpapers", "{}");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, quoted(not_found(install.folder() / workpapers_stem)));
  // Nothing was created in the papers root either.
  EXPECT_TRUE(fs::is_empty(papers.engagements()));
}

TEST_F(SetupFixture, ALaunchStartsTheToolOnItsOwnWithTheLaunchVariables) {
  install.add_stub("ledvik_workpapers");
  install.add_stub("ledvik_ledger_tidy");
  papers.add_engagement("Acme-Trading-2025-02-28", "Acme Trading", "2025-02-28");
  const std::string args = R"({"clientName":"Acme Trading","yearEnd":"2025-02-28"})";

  struct Case {
    const char* command;
    std::optional<std::string> kind;  // LEDVIK_STATEMENT_KIND the tool sees
    const char* stem;
  };
  // The ledger tidy sets no kind: the one this program inherited reaches it unchanged.
  ScopedVariable inherited("LEDVIK_STATEMENT_KIND", "inherited-kind");
  const Case cases[] = {
      {"launch_workpapers", "revenue", "ledvik_workpapers"},
      {"launch_borrowings_and_loans", "borrowings-and-loans", "ledvik_workpapers"},
      {"launch_ledger_tidy", "inherited-kind", "ledvik_ledger_tidy"},
  };
  // Runs add up across the cases, so the wait is for one, two, then three reports. A launched tool
  // runs on its own and may report after the call has answered.
  std::size_t started = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto answer = call(c.command, args);
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.json, "\"launched\"");
    const auto runs = install.wait_for_runs(++started);
    ASSERT_EQ(runs.size(), started);
    // The newest run is the one whose file name is this stem and kind.
    const testing::StubRun* run = nullptr;
    for (const auto& r : runs) {
      // The order of the reports is not relied on. The pair of path and kind differs in all three
      // cases, so a run from an earlier case cannot match: the two workpapers runs differ by kind,
      // and the tidy by its file.
      if (r.report.at("self") == (install.folder() / c.stem).string() && r.variable("LEDVIK_STATEMENT_KIND") == c.kind)
        run = &r;
    }
    ASSERT_NE(run, nullptr);
    // The client, year end and kind travel in the environment alone; the command line carries no
    // arguments.
    EXPECT_EQ(run->report.at("args"), "0");
    EXPECT_EQ(run->report.at("cwd"), fs::current_path().string());
    // With its streams on the null device, the tool does not hold this program's own pipes or
    // terminal open through them.
    for (const char* fd : {"fd0", "fd1", "fd2"}) EXPECT_EQ(run->report.at(fd), "/dev/null") << fd;
    EXPECT_EQ(run->variable("LEDVIK_PAPERS_ROOT"), papers.root().string());
    EXPECT_EQ(run->variable("LEDVIK_ENGAGEMENT_CLIENT"), "Acme Trading");
    EXPECT_EQ(run->variable("LEDVIK_ENGAGEMENT_YEAR_END"), "2025-02-28");
    EXPECT_EQ(run->variable("LOCALAPPDATA"), (temp.path() / "local").string());
  }
  // A finished child stays a zombie until its parent collects its status, so an empty list shows
  // the launches left none uncollected.
  EXPECT_EQ(testing::zombie_children(), std::vector<int>());
  // The locks went with the launch: the engagement can be locked again.
  auto locks = papers::open_engagement_locks(papers.engagements() / "Acme-Trading-2025-02-28");
  EXPECT_TRUE(locks) << locks.error();
}

TEST_F(SetupFixture, AClientThatIsNotAnEngagementOfTheRootStartsNothing) {
  install.add_stub("ledvik_workpapers");
  papers.add_engagement("Acme-2025-02-28", "Acme", "2025-02-28");
  // Deleted after the page listed it.
  const fs::path gone = papers.add_engagement("Gone-2025-02-28", "Gone", "2025-02-28");
  fs::remove_all(gone);
  // Listed by its engagement.json under another folder name.
  papers.add_engagement("renamed-by-hand", "Beta", "2025-02-28");
  // Listed by a folder of its own, its own name a link out of `engagements`.
  papers.add_engagement("gamma-real", "Gamma", "2025-02-28");
  const fs::path outside = temp.path() / "outside" / "Gamma-2025-02-28";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, papers.engagements() / "Gamma-2025-02-28");

  const std::string choose(choose_client_message);
  struct Case {
    const char* args;
    std::string message;
  };
  // Client and year end must equal a listed pair exactly: spaces and capitals count. Beta is
  // listed, but the folder its name leads to, `Beta-2025-02-28`, does not exist, so it gets a
  // different refusal. The last year end is not listed either, yet it gets the unsafe-name
  // message, so the name is judged before the list is consulted.
  const Case cases[] = {
      {"{}", choose},
      {R"({"clientName":null,"yearEnd":null})", choose},
      {R"({"clientName":"Acme","yearEnd":""})", choose},
      {R"({"clientName":" Acme ","yearEnd":"2025-02-28"})", choose},
      {R"({"clientName":"acme","yearEnd":"2025-02-28"})", choose},
      {R"({"clientName":"Gone","yearEnd":"2025-02-28"})", choose},
      {R"({"clientName":"Beta","yearEnd":"2025-02-28"})", std::string(no_client_folder_message)},
      {R"({"clientName":"Gamma","yearEnd":"2025-02-28"})", std::string(outside_engagements_message)},
      {R"({"clientName":"Acme","yearEnd":"../../2025-02-28"})", std::string(papers::unsafe_engagement_name_message)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The stub is installed and this row shares it, so the program lookup passes and each refusal
    // comes from the checks on the client.
    const auto answer = call("launch_cash_and_bank", c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, quoted(c.message));
  }
  // Each refusal came before the start, made no lock file for a client it
  // refused, and released the locks it took.
  EXPECT_TRUE(install.runs().empty());
  // symlink_status looks at the entry itself, so even a link with no target would count as a lock
  // file left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(papers.engagements() / ".locks" / "Gamma-2025-02-28.lock")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(papers.engagements() / ".locks" / "Gone-2025-02-28.lock")));
  auto locks = papers::open_engagement_locks(papers.engagements() / "gamma-real");
  EXPECT_TRUE(locks) << locks.error();
}

TEST_F(SetupFixture, AFirstLaunchAdoptsTheDefaultPapersRootBeforeTheClientCheck) {
  install.add_stub("ledvik_workpapers");
  ScopedVariable no_root("LEDVIK_PAPERS_ROOT", std::nullopt);
  const auto answer = call("launch_workpapers", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_FALSE(answer.ok);
  // The new root holds no engagements, so the launch is refused, yet the folder and the record
  // checked below remain: the root is adopted first.
  EXPECT_EQ(answer.json, quoted(choose_client_message));
  const fs::path adopted = temp.path() / "profile" / "Documents" / "Ledvik";
  EXPECT_TRUE(fs::is_directory(adopted / "engagements"));
  EXPECT_NE(platform::testing::read_text(temp.path() / "local" / "Ledvik" / "Shared" / "papers-root.json")
                .find(adopted.string()),
            std::string::npos);
  EXPECT_TRUE(install.runs().empty());
}

TEST_F(SetupFixture, AnEngagementLockedElsewhereIsRefusedAtOnce) {
  install.add_stub("ledvik_workpapers");
  const fs::path folder = papers.add_engagement("Acme-2025-02-28", "Acme", "2025-02-28");
  const std::string args = R"({"clientName":"Acme","yearEnd":"2025-02-28"})";
  const std::string being_saved = quoted(papers::being_saved_message);
  {
    // An overlapping launch or save in this process.
    auto held = papers::open_engagement_locks(folder);
    ASSERT_TRUE(held) << held.error();
    const auto answer = call("launch_workpapers", args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, being_saved);
  }
  {
    // Another process holding the engagement's lock file.
    const fs::path lock = papers.engagements() / ".locks" / "Acme-2025-02-28.lock";
    platform::ChildSpec spec;
    spec.program = "python3";
    // The script locks the file, says so, then blocks reading standard input. In the packed
    // record, start 0 and length 0 cover the whole file whatever its size, and the last 0 is the
    // process id, which this kind of lock requires to be zero. The lock belongs to the open file,
    // so it lasts until the script exits.
    spec.args = {"-c",
                 "import fcntl, os, struct, sys\n"
                 "fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT)\n"
                 "fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack('hhqqi', fcntl.F_WRLCK, 0, 0, 0, 0))\n"
                 "print('held', flush=True)\n"
                 "sys.stdin.read()\n",
                 lock.string()};
    spec.stdin_mode = platform::ChildStdio::Pipe;
    spec.stdout_mode = platform::ChildStdio::Pipe;
    auto holder = platform::start_child(spec);
    ASSERT_TRUE(holder) << holder.error();
    char line[5] = {};
    // Blocks until the script has the lock; launching sooner would race it. Four bytes leave the
    // newline unread, and the fifth, already zero, ends the string.
    ASSERT_EQ(::read(holder->stdout_fd(), line, 4), 4);
    ASSERT_EQ(std::string(line), "held");
    const auto answer = call("launch_workpapers", args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, being_saved);
    // End of input lets the script finish, which drops its lock. The wait for its exit has to come
    // before the final launch, or that one could still be refused.
    holder->close_stdin();
    auto ended = holder->wait_for(std::chrono::seconds(20));
    ASSERT_TRUE(ended && ended->has_value());
    EXPECT_EQ(**ended, 0);
  }
  EXPECT_TRUE(install.runs().empty());
  // Once the lock is free the launch goes ahead.
  const auto answer = call("launch_workpapers", args);
  EXPECT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(install.wait_for_runs(1).size(), 1u);
}

TEST_F(SetupFixture, AProgramTheSystemRefusesToStartIsReportedWithItsReason) {
  // The file is there, so the lookup accepts it and the failure comes from the start itself.
  install.add_unexecutable("ledvik_workpapers");
  const fs::path folder = papers.add_engagement("Acme-2025-02-28", "Acme", "2025-02-28");
  const auto answer = call("launch_workpapers", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, quoted("Failed to launch the Workpapers: Permission denied"));
  // A failed start must give the locks back, or later launches for this client would be refused as
  // being saved.
  auto locks = papers::open_engagement_locks(folder);
  EXPECT_TRUE(locks) << locks.error();
}

TEST_F(SetupFixture, AvailabilityListsEveryRowInOrderWithItsOwnReason) {
  auto none = audit_tool_availability(install.folder());
  ASSERT_EQ(none.size(), 25u);
  for (std::size_t i = 0; i < none.size(); ++i) {
    const ToolRow& row = tool_table[i];
    SCOPED_TRACE(std::string(row.command));
    EXPECT_EQ(none[i].command, row.command);
    EXPECT_FALSE(none[i].available);
    EXPECT_EQ(none[i].reason, "Could not find the " + std::string(row.display) + " at '" +
                                  (install.folder() / row.stem).string() + "'. Build it with `" +
                                  std::string(row.hint) + "`.");
  }

  // The 21 workpapers rows share one program file.
  install.add_stub("ledvik_workpapers");
  // Asked again for the same folder, so the new file must be noticed: the earlier answer may not
  // be reused.
  auto some = audit_tool_availability(install.folder());
  std::size_t available = 0;
  for (std::size_t i = 0; i < some.size(); ++i) {
    const bool workpapers_row = tool_table[i].stem == workpapers_stem;
    EXPECT_EQ(some[i].available, workpapers_row) << tool_table[i].command;
    EXPECT_EQ(some[i].reason.has_value(), !workpapers_row) << tool_table[i].command;
    available += some[i].available ? 1 : 0;
  }
  EXPECT_EQ(available, 21u);

  // Through the dispatcher: the records in their written form.
  const auto answer = call("audit_tool_availability");
  ASSERT_TRUE(answer.ok) << answer.json;
  // Only the beginning is compared, up to the quote that opens the path, because the rest depends
  // on where the temporary folder lies.
  EXPECT_TRUE(answer.json.starts_with(
      R"([{"command":"launch_ledger_tidy","available":false,"reason":"Could not find the Ledger Tidy at ')"))
      << answer.json;
  EXPECT_NE(answer.json.find(R"({"command":"launch_workpapers","available":true,"reason":null})"), std::string::npos);
  EXPECT_TRUE(answer.json.ends_with(R"({"command":"launch_borrowings_and_loans","available":true,"reason":null}])"));
}

TEST(ProgramFolder, IsTheRunningFilesFolder) {
  auto folder = current_exe_dir();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_TRUE(fs::exists(*folder / "engagement_setup_app_tests"));
  EXPECT_EQ(*program_folder_of("/opt/ledvik/ledvik_engagement_setup"), fs::path("/opt/ledvik"));
  // A bare name has no folder part. An error is wanted here, since an empty folder would turn each
  // lookup into one relative to the current directory.
  auto bare = program_folder_of("ledvik_engagement_setup");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error(), no_install_folder_message);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup
