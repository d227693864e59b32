// Two copies of the program on one data folder, as two windows of the tool
// opened from the launcher: both start and read the files, then each saves,
// in both orders. Nothing either saved is lost, and a change made to a lease
// the other window saved since is refused in words.
//
// The second window is a child process forked once both have read the
// files; it runs its change when this one lets it, and answers by its exit
// status.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/company_commands.hpp"
#include "commands/modify_commands.hpp"
#include "commands/register_commands.hpp"
#include "lib/setup.hpp"
#include "storage/register.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "testing/lease_fixtures.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

using testing::acme_workspace;

using testing::acme_lease_request;

// The child's answer: 0 when its change was taken, 1 when refused in the
// words `refused_with` (when given), 2 otherwise.
constexpr int taken = 0, refused = 1, other = 2;

// What `change` answers, as an exit status.
int status_of(const Result<std::string>& answer, std::string_view refused_with) {
  if (answer) return taken;
  return refused_with.empty() || answer.error() == refused_with ? refused : other;
}

struct Outcome {
  int here = other;   // this window's answer, as status_of gives it
  int there = other;  // the other window's
};

// Both windows have read the files (`state` here; the fork copies it there).
// `first_here`: this window saves first, then the other; else the other way.
Outcome save_in_both(bool first_here, CompanyState& state,
                     const std::function<Result<std::string>(CompanyState&)>& here,
                     const std::function<Result<std::string>(CompanyState&)>& there,
                     std::string_view refused_with = {}) {
  int go[2];
  EXPECT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    ::close(go[1]);
    char byte = 0;
    if (first_here && ::read(go[0], &byte, 1) != 1) ::_exit(other);
    ::_exit(status_of(there(state), refused_with));
  }
  ::close(go[0]);
  Outcome out;
  int status = 0;
  if (first_here) {
    out.here = status_of(here(state), refused_with);
    const char byte = 1;
    EXPECT_EQ(::write(go[1], &byte, 1), 1);
    EXPECT_EQ(::waitpid(child, &status, 0), child);
  } else {
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    out.here = status_of(here(state), refused_with);
  }
  ::close(go[1]);
  out.there = WIFEXITED(status) ? WEXITSTATUS(status) : other;
  return out;
}

// The workspace as a third window opening now sees it.
WorkspaceState fresh_window() {
  CompanyState third;
  auto started = lease_app_setup(third);
  EXPECT_TRUE(started) << started.error();
  auto copy = third.copy();
  return copy ? *copy : WorkspaceState{};
}

std::vector<std::string> names_of(const WorkspaceState& workspace) {
  std::vector<std::string> out;
  for (const CompanyProfile& company : workspace.companies) out.push_back(company.name);
  std::sort(out.begin(), out.end());
  return out;
}

std::size_t events(const WorkspaceState& workspace, AuditActionType type) {
  return static_cast<std::size_t>(std::count_if(workspace.audit_log.begin(), workspace.audit_log.end(),
                                                [&](const AuditEvent& event) { return event.action_type == type; }));
}

std::vector<std::string> lease_numbers() {
  std::vector<std::string> out;
  auto portfolio = load_lease_register();
  EXPECT_TRUE(portfolio) << portfolio.error();
  if (portfolio) {
    for (const LeaseRecord& lease : portfolio->leases) out.push_back(lease.input.contract.lease_number);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(TwoWindows, EntitiesMadeInBothAreKeptAndALaterLeaseSaveKeepsThem) {
  for (const bool first_here : {true, false}) {
    SCOPED_TRACE(first_here ? "this window first" : "the other window first");
    testing::StorageHome home;
    ASSERT_TRUE(save_workspace_state(acme_workspace()));
    CompanyState state;
    ASSERT_TRUE(lease_app_setup(state));
    const Outcome made = save_in_both(
        first_here, state, [](CompanyState& s) { return create_company(s, "Alpha", "fullIfrs", 2); },
        [](CompanyState& s) { return create_company(s, "Beta", "fullIfrs", 2); });
    EXPECT_EQ(made.here, taken);
    EXPECT_EQ(made.there, taken);
    EXPECT_EQ(names_of(fresh_window()), (std::vector<std::string>{"Acme", "Alpha", "Beta"}));

    // This window, which never saw Beta made, saves a lease: Beta stays.
    ASSERT_TRUE(set_active_company(state, "c1"));
    auto saved = save_lease(state, acme_lease_request("L-A"));
    ASSERT_TRUE(saved) << saved.error();
    const WorkspaceState seen = fresh_window();
    EXPECT_EQ(names_of(seen), (std::vector<std::string>{"Acme", "Alpha", "Beta"}));
    EXPECT_EQ(events(seen, AuditActionType::CreateEntity), 2u);
    EXPECT_EQ(events(seen, AuditActionType::CreateLease), 1u);
    // And this window lists what the other made.
    auto copy = state.copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(names_of(*copy), (std::vector<std::string>{"Acme", "Alpha", "Beta"}));
  }
}

TEST(TwoWindows, NewLeasesSavedInBothAreKeptEachWithItsEvent) {
  for (const bool first_here : {true, false}) {
    SCOPED_TRACE(first_here ? "this window first" : "the other window first");
    testing::StorageHome home;
    ASSERT_TRUE(save_workspace_state(acme_workspace()));
    CompanyState state;
    ASSERT_TRUE(lease_app_setup(state));
    const Outcome saved = save_in_both(
        first_here, state, [](CompanyState& s) { return save_lease(s, acme_lease_request("L-A")); },
        [](CompanyState& s) { return save_lease(s, acme_lease_request("L-B")); });
    EXPECT_EQ(saved.here, taken);
    EXPECT_EQ(saved.there, taken);
    EXPECT_EQ(lease_numbers(), (std::vector<std::string>{"L-A", "L-B"}));
    EXPECT_EQ(events(fresh_window(), AuditActionType::CreateLease), 2u);
  }
}

TEST(TwoWindows, OneLeaseChangedInBothTheStaleChangeIsRefusedInWords) {
  struct Case {
    const char* name;
    std::function<Result<std::string>(CompanyState&, const std::string& id, const std::string& read_at,
                                      const char* payment)>
        change;
  };
  const Case cases[] = {
      {"saved with a new payment",
       [](CompanyState& s, const std::string& id, const std::string& read_at, const char* payment) {
         SaveLeaseRequest request = acme_lease_request("L-A", payment);
         request.id = id;
         return save_lease(s, request, read_at);
       }},
      {"modified with a new payment",
       [](CompanyState& s, const std::string& id, const std::string& read_at, const char* payment) {
         ModifyLeaseRequest request;
         request.lease_id = id;
         request.active_company_id = "c1";
         request.modification.modification_type = ModificationType::FloatingRateChange;
         request.modification.effective_date = "2026-06-01";
         request.modification.new_payment_amount = testing::dec(payment);
         request.modification.new_borrowing_rate_percent = 12.5;
         return modify_lease(s, request, read_at);
       }},
  };
  for (const Case& c : cases) {
    for (const bool first_here : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (first_here ? ", this window first" : ", the other window first"));
      testing::StorageHome home;
      ASSERT_TRUE(save_workspace_state(acme_workspace()));
      CompanyState state;
      ASSERT_TRUE(lease_app_setup(state));
      ASSERT_TRUE(save_lease(state, acme_lease_request("L-A")));
      const LeaseRecord read = load_lease_register()->leases.front();
      const Outcome outcome = save_in_both(
          first_here, state, [&](CompanyState& s) { return c.change(s, read.id, read.updated_at, "11111.00"); },
          [&](CompanyState& s) { return c.change(s, read.id, read.updated_at, "22222.00"); },
          lease_saved_elsewhere_text);
      // The first change is taken, the second refused with the words.
      EXPECT_EQ(outcome.here, first_here ? taken : refused);
      EXPECT_EQ(outcome.there, first_here ? refused : taken);
      const LeaseRecord stored = load_lease_register()->leases.front();
      const std::string kept = first_here ? "11111.00" : "22222.00";
      const Decimal payment = stored.input.modifications.empty() ? stored.input.financial.payment_amount
                                                                 : stored.input.modifications.back().new_payment_amount;
      EXPECT_EQ(payment, testing::dec(kept.c_str()));
      EXPECT_LE(stored.input.modifications.size(), 1u);
    }
  }
}

// A workspace saved from a copy read before another window saved: its
// changes go onto that window's file, and an entity both changed is refused
// in words, the file keeping the other window's change. A command sees the
// other window's save first (the workspace follows its file), so only saves
// that overlap meet the refusal.
TEST(TwoWindows, AWorkspaceSavedFromAnOlderReadingKeepsTheOtherWindowsWork) {
  struct Case {
    const char* name;
    std::function<void(WorkspaceState&)> here;  // on the older reading
    std::optional<std::string> refusal;
    std::vector<std::string> names;
    std::size_t modify_events;
  };
  const Case cases[] = {
      {"an event appended",
       [](WorkspaceState& w) { append_audit_event(w, AuditActionType::ModifyLease, "lease-1", "Applied a change"); },
       std::nullopt, {"Acme There", "Beta"}, 1},
      {"an entity added", [](WorkspaceState& w) {
         CompanyProfile gamma;
         gamma.id = "c3";
         gamma.name = "Gamma";
         w.companies.push_back(gamma);
       },
       std::nullopt, {"Acme There", "Beta", "Gamma"}, 0},
      {"the entity the other window changed, changed as well",
       [](WorkspaceState& w) { w.companies.front().name = "Acme Here"; },
       "Another window changed the entity Acme There after this window read it, so this change was not saved. Reload "
       "to see that window's change; your changes are kept here.",
       {"Acme There", "Beta"}, 0},
      {"the entity the other window changed, removed",
       [](WorkspaceState& w) { w.companies.clear(); },
       "Another window changed the entity Acme There after this window read it, so this change was not saved. Reload "
       "to see that window's change; your changes are kept here.",
       {"Acme There", "Beta"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::StorageHome home;
    ASSERT_TRUE(save_workspace_state(acme_workspace()));
    CompanyState state;
    ASSERT_TRUE(lease_app_setup(state));
    WorkspaceState mine = *state.copy();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool made = create_company(state, "Beta", "fullIfrs", 2).has_value();
      const bool renamed = change_workspace_and_save(state, [](WorkspaceState& workspace) -> Result<void> {
                             workspace.companies.front().name = "Acme There";
                             return ok();
                           }).has_value();
      ::_exit(made && renamed ? taken : other);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == taken);

    c.here(mine);
    auto saved = save_workspace_state(mine);
    if (c.refusal) {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(), *c.refusal);
    } else {
      EXPECT_TRUE(saved) << saved.error();
    }
    const WorkspaceState seen = fresh_window();
    EXPECT_EQ(names_of(seen), c.names);
    EXPECT_EQ(events(seen, AuditActionType::CreateEntity), 1u);
    EXPECT_EQ(events(seen, AuditActionType::ModifyLease), c.modify_events);
  }
}

// The active company belongs to the window: one window switching to another
// company leaves the other window on its own, and each saves into its own;
// a window opened later opens on the company last chosen.
TEST(TwoWindows, EachWindowWorksOnItsOwnCompany) {
  for (const bool first_here : {true, false}) {
    SCOPED_TRACE(first_here ? "this window first" : "the other window first");
    testing::StorageHome home;
    ASSERT_TRUE(save_workspace_state(acme_workspace()));
    CompanyState state;
    ASSERT_TRUE(lease_app_setup(state));
    // The other window makes Beta, which becomes its active company.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(create_company(state, "Beta", "fullIfrs", 2) ? taken : other);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == taken);
    ASSERT_EQ(fresh_window().companies.size(), 2u);
    const std::string beta = fresh_window().active_company_id;
    ASSERT_NE(beta, "c1");

    // This window's next listing shows Beta, with Acme still its own.
    auto listed = get_companies(state);
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_NE(listed->find("\"activeCompanyId\":\"c1\""), std::string::npos) << *listed;
    EXPECT_NE(listed->find("\"Beta\""), std::string::npos);

    const Outcome saved = save_in_both(
        first_here, state, [](CompanyState& s) { return save_lease(s, acme_lease_request("L-ACME")); },
        [&](CompanyState& s) -> Result<std::string> {
          // The other window, on Beta.
          LEDVIK_TRY_VOID(set_active_company(s, beta));
          SaveLeaseRequest request = acme_lease_request("L-BETA");
          request.active_company_id = beta;
          return save_lease(s, request);
        });
    EXPECT_EQ(saved.here, taken);
    EXPECT_EQ(saved.there, taken);
    EXPECT_EQ(lease_numbers(), (std::vector<std::string>{"L-ACME", "L-BETA"}));
    auto portfolio = load_lease_register();
    ASSERT_TRUE(portfolio);
    for (const LeaseRecord& lease : portfolio->leases) {
      EXPECT_EQ(lease.company_id, lease.input.contract.lease_number == "L-ACME" ? "c1" : beta);
    }
    // This window stays on Acme; a new window opens on Beta, the last chosen.
    EXPECT_EQ(state.copy()->active_company_id, "c1");
    const WorkspaceState seen = fresh_window();
    EXPECT_EQ(seen.active_company_id, beta);
    EXPECT_EQ(events(seen, AuditActionType::CreateLease), 2u);
  }
}

// A change of a saved lease names the revision its window read: none, or
// another, is refused in words and the register is not written.
TEST(TwoWindows, AChangeOfASavedLeaseNamesTheRevisionItRead) {
  testing::StorageHome home;
  ASSERT_TRUE(save_workspace_state(acme_workspace()));
  CompanyState state;
  ASSERT_TRUE(lease_app_setup(state));
  ASSERT_TRUE(save_lease(state, acme_lease_request("L-A")));
  const LeaseRecord read = load_lease_register()->leases.front();
  const fs::path register_file = home.data() / std::string(lease_register_file_name);
  const std::string before = platform::testing::read_text(register_file);
  struct Case {
    const char* name;
    std::optional<std::string> revision;
    std::string_view words;
  };
  const Case cases[] = {
      {"none", std::nullopt, lease_revision_missing_text},
      {"another", std::string("2020-01-01T00:00:00+00:00"), lease_saved_elsewhere_text},
      {"empty", std::string(), lease_saved_elsewhere_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveLeaseRequest save = acme_lease_request("L-A", "5555.00");
    save.id = read.id;
    auto saved = save_lease(state, save, c.revision);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), c.words);
    ModifyLeaseRequest modify;
    modify.lease_id = read.id;
    modify.active_company_id = "c1";
    modify.modification.modification_type = ModificationType::FloatingRateChange;
    modify.modification.effective_date = "2026-06-01";
    modify.modification.new_payment_amount = testing::dec("5555.00");
    modify.modification.new_borrowing_rate_percent = 12.5;
    auto modified = modify_lease(state, modify, c.revision);
    ASSERT_FALSE(modified);
    EXPECT_EQ(modified.error(), c.words);
    EXPECT_EQ(platform::testing::read_text(register_file), before);
  }
}

// A lease's saved result changed on disk by something else, its `updatedAt`
// left as it was: the listing judges it afresh and no longer calls it current.
TEST(TwoWindows, ALeaseChangedOnDiskElsewhereIsJudgedAfresh) {
  testing::StorageHome home;
  ASSERT_TRUE(save_workspace_state(acme_workspace()));
  CompanyState state;
  ASSERT_TRUE(lease_app_setup(state));
  ASSERT_TRUE(save_lease(state, acme_lease_request("L-A")));
  auto listed = get_leases(state);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_NE(listed->find("\"code\":\"verifiedCurrent\""), std::string::npos);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto portfolio = load_lease_register();
    if (!portfolio || portfolio->leases.empty() || !portfolio->leases.front().result || portfolio->leases.front().result->amortization.empty()) ::_exit(other);
    LeaseRecord& lease = portfolio->leases.front();
    lease.result->amortization.front().interest_expense = testing::dec("12345.67");
    ::_exit(save_lease_register(*portfolio) ? taken : other);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == taken);
  listed = get_leases(state);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->find("\"code\":\"verifiedCurrent\""), std::string::npos) << listed->substr(0, 400);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
