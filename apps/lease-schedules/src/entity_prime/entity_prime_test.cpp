// Entity prime preview and apply through the real dispatcher, on a register
// and workspace in a scratch data folder: one case per edge the commands
// must meet.

#include "entity_prime/entity_prime.hpp"

#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "storage/register.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_fixtures.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;

// Starts from the shared `lease_a` fixture and changes only what decides following and term. The
// default term runs five years, from 2026-03-01 to 2031-02-28.
LeaseRecord follower(std::string id, std::string company, double spread, std::string start = "2026-03-01",
                     std::string end = "2031-02-28") {
  LeaseRecord lease;
  lease.id = std::move(id);
  lease.company_id = std::move(company);
  lease.input = testing::lease_a();
  lease.input.contract.lease_number = lease.id + "-no";
  lease.input.contract.start_date = std::move(start);
  lease.input.contract.contract_end_date = std::move(end);
  lease.follow_entity_prime = true;
  lease.prime_spread_percent = spread;
  // A fixed old stamp, so the apply test can tell that a remeasured lease was stamped again.
  lease.updated_at = "2026-03-01T00:00:00+00:00";
  return lease;
}

// L1 follows at +0.50; L2 starts after every date used; L3 does not
// follow; L4 is another entity's; L5 has an event in period 20; L6
// follows at -2.00.
LeasePortfolio fixture_register() {
  LeasePortfolio p;
  p.leases.push_back(follower("L1", "c1", 0.5));
  p.leases.push_back(follower("L2", "c1", 0.5, "2030-01-01", "2034-12-31"));
  LeaseRecord l3 = follower("L3", "c1", 0);
  l3.follow_entity_prime = false;
  p.leases.push_back(l3);
  p.leases.push_back(follower("L4", "c2", 0.5));
  LeaseRecord l5 = follower("L5", "c1", 0.5);
  LeaseModification later;
  later.modification_type = ModificationType::FloatingRateChange;
  later.effective_date = "2027-10-01";
  // Counting months from the start of 2026-03-01, March 2026 is period 1, February 2027 is period
  // 12 and October 2027 is period 20, so this agrees with the effective date.
  later.effective_from_period = 20;
  later.new_payment_amount = testing::dec("10100.00");
  // Differs from the 10.5 of the base lease, so a row for L5 shows whether the current rate is
  // read from the latest event or from the original input.
  later.new_borrowing_rate_percent = 11.0;
  later.description = "Recorded reset";
  l5.input.modifications.push_back(later);
  p.leases.push_back(l5);
  p.leases.push_back(follower("L6", "c1", -2.0));
  return p;
}

WorkspaceState fixture_workspace() {
  WorkspaceState w;
  w.active_company_id = "c1";
  CompanyProfile c1;
  c1.id = "c1";
  c1.name = "Acme";
  c1.financial_year_end_month = 2;
  c1.entity_prime_percent = 11.25;
  c1.entity_prime_as_at = "2026-09-01";
  // Listed newest first, so the expected histories below also show that the merge sorts what was
  // saved. The two prime fields above match the September row.
  c1.entity_prime_history = {{"2026-09-01", 11.25}, {"2026-01-01", 10.5}};
  CompanyProfile c2;
  c2.id = "c2";
  c2.name = "Other";
  w.companies = {c1, c2};
  return w;
}

// Runs the commands against a scratch data folder. The register is read from disk while the
// workspace is held in `state`, so both must start from the same fixtures. `home` is declared
// before `state` and both exist before `SetUp` writes the files.
class EntityPrime : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(save_lease_register(fixture_register()));
    ASSERT_TRUE(save_workspace_state(fixture_workspace()));
  }
  // Wraps the request as the command expects it and sends it through the dispatcher, so argument
  // decoding and the JSON answer are exercised along with the logic.
  program_kit::test_support::Answer call(const std::string& name, const std::string& request) {
    return program_kit::test_support::call_and_wait(
        [this](platform::CommandCall& c) { return dispatch_lease_command_in(state, c); }, name,
        R"({"request":)" + request + "}");
  }
  // Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
  // After a failure it returns no rows, and the caller's own checks then fail too.
  std::vector<EntityPrimePreviewRow> preview(const std::string& request) {
    const auto a = call("preview_entity_prime", request);
    EXPECT_TRUE(a.ok) << a.json;
    auto rows = r::read_from_text(r::list(r::record<EntityPrimePreviewRow>), a.json);
    EXPECT_TRUE(rows) << rows.error();
    return rows ? *rows : std::vector<EntityPrimePreviewRow>{};
  }
  // The reference points into `rows`, so a caller that passes a temporary has to copy the row in
  // the same statement. An unknown id records a failure and gives a default row, which lets the
  // test carry on.
  static const EntityPrimePreviewRow& row(const std::vector<EntityPrimePreviewRow>& rows, const std::string& id) {
    for (const auto& r : rows) {
      if (r.lease_id == id) return r;
    }
    ADD_FAILURE() << "no row " << id;
    static const EntityPrimePreviewRow none;
    return none;
  }
  // Only the command has to succeed here. Refused leases come back inside a successful answer, so
  // callers still check `failed` and `prime_saved`.
  EntityPrimeApplyResult apply_ok(const std::string& request) {
    const auto a = call("apply_entity_prime", request);
    EXPECT_TRUE(a.ok) << a.json;
    auto result = r::read_from_text(r::record<EntityPrimeApplyResult>, a.json);
    EXPECT_TRUE(result) << result.error();
    return result ? *result : EntityPrimeApplyResult{};
  }
  // Reads the file rather than `state`, so a test can compare what was saved with what is in
  // memory.
  static WorkspaceState saved_workspace() { return **read_workspace_file(*workspace_file_path()); }

  testing::StorageHome home;
  CompanyState state{fixture_workspace()};
};

// Only the start of the message is compared, as the period number follows it.
const std::string already_exists = "A modification already exists on schedule period ";

TEST_F(EntityPrime, PreviewRowsOnePerEdge) {
  // Followers of the entity only, in register order.
  const auto june = preview(R"({"changes":[{"effectiveDate":"2026-06-01","percent":11}]})");
  // Four of the six leases remain: L3 has its flag off and L4 belongs to c2.
  ASSERT_EQ(june.size(), 4u);
  EXPECT_EQ(june[0].lease_id, "L1");
  EXPECT_EQ(june[1].lease_id, "L2");
  EXPECT_EQ(june[2].lease_id, "L5");
  EXPECT_EQ(june[3].lease_id, "L6");
  EXPECT_TRUE(june[0].capitalised);
  EXPECT_TRUE(june[0].include);
  EXPECT_EQ(june[0].lease_number, "L1-no");
  EXPECT_EQ(june[0].old_rate_percent, 10.5);
  // Prime 11 plus the spread of 0.50.
  EXPECT_EQ(june[0].new_rate_percent, 11.5);
  EXPECT_EQ(june[0].old_payment_amount, testing::dec("10000.00"));
  EXPECT_EQ(june[0].applied_dates, std::vector<std::string>{"2026-06-01"});
  EXPECT_TRUE(june[0].skipped_dates.empty());

  // A lease starting after every date.
  const auto& late = june[1];
  EXPECT_FALSE(late.include);
  EXPECT_EQ(late.warning, "None of the selected prime dates fall in this lease term.");
  EXPECT_EQ(late.skipped_dates, std::vector<std::string>{"2026-06-01"});
  // With nothing to apply, the plan gives the current payment and rate as the new ones, unlike a
  // blocked row, whose derived payment stays at zero.
  EXPECT_EQ(late.derived_payment_amount, late.old_payment_amount);
  EXPECT_EQ(late.new_rate_percent, late.old_rate_percent);

  // A later recorded event blocks; the blocked row keeps what it started with.
  const auto& blocked = june[2];
  ASSERT_TRUE(blocked.block_reason);
  EXPECT_TRUE(blocked.block_reason->starts_with("An event is already recorded on schedule period 20, after this "
                                                 "effective date (period "))
      << *blocked.block_reason;
  EXPECT_FALSE(blocked.include);
  EXPECT_EQ(blocked.derived_payment_amount, Decimal{});
  EXPECT_EQ(blocked.remeasurement_adjustment, Decimal{});
  // The 11.0 comes from the event recorded in period 20, not from the 10.5 the lease began with.
  // Both rates show it because the plan was refused.
  EXPECT_EQ(blocked.new_rate_percent, 11.0);
  EXPECT_EQ(blocked.old_rate_percent, 11.0);

  // Out of order: applied oldest first; a date before the start is skipped beside them.
  const auto mixed = preview(
      R"({"changes":[{"effectiveDate":"2027-01-01","percent":12},{"effectiveDate":"2025-01-01","percent":9},)"
      R"({"effectiveDate":"2026-06-01","percent":11}]})");
  const auto& l1 = row(mixed, "L1");
  EXPECT_EQ(l1.applied_dates, (std::vector<std::string>{"2026-06-01", "2027-01-01"}));
  EXPECT_EQ(l1.skipped_dates, std::vector<std::string>{"2025-01-01"});
  EXPECT_EQ(l1.warning, "Skipped 1 prime date(s) outside this lease term.");
  // The newest date decides the rate shown: 12 plus 0.50, although that change comes first in the
  // request.
  EXPECT_EQ(l1.new_rate_percent, 12.5);
  EXPECT_EQ(row(mixed, "L2").skipped_dates, (std::vector<std::string>{"2025-01-01", "2026-06-01", "2027-01-01"}));

  // Two changes in one monthly period.
  const auto twice = preview(
      R"({"changes":[{"effectiveDate":"2026-06-01","percent":11},{"effectiveDate":"2026-06-15","percent":11.5}]})");
  // With a start of 1 March, 1 June and 15 June both fall in period 4, so the second change meets
  // the event planned for the first.
  ASSERT_TRUE(row(twice, "L1").block_reason);
  EXPECT_TRUE(row(twice, "L1").block_reason->starts_with(already_exists)) << *row(twice, "L1").block_reason;

  // Prime 1.00 with a spread of -2.00 floors at 0.
  const auto low = preview(R"({"changes":[{"effectiveDate":"2026-06-01","percent":1}]})");
  // 1.00 less 2.00 would be -1.00. The floor gives 0, and a zero rate does not block the lease.
  EXPECT_EQ(row(low, "L6").new_rate_percent, 0.0);
  EXPECT_FALSE(row(low, "L6").block_reason) << *row(low, "L6").block_reason;
}

// The unreadable end date makes both the classification and the plan fail, yet the preview itself
// succeeds and still shows the lease.
TEST_F(EntityPrime, AFailingClassificationIsNotCapitalised) {
  LeasePortfolio p;
  LeaseRecord broken = follower("B1", "c1", 0.5, "2026-03-01", "not a date");
  p.leases.push_back(broken);
  ASSERT_TRUE(save_lease_register(p));
  const auto rows = preview(R"({"changes":[{"effectiveDate":"2026-06-01","percent":11}]})");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].capitalised);
  ASSERT_TRUE(rows[0].block_reason);
  EXPECT_FALSE(rows[0].include);
  // The payment was taken from the input before the plan was tried, so it survives the refusal.
  EXPECT_EQ(rows[0].old_payment_amount, testing::dec("10000.00"));
}

// The percents differ, 11 and 12, so the date alone causes the refusal. It fails the whole command
// and does not become a block reason on a row.
TEST_F(EntityPrime, SameDateTwiceIsRefusedWhateverThePercents) {
  const auto a = call("preview_entity_prime",
                      R"({"changes":[{"effectiveDate":"2026-06-01","percent":11},{"effectiveDate":"2026-06-01","percent":12}]})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, platform::json_quote("Two rates have the same date (2026-06-01). Keep one rate for that day."));
}

TEST_F(EntityPrime, AnOverrideServesTheLastDateOnly) {
  const std::string two = R"([{"effectiveDate":"2027-01-01","percent":12},{"effectiveDate":"2026-06-01","percent":11}])";
  // `row` returns a reference into the temporary list, and `const auto` copies the row before that
  // list is gone.
  const auto plain = row(preview(R"({"changes":)" + two + "}"), "L1");
  // Two overrides name L1, and the first, 10240, is the one used; the 1 after it has no effect.
  const auto bank = row(
      preview(R"({"changes":)" + two + R"(,"paymentOverrides":[{"leaseId":"L1","newPaymentAmount":10240},)"
              R"({"leaseId":"L1","newPaymentAmount":1}]})"),
      "L1");
  ASSERT_FALSE(bank.block_reason) << *bank.block_reason;
  EXPECT_EQ(bank.derived_payment_amount, testing::dec("10240"));
  // With the payment given, the rate is derived from it, so it is no longer prime 12 plus 0.50.
  EXPECT_NE(bank.new_rate_percent, 12.5);
  EXPECT_EQ(plain.new_rate_percent, 12.5);
  EXPECT_NE(plain.derived_payment_amount, testing::dec("10240"));
  // The first date's instalment, derived from the rate, is the same either way.
  const auto first = row(preview(R"({"changes":[{"effectiveDate":"2026-06-01","percent":11}]})"), "L1");
  // With a single change, that date is also the last one, so the override applies to it.
  const auto moved = row(preview(R"({"changes":[{"effectiveDate":"2026-06-01","percent":11}],)"
                                 R"("paymentOverrides":[{"leaseId":"L1","newPaymentAmount":10240}]})"),
                         "L1");
  EXPECT_EQ(moved.derived_payment_amount, testing::dec("10240"));
  EXPECT_NE(first.derived_payment_amount, moved.derived_payment_amount);

  // A zero payment is carried to the planner as a real override and blocks the row; it is not read
  // as no override.
  const auto zero = row(preview(R"({"changes":)" + two + R"(,"paymentOverrides":[{"leaseId":"L1","newPaymentAmount":0}]})"),
                        "L1");
  EXPECT_EQ(zero.block_reason, "Enter a new payment amount greater than zero to derive the rate.");
}

// Leaving out `includedLeaseIds` means that no lease is chosen. The prime is still saved, with an
// audit text that mentions no leases.
TEST_F(EntityPrime, NoIncludedLeasesSavesTheHistoryOnly) {
  const auto before = load_lease_register();
  const auto result = apply_ok(R"({"activeCompanyId":"c1","changes":[{"effectiveDate":"2026-06-01","percent":11}]})");
  EXPECT_TRUE(result.applied.empty());
  EXPECT_TRUE(result.failed.empty());
  EXPECT_TRUE(result.prime_saved);
  EXPECT_EQ(*load_lease_register(), *before);
  const WorkspaceState saved = saved_workspace();
  // The saved file and the state in memory must agree after the change.
  EXPECT_EQ(saved, *state.copy());
  ASSERT_EQ(saved.audit_log.size(), 1u);
  EXPECT_EQ(saved.audit_log[0].description, "Updated entity prime to 11.00% as at 2026-06-01 (1 dated change(s))");
  EXPECT_EQ(saved.audit_log[0].target_id, "c1");
  EXPECT_EQ(saved.audit_log[0].action_type, AuditActionType::ModifyLease);
  const CompanyProfile& c1 = saved.companies[0];
  EXPECT_EQ(c1.entity_prime_history,
            (std::vector<EntityPrimeHistoryRow>{{"2026-01-01", 10.5}, {"2026-06-01", 11}, {"2026-09-01", 11.25}}));
  // The latest merged row, a saved one, stays the entity's prime.
  EXPECT_EQ(c1.entity_prime_percent, 11.25);
  EXPECT_EQ(c1.entity_prime_as_at, "2026-09-01");
}

// Covers both ends of the merge: 2025-06-01 goes in ahead of the saved rows, while 2026-09-01
// finds its own date and sets the percent it already had, adding no second row.
TEST_F(EntityPrime, AnEarlierChangeIsInsertedAndAnEqualOneChangesNothing) {
  apply_ok(R"({"activeCompanyId":"c1","changes":[{"effectiveDate":"2025-06-01","percent":10},)"
           R"({"effectiveDate":"2026-09-01","percent":11.25}]})");
  const CompanyProfile c1 = saved_workspace().companies[0];
  EXPECT_EQ(c1.entity_prime_history,
            (std::vector<EntityPrimeHistoryRow>{{"2025-06-01", 10}, {"2026-01-01", 10.5}, {"2026-09-01", 11.25}}));
  EXPECT_EQ(c1.entity_prime_percent, 11.25);
  EXPECT_EQ(c1.entity_prime_as_at, "2026-09-01");
}

// Makes four refused requests in a row and compares register, saved workspace and memory once at
// the end, so a write by any of them would show.
TEST_F(EntityPrime, FailuresSaveNothing) {
  const auto register_before = *load_lease_register();
  const WorkspaceState workspace_before = saved_workspace();
  const std::string change = R"("changes":[{"effectiveDate":"2026-06-01","percent":11}])";
  // One blocked lease among the included.
  const auto blocked = apply_ok(R"({"activeCompanyId":"c1",)" + change + R"(,"includedLeaseIds":["L1","L5"]})");
  EXPECT_TRUE(blocked.applied.empty());
  EXPECT_FALSE(blocked.prime_saved);
  ASSERT_EQ(blocked.failed.size(), 1u);
  EXPECT_EQ(blocked.failed[0].lease_id, "L5");
  EXPECT_TRUE(blocked.failed[0].reason.starts_with("An event is already recorded on schedule period 20"));
  // A non-follower, another entity's lease and an unknown id.
  const auto strangers = apply_ok(R"({"activeCompanyId":"c1",)" + change + R"(,"includedLeaseIds":["L3","L4","nobody"]})");
  // The three ids are refused for different causes but share one reason, because each is simply
  // missing from the rows. They are listed in request order.
  ASSERT_EQ(strangers.failed.size(), 3u);
  for (const auto& f : strangers.failed) EXPECT_EQ(f.reason, "Lease is not a capitalised follower of entity prime.");
  EXPECT_EQ(strangers.failed[2].lease_id, "nobody");
  // An id listed twice meets its own first pass.
  const auto twice = call("apply_entity_prime", R"({"activeCompanyId":"c1",)" + change + R"(,"includedLeaseIds":["L1","L1"]})");
  EXPECT_FALSE(twice.ok);
  EXPECT_TRUE(twice.json.starts_with("\"" + already_exists)) << twice.json;
  // A request made for another entity.
  const auto other = call("apply_entity_prime", R"({"activeCompanyId":"c2",)" + change + "}");
  EXPECT_EQ(other.json, platform::json_quote("Active company changed. Refresh the workspace and try again."));

  EXPECT_EQ(*load_lease_register(), register_before);
  EXPECT_EQ(saved_workspace(), workspace_before);
  EXPECT_EQ(*state.copy(), workspace_before);
}

TEST_F(EntityPrime, ApplyRemeasuresTheTickedLeaseAndTheSameChangeThenBlocks) {
  const std::string change = R"("changes":[{"effectiveDate":"2026-06-01","percent":11}])";
  const auto result = apply_ok(R"({"activeCompanyId":"c1",)" + change + R"(,"includedLeaseIds":["L1","L2"]})");
  // L2 has nothing in its term: neither applied nor failed.
  EXPECT_EQ(result.applied, std::vector<std::string>{"L1"});
  EXPECT_TRUE(result.failed.empty());
  EXPECT_TRUE(result.prime_saved);

  const LeasePortfolio after = *load_lease_register();
  const LeaseRecord& l1 = after.leases[0];
  ASSERT_EQ(l1.input.modifications.size(), 1u);
  const LeaseModification& m = l1.input.modifications[0];
  EXPECT_EQ(m.modification_type, ModificationType::FloatingRateChange);
  EXPECT_EQ(m.effective_date, "2026-06-01");
  EXPECT_EQ(m.new_borrowing_rate_percent, 11.5);
  EXPECT_EQ(m.description, "Follow entity prime — 11.50% p.a. (spread +0.50 pp)");
  ASSERT_TRUE(l1.result);
  ASSERT_TRUE(l1.result_provenance);
  EXPECT_NE(l1.updated_at, "2026-03-01T00:00:00+00:00");
  // L2 was chosen but had nothing to apply, so its whole record, including its old stamp, must be
  // as it was.
  EXPECT_EQ(after.leases[1], fixture_register().leases[1]);
  EXPECT_EQ(saved_workspace().audit_log.back().description,
            "Updated entity prime to 11.00% as at 2026-06-01 — remesured 1 lease(s) across 1 dated reset(s)");

  // Applying the same change again is blocked by the event now recorded in that period, so a lease
  // cannot be remeasured twice by repeating the request.
  const auto again = preview("{" + change + "}");
  ASSERT_TRUE(row(again, "L1").block_reason);
  EXPECT_TRUE(row(again, "L1").block_reason->starts_with(already_exists));
  const auto refused = apply_ok(R"({"activeCompanyId":"c1",)" + change + R"(,"includedLeaseIds":["L1"]})");
  EXPECT_FALSE(refused.prime_saved);
  // Still the one event of the first apply; the refused request added none.
  EXPECT_EQ(saved_workspace().audit_log.size(), 1u);
}

// Calls `apply_entity_prime_changes` directly, because the command itself supplies the real
// register update and leaves no place for a failing one.
TEST_F(EntityPrime, ARegisterWriteFailingAfterTheWorkspaceSaveKeepsThePrimeAndTheOldLeases) {
  ApplyEntityPrimeRequest request;
  request.active_company_id = "c1";
  request.changes = {{"2026-06-01", 11}};
  request.included_lease_ids = {"L1"};
  // Returns its error without calling the change it is given, so no lease reaches the register.
  const RegisterUpdate failing = [](const std::function<Result<void>(LeasePortfolio&)>&) -> Result<void> {
    return fail(std::string("Cannot write lease portfolio: disk full"));
  };
  auto got = apply_entity_prime_changes(state, request, failing);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Cannot write lease portfolio: disk full");
  EXPECT_EQ(*load_lease_register(), fixture_register());
  const WorkspaceState saved = saved_workspace();
  EXPECT_EQ(saved, *state.copy());
  EXPECT_EQ(saved.audit_log.size(), 1u);
  // Two saved rows plus the new June one: the prime change stays although the command failed and
  // the leases are as before.
  EXPECT_EQ(saved.companies[0].entity_prime_history.size(), 3u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
