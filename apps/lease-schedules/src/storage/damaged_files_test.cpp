// The program's own files damaged before a start: cut, grown to 1 GB, or
// whole JSON that is not what the file holds. Each start opens, names the
// file on the page, keeps it byte for byte, copies no damaged register into
// the backups and refuses every save over it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/company_commands.hpp"
#include "commands/register_commands.hpp"
#include "engine/records/lease_register.hpp"
#include "ledvik/core/records/record.hpp"
#include "lib/setup.hpp"
#include "storage/register.hpp"
#include "storage/register_backup.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_fixtures.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::write_text;
using Clock = std::chrono::system_clock;

// A start takes its time as an argument, so the tests count from this one instant and add an hour
// or some seconds for a later start. The times passed in do not vary with the machine's clock.
const Clock::time_point first_start = Clock::from_time_t(1780042530);

using testing::acme_workspace;

// The lease belongs to c1, the company the save requests name and the id a relisted entity must
// carry again. The checks below for one lease and for "lease-1" rest on this being the whole
// register.
LeasePortfolio one_lease_register() {
  LeasePortfolio portfolio;
  LeaseRecord lease;
  lease.id = "lease-1";
  lease.company_id = "c1";
  lease.input = testing::lease_a();
  lease.updated_at = "2026-05-29T08:00:00+00:00";
  portfolio.leases.push_back(lease);
  return portfolio;
}

// What a file is, as far as a test can tell without reading a gigabyte:
// the same file, size and last change; and its bytes when small.
struct FileMark {
  // The atomic writer puts a new file at the name, so a save gives itself away by the inode even
  // when size and bytes come out the same.
  std::uint64_t inode = 0, size = 0;
  // Nanoseconds of the last status change (st_ctim), which a program cannot set back as it can the
  // modification time.
  std::int64_t changed = 0;
  std::optional<std::string> bytes;
  // Compares the four members. For a large file, with no bytes on either side, equality rests on
  // inode, size and change time.
  friend bool operator==(const FileMark&, const FileMark&) = default;
};
// EXPECT is used because ASSERT returns without a value and cannot stand in a function that
// returns one. When stat fails the test is marked failed and the mark is built from the zeros in
// st.
FileMark mark_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  FileMark mark{static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size),
                static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec, std::nullopt};
  // The limit is 1,048,576 bytes: a register cut to 20 bytes is read and compared, the file of
  // 1,073,741,824 bytes is not.
  if (mark.size < (1u << 20)) mark.bytes = read_text(path);
  return mark;
}

std::size_t count_in(const fs::path& folder) {
  // Iterating a missing folder would throw. A start that makes no backup may also make no folder,
  // and both count as 0.
  if (!fs::exists(folder)) return 0;
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

// One kind of damage: the file's new content made from its good text
// (nothing when the damage is made on the file itself).
struct Damage {
  const char* name;
  // Left empty in the "1 GB" rows. Calling it there would throw std::bad_function_call, so a row
  // needs either this function or the gigabyte flag.
  std::function<std::string(const std::string& good)> text;
  bool gigabyte = false;
};

void damage(const fs::path& path, const Damage& d, const std::string& good) {
  if (d.gigabyte) {
    // Emptied before it is grown, so the file holds zero bytes from its start. Grown from the good
    // text, it would still begin with readable JSON.
    write_text(path, "");
    fs::resize_file(path, std::uintmax_t{1} << 30);
    return;
  }
  write_text(path, d.text(good));
}

// The register's text with `from` put in place of the first `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  // A text that is not found must fail the test: the file would otherwise stay good, and the row
  // would check no damage at all.
  EXPECT_NE(at, std::string::npos) << from;
  // Only the first occurrence is replaced. The guard is needed because std::string::replace throws
  // when the position is npos.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Valid JSON with an object at the top, as the program's own files have, so it is the members
// alone that show it is none of them. For the register, "leases" is missing and "revision" and
// "loans" are unknown.
const std::string loan_book_file = R"({"revision":3,"loans":[{"id":"loan-1","lender":"Bank","principal":"1000.00"}]})";

TEST(DamagedLeaseFiles, ADamagedRegisterIsNamedKeptNotBackedUpAndNeverSavedOver) {
  const Damage damages[] = {
      {"member renamed", [](const std::string& good) { return replaced(good, "\"leases\":", "\"leaseList\":"); }},
      {"object for array",
       [](const std::string& good) {
         // Two edits keep the text valid JSON: the opening bracket becomes an object with the key
         // lease-1, then the first closing bracket at two spaces of indentation becomes a brace.
         // This relies on the printed layout, on deeper arrays being indented further, on another
         // member following the leases, and on there being one lease.
         return replaced(replaced(good, "\"leases\": [", "\"leases\": {\"lease-1\":"), "\n  ],", "\n  },");
       }},
      {"array for object", [](const std::string& good) { return "[" + good + "]"; }},
      {"null", [](const std::string&) { return std::string("null"); }},
      {"[]", [](const std::string&) { return std::string("[]"); }},
      {"another program's file", [](const std::string&) { return loan_book_file; }},
      {"the workspace's file", [](const std::string&) { return *workspace_state_text(acme_workspace()); }},
      {"a member of the wrong type", [](const std::string& good) { return replaced(good, "\"schemaVersion\": 1", "\"schemaVersion\": \"one\""); }},
      {"cut", [](const std::string& good) { return good.substr(0, 20); }},
      {"1 GB", {}, true},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // A new home for each row, so no damaged file, backup or set-aside copy from one row is found
    // by the next.
    testing::StorageHome home;
    ASSERT_TRUE(save_workspace_state(acme_workspace()));
    ASSERT_TRUE(save_lease_register(one_lease_register()));
    const fs::path file = home.data() / "lease_register.json";
    const std::string good = *read_text(file);
    damage(file, d, good);
    // Taken after the damage and before the start, so the comparison at the end covers what the
    // start does as well as the two saves.
    const FileMark before = mark_of(file);

    CompanyState state;
    ASSERT_TRUE(lease_app_setup(state, first_start));
    EXPECT_EQ(count_in(home.data() / "backups"), 0u);
    const std::optional<std::string> notice = unreadable_register_notice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("The lease register could not be read"), std::string::npos) << *notice;
    EXPECT_NE(notice->find("The file " + file.string() + " is kept exactly as it is"), std::string::npos) << *notice;
    // Reading the leases must fail, not answer an empty list, which would look like a register
    // with no leases.
    EXPECT_FALSE(get_leases(state));

    SaveLeaseRequest request;
    request.active_company_id = "c1";
    request.input = testing::lease_a();
    request.input.contract.lease_number = "NEW-1";
    // The first request has no id and would add a lease; the second names lease-1 and would change
    // the one that was there. Both ways of writing the register must be refused.
    EXPECT_FALSE(save_lease(state, request));
    request.id = "lease-1";
    EXPECT_FALSE(save_lease(state, request));
    EXPECT_EQ(mark_of(file), before);
  }
}

TEST(DamagedLeaseFiles, ADamagedWorkspaceOpensTheWindowNamedKeptAndNeverSavedOver) {
  // Two rows build their text around this entity instead of editing the good file, so that one
  // thing alone is wrong: companies as an object, or activeCompanyId as a number. Their lambdas
  // capture it by reference, so it must be declared before the table.
  const std::string acme = R"({"id":"c1","name":"Acme","accountingFramework":"fullIfrs"})";
  const Damage damages[] = {
      {"member renamed", [](const std::string& good) { return replaced(good, "\"companies\":", "\"entities\":"); }},
      {"object for array",
       [&](const std::string&) { return R"({"activeCompanyId":"c1","companies":{"c1":)" + acme + "}}"; }},
      {"array for object", [](const std::string& good) { return "[" + good + "]"; }},
      {"null", [](const std::string&) { return std::string("null"); }},
      {"[]", [](const std::string&) { return std::string("[]"); }},
      {"another program's file", [](const std::string&) { return loan_book_file; }},
      {"the register's file",
       [](const std::string&) { return std::string(R"({"leases":[],"registerName":"Lease Register","schemaVersion":1})"); }},
      {"a member of the wrong type",
       [&](const std::string&) { return R"({"activeCompanyId":7,"companies":[)" + acme + "]}"; }},
      {"cut", [](const std::string& good) { return good.substr(0, 20); }},
      {"1 GB", {}, true},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    testing::StorageHome home;
    ASSERT_TRUE(save_workspace_state(acme_workspace()));
    ASSERT_TRUE(save_lease_register(one_lease_register()));
    const fs::path file = home.data() / "ledvik_workspace.json";
    // The good text is read in full before damage() is entered, so emptying the file there cannot
    // affect it.
    damage(file, d, *read_text(file));
    const FileMark before = mark_of(file);

    CompanyState state;
    auto started = lease_app_setup(state, first_start);
    ASSERT_TRUE(started) << started.error();
    const std::optional<std::string> notice = unreadable_workspace_notice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("The workspace, which holds the reporting entities and the audit trail, could not be read"),
              std::string::npos)
        << *notice;
    EXPECT_NE(notice->find("The file " + file.string() + " is kept exactly as it is"), std::string::npos) << *notice;
    EXPECT_NE(notice->find("To go on, close the program"), std::string::npos) << *notice;
    auto companies = get_companies(state);
    ASSERT_TRUE(companies) << companies.error();
    // Unlike the leases of a damaged register, the entities are answered, as an empty list, so the
    // page has something to show beside the notice.
    EXPECT_NE(companies->find("\"companies\":[]"), std::string::npos) << *companies;

    // Adding an entity would write the workspace, and what is in memory is the empty list. Saved
    // over the file, it would lose the entities and audit trail still held there.
    auto created = create_company(state, "Beta", "fullIfrs", 2);
    ASSERT_FALSE(created);
    EXPECT_TRUE(created.error().starts_with("Nothing was saved: the workspace file " + file.string())) << created.error();
    EXPECT_EQ(mark_of(file), before);
    // The register is read and backed up as ever: only the workspace is damaged.
    EXPECT_EQ(count_in(home.data() / "backups"), 1u);
    EXPECT_EQ(load_lease_register()->leases.size(), 1u);
    // Nothing is relisted while the damaged file still stands at its name; that happens only at
    // the start after it is moved away.
    EXPECT_FALSE(relisted_entities_notice());

    // Following the notice's words: the file renamed as it says, the next
    // start makes a new workspace that lists Acme's leases again and says so.
    const fs::path set_aside = home.data() / "ledvik_workspace.damaged.json";
    EXPECT_NE(notice->find(set_aside.filename().string()), std::string::npos) << *notice;
    // The rename frees the name, so the next start finds no workspace instead of an unreadable
    // one.
    fs::rename(file, set_aside);
    CompanyState next;
    ASSERT_TRUE(lease_app_setup(next, first_start + std::chrono::hours(1)));
    EXPECT_FALSE(unreadable_workspace_notice());
    const std::optional<std::string> relisted = relisted_entities_notice();
    ASSERT_TRUE(relisted);
    EXPECT_NE(relisted->find("the lease register holds 1 lease of entities it did not list"), std::string::npos) << *relisted;
    EXPECT_NE(relisted->find("Recovered entity 1 (1 lease, id c1)"), std::string::npos) << *relisted;
    const WorkspaceState opened = *next.copy();
    ASSERT_EQ(opened.companies.size(), 1u);
    // The recovered entity must take the id the lease already carries. With a new id, lease-1
    // would still belong to no listed entity.
    EXPECT_EQ(opened.companies.front().id, "c1");
    EXPECT_EQ(opened.active_company_id, "c1");
    auto leases = get_leases(next);
    ASSERT_TRUE(leases) << leases.error();
    EXPECT_NE(leases->find("\"lease-1\""), std::string::npos) << leases->substr(0, 300);
    // Size and bytes are compared one by one, not the whole mark, because a rename may itself
    // update the change time. In the 1 GB row neither mark has bytes, so the size alone is
    // checked.
    EXPECT_EQ(mark_of(set_aside).size, before.size);
    EXPECT_EQ(mark_of(set_aside).bytes, before.bytes);
  }
}

TEST(DamagedLeaseFiles, DamagedSettingsAreNamedKeptAndNeverSavedOver) {
  const Damage damages[] = {
      {"member renamed", [](const std::string& good) { return replaced(good, "\"theme\":", "\"colourScheme\":"); }},
      {"object for text", [](const std::string& good) { return replaced(good, "\"theme\": \"dark\"", "\"theme\": {\"name\": \"dark\"}"); }},
      {"array for object", [](const std::string& good) { return "[" + good + "]"; }},
      {"null", [](const std::string&) { return std::string("null"); }},
      {"[]", [](const std::string&) { return std::string("[]"); }},
      {"another program's file", [](const std::string&) { return loan_book_file; }},
      {"a member of the wrong type", [](const std::string& good) { return replaced(good, "\"eulaAccepted\": true", "\"eulaAccepted\": \"yes\""); }},
      {"cut", [](const std::string& good) { return good.substr(0, 20); }},
      {"1 GB", {}, true},
  };
  // The rows edit the printed form of these values: "theme": "dark" and "eulaAccepted": true must
  // both occur in the file, or replaced() fails the row.
  const AppConfig dark{"dark", std::string("ZAR"), true, std::string("2")};
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    testing::StorageHome home;
    ASSERT_TRUE(save_workspace_state(acme_workspace()));
    ASSERT_TRUE(save_app_config(dark));
    const fs::path file = home.data() / "app_config.json";
    damage(file, d, *read_text(file));
    const FileMark before = mark_of(file);

    CompanyState state;
    ASSERT_TRUE(lease_app_setup(state, first_start));
    const std::optional<std::string> notice = unreadable_app_config_notice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("The settings file " + file.string() + " could not be read"), std::string::npos) << *notice;
    EXPECT_NE(notice->find("It is kept exactly as it is"), std::string::npos) << *notice;
    EXPECT_FALSE(get_app_config());
    // Differs from the stored settings in the theme alone: an ordinary change of one setting,
    // which must still be refused.
    auto saved = save_app_config({"light", std::string("ZAR"), true, std::string("2")});
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("Nothing was saved: the settings file " + file.string())) << saved.error();
    EXPECT_EQ(mark_of(file), before);
  }
}

// A register damaged for 31 starts running: the readable backups made
// before stay, and the notice names the newest of them every time.
TEST(DamagedLeaseFiles, ThirtyOneStartsOnACutRegisterKeepTheReadableBackups) {
  testing::StorageHome home;
  ASSERT_TRUE(save_workspace_state(acme_workspace()));
  ASSERT_TRUE(save_lease_register(one_lease_register()));
  const fs::path file = home.data() / "lease_register.json";
  CompanyState state;
  ASSERT_TRUE(lease_app_setup(state, first_start));
  ASSERT_EQ(count_in(home.data() / "backups"), 1u);
  // The count of 1 asserted just before makes this safe to dereference and makes the first entry
  // the only one.
  const fs::path backup = fs::directory_iterator(home.data() / "backups")->path();
  const std::string backed_up = *read_text(backup);

  // Shrinks the file in place to its first 20 bytes, which ends the JSON partway. Size and change
  // time differ from those remembered, so the register is parsed again.
  fs::resize_file(file, 20);
  // Each start gets a state and a second of its own, from 1 to 31 seconds after the one that made
  // the backup.
  for (int start = 1; start <= 31; ++start) {
    SCOPED_TRACE(start);
    CompanyState again;
    ASSERT_TRUE(lease_app_setup(again, first_start + std::chrono::seconds(start)));
    const std::optional<std::string> notice = unreadable_register_notice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("Its latest backup that can be read is " + backup.string()), std::string::npos) << *notice;
  }
  // Still exactly one: no start added a copy of the cut file, and none removed the readable backup
  // to make room.
  EXPECT_EQ(count_in(home.data() / "backups"), 1u);
  // A missing backup would read as no value, which is unequal to the text, so this also fails if
  // the file is gone.
  EXPECT_EQ(read_text(backup), backed_up);
  EXPECT_EQ(fs::file_size(file), 20u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
