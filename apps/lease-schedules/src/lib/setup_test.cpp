/*
 * Runs the lease program's start-up against a temporary data folder and checks what it leaves on
 * disk and in memory. Each test lays out the register, backups, legacy or workspace files first,
 * calls lease_app_setup with one fixed start time, then compares the folder with the state. The
 * order that matters is that a register is backed up before the workspace is written, so a failed
 * backup leaves no workspace file. Since the workspace file is the only link between two starts,
 * tests with a second start use a fresh CompanyState to show what was read back.
 */
#include "lib/setup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/program_kit/startup/startup.hpp"
#include "lib/lib.hpp"
#include "storage/register_backup.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::write_text;
using Clock = std::chrono::system_clock;

// A fixed start time: 29 May 2026 08:15:30 UTC (local time names the file).
const Clock::time_point start_time = Clock::from_time_t(1780042530);

// Files and folders both count. The names are sorted because a directory iterator gives them in no
// set order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// last_write_time takes the file clock, whose epoch may differ from the system clock's, so the
// seconds are converted and not passed on as they are.
void set_written(const fs::path& path, std::chrono::seconds after_epoch) {
  fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::sys_seconds{after_epoch}));
}

// The two-digit padding makes the names sort in the order of i: 7 gives
// register_backup_20200101_000007.json, which comes before the name for 10. This holds for i from
// 0 to 99.
std::string old_backup_name(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "register_backup_20200101_0000%02d.json", i);
  return name;
}

// A failed copy is recorded as a test failure and an empty state is returned, because an ASSERT
// cannot be used in a function that returns a value. Callers therefore check the number of
// companies before they take the first one.
WorkspaceState held(CompanyState& state) {
  auto copy = state.copy();
  EXPECT_TRUE(copy.has_value());
  return copy ? *copy : WorkspaceState{};
}

// With no register there is nothing to back up, so neither the backups folder nor an audit entry
// may appear. The default entity's prime is dated with the day of start_time, 2026-05-29, and not
// with the day the test runs.
TEST(LeaseStartUp, FirstStartMakesTheWorkspaceAndNoBackupsFolder) {
  testing::StorageHome home;
  CompanyState state;
  ASSERT_TRUE(lease_app_setup(state, start_time));
  EXPECT_FALSE(fs::exists(home.data() / "backups"));
  EXPECT_FALSE(fs::exists(home.data() / "lease_register.json"));
  const WorkspaceState workspace = held(state);
  ASSERT_EQ(workspace.companies.size(), 1u);
  const CompanyProfile& only = workspace.companies.front();
  EXPECT_EQ(only.name, "Default Entity");
  EXPECT_EQ(only.accounting_framework, AccountingFramework::FullIfrs);
  EXPECT_EQ(only.financial_year_end_month, 12u);
  EXPECT_EQ(only.entity_prime_percent, 10.5);
  EXPECT_EQ(only.entity_prime_as_at, "2026-05-29");
  EXPECT_EQ(only.entity_prime_history.size(), 52u);
  EXPECT_EQ(workspace.active_company_id, only.id);
  EXPECT_TRUE(workspace.audit_log.empty());
  // A missing file becomes empty text here, so the test goes on to the check below and does not
  // throw on an empty optional.
  auto saved = read_workspace_state(read_text(home.data() / "ledvik_workspace.json").value_or(""));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, workspace);
}

// 30 earlier backups, a text file, a folder named like a backup and a name
// that differs only in letter case: the oldest backup goes, 30 stay, the
// others are untouched; the log ends with the new file's name.
TEST(LeaseStartUp, ABackupIsMadeAndTheThirtyLatestKept) {
  testing::StorageHome home;
  const fs::path backups = home.data() / "backups";
  write_text(home.data() / "lease_register.json", R"({"schemaVersion":1,"registerName":"Lease Register","leases":[]})");
  // The backup takes over this time. It is later than that of every old backup, so the new copy
  // counts as the newest and is not the one pruned.
  set_written(home.data() / "lease_register.json", std::chrono::seconds(1'700'000'000));
  for (int i = 0; i < 30; ++i) {
    write_text(backups / old_backup_name(i), "{}");
    // The names run against the times: name 0 is the newest, name 29 the oldest.
    set_written(backups / old_backup_name(i), std::chrono::seconds(1'600'000'000 - i * 60));
  }
  write_text(backups / "notes.txt", "keep");
  // The name has the prefix and the ending of a backup, so only the check that it is a regular
  // file can keep it out of the count and the pruning.
  fs::create_directories(backups / "register_backup_folder.json");
  write_text(backups / "Register_backup_1.json", "keep");
  // One second after the epoch is older than every real backup. If the name were matched without
  // regard to case, this file would be the first to go.
  set_written(backups / "Register_backup_1.json", std::chrono::seconds(1));
  write_text(backups / "notes.txt", "keep");

  CompanyState state;
  ASSERT_TRUE(lease_app_setup(state, start_time));
  const std::string made = register_backup_name(start_time);
  // Only the year is compared, because the rest of the stamp depends on the local time zone of the
  // machine.
  EXPECT_TRUE(made.starts_with("register_backup_2026")) << made;
  EXPECT_TRUE(fs::exists(backups / made));
  // Name 29 has the time 1,600,000,000 - 29 * 60 = 1,599,998,260, the oldest of the set. Pruning
  // by name would have removed name 0 instead.
  EXPECT_FALSE(fs::exists(backups / old_backup_name(29)));
  for (int i = 0; i < 29; ++i) EXPECT_TRUE(fs::exists(backups / old_backup_name(i))) << i;
  // 30 old backups and the new one make 31, one is pruned, and the text file, the folder and the
  // capitalised name come on top: 33 entries.
  EXPECT_EQ(names_in(backups).size(), 30u + 3u);
  EXPECT_EQ(read_text(backups / "notes.txt"), "keep");
  EXPECT_EQ(read_text(backups / "Register_backup_1.json"), "keep");
  EXPECT_TRUE(fs::is_directory(backups / "register_backup_folder.json"));
  // A byte copy with the register's last-write time.
  EXPECT_EQ(read_text(backups / made), read_text(home.data() / "lease_register.json"));
  EXPECT_EQ(fs::last_write_time(backups / made), fs::last_write_time(home.data() / "lease_register.json"));

  const WorkspaceState workspace = held(state);
  ASSERT_EQ(workspace.audit_log.size(), 1u);
  const AuditEvent& event = workspace.audit_log.back();
  EXPECT_EQ(event.action_type, AuditActionType::SystemBackup);
  EXPECT_EQ(event.target_id, "system");
  EXPECT_EQ(event.description, "Automatic register backup created: " + made);
  // The log entry is stamped in UTC, while the backup's file name uses local time, so the two may
  // show different hours.
  EXPECT_TRUE(event.timestamp.ends_with("+00:00")) << event.timestamp;
  auto saved = read_workspace_state(read_text(home.data() / "ledvik_workspace.json").value_or(""));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, workspace);
}

// Equal times keep the order of the names (the stamps): the first name goes.
TEST(LeaseStartUp, EqualTimesArePrunedInStampOrder) {
  testing::StorageHome home;
  const fs::path backups = home.data() / "backups";
  write_text(home.data() / "lease_register.json", "{}");
  // The same time as the old backups below, so the new copy ties with them too and only its name
  // can decide its place.
  set_written(home.data() / "lease_register.json", std::chrono::seconds(1'600'000'000));
  // The files are made from the highest name down, so that pruning in order of creation would
  // remove names 30 and 29 and fail the test.
  for (int i = 30; i >= 0; --i) {
    write_text(backups / old_backup_name(i), "{}");
    set_written(backups / old_backup_name(i), std::chrono::seconds(1'600'000'000));
  }
  CompanyState state;
  ASSERT_TRUE(lease_app_setup(state, start_time));
  // 31 old and the new one at one time: the two first names go.
  EXPECT_FALSE(fs::exists(backups / old_backup_name(0)));
  EXPECT_FALSE(fs::exists(backups / old_backup_name(1)));
  EXPECT_TRUE(fs::exists(backups / old_backup_name(2)));
  // The 2026 stamp sorts after all the 2020 names, so among equal times the new backup comes last
  // and stays. 32 files less the two first names leave 30.
  EXPECT_TRUE(fs::exists(backups / register_backup_name(start_time)));
  EXPECT_EQ(names_in(backups).size(), 30u);
}

// Both starts get the same time and so the same backup name, which leaves one file. The log still
// gains an entry per start, and the second state is new, so the first entry can only have come
// back through the workspace file.
TEST(LeaseStartUp, TwoStartsInOneSecondMakeOneFileAndTwoEntries) {
  testing::StorageHome home;
  write_text(home.data() / "lease_register.json", "{}");
  for (int start = 0; start < 2; ++start) {
    CompanyState state;
    ASSERT_TRUE(lease_app_setup(state, start_time));
  }
  EXPECT_EQ(names_in(home.data() / "backups"), std::vector<std::string>{register_backup_name(start_time)});
  auto saved = read_workspace_state(read_text(home.data() / "ledvik_workspace.json").value_or(""));
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_EQ(saved->audit_log.size(), 2u);
  for (const AuditEvent& event : saved->audit_log) {
    EXPECT_EQ(event.description, "Automatic register backup created: " + register_backup_name(start_time));
  }
}

// The legacy file counts only while there is no workspace file. The first start carries its
// company over and writes the workspace; from then on the workspace wins.
TEST(LeaseStartUp, TheLegacyFileIsTakenOverLeftAsItIsAndIgnoredNextTime) {
  testing::StorageHome home;
  const std::string legacy =
      R"({"activeCompanyId":"company-1","companies":[{"id":"company-1","name":"Old","accountingFramework":"ifrsSme"}]})";
  write_text(home.data() / "companies.json", legacy);
  CompanyState first;
  ASSERT_TRUE(lease_app_setup(first, start_time));
  EXPECT_EQ(read_text(home.data() / "companies.json"), legacy);
  ASSERT_EQ(held(first).companies.size(), 1u);
  EXPECT_EQ(held(first).companies[0].name, "Old");
  const auto workspace_text = read_text(home.data() / "ledvik_workspace.json");
  ASSERT_TRUE(workspace_text.has_value());

  // The legacy file now names another company, so a second reading of it would show up as New in
  // place of Old.
  write_text(home.data() / "companies.json",
             R"({"activeCompanyId":"company-2","companies":[{"id":"company-2","name":"New","accountingFramework":"fullIfrs"}]})");
  CompanyState second;
  ASSERT_TRUE(lease_app_setup(second, start_time));
  EXPECT_EQ(held(second).companies[0].name, "Old");
  EXPECT_EQ(read_text(home.data() / "ledvik_workspace.json"), workspace_text);
}

// What the workspace file holds at start, and what start-up makes of it.
TEST(LeaseStartUp, WorkspaceFilesAsRead) {
  struct Case {
    const char* name;
    std::string file;
    // The text is looked for inside the notice, which may say more around it.
    std::string error;       // empty: the workspace reads
    bool rewritten = false;  // whether the file changes
  };
  // The braces are left out so that each case can add its own prime fields before closing the
  // object.
  const std::string company = R"("id":"c1","name":"A","accountingFramework":"fullIfrs")";
  // A prime of 10.5 whose as-at date is missing or blank is replaced by the dated default with its
  // 52 history entries, and the file is rewritten. A date beside the 10.5, or another rate such as
  // 11, leaves the file alone. In the failing case, column 16 is the closing brace of the
  // 16-character text, where the missing field is noticed.
  const Case cases[] = {
      {"no version, companies or log", R"({"activeCompanyId":""})", "", false},
      {"no active id", R"({"companies":[]})",
       "Company profiles contain invalid JSON: missing field `activeCompanyId` at line 1 column 16", false},
      {"bare 10.5, blank as-at", R"({"activeCompanyId":"c1","companies":[{)" + company +
                                     R"(,"entityPrimePercent":10.5,"entityPrimeAsAt":" "}]})", "", true},
      {"bare 10.5, no as-at", R"({"activeCompanyId":"c1","companies":[{)" + company +
                                  R"(,"entityPrimePercent":10.5}]})", "", true},
      {"10.5 with a date", R"({"activeCompanyId":"c1","companies":[{)" + company +
                               R"(,"entityPrimePercent":10.5,"entityPrimeAsAt":"2024-01-01"}]})", "", false},
      {"11 per cent", R"({"activeCompanyId":"c1","companies":[{)" + company + R"(,"entityPrimePercent":11.0}]})", "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new home for each case, so no file from the case before is read.
    testing::StorageHome home;
    write_text(home.data() / "ledvik_workspace.json", c.file);
    CompanyState state;
    auto started = lease_app_setup(state, start_time);
    // A workspace that does not read never stops the start: the window
    // opens with no entity and its notice, and the file stays as it was.
    ASSERT_TRUE(started) << started.error();
    if (!c.error.empty()) {
      const std::optional<std::string> notice = unreadable_workspace_notice();
      ASSERT_TRUE(notice);
      EXPECT_NE(notice->find(c.error), std::string::npos) << *notice;
      EXPECT_TRUE(held(state).companies.empty());
      EXPECT_EQ(read_text(home.data() / "ledvik_workspace.json"), c.file);
      continue;
    }
    // The notice is asked for without the state, so it outlives a CompanyState. The cases after
    // the unreadable one would fail here if its notice were still standing.
    EXPECT_FALSE(unreadable_workspace_notice());
    const WorkspaceState workspace = held(state);
    EXPECT_EQ(workspace.schema_version, 1u);
    EXPECT_TRUE(workspace.audit_log.empty());
    // Compares two truth values: the file must differ from its first text exactly when the case
    // says it is rewritten.
    EXPECT_EQ(read_text(home.data() / "ledvik_workspace.json") != c.file, c.rewritten);
    if (workspace.companies.empty()) continue;
    const CompanyProfile& first = workspace.companies.front();
    EXPECT_EQ(first.entity_prime_history.size(), c.rewritten ? 52u : 0u);
    if (c.rewritten) {
      EXPECT_EQ(first.entity_prime_as_at, "2026-05-29");
    }
  }
}

// A backups folder that cannot be made ends start-up before the window:
// status 101 and the message on standard error; the workspace is not made.
TEST(LeaseStartUp, AnUncreatableBackupsFolderEndsStartUpWith101) {
  testing::StorageHome home;
  // A register must be present, since without one start-up makes no backup and never needs the
  // folder.
  write_text(home.data() / "lease_register.json", "{}");
  write_text(home.data() / "backups", "a file where the folder should be");
  CompanyState state;
  auto started = lease_app_setup(state, start_time);
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().starts_with("Cannot create backups directory: ")) << started.error();
  EXPECT_FALSE(fs::exists(home.data() / "ledvik_workspace.json"));

  program_kit::ProgramStart start{build_application_config, [](platform::CommandCall&) { return false; }};
  start.refuse_test_sessions = false;
  ::testing::internal::CaptureStderr();
  // The blocking file is still in place, so this second call fails for the same reason and its
  // text can be compared with the first error.
  const int status = program_kit::run_program(start, [&]() -> Result<void> { return lease_app_setup(state, start_time); });
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  EXPECT_EQ(said, started.error() + "\n");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
