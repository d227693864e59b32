/*
 * Tests the workspace store, the lease register store and the two ways of changing company state,
 * mostly by real writes into a data folder that a StorageHome provides for the length of a test. A
 * typical test saves or plants a file, calls the store, then compares the returned value, the
 * exact error text and the bytes left on disk. Write failures are provoked by taking write
 * permission from the folder, and the tests then look at which side kept its old content, memory
 * or file. Whether a save has gone before matters, because it decides which step of a later save
 * in a locked folder fails first.
 */
#include "storage/workspace.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/testing/permissions_bind.hpp"
#include "storage/register.hpp"
#include "storage/storage_test_home.hpp"
#include "testing/lease_register_fixture.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::write_text;
using testing::StorageHome;

// Sets only the id and name; the other fields keep the record's own defaults, so such an entity
// has no prime history of 52 rows as the default entity has.
CompanyProfile entity(std::string id, std::string name) {
  CompanyProfile company;
  company.id = std::move(id);
  company.name = std::move(name);
  return company;
}

// Builds an equal value on each call, so tests pass one to the store and compare memory or the
// file with another to show that nothing changed.
WorkspaceState one_entity_workspace() {
  WorkspaceState workspace;
  workspace.active_company_id = "company-1";
  workspace.companies.push_back(entity("company-1", "Acme"));
  return workspace;
}

// A folder's permissions bind the writes made in the scope, root's too.
class ReadOnlyFolder {
 public:
  // The members are built before this body runs, so the bind is in place when the permissions are
  // narrowed. Read and search permission stay, so files already in the folder can still be opened
  // and read, while creating, renaming or removing an entry is refused.
  explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  }
  // Gives the folder back to its owner on every way out of the scope, also when an ASSERT returns
  // early; otherwise the later reads and the clean-up would meet a locked folder.
  ~ReadOnlyFolder() {
    bind_.restore();
    fs::permissions(folder_, fs::perms::owner_all);
  }
  // A copy's destructor would unlock the folder while the first object is still in scope.
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  // Tests assert ok() on this before the write under test: without the bind, a root user's write
  // could succeed despite the permissions and the expected failure would not come.
  [[nodiscard]] const ledvik::testing::PermissionsBind& bind() const { return bind_; }

 private:
  fs::path folder_;
  ledvik::testing::PermissionsBind bind_;
};

// Follows a first start in an empty home from the value returned, to the file, to a second start.
TEST(LeaseDataFolder, FirstStartWritesTheDefaultEntityAndLeavesTheRegisterUnwritten) {
  StorageHome home;
  auto workspace = load_workspace_at_startup();
  ASSERT_TRUE(workspace.has_value()) << workspace.error();

  ASSERT_EQ(workspace->companies.size(), 1U);
  const CompanyProfile& only = workspace->companies.front();
  EXPECT_TRUE(only.id.starts_with("company-")) << only.id;
  EXPECT_EQ(workspace->active_company_id, only.id);
  EXPECT_EQ(workspace->schema_version, 1U);
  EXPECT_TRUE(workspace->audit_log.empty());
  EXPECT_EQ(only.name, "Default Entity");
  EXPECT_EQ(only.accounting_framework, AccountingFramework::FullIfrs);
  EXPECT_EQ(only.financial_year_end_month, 12U);
  EXPECT_EQ(only.entity_prime_percent, 10.5);
  EXPECT_EQ(only.entity_prime_as_at, "2026-05-29");
  // An ASSERT, since the lines below index row 31 and take the front and back; a shorter history
  // must end the test here. The three rows checked are the oldest, one from the middle and the
  // newest, whose date and rate match the entity's own as-at date and percent.
  ASSERT_EQ(only.entity_prime_history.size(), 52U);
  EXPECT_EQ(only.entity_prime_history.front(), (EntityPrimeHistoryRow{"2006-06-08", 11.0}));
  EXPECT_EQ(only.entity_prime_history[31], (EntityPrimeHistoryRow{"2020-03-20", 8.75}));
  EXPECT_EQ(only.entity_prime_history.back(), (EntityPrimeHistoryRow{"2026-05-29", 10.5}));

  // On disk, and read back the same.
  auto text = read_text(home.data() / "ledvik_workspace.json");
  ASSERT_TRUE(text.has_value());
  auto back = read_workspace_state(*text);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, *workspace);

  auto register_ = load_lease_register();
  ASSERT_TRUE(register_.has_value()) << register_.error();
  // A missing register reads as a default portfolio and is not an error. Reading must not create
  // the file either, which the check on lease_register.json below holds.
  EXPECT_EQ(*register_, LeasePortfolio{});
  EXPECT_EQ(register_->register_name.text, "Lease Register");
  EXPECT_FALSE(fs::exists(home.data() / "lease_register.json"));

  // A second start reads the same workspace rather than making another.
  auto again = load_workspace_at_startup();
  ASSERT_TRUE(again.has_value()) << again.error();
  // The id is made from the clock in milliseconds, so a workspace made anew would as a rule carry
  // another id and fail this comparison.
  EXPECT_EQ(*again, *workspace);
}

TEST(LeaseDataFolder, LegacyFileIsTakenOverAndBareDefaultPrimeFilledIn) {
  StorageHome home;
  // Both entities carry a prime of 10.5 and no history; they differ in the date. company-1 has two
  // spaces, which count as no date, and company-2 has 2024-01-01.
  const std::string legacy =
      R"({"activeCompanyId":"company-1","companies":[)"
      R"({"id":"company-1","name":"Old","accountingFramework":"ifrsSme","entityPrimePercent":10.5,"entityPrimeAsAt":"  "},)"
      R"({"id":"company-2","name":"Own","accountingFramework":"fullIfrs","entityPrimePercent":10.5,"entityPrimeAsAt":"2024-01-01"}]})";
  write_text(home.data() / "companies.json", legacy);
  auto workspace = load_workspace_at_startup();
  ASSERT_TRUE(workspace.has_value()) << workspace.error();
  ASSERT_EQ(workspace->companies.size(), 2U);
  // Only the entity without a date is given the built-in prime. A 10.5 with a date is taken as the
  // user's own figure, so company-2 keeps its date and its empty history.
  EXPECT_EQ(workspace->companies[0].entity_prime_history.size(), 52U);
  EXPECT_EQ(workspace->companies[0].entity_prime_as_at, "2026-05-29");
  EXPECT_EQ(workspace->companies[1].entity_prime_as_at, "2024-01-01");
  EXPECT_TRUE(workspace->companies[1].entity_prime_history.empty());
  EXPECT_EQ(read_text(home.data() / "companies.json"), legacy);
  auto saved = read_text(home.data() / "ledvik_workspace.json");
  ASSERT_TRUE(saved.has_value());
  // The file under the new name holds the workspace after the prime was filled in, not a plain
  // copy of the legacy text.
  EXPECT_EQ(*read_workspace_state(*saved), *workspace);
}

// An unreadable file does not stop the start: it yields a workspace with no entity, a notice for
// the page and a block on saving, which lasts until the next load_workspace_at_startup.
TEST(LeaseDataFolder, DamagedWorkspaceIsKeptNamedAndNeverSavedOver) {
  StorageHome home;
  const std::string damaged = R"({"activeCompanyId":"a","activeCompanyId":"b"})";
  const fs::path file = home.data() / "ledvik_workspace.json";
  write_text(file, damaged);
  auto workspace = load_workspace_at_startup();
  ASSERT_TRUE(workspace.has_value()) << workspace.error();
  EXPECT_TRUE(workspace->companies.empty());
  const std::optional<std::string> notice = unreadable_workspace_notice();
  ASSERT_TRUE(notice);
  // Column 40 is the closing quote of the second key: the brace, the first key, colon, "a" and
  // comma take columns 1 to 23, and the repeated key with its quotes takes 24 to 40.
  EXPECT_NE(notice->find("Company profiles contain invalid JSON: duplicate field `activeCompanyId` at line 1 column 40."),
            std::string::npos)
      << *notice;
  EXPECT_NE(notice->find("The file " + file.string() + " is kept exactly as it is"), std::string::npos) << *notice;
  EXPECT_NE(notice->find("rename it"), std::string::npos) << *notice;
  // The workspace offered is valid; the save is refused because of what the start found on disk.
  // Were it let through, the damaged text, perhaps still repairable by hand, would be lost.
  auto saved = save_workspace_state(default_workspace_state());
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("Nothing was saved: the workspace file " + file.string())) << saved.error();
  EXPECT_EQ(read_text(file), damaged);
  // Renamed aside, the next start makes a new workspace and saves again.
  fs::rename(file, home.data() / "ledvik_workspace.damaged.json");
  // The start itself lifts the block: it finds no workspace file, makes one and clears the notice,
  // after which saves go through.
  ASSERT_TRUE(load_workspace_at_startup());
  EXPECT_FALSE(unreadable_workspace_notice());
  EXPECT_TRUE(save_workspace_state(default_workspace_state()));
  EXPECT_EQ(read_text(home.data() / "ledvik_workspace.damaged.json"), damaged);
}

// One table for both outcomes: a row with an error text must be refused with exactly that text,
// and a row with nullptr must read. The last two numbers are compared only for rows that read, so
// refused rows carry 0.
TEST(WorkspaceFile, ReadsEachFormAndRefusesWhatItMust) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;  // nullptr: read
    std::uint32_t schema_version;
    std::size_t companies;
  };
  // The columns show where the reader stops. A missing key is known only at the closing brace
  // (column 48), an unknown key at its own closing quote (column 30, before its value is read),
  // and trailing text at its first character that is not a space: the object ends at 23, the space
  // is 24, the x is 25.
  const Case cases[] = {
      {"no active id", R"({"schemaVersion":1,"companies":[],"auditLog":[]})",
       "missing field `activeCompanyId` at line 1 column 48", 0, 0},
      {"only the active id", R"({"activeCompanyId":""})", nullptr, 1, 0},
      {"array form", R"([3,"company-1",[{"id":"company-1","name":"A","accountingFramework":"fullIfrs"}],[]])",
       nullptr, 3, 1},
      {"array form, defaults left off", R"([2,"x"])", nullptr, 2, 0},
      {"repeated key", R"({"activeCompanyId":"a","companies":[],"companies":[]})",
       "duplicate field `companies` at line 1 column 49", 0, 0},
      {"unknown key", R"({"activeCompanyId":"a","theme":{"x":[1]},"schemaVersion":7})",
       "unknown field `theme`, expected one of `schemaVersion`, `activeCompanyId`, `companies`, `auditLog` at line 1 "
       "column 30",
       0, 0},
      {"trailing text", R"({"activeCompanyId":"a"} x)", "trailing characters at line 1 column 25", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_workspace_state(c.text);
    if (c.error != nullptr) {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error(), c.error);
      continue;
    }
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->schema_version, c.schema_version);
    EXPECT_EQ(read->companies.size(), c.companies);
    EXPECT_TRUE(read->audit_log.empty());
  }
}

TEST(WorkspaceFile, IsWrittenAsAnObjectInItsKeyOrderWithoutAbsentPrime) {
  // The input is the array form with the entity's keys out of order and no year end, so the text
  // expected below shows what the writer settles by itself: object form, fixed key order and month
  // 12 written out.
  auto read = read_workspace_state(
      R"([1,"company-1",[{"name":"A","accountingFramework":"fullIfrs","id":"company-1"}],)"
      R"([{"timestamp":"2026-05-29T08:15:02.123+00:00","actionType":"createEntity","targetId":"company-1","description":"Created new entity A"}]])");
  ASSERT_TRUE(read.has_value()) << read.error();
  auto text = workspace_state_text(*read);
  ASSERT_TRUE(text.has_value()) << text.error();
  // Compared whole, so indentation, the absent prime keys and the missing newline at the end are
  // all part of the expected form.
  EXPECT_EQ(*text, R"({
  "schemaVersion": 1,
  "activeCompanyId": "company-1",
  "companies": [
    {
      "id": "company-1",
      "name": "A",
      "accountingFramework": "fullIfrs",
      "financialYearEndMonth": 12
    }
  ],
  "auditLog": [
    {
      "timestamp": "2026-05-29T08:15:02.123+00:00",
      "actionType": "createEntity",
      "targetId": "company-1",
      "description": "Created new entity A"
    }
  ]
})");
  EXPECT_EQ(*read_workspace_state(*text), *read);
}

// Covers the two refusals apart: entities exist but none matches, and no entity exists at all.
TEST(ActiveCompany, FoundByIdOrRefusedWithItsSentence) {
  WorkspaceState workspace = one_entity_workspace();
  workspace.companies.push_back(entity("company-2", "Beta"));
  workspace.active_company_id = "company-2";
  auto found = find_active_company(workspace);
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(found->name, "Beta");

  // company-1 remains while the active id is empty. An empty id gets the "not found" sentence and
  // does not fall back to the first entity.
  workspace.companies.pop_back();
  workspace.active_company_id = "";
  auto empty_id = find_active_company(workspace);
  ASSERT_FALSE(empty_id.has_value());
  EXPECT_EQ(empty_id.error(), "Active company profile not found.");

  workspace.companies.clear();
  // The id is not empty here, which shows that the empty list decides the sentence before the id
  // is looked for.
  workspace.active_company_id = "company-1";
  auto none = find_active_company(workspace);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "No reporting entity exists yet — create one to continue.");
}

TEST(Timestamps, UtcWithTheFewestFractionDigitsAndAnOffset) {
  struct Case {
    std::uint32_t nanoseconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "2026-05-29T08:15:02+00:00"},
      {123'000'000, "2026-05-29T08:15:02.123+00:00"},
      {123'456'000, "2026-05-29T08:15:02.123456+00:00"},
      {123'456'789, "2026-05-29T08:15:02.123456789+00:00"},
  };
  // 2026-05-29T08:15:02Z
  const std::int64_t second = 1780042502;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The fraction grows in steps of three digits: 123'456'000 ns ends in three zeros and is
    // written as .123456, while 123'456'789 needs all nine. The seconds are 1780012800 for
    // midnight plus 29702 for 08:15:02.
    EXPECT_EQ(rfc3339_timestamp({second, c.nanoseconds}), c.text);
  }
  const std::string now = now_rfc3339();
  EXPECT_TRUE(now.ends_with("+00:00")) << now;
  // The clock's text cannot be known beforehand, so it is only checked to have the offset and to
  // parse as RFC 3339.
  EXPECT_TRUE(records::parse_rfc3339(now).has_value()) << now;

  WorkspaceState workspace;
  // The workspace has no entity and no active id: appending an event asks for neither, and the
  // target is stored as given.
  append_audit_event(workspace, AuditActionType::SystemBackup, "system", "Automatic register backup created: x");
  ASSERT_EQ(workspace.audit_log.size(), 1U);
  EXPECT_TRUE(workspace.audit_log[0].timestamp.ends_with("+00:00"));
  EXPECT_EQ(workspace.audit_log[0].target_id, "system");
}

TEST(AtomicSave, StaleTemporaryAtTheNextNameIsSteppedOverAndKept) {
  StorageHome home;
  const fs::path target = home.data() / "ledvik_workspace.json";
  fs::create_directories(home.data());
  const fs::path stale = files::temporary_path(target, files::next_temporary_counter());
  write_text(stale, "left by a crash");
  ASSERT_TRUE(save_workspace_state(one_entity_workspace()).has_value());
  // The save has to take another temporary name. Truncating or removing the file it meets could
  // destroy a write that is not its own.
  EXPECT_EQ(read_text(stale), "left by a crash");
  auto text = read_text(target);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*read_workspace_state(*text), one_entity_workspace());
}

TEST(AtomicSave, ReadOnlyFolderRefusesTheTemporaryFileAndKeepsTheTarget) {
  StorageHome home;
  // This first save gives the comparison its previous content and also leaves the save lock in
  // place. The locked folder then refuses the temporary file, not the lock, which is why the error
  // differs from the one in the append test further down.
  ASSERT_TRUE(save_workspace_state(one_entity_workspace()).has_value());
  const auto before = read_text(home.data() / "ledvik_workspace.json");
  WorkspaceState changed = one_entity_workspace();
  changed.companies[0].name = "Changed";
  // Declared outside the block so that the results are judged, and the files read, after the
  // folder is writable again.
  Result<void> saved = ok();
  Result<void> register_saved = ok();
  {
    ReadOnlyFolder locked(home.data());
    ASSERT_TRUE(locked.bind().ok()) << locked.bind().error();
    saved = save_workspace_state(changed);
    register_saved = save_lease_register(LeasePortfolio{});
  }
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "Cannot write temp file: Permission denied");
  ASSERT_FALSE(register_saved.has_value());
  EXPECT_EQ(register_saved.error(), "Cannot write temp file: Permission denied");
  EXPECT_EQ(read_text(home.data() / "ledvik_workspace.json"), before);
  EXPECT_FALSE(fs::exists(home.data() / "lease_register.json"));
}

TEST(AtomicSave, WorkspaceThatCannotBeWrittenAsJsonTouchesNothing) {
  StorageHome home;
  ASSERT_TRUE(save_workspace_state(one_entity_workspace()).has_value());
  const auto before = read_text(home.data() / "ledvik_workspace.json");
  WorkspaceState broken = one_entity_workspace();
  // The byte 0xff occurs in no valid UTF-8 text, so the name cannot become a JSON string. The save
  // fails while making its text, before the file is touched; only the start of the message is
  // compared, as the rest is the JSON writer's own.
  broken.companies[0].name = "Acme \xff";
  auto saved = save_workspace_state(broken);
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().starts_with("Serialisation error: ")) << saved.error();
  EXPECT_EQ(read_text(home.data() / "ledvik_workspace.json"), before);
}

TEST(LeaseRegisterStore, ReadsDefaultsRefusesDamageAndNeverWritesOnRead) {
  StorageHome home;
  const fs::path file = home.data() / "lease_register.json";
  // Unlike the workspace, which requires its active id, a register has no required key: an empty
  // object reads as the default portfolio.
  write_text(file, "{}");
  auto empty = load_lease_register();
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(*empty, LeasePortfolio{});

  const std::string damaged = R"({"registerName":"Mine","leases":[]} trailing)";
  write_text(file, damaged);
  auto refused = load_lease_register();
  ASSERT_FALSE(refused.has_value());
  // The object fills columns 1 to 35 and the space is 36, so the first letter of the trailing word
  // is reported at 37.
  EXPECT_EQ(refused.error(), "Lease portfolio contains invalid JSON: trailing characters at line 1 column 37");
  EXPECT_EQ(read_text(file), damaged);

  // One that cannot be read is no new register.
  {
    fs::permissions(file, fs::perms::none);
    ledvik::testing::PermissionsBind bind;
    ASSERT_TRUE(bind.ok()) << bind.error();
    // Were this answered with a default portfolio, as for a missing file, the next save would
    // replace the leases in a file that merely could not be opened.
    auto unreadable = load_lease_register();
    bind.restore();
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_EQ(unreadable.error(), "Cannot read lease portfolio: Permission denied");
  }
  EXPECT_EQ(read_text(file), damaged);

  LeasePortfolio portfolio;
  portfolio.register_name.text = "Mine";
  portfolio.leases.push_back(testing::sealed_lease("lease-1", "company-1", 3));
  // The register on disk is still the damaged text; saving replaces it, and the read after it must
  // give back the same portfolio, sealed lease included.
  ASSERT_TRUE(save_lease_register(portfolio).has_value());
  auto back = load_lease_register();
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, portfolio);
}

// Each update reads the register, changes it and saves it as one step. If two updates could
// overlap, both would read the same list and the later save would drop the other's lease, leaving
// fewer than 30.
TEST(RegisterLock, TwoThreadsAddingLeasesKeepThemAll) {
  StorageHome home;
  constexpr int per_thread = 15;
  auto add = [](std::string prefix) {
    for (int i = 0; i < per_thread; ++i) {
      auto updated = update_lease_register([&](LeasePortfolio& portfolio) -> Result<void> {
        LeaseRecord lease;
        lease.id = prefix + std::to_string(i);
        lease.company_id = "company-1";
        lease.input = testing::fixture_input(lease.id);
        portfolio.leases.push_back(std::move(lease));
        return ok();
      });
      // An ASSERT inside the lambda ends only that thread's loop, not the test; the count after
      // both joins then falls short as well.
      ASSERT_TRUE(updated.has_value()) << updated.error();
    }
  };
  std::thread first(add, "lease-a");
  std::thread second(add, "lease-b");
  first.join();
  second.join();
  auto portfolio = load_lease_register();
  ASSERT_TRUE(portfolio.has_value()) << portfolio.error();
  EXPECT_EQ(portfolio->leases.size(), 2U * per_thread);

  // A refused change writes nothing.
  auto refused = update_lease_register([](LeasePortfolio& p) -> Result<void> {
    // The list is emptied before the refusal on purpose: the change works on a portfolio that is
    // dropped when it refuses, so the 30 leases on disk stay.
    p.leases.clear();
    return fail(std::string("A lease with number X already exists for this entity."));
  });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(load_lease_register()->leases.size(), 2U * per_thread);
}

TEST(ChangeForms, CopySaveSwapChangesMemoryOnlyAfterASave) {
  StorageHome home;
  CompanyState state(one_entity_workspace());
  // Leaves a workspace file and the save lock behind, so the failure provoked below comes from the
  // temporary file, after the change has already run on its copy.
  ASSERT_TRUE(save_workspace_state(one_entity_workspace()).has_value());
  auto rename = [](WorkspaceState& workspace) -> Result<void> {
    // Passes on the refusal when there is no active entity, so the write to companies[0] below is
    // not reached with an empty list.
    LEDVIK_TRY_VOID(find_active_company(workspace));
    workspace.companies[0].name = "Renamed";
    append_audit_event(workspace, AuditActionType::CreateLease, "lease-1", "Created new lease L1");
    return ok();
  };
  Result<void> failed = ok();
  {
    ReadOnlyFolder locked(home.data());
    ASSERT_TRUE(locked.bind().ok()) << locked.bind().error();
    failed = change_workspace_and_save(state, rename);
  }
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "Cannot write temp file: Permission denied");
  // Neither the new name nor the event reached memory, although the change itself succeeded: the
  // copy holding both was dropped with the failed save.
  EXPECT_EQ(*state.copy(), one_entity_workspace());

  // A refusal of the change itself saves nothing either.
  auto refused = change_workspace_and_save(state, [](WorkspaceState& workspace) -> Result<void> {
    // Alters the workspace first and refuses afterwards, to show that even a half-done change
    // stays in the copy.
    workspace.companies.clear();
    return fail(std::string("Active company changed."));
  });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Active company changed.");
  EXPECT_EQ(*state.copy(), one_entity_workspace());

  ASSERT_TRUE(change_workspace_and_save(state, rename).has_value());
  const WorkspaceState now = *state.copy();
  EXPECT_EQ(now.companies[0].name, "Renamed");
  // One event, not two: the attempt that failed to save left none behind.
  EXPECT_EQ(now.audit_log.size(), 1U);
  EXPECT_EQ(*read_workspace_state(*read_text(home.data() / "ledvik_workspace.json")), now);
}

// The contrast to the test above: here the event goes into memory before the save, and a failed
// save does not take it out again.
TEST(ChangeForms, AppendCopySaveKeepsAnUnsavedEventForTheNextSave) {
  StorageHome home;
  fs::create_directories(home.data());
  CompanyState state(one_entity_workspace());
  Result<void> failed = ok();
  {
    ReadOnlyFolder locked(home.data());
    ASSERT_TRUE(locked.bind().ok()) << locked.bind().error();
    failed = append_audit_event_and_save(state, AuditActionType::ModifyLease, "lease-1",
                                         "Applied Floating rate change to lease L1 effective 2026-01-01");
  }
  ASSERT_FALSE(failed.has_value());
  // The save's lock cannot be made in a folder that takes no file.
  EXPECT_EQ(failed.error(), "Cannot lock the saved files: Permission denied");
  EXPECT_EQ(state.copy()->audit_log.size(), 1U);
  EXPECT_FALSE(fs::exists(home.data() / "ledvik_workspace.json"));

  auto refused = append_audit_event_and_save(
      state, AuditActionType::ModifyLease, "lease-1", "never", [](const WorkspaceState&) -> Result<void> {
        return fail(std::string("Active company changed."));
      });
  ASSERT_FALSE(refused.has_value());
  // Still one event, because the check runs before the append and its refusal stops both the
  // append and the save.
  EXPECT_EQ(state.copy()->audit_log.size(), 1U);

  ASSERT_TRUE(append_audit_event_and_save(state, AuditActionType::ModifyLease, "lease-2",
                                          "Applied Partial termination to lease L2 effective 2026-02-01")
                  .has_value());
  auto file = read_workspace_state(*read_text(home.data() / "ledvik_workspace.json"));
  ASSERT_TRUE(file.has_value()) << file.error();
  // A single successful save writes the event left over from the failed one together with the new
  // one, in the order they were appended.
  ASSERT_EQ(file->audit_log.size(), 2U);
  EXPECT_EQ(file->audit_log[0].target_id, "lease-1");
  EXPECT_EQ(file->audit_log[1].target_id, "lease-2");
}

TEST(ChangeForms, PoisonedLockChangesNothing) {
  StorageHome home;
  CompanyState state(one_entity_workspace());
  // An exception thrown while the lock is held is caught by the state, answered as a failure, and
  // leaves the lock poisoned for later callers.
  auto thrown = state.with([](WorkspaceState&) { throw std::runtime_error("holder failed"); });
  ASSERT_FALSE(thrown.has_value());
  // This change would succeed if it were called, so the error can only come from the lock.
  auto swap = change_workspace_and_save(state, [](WorkspaceState&) -> Result<void> { return ok(); });
  auto append = append_audit_event_and_save(state, AuditActionType::ModifyLease, "lease-1", "x");
  ASSERT_FALSE(swap.has_value());
  ASSERT_FALSE(append.has_value());
  EXPECT_EQ(swap.error(), "Company state lock poisoned.");
  EXPECT_EQ(append.error(), "Company state lock poisoned.");
  EXPECT_FALSE(fs::exists(home.data() / "ledvik_workspace.json"));
}

// Each entry misses one condition or meets them all: wrong ending, capital R, wrong beginning, a
// folder with a fitting name, a regular file, and a link that counts because its target is a
// regular file.
TEST(RegisterBackups, ListsOnlyBackupFilesOneAtATime) {
  StorageHome home;
  const fs::path backups = home.data() / "backups";
  write_text(backups / "register_backup_20260529_081530.json", "{}");
  write_text(backups / "register_backup_20260529_081530.txt", "{}");
  write_text(backups / "Register_backup_20260529_081531.json", "{}");
  write_text(backups / "notes.json", "{}");
  fs::create_directories(backups / "register_backup_folder.json");
  fs::create_symlink(backups / "register_backup_20260529_081530.json", backups / "register_backup_link.json");
  // One iterator is handed to every call, which moves it on past what it has returned or skipped;
  // a new iterator for each call would start the listing over.
  fs::directory_iterator listing(backups);
  std::vector<std::string> found;
  while (auto next = list_register_backups(listing)) found.push_back(next->filename().string());
  // The order of a directory listing is unspecified, so the names are sorted before they are
  // compared.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"register_backup_20260529_081530.json", "register_backup_link.json"}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
