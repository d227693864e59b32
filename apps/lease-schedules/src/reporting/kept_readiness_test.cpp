// The readiness kept beside the register between commands, as the listing,
// the disclosure and the audit pack use it: after each way a lease changes
// (saved again here or in another window, its file changed by something
// else, put without being sealed again, its entity's context moved, a lease
// before it deleted), each command answers what a fresh reading of the file,
// every lease judged afresh, answers, and that is not what it answered
// before the change.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/register_commands.hpp"
#include "engine/calendar/lease_calendar.hpp"
#include "lib/setup.hpp"
#include "reporting/commands.hpp"
#include "reporting/snapshot.hpp"
#include "storage/register.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::acme_lease_request;
using testing::acme_workspace;

// What the listing and the disclosure answer.
struct Answers {
  std::string listing;
  std::string disclosure;
};

Answers commands_answer(CompanyState& state, const std::string& reporting_date) {
  Answers out;
  auto listed = get_leases(state);
  EXPECT_TRUE(listed) << listed.error();
  if (listed) out.listing = *listed;
  auto disclosed = generate_consolidated_disclosure(state, {"c1", reporting_date});
  EXPECT_TRUE(disclosed) << disclosed.error();
  if (disclosed) out.disclosure = *disclosed;
  return out;
}

// The same, worked out from the file as a first reading, nothing kept.
Answers fresh_answer(CompanyState& state, const std::string& reporting_date) {
  Answers out;
  auto company = copy_active_company(state);
  EXPECT_TRUE(company) << company.error();
  auto path = lease_register_path();
  EXPECT_TRUE(path) << path.error();
  if (!path) return out;
  auto text = program_kit::test_support::read_text(*path);
  EXPECT_TRUE(text);
  if (!text) return out;
  auto portfolio = read_lease_register_text(*text);
  EXPECT_TRUE(portfolio) << portfolio.error();
  if (!company || !portfolio) return out;
  auto listed = lease_register_view_reply(*portfolio, *company);
  EXPECT_TRUE(listed) << listed.error();
  if (listed) out.listing = *listed;
  auto date = parse_iso_date_field(reporting_date);
  EXPECT_TRUE(date);
  if (!date) return out;
  auto gated = require_unblocked_portfolio_snapshot(portfolio->leases, *company, *date);
  if (!gated) {
    out.disclosure = portfolio_reporting_refusal_json(gated.error().message);
    return out;
  }
  auto written = write_portfolio_reporting_snapshot_json(*gated);
  EXPECT_TRUE(written) << written.error();
  if (written) out.disclosure = *written;
  return out;
}

std::string id_of(std::size_t index) {
  auto portfolio = load_lease_register();
  EXPECT_TRUE(portfolio && portfolio->leases.size() > index);
  return portfolio && portfolio->leases.size() > index ? portfolio->leases[index].id : std::string();
}

// Runs `change` in a second window (a child process with this window's
// state as it stands), which answers by its exit status.
bool in_another_window(CompanyState& state, const std::function<bool(CompanyState&)>& change) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) ::_exit(change(state) ? 0 : 1);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first lease saved again with another payment, its readiness and
// figures new.
bool save_first_again(CompanyState& state) {
  SaveLeaseRequest request = acme_lease_request("L-A", "1500.00");
  request.id = id_of(0);
  auto saved = save_lease(state, request, load_lease_register()->leases.front().updated_at);
  EXPECT_TRUE(saved) << saved.error();
  return saved.has_value();
}

// The first lease put with a payment its saved result was not worked out
// from.
bool put_first_unsealed(CompanyState&) {
  auto portfolio = load_lease_register();
  if (!portfolio || portfolio->leases.empty()) return false;
  LeaseRecord lease = portfolio->leases.front();
  lease.input.financial.payment_amount = testing::dec("1750.00");
  auto put = with_register_lock([&]() -> Result<void> {
    auto written = put_lease_record(lease);
    if (!written) return fail(std::move(written).error());
    return ok();
  });
  EXPECT_TRUE(put) << put.error();
  return put.has_value();
}

struct Change {
  const char* name;
  std::function<bool(CompanyState&)> change;
  // The year end asked for after the change (the one before is 2026-12-31).
  std::string reporting_date = "2026-12-31";
};

TEST(KeptReadiness, EachCommandAnswersAsAFreshReadingAfterALeaseChanges) {
  const std::vector<Change> changes = {
      {"saved again in this window with another payment", save_first_again},
      {"saved again in another window with another payment",
       [](CompanyState& state) { return in_another_window(state, save_first_again); }},
      {"its saved result changed in its file by another program, its revision left as it was",
       [](CompanyState& state) {
         return in_another_window(state, [](CompanyState&) {
           auto portfolio = load_lease_register();
           if (!portfolio || !portfolio->leases.front().result) return false;
           auto& rows = portfolio->leases.front().result->amortization;
           if (rows.empty()) return false;
           rows.front().interest_expense = testing::dec("12345.67");
           return save_lease_register(*portfolio).has_value();
         });
       }},
      {"put in this window with an input its result was not worked out from", put_first_unsealed},
      {"put so by another window", [](CompanyState& state) { return in_another_window(state, put_first_unsealed); }},
      {"its entity's year end moved to June",
       [](CompanyState& state) {
         auto moved = change_workspace_and_save(state, [](WorkspaceState& workspace) -> Result<void> {
           workspace.companies.front().financial_year_end_month = 6;
           return ok();
         });
         EXPECT_TRUE(moved) << moved.error();
         return moved.has_value();
       },
       "2026-06-30"},
      {"an earlier lease, not current, deleted",
       [](CompanyState& state) {
         auto deleted = delete_lease(state, {id_of(0), "c1"});
         EXPECT_TRUE(deleted) << deleted.error();
         return deleted.has_value();
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    testing::StorageHome home;
    ASSERT_TRUE(save_workspace_state(acme_workspace()));
    CompanyState state;
    ASSERT_TRUE(lease_app_setup(state));
    ASSERT_TRUE(save_lease(state, acme_lease_request("L-A")));
    ASSERT_TRUE(save_lease(state, acme_lease_request("L-B", "800.00")));
    // Before a deletion the lease deleted is one the listing blocks on and
    // the lease after it is current: its place in the register moves.
    const bool deletion = std::string_view(c.name).starts_with("an earlier lease");
    if (deletion) {
      ASSERT_TRUE(put_first_unsealed(state));
    }
    // The verdicts are kept by the listing, the disclosure and the pack.
    const Answers before = commands_answer(state, "2026-12-31");
    ASSERT_EQ(before.listing, fresh_answer(state, "2026-12-31").listing);
    ASSERT_EQ(before.disclosure, fresh_answer(state, "2026-12-31").disclosure);

    ASSERT_TRUE(c.change(state));

    const Answers after = commands_answer(state, c.reporting_date);
    const Answers fresh = fresh_answer(state, c.reporting_date);
    EXPECT_EQ(after.listing, fresh.listing);
    EXPECT_EQ(after.disclosure, fresh.disclosure);
    EXPECT_NE(after.listing, before.listing);
    EXPECT_NE(after.disclosure, before.disclosure);
    // Asked again, the kept answer stands.
    const Answers again = commands_answer(state, c.reporting_date);
    EXPECT_EQ(again.listing, fresh.listing);
    EXPECT_EQ(again.disclosure, fresh.disclosure);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
