/*
 * Exercises the origin, reconciliation and acceptance checks against a prepared PPE section. The
 * origin test alters one part of the engagement at a time and compares the whole error text. The
 * reconciliation test calls the inner check directly, so it does by hand the scope verification
 * that the outer check would do. The acceptance test runs as one sequence on a single registry,
 * where each step relies on what the previous ones left behind.
 */
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"
#include "trialbalance/testing/authority_fixtures.hpp"

namespace ledvik::sample_planning::native_trial_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;

// Joins code, message and field so that one comparison covers all three. A missing field shows as
// "-".
std::string describe(const ProjectError& e) { return e.code + "|" + e.message + "|" + e.field.value_or("-"); }


TEST(ReadingOrigin, TheOriginMustStillStandInTheEngagement) {
  const std::string stage = "AUDIT_TRIAL_BALANCE_STAGE_FAILED|";
  struct Case {
    std::string name;
    std::function<void(OriginEngagement&)> change;
    std::string expected;  // empty: the origin stands
  };
  // The originating account is at index 1 and is also the last, which is why pop_back removes it.
  // Every expected error ends in "-", because check_trial_balance_origin drops the field. The
  // final case gets past the stage checks and fails in the reconciliation, hence its different
  // code.
  const std::vector<Case> cases = {
      {"as saved", [](auto&) {}, ""},
      {"the account removed", [](auto& e) { e.accounts.pop_back(); }, stage + "The originating account was removed.|-"},
      {"its project removed", [](auto& e) { e.accounts[1].project.reset(); },
       stage + "The originating account was removed.|-"},
      {"a project of another engagement", [](auto& e) { e.accounts[1].project->engagement.engagement_id = "e9"; },
       stage + "The originating project belongs to a different engagement.|-"},
      {"another year end", [](auto& e) { e.details.financial_year_end = *parse_iso("2026-02-28"); },
       stage + "The originating project belongs to a different engagement.|-"},
      {"the account scope changed", [](auto& e) { e.accounts[1].gl_account_codes = {"1000"}; },
       stage + "The engagement account scope changed.|-"},
      {"no account codes skip the scope check", [](auto& e) { e.accounts[1].gl_account_codes.clear(); }, ""},
      {"the engagement GL changed", [](auto& e) { e.ledger->row_count = 4; },
       stage + "The engagement GL changed. Prepare the full PPE section again.|-"},
      {"the PPE plan removed", [](auto& e) { e.accounts[1].ppe_plan.reset(); },
       stage + "The confirmed PPE sampling plan changed. Prepare the section and sampling scope again.|-"},
      {"the saved comparison no longer reproduces",
       [](auto& e) { e.accounts[1].project->trial_balance_reconciliation->report.trial_balance_total = "1"; },
       "AUDIT_TRIAL_BALANCE_RECON_STALE|The saved comparison does not reproduce from its accepted reading and "
       "ledger.|-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder, section and registries are made anew for each case, so a scope verified in one
    // case cannot help the next one pass.
    platform::testing::TempFolder folder;
    t::PpeSection s = t::ppe_section();
    // The sidecar has to be on disk, in the same folder as the document path given to the check.
    // For the engagement document itself just the path is needed, as the engagement is passed in
    // memory.
    t::write_sidecar(folder.path(), s.scope.ledger.sidecar_file_name, s.full);
    OriginEngagement engagement = t::origin_engagement(s);
    c.change(engagement);
    section_scope::NativeScopeRegistry scopes;
    AcceptanceRegistry acceptances;
    const NativeState state{scopes, acceptances};
    const auto origin =
        check_trial_balance_origin(folder / "audit-engagement.json", engagement, s.packet, nullptr, state);
    if (c.expected.empty()) {
      // ASSERT rather than EXPECT, since the lines below dereference the result.
      ASSERT_TRUE(origin.has_value()) << describe(origin.error());
      EXPECT_EQ(origin->reference.reading_id, s.packet.reading_id.hex);
      EXPECT_TRUE(origin->sampling_allowed);
      // The check records the section scope as natively verified.
      EXPECT_TRUE(trialbalance::require_native_section_scope(s.project, scopes));
    } else {
      ASSERT_FALSE(origin.has_value());
      EXPECT_EQ(describe(origin.error()), c.expected);
    }
  }
}

TEST(ReadingOrigin, TheProjectValidationAndReconciliationComeFirst) {
  t::PpeSection s = t::ppe_section();
  section_scope::NativeScopeRegistry scopes;
  AcceptanceRegistry acceptances;
  const NativeState state{scopes, acceptances};
  // The direct call below skips the step that verifies the scope, yet it assesses sampling with
  // this same registry. The scope is therefore registered first.
  ASSERT_TRUE(section_scope::require_native_scope_verification(s.project, scopes));
  // Returns two issues to show that the first one is passed on, with its field intact, and
  // "SECOND" is not.
  const ProjectValidator invalid = [](const project::AuditProject&) {
    return std::vector<ValidationIssue>{{"AUDIT_PROJECT_HISTORY_INVALID", "History event 3 is out of order.", "history"},
                                        {"SECOND", "second", std::nullopt}};
  };
  EXPECT_EQ(describe(check_originating_reconciliation(s.project, s.packet, invalid, state).error()),
            "AUDIT_PROJECT_HISTORY_INVALID|History event 3 is out of order.|history");
  const auto allowed = check_originating_reconciliation(s.project, s.packet, nullptr, state);
  ASSERT_TRUE(allowed.has_value()) << describe(allowed.error());
  EXPECT_TRUE(allowed->sampling_allowed);

  // The field appears in these errors because the inner check is called without the wrapper that
  // strips it.
  project::AuditProject missing = s.project;
  missing.trial_balance_reconciliation.reset();
  EXPECT_EQ(describe(check_originating_reconciliation(missing, s.packet, nullptr, state).error()),
            "AUDIT_TRIAL_BALANCE_RECON_STALE|The originating reconciliation is missing.|trialBalanceReconciliation");
  // Starts again from the full project. If the comparison were still missing, its message would
  // come first and hide the one about the ledger.
  missing = s.project;
  missing.accepted_import.reset();
  EXPECT_EQ(describe(check_originating_reconciliation(missing, s.packet, nullptr, state).error()),
            "AUDIT_TRIAL_BALANCE_RECON_STALE|The originating ledger is missing.|trialBalanceReconciliation");

}

TEST(NativeAcceptance, RetainedReadingsAreRecordedAndMustStayTheSame) {
  AcceptanceRegistry registry;
  const t::PpeSection s = t::ppe_section();
  ASSERT_TRUE(check_reading_against_native_acceptance(s.packet, "/papers/one", registry));
  ASSERT_TRUE(check_reading_against_native_acceptance(s.packet, "/papers/two", registry));
  std::map<std::string, AcceptanceEntry> seen;
  // Copies the entries out of the registry, so the assertions run outside the callback.
  ASSERT_TRUE(registry.with([&](auto& entries) { seen = entries; }));
  ASSERT_EQ(seen.size(), 1u);
  const AcceptanceEntry& entry = seen.begin()->second;
  EXPECT_EQ(entry.retained_location, std::filesystem::path("/papers/two"));
  EXPECT_TRUE(entry.retained);
  EXPECT_FALSE(entry.fresh);
  EXPECT_TRUE(entry.originating_snapshot.is_null());

  // Keeps the reading id and changes the schema alone. The lookup therefore finds the existing
  // entry, and the comparison of the full packet has to notice the difference.
  core::TrialBalanceV2Packet other = s.packet;
  other.schema = "ledvik.trialBalance.v2";
  EXPECT_EQ(describe(check_reading_against_native_acceptance(other, "/papers/three", registry).error()),
            "AUDIT_TRIAL_BALANCE_RECON_STALE|The saved reading differs from its native "
            "acceptance.|trialBalanceReconciliation");
  // A refused packet must leave both the stored reading and its location as they were.
  ASSERT_TRUE(registry.with([&](auto& entries) { seen = entries; }));
  EXPECT_EQ(seen.begin()->second.reading, s.packet);
  EXPECT_EQ(seen.begin()->second.retained_location, std::filesystem::path("/papers/two"));

  // An exception in the callback reaches the caller and leaves the registry unavailable, even for
  // a packet it accepted before. This step has to stay last, as the registry cannot be used
  // afterwards.
  EXPECT_THROW((void)registry.with([](auto&) { throw std::runtime_error("injected failure"); }), std::runtime_error);
  EXPECT_EQ(describe(check_reading_against_native_acceptance(s.packet, "/papers/one", registry).error()),
            "AUDIT_TRIAL_BALANCE_RECON_STALE|Native acceptance is unavailable.|trialBalanceReconciliation");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::native_trial_balance
