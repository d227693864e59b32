// The audited save of a new lease stopped at each of its steps, the way a
// kill stops it: the program is stopped there (a child process that kills
// itself, leaving the next file's temporary copy half written), started again, and the register and the audit log must agree:
// every lease with its one "createLease" event and no event without its
// lease. A start that had to add an event says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/modify_commands.hpp"
#include "commands/register_commands.hpp"
#include "deletion/archived_deletion.hpp"
#include "import/lease_import.hpp"
#include "import/lease_import_template.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "lib/setup.hpp"
#include "storage/audited_save.hpp"
#include "storage/register.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_fixtures.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

// With three steps this makes 150 stopped saves. The 50 stopped before the register is written
// leave no lease and the other 100 leave one each, so the closing unstopped save must find 101
// leases.
constexpr int kills_per_step = 50;

using testing::acme_workspace;

SaveLeaseRequest new_lease(const std::string& number) { return testing::acme_lease_request(number); }

// The state of the data folder after a start, taken from the files and not from CompanyState. The
// ids and event targets are kept as sorted lists, so comparing the two also catches a duplicate
// event.
struct OnDisk {
  std::vector<std::string> lease_ids;       // sorted
  std::vector<std::string> created_events;  // "createLease" targets, sorted
  // Names of pending event files and of temporary copies; a start that cleared up after a stopped
  // save leaves none.
  std::vector<std::string> pending_files;
};

// Uses EXPECT and not ASSERT because it returns a value. An unreadable file is recorded as a
// failure and leaves its list empty.
OnDisk read_back(const fs::path& data) {
  OnDisk out;
  auto portfolio = load_lease_register();
  EXPECT_TRUE(portfolio) << portfolio.error();
  if (portfolio) {
    for (const LeaseRecord& lease : portfolio->leases) out.lease_ids.push_back(lease.id);
  }
  // The result has two layers, and both must hold before the audit log can be reached.
  auto workspace = read_workspace_file(data / std::string(workspace_file_name));
  EXPECT_TRUE(workspace && *workspace);
  if (workspace && *workspace) {
    for (const AuditEvent& event : (*workspace)->audit_log) {
      if (event.action_type == AuditActionType::CreateLease) out.created_events.push_back(event.target_id);
    }
  }
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    if (pending_event_owner(name) || name.ends_with(".tmp")) out.pending_files.push_back(name);
  }
  // The register, the log and the folder listing each have their own order, so the lists compare
  // only once sorted.
  std::sort(out.lease_ids.begin(), out.lease_ids.end());
  std::sort(out.created_events.begin(), out.created_events.end());
  std::sort(out.pending_files.begin(), out.pending_files.end());
  return out;
}

const char* step_name(AuditedSaveStep step) {
  switch (step) {
    case AuditedSaveStep::EventPutDown: return "event put down";
    case AuditedSaveStep::RegisterWritten: return "register written";
    case AuditedSaveStep::WorkspaceWritten: return "workspace written";
  }
  return "?";
}

// Stops this process at `step` of its next audited save, or inside the next
// file's write: its temporary file made and half written, not yet renamed.
void stop_there(AuditedSaveStep step, const fs::path& data) {
  // The callback runs later, inside the save and after this function has returned, so it holds its
  // own copies of `step` and `data`.
  set_audited_save_stop([step, data](AuditedSaveStep at) {
    if (at != step) return;
    // The file written after each step: the register follows the event, the workspace follows the
    // register, and nothing follows the workspace, where the process is killed without a
    // half-written copy.
    const char* next = step == AuditedSaveStep::EventPutDown      ? "lease_register.json"
                       : step == AuditedSaveStep::RegisterWritten ? "ledvik_workspace.json"
                                                                  : nullptr;
    if (next != nullptr) {
      // The stream is a temporary object, so it is flushed and closed at the end of this
      // statement. Were it still open at the kill, its text would be lost in the buffer and the
      // file would be empty.
      std::ofstream(data / (std::string(next) + "." + std::to_string(::getpid()) + "-0.tmp")) << "{\"half";
    }
    ::raise(SIGKILL);
  });
}

// Runs `body` in a child process that the save's stop kills.
void killed_in_child(AuditedSaveStep step, const fs::path& data, const std::function<void()>& body) {
  // The child starts with a copy of the parent's memory but works on the same files. What it
  // changes in `state` is lost with it, and only what reached the disk counts.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Set after the fork, so only the child carries the stop; saves made by the parent, such as
    // those of saved_id, run whole.
    stop_there(step, data);
    body();
    ::_exit(3);  // the stop never came
  }
  int status = 0;
  // Waiting also reaps the child. Until then its process id would still exist, and the next start
  // could take its pending event for one of a running process.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A body that never reached the step ends through _exit(3), which is a normal exit and not a
  // signal, so it fails here.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// All rounds share one data folder, so each check covers the leases of the earlier rounds as well
// as the one just stopped.
TEST(StoppedLeaseSave, EachStepStoppedFiftyTimesLeavesRegisterAndAuditLogAgreeingAfterTheNextStart) {
  testing::StorageHome home;
  // The workspace with its company must be on disk before the first start, because each later
  // start gets a fresh state and has only the files to go by.
  ASSERT_TRUE(save_workspace_state(acme_workspace()));
  auto state = std::make_unique<CompanyState>();
  ASSERT_TRUE(lease_app_setup(*state));
  int number = 0;
  // Counts only leases that must be in the register, while `number` rises with each attempt so
  // that no lease number is used twice.
  std::size_t saved = 0;
  for (const AuditedSaveStep step :
       {AuditedSaveStep::EventPutDown, AuditedSaveStep::RegisterWritten, AuditedSaveStep::WorkspaceWritten}) {
    for (int kill = 0; kill < kills_per_step; ++kill) {
      const std::string lease_number = "L-" + std::to_string(++number);
      SCOPED_TRACE(std::string(step_name(step)) + ", " + lease_number);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        stop_there(step, home.data());
        (void)save_lease(*state, new_lease(lease_number));
        ::_exit(3);  // the stop never came
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      // A stop right after the event was put down comes before the register changes, so that lease
      // is dropped. The count is 0 after the first 50 rounds, 50 after the next and 100 at the
      // end.
      if (step != AuditedSaveStep::EventPutDown) ++saved;

      // The parent's state dates from before the child's save. A new one and another setup play
      // the program's next start, which has to run before the files are read because it completes
      // or drops the pending event.
      state = std::make_unique<CompanyState>();
      ASSERT_TRUE(lease_app_setup(*state));
      const OnDisk disk = read_back(home.data());
      // Equality of the sorted lists means one event for each lease: a missing, a second or a
      // stray event all make them differ.
      EXPECT_EQ(disk.lease_ids, disk.created_events);
      EXPECT_EQ(disk.lease_ids.size(), saved);
      // GoogleTest evaluates the streamed message only when the check fails, so front() is not
      // called on an empty list.
      EXPECT_TRUE(disk.pending_files.empty()) << disk.pending_files.front();
      // Many starts run in this one test process, so the notice must be that of the latest start:
      // the first workspace-written round expects none, although the round before it had one.
      const std::optional<std::string> notice = completed_saves_notice_of_this_run();
      // Only a stop between the two files leaves a lease in the register without its event in the
      // log, so only then does the start have something to add and to report.
      if (step == AuditedSaveStep::RegisterWritten) {
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find("\"Created new lease " + lease_number + " for entity Acme"), std::string::npos)
            << *notice;
      } else {
        EXPECT_FALSE(notice) << *notice;
      }
    }
  }
  // The program answers as before: a save that is not stopped is whole.
  ASSERT_TRUE(save_lease(*state, new_lease("L-last")));
  const OnDisk disk = read_back(home.data());
  EXPECT_EQ(disk.lease_ids, disk.created_events);
  EXPECT_EQ(disk.lease_ids.size(), saved + 1);
  EXPECT_TRUE(disk.pending_files.empty());
}

// An import stopped at each step: its leases stand each with its event, or
// none stands and none is logged.
TEST(StoppedLeaseSave, AnImportStoppedAtEachStepLeavesNoLeaseWithoutItsEvent) {
  // The import template serves as the input: it carries one example lease, LEASE-001, which is why
  // a completed import counts as one lease below.
  auto book = build_lease_import_template();
  ASSERT_TRUE(book) << book.error();
  const std::vector<std::uint8_t> bytes(book->begin(), book->end());
  for (const AuditedSaveStep step :
       {AuditedSaveStep::EventPutDown, AuditedSaveStep::RegisterWritten, AuditedSaveStep::WorkspaceWritten}) {
    SCOPED_TRACE(step_name(step));
    // Each step gets its own empty data folder, so the expected count is 0 or 1 and not a running
    // sum.
    testing::StorageHome home;
    ASSERT_TRUE(save_workspace_state(acme_workspace()));
    auto state = std::make_unique<CompanyState>();
    ASSERT_TRUE(lease_app_setup(*state));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Unlike stop_there this leaves no half-written temporary file; the import is just killed at
      // the step.
      set_audited_save_stop([step](AuditedSaveStep at) {
        if (at == step) ::raise(SIGKILL);
      });
      (void)import_leases(*state, "c1", bytes);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    state = std::make_unique<CompanyState>();
    ASSERT_TRUE(lease_app_setup(*state));
    const OnDisk disk = read_back(home.data());
    EXPECT_EQ(disk.lease_ids, disk.created_events);
    EXPECT_EQ(disk.lease_ids.size(), step == AuditedSaveStep::EventPutDown ? 0u : 1u);
    EXPECT_TRUE(disk.pending_files.empty()) << disk.pending_files.front();
    const std::optional<std::string> notice = completed_saves_notice_of_this_run();
    if (step == AuditedSaveStep::RegisterWritten) {
      ASSERT_TRUE(notice);
      // The space after the number is part of the match, so a longer number beginning the same way
      // would not pass.
      EXPECT_NE(notice->find("\"Imported lease LEASE-001 "), std::string::npos) << *notice;
    } else {
      EXPECT_FALSE(notice) << *notice;
    }
  }
}

// A pending event of a process still running is its own save under way and
// is left to it; one that cannot be read is kept; an event already in the
// log is not added twice.
TEST(StoppedLeaseSave, OnlyFinishedProcessesPendingEventsAreCompleted) {
  testing::StorageHome home;
  ASSERT_TRUE(save_workspace_state(acme_workspace()));
  auto state = std::make_unique<CompanyState>();
  ASSERT_TRUE(lease_app_setup(*state));
  ASSERT_TRUE(save_lease(*state, new_lease("L-1")));
  // This is the only lease saved so far, so the first one in the register is L-1.
  const std::string id = load_lease_register()->leases.front().id;
  // Same type and target as the event the save above has logged, but with another time and text.
  // The single event expected below therefore shows that a repeat is recognised without the whole
  // record being equal.
  const AuditEvent event{"2027-01-02T10:00:00+00:00", AuditActionType::CreateLease, id, "Created new lease L-1"};
  const auto put = [&](const std::string& name) {
    ASSERT_TRUE(write_json_atomically(home.data() / name, records::record_to_value(event)));
  };
  const std::string running = std::string(pending_event_prefix) + "1-0.json";  // init never stops
  put(running);
  // A file bearing this process's own id is taken up by the start even though the process is
  // running: it is missing from the files expected to remain.
  put(std::string(pending_event_prefix) + std::to_string(::getpid()) + "-9.json");
  // Valid JSON but a plain string and no event record. The process id is higher than Linux gives
  // out, so the file is kept because of its content and not because its owner is running.
  ASSERT_TRUE(
      write_json_atomically(home.data() / (std::string(pending_event_prefix) + "999999999-0.json"), json::Value("x")));
  state = std::make_unique<CompanyState>();
  ASSERT_TRUE(lease_app_setup(*state));
  EXPECT_FALSE(completed_saves_notice_of_this_run());
  const OnDisk disk = read_back(home.data());
  EXPECT_EQ(disk.created_events, std::vector<std::string>{id});
  // The list is sorted by name, so the file of process 1 comes before the one of 999999999.
  EXPECT_EQ(disk.pending_files,
            (std::vector<std::string>{running, std::string(pending_event_prefix) + "999999999-0.json"}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// The rate-change test moves on one month each round, so its 36 rounds run from 2026-02-01 to
// 2029-01-01, inside the lease end of 2029-12-31 set in saved_id. With 16 per step the last date
// would be 2030-01-01, past that end.
constexpr int kills_per_change_step = 12;

// The log's events of one type and target, and whether the register holds
// the lease and how many changes it carries.
std::size_t events_of(const fs::path& data, AuditActionType type, const std::string& target) {
  auto workspace = read_workspace_file(data / std::string(workspace_file_name));
  EXPECT_TRUE(workspace && *workspace);
  // Zero is also a count that callers expect, so it is the failed check above that reports an
  // unreadable workspace.
  if (!workspace || !*workspace) return 0;
  return static_cast<std::size_t>(std::count_if((*workspace)->audit_log.begin(), (*workspace)->audit_log.end(),
                                                [&](const AuditEvent& e) {
                                                  return e.action_type == type && e.target_id == target;
                                                }));
}

// Reads the register from disk at each call. An absent lease gives nullopt without a failure,
// since the deletion test asks just that; an unreadable register gives nullopt as well but records
// one.
std::optional<LeaseRecord> stored_lease(const std::string& id) {
  auto portfolio = load_lease_register();
  EXPECT_TRUE(portfolio) << portfolio.error();
  if (!portfolio) return std::nullopt;
  for (const LeaseRecord& lease : portfolio->leases) {
    if (lease.id == id) return lease;
  }
  return std::nullopt;
}

// Saves a lease without a stop and then looks its id up in the register by lease number, so a
// number must be used only once within a test.
std::string saved_id(CompanyState& state, const std::string& number) {
  SaveLeaseRequest request = new_lease(number);
  request.input.contract.contract_end_date = "2029-12-31";
  auto saved = save_lease(state, request);
  EXPECT_TRUE(saved) << saved.error();
  auto portfolio = load_lease_register();
  for (const LeaseRecord& lease : portfolio->leases) {
    if (lease.input.contract.lease_number == number) return lease.id;
  }
  ADD_FAILURE() << number << " not saved";
  return {};
}

// Picks files by the same rule as read_back, but leaves them unsorted because the callers only ask
// whether there are some.
std::vector<std::string> leftovers(const fs::path& data) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    if (pending_event_owner(name) || name.ends_with(".tmp")) out.push_back(name);
  }
  return out;
}

// A rate change stopped at each step, again and again: after each start the
// lease carries exactly as many changes as the log names, the ones stopped
// before the register was written in neither.
TEST(StoppedLeaseSave, AModificationStoppedAtEachStepLeavesTheLogNamingOnlyStoredChanges) {
  testing::StorageHome home;
  ASSERT_TRUE(save_workspace_state(acme_workspace()));
  auto state = std::make_unique<CompanyState>();
  ASSERT_TRUE(lease_app_setup(*state));
  const std::string id = saved_id(*state, "M-1");
  int month = 1;
  std::size_t stored = 0;
  for (const AuditedSaveStep step :
       {AuditedSaveStep::EventPutDown, AuditedSaveStep::RegisterWritten, AuditedSaveStep::WorkspaceWritten}) {
    for (int kill = 0; kill < kills_per_change_step; ++kill) {
      // The date moves on even when the last change was dropped, so each new change falls after
      // the recorded ones; place_event refuses an event on an earlier period than one already
      // recorded.
      ++month;
      char date[16];
      // Month 2 gives 2026-02-01 and month 13 gives 2027-01-01: (13 - 1) / 12 adds one year and
      // (13 - 1) % 12 + 1 is January.
      std::snprintf(date, sizeof date, "%d-%02d-01", 2026 + (month - 1) / 12, (month - 1) % 12 + 1);
      SCOPED_TRACE(std::string(step_name(step)) + ", " + std::string(date));
      ModifyLeaseRequest request;
      request.lease_id = id;
      request.active_company_id = "c1";
      request.modification.modification_type = ModificationType::FloatingRateChange;
      request.modification.effective_date = date;
      // A floating rate change is refused without a payment above zero and a new rate; the child
      // would then exit without reaching the step.
      request.modification.new_payment_amount = testing::dec("1000.00");
      request.modification.new_borrowing_rate_percent = 12.5;
      // Read again each round, because a stored change gives the lease a new updated_at and
      // modify_lease checks this revision against the stored lease.
      const std::string read_at = stored_lease(id).value_or(LeaseRecord{}).updated_at;
      killed_in_child(step, home.data(), [&] { (void)modify_lease(*state, request, read_at); });
      if (step != AuditedSaveStep::EventPutDown) ++stored;

      state = std::make_unique<CompanyState>();
      ASSERT_TRUE(lease_app_setup(*state));
      const std::optional<LeaseRecord> lease = stored_lease(id);
      ASSERT_TRUE(lease);
      // The lease and the log are both held to the same count: 0 through the first 12 rounds, 12
      // after the second step and 24 after the third.
      EXPECT_EQ(lease->input.modifications.size(), stored);
      EXPECT_EQ(events_of(home.data(), AuditActionType::ModifyLease, id), stored);
      const std::vector<std::string> left = leftovers(home.data());
      EXPECT_TRUE(left.empty()) << left.front();
      const std::optional<std::string> notice = completed_saves_notice_of_this_run();
      if (step == AuditedSaveStep::RegisterWritten) {
        ASSERT_TRUE(notice);
        // The closing quote is matched too, so the audit text has to end with this date, as
        // record_event builds it.
        EXPECT_NE(notice->find("\"Applied Floating rate change to lease M-1 effective " + std::string(date) + "\""),
                  std::string::npos)
            << *notice;
      } else {
        EXPECT_FALSE(notice) << *notice;
      }
    }
  }
}

// A deletion stopped at each step: a lease gone has its one deletion event,
// a lease still standing none.
TEST(StoppedLeaseSave, ADeletionStoppedAtEachStepLogsOnlyLeasesGone) {
  testing::StorageHome home;
  ASSERT_TRUE(save_workspace_state(acme_workspace()));
  auto state = std::make_unique<CompanyState>();
  ASSERT_TRUE(lease_app_setup(*state));
  int number = 0;
  for (const AuditedSaveStep step :
       {AuditedSaveStep::EventPutDown, AuditedSaveStep::RegisterWritten, AuditedSaveStep::WorkspaceWritten}) {
    for (int kill = 0; kill < kills_per_change_step; ++kill) {
      const std::string lease_number = "D-" + std::to_string(++number);
      SCOPED_TRACE(std::string(step_name(step)) + ", " + lease_number);
      // Each round needs a lease of its own, since a deleted one cannot be deleted again. The
      // parent saves it whole before the child tries the deletion.
      const std::string id = saved_id(*state, lease_number);
      DeletionSteps steps = real_deletion_steps();
      const fs::path archive = home.temporary() / (lease_number + ".csv");
      // Only the dialog is replaced, so no window waits for an answer; the other steps stay the
      // real ones. The archive goes to the temporary folder and not among the data files being
      // checked.
      steps.save_dialog = [archive](const platform::SaveDialogOptions&) -> Result<std::optional<fs::path>> {
        return std::optional<fs::path>(archive);
      };
      killed_in_child(step, home.data(), [&] { (void)delete_lease_with_archive(*state, id, "c1", steps); });

      state = std::make_unique<CompanyState>();
      ASSERT_TRUE(lease_app_setup(*state));
      const bool gone = !stored_lease(id);
      // The lease is gone as soon as the register was written; a stop before that keeps it and
      // drops the pending event.
      EXPECT_EQ(gone, step != AuditedSaveStep::EventPutDown);
      EXPECT_EQ(events_of(home.data(), AuditActionType::DeleteLease, id), gone ? 1u : 0u);
      const std::vector<std::string> left = leftovers(home.data());
      EXPECT_TRUE(left.empty()) << left.front();
      const std::optional<std::string> notice = completed_saves_notice_of_this_run();
      EXPECT_EQ(notice.has_value(), step == AuditedSaveStep::RegisterWritten);
      if (notice) {
        // The notice has its own wording for deletions, and with no stopped save in this round it
        // must not speak of one.
        EXPECT_NE(notice->find("stopped while a lease was being deleted"), std::string::npos) << *notice;
        EXPECT_EQ(notice->find("being saved"), std::string::npos) << *notice;
      }
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
