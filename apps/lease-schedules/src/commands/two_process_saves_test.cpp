// Two windows of the lease program saving the same files at once, or a
// little apart, with files of 8 MiB and more: the register (one lease
// changed in both) and the workspace (one entity changed in both). Exactly
// one is told it saved each round, and a third window finds what that one
// saved, with nothing else lost.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "commands/register_commands.hpp"
#include "lib/setup.hpp"
#include "ledvik/program_kit/testing/two_process_saves.hpp"
#include "storage/register.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_fixtures.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace std::chrono_literals;

// One round's timing. `first_leads` decides whether window a's change or window b's is passed
// first to save_in_two_processes; the outcome is reported by argument position, so the tests use
// it again to work out which window saved.
struct Round {
  std::chrono::milliseconds delay;
  bool first_leads;
};

// Five delays, each in both orders, give ten rounds. The tests use a round's index in the values
// they save, so no two rounds save the same value.
std::vector<Round> rounds() {
  std::vector<Round> out;
  for (const auto delay : {0ms, 5ms, 20ms, 60ms, 300ms}) {
    for (const bool first_leads : {true, false}) out.push_back({delay, first_leads});
  }
  return out;
}

std::string round_name(const Round& round) {
  return std::to_string(round.delay.count()) + " ms, " + (round.first_leads ? "first" : "second") + " leads";
}

TEST(TwoProcessSaves, OneLeaseOfALargeRegisterChangedInTwoWindows) {
  testing::StorageHome home;
  ASSERT_TRUE(save_workspace_state(testing::acme_workspace()));
  CompanyState state;
  ASSERT_TRUE(lease_app_setup(state));
  ASSERT_TRUE(save_lease(state, testing::acme_lease_request("L-0")));
  // The register grown past 8 MiB with copies of the saved lease.
  LeasePortfolio portfolio = *load_lease_register();
  const LeaseRecord model = portfolio.leases.front();
  const std::size_t lease_bytes = printed_register_lease(model)->size();
  // Counts the model as well as its copies: at 102,400 bytes a lease, k runs from 1 to 92, making
  // 93 leases of about 9.1 MiB. Aiming at 9 MiB leaves a margin over 8.
  for (std::size_t k = 1; k * lease_bytes < (std::size_t{9} << 20); ++k) {
    LeaseRecord copy = model;
    // Each copy needs its own id, because a save finds its lease by id. The model stays at the
    // front, which is where every round looks for the changed lease.
    copy.id = model.id + "-" + std::to_string(k);
    copy.input.contract.lease_number = "L-" + std::to_string(k);
    portfolio.leases.push_back(std::move(copy));
  }
  ASSERT_TRUE(save_lease_register(portfolio));
  const std::size_t leases = portfolio.leases.size();
  const std::string id = model.id;

  const std::vector<Round> all = rounds();
  for (std::size_t n = 0; n < all.size(); ++n) {
    const Round& round = all[n];
    SCOPED_TRACE(round_name(round));
    // Read again each round, as the last round's save gave the lease a new revision; with the old
    // one both windows would be refused. Both changes name this same revision, so whichever comes
    // second is stale.
    const std::string read_at = load_lease_register()->leases.front().updated_at;
    const auto change = [&](const char* payment) {
      // `payment` is copied because the parameter is gone once `change` returns. It still points
      // into `a` or `b`, which outlive the call.
      return [&, payment] {
        SaveLeaseRequest request = testing::acme_lease_request("L-0", payment);
        request.id = id;
        return save_lease(state, request, read_at).has_value();
      };
    };
    // In round 3 the windows save 1003.00 and 5003.00, so the stored payment shows which window
    // saved and can't be left over from an earlier round.
    const std::string a = std::to_string(1000 + n) + ".00";
    const std::string b = std::to_string(5000 + n) + ".00";
    const auto outcome = round.first_leads
                             ? program_kit::testing::save_in_two_processes(change(a.c_str()), change(b.c_str()), round.delay)
                             : program_kit::testing::save_in_two_processes(change(b.c_str()), change(a.c_str()), round.delay);
    ASSERT_TRUE(outcome.reported);
    // A sum of 2 would mean one change silently replaced the other, and 0 that neither was kept.
    ASSERT_EQ(outcome.first_saved + outcome.second_saved, 1);
    const bool a_saved = round.first_leads ? outcome.first_saved == 1 : outcome.second_saved == 1;
    // The third window.
    const LeasePortfolio seen = *load_lease_register();
    ASSERT_EQ(seen.leases.size(), leases);
    EXPECT_EQ(seen.leases.front().input.financial.payment_amount, testing::dec((a_saved ? a : b).c_str()));
    EXPECT_NE(seen.leases.front().updated_at, read_at);
  }
}

TEST(TwoProcessSaves, OneEntityOfALargeWorkspaceChangedInTwoWindows) {
  testing::StorageHome home;
  WorkspaceState large = testing::acme_workspace();
  // An audit log of more than 8 MiB.
  for (std::size_t size = 0; size < (std::size_t{8} << 20); size += 160) {
    // `size` counts 160 bytes for each event, giving 52,429 events, and also numbers their leases.
    append_audit_event(large, AuditActionType::ModifyLease, "lease-" + std::to_string(size),
                       "Applied Floating rate change to lease L-" + std::to_string(size) + " effective 2026-01-01");
  }
  ASSERT_TRUE(save_workspace_state(large));
  const std::size_t events = large.audit_log.size();
  const std::vector<Round> all = rounds();
  for (std::size_t n = 0; n < all.size(); ++n) {
    const Round& round = all[n];
    SCOPED_TRACE(round_name(round));
    // A new state each round reads the name the last round left; a rename from an older reading
    // would be refused in both windows.
    CompanyState state;
    ASSERT_TRUE(lease_app_setup(state));
    // Each window renames the entity from the same reading of the file.
    const WorkspaceState read = *state.copy();
    const auto rename = [&](const std::string& name) {
      return [&, name] {
        WorkspaceState mine = read;
        mine.companies.front().name = name;
        return save_workspace_state(mine).has_value();
      };
    };
    const std::string a = "Acme A" + std::to_string(n);
    const std::string b = "Acme B" + std::to_string(n);
    const auto outcome = round.first_leads ? program_kit::testing::save_in_two_processes(rename(a), rename(b), round.delay)
                                           : program_kit::testing::save_in_two_processes(rename(b), rename(a), round.delay);
    ASSERT_TRUE(outcome.reported);
    ASSERT_EQ(outcome.first_saved + outcome.second_saved, 1);
    const bool a_saved = round.first_leads ? outcome.first_saved == 1 : outcome.second_saved == 1;
    // The third window.
    CompanyState third;
    ASSERT_TRUE(lease_app_setup(third));
    const WorkspaceState seen = *third.copy();
    ASSERT_EQ(seen.companies.size(), 1u);
    EXPECT_EQ(seen.companies.front().name, a_saved ? a : b);
    // A rename appends no event, so the count must still be the one first saved.
    EXPECT_EQ(seen.audit_log.size(), events);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
