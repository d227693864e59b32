/*
 * Tests the checks that decide whether a saved trial-balance reconciliation still holds: whether
 * it covers the project's approved scope, whether it uses the basis its purpose needs, and whether
 * its report can be rebuilt from the ledger rows. The coverage and rebuild tables start each case
 * from a fresh fixture, apply the case's change and compare the result. Refusals are flattened to
 * one string, so code, message and field are asserted together. Coverage also depends on an
 * in-memory registry, which must have verified the project's scope before the check can succeed.
 */
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "trialbalance/testing/authority_fixtures.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;

// Expected from both the coverage check and the rebuild check, so the two tests pin the same
// wording.
const std::string kIncomplete =
    "The trial-balance report is incomplete or does not match the current ledger. Reconcile the selected accounts "
    "again.";

// A refusal that names no field ends in "-", so a lost field shows up as a mismatch.
std::string describe(const ProjectError& e) { return e.code + "|" + e.message + "|" + e.field.value_or("-"); }

// A PPE project whose scope this process has verified, in its own registry.
struct Verified {
  t::PpeSection section = t::ppe_section();
  section_scope::NativeScopeRegistry registry;
  // EXPECT is used because gtest's ASSERT macros do not compile in a constructor. A failed
  // verification is recorded and the test body still runs.
  Verified() { EXPECT_TRUE(section_scope::require_native_scope_verification(section.project, registry)); }
};

// The cases share one project shape, so each refusal is caused by the change alone. The untouched
// reconciliation comes first and proves that the fixture itself is covered.
TEST(SavedReconciliationChecks, CoverageRefusesEachFaultInOrder) {
  struct Case {
    std::string name;
    std::function<void(project::AuditProject&)> change;
    std::string expected;  // code|message|field, or empty when covered
  };
  const std::string basis =
      "AUDIT_TRIAL_BALANCE_RECON_STALE|The saved reconciliation was made on a different basis from the one this "
      "working paper needs (a balance-sheet paper ties opening balance plus ledger movement to the closing balance; "
      "an income or expense paper ties the movement). Reconcile and save again.|trialBalanceReconciliation";
  const std::vector<Case> cases = {
      {"the recorded reconciliation", [](auto&) {}, ""},
      {"no accepted import", [](auto& p) { p.accepted_import.reset(); },
       "AUDIT_PROJECT_STATE_REQUIRED|Current project state is missing 'acceptedImport'.|acceptedImport"},
      {"reading identity version 4, with broken amounts too",
       [](auto& p) {
         // Two faults at once: the expected refusal is the one about the version, so the version
         // has to be tested before the amounts.
         p.trial_balance_reconciliation->reading_reference->version = 4;
         p.trial_balance_reconciliation->report.accounts[0].trial_balance = "x";
       },
       "AUDIT_TRIAL_BALANCE_RECON_INVALID|The shared trial-balance schema or evidence version is "
       "unsupported.|trialBalanceReconciliation"},
      {"saved codes short of the section",
       [](auto& p) { p.trial_balance_reconciliation->scope_account_codes = std::vector<std::string>{"1000"}; },
       "AUDIT_SECTION_SCOPE_STALE|The saved comparison does not cover the full approved PPE section. Reconcile and "
       "save again.|sectionScope"},
      {"no accepted-import fingerprint",
       [](auto& p) { p.trial_balance_reconciliation->accepted_import_fingerprint.reset(); },
       "AUDIT_TRIAL_BALANCE_RECON_STALE|The saved reconciliation does not cover this accepted ledger. Reconcile and "
       "save again.|trialBalanceReconciliation"},
      {"a ppe report on the movement basis",
       [](auto& p) { p.trial_balance_reconciliation->report.basis = ComparisonBasis::Movement; }, basis},
      {"an account added by hand",
       [](auto& p) {
         auto& report = p.trial_balance_reconciliation->report;
         // The standard lets push_back take an element of the same vector, even when it
         // reallocates. The copy keeps the last account's figures, so the fault is the extra
         // account and not an unreadable value.
         report.accounts.push_back(report.accounts.back());
         report.accounts.back().account_code = "1020";
       },
       "AUDIT_TRIAL_BALANCE_RECON_INVALID|" + kIncomplete + "|trialBalanceReconciliation"},
      {"an amount edited",
       [](auto& p) { p.trial_balance_reconciliation->report.accounts[0].trial_balance = "1500.00"; },
       "AUDIT_TRIAL_BALANCE_RECON_INVALID|" + kIncomplete + "|trialBalanceReconciliation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Verified v;
    // The change is made to a copy, after the registry has verified the unchanged project, so the
    // check meets a verified scope with a later edit.
    project::AuditProject project = v.section.project;
    c.change(project);
    // The reconciliation is read from the changed project, so a case may alter it but must not
    // reset it.
    const auto covered = check_reconciliation_covers_scope(project, *project.trial_balance_reconciliation, v.registry);
    if (c.expected.empty()) {
      EXPECT_TRUE(covered.has_value()) << describe(covered.error());
    } else {
      // ASSERT leaves the whole test here, because the next step needs an error to describe.
      ASSERT_FALSE(covered.has_value());
      EXPECT_EQ(describe(covered.error()), c.expected);
    }
  }
}

// The same project and reconciliation go from refused to accepted with only the verification call
// in between. The new, empty registry plays the part of a restarted process.
TEST(SavedReconciliationChecks, AScopeLacksAuthorityUntilPreparedAgainInThisProcess) {
  t::PpeSection s = t::ppe_section();
  section_scope::NativeScopeRegistry after_restart;
  const auto refused = check_reconciliation_covers_scope(s.project, s.recon(), after_restart);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(describe(refused.error()),
            "AUDIT_SECTION_SCOPE_STALE|The section scope has no native source authority. Prepare it from the "
            "engagement GL and reviewed TB source again.|sectionScope");
  ASSERT_TRUE(section_scope::require_native_scope_verification(s.project, after_restart));
  EXPECT_TRUE(check_reconciliation_covers_scope(s.project, s.recon(), after_restart));

  // The exception has to reach the caller, and the registry must then report itself unavailable,
  // although it verified this very project just before.
  EXPECT_THROW((void)after_restart.with([](auto&) { throw std::runtime_error("injected failure"); }),
               std::runtime_error);
  EXPECT_EQ(describe(require_native_section_scope(s.project, after_restart).error()),
            "AUDIT_SECTION_SCOPE_STALE|Native scope verification is unavailable.|sectionScope");
}

// Each purpose must accept one basis and refuse the other. Outer spaces are ignored, as "
// cash-and-bank " shows, but case counts: "PPE" gets the movement basis, as do an unknown and a
// missing purpose.
TEST(SavedReconciliationChecks, BasisFollowsThePurpose) {
  project::AuditProject project;
  struct Case {
    std::optional<std::string> purpose;
    ComparisonBasis needed;
  };
  for (const Case& c : {Case{"ppe", ComparisonBasis::OpeningPlusMovement},
                        Case{" cash-and-bank ", ComparisonBasis::OpeningPlusMovement},
                        Case{"PPE", ComparisonBasis::Movement}, Case{"fixed-assets", ComparisonBasis::Movement},
                        Case{std::nullopt, ComparisonBasis::Movement}}) {
    SCOPED_TRACE(c.purpose.value_or("(none)"));
    project.details.purpose = c.purpose;
    EXPECT_TRUE(check_reconciliation_basis(project, c.needed));
    const auto other = c.needed == ComparisonBasis::Movement ? ComparisonBasis::OpeningPlusMovement
                                                             : ComparisonBasis::Movement;
    EXPECT_EQ(check_reconciliation_basis(project, other).error().code, "AUDIT_TRIAL_BALANCE_RECON_STALE");
  }
}

// A revenue reconciliation on the movement basis with an ambiguous account:
// two trial-balance lines for 4000 and one agreeing 5000.
struct RevenueCase {
  std::vector<ImportedRow> rows;
  StoredTrialBalanceRecon recon;
  std::vector<std::string> codes = {"4000", "5000"};
};

RevenueCase revenue_case() {
  RevenueCase c;
  c.rows = t::import_of(t::example_rows()).rows.get();
  // Sales are negative and charges positive, the signed form in which a credit balance is below
  // zero.
  std::vector<TrialBalanceAccountLine> lines = {{"4000", "Sales", Decimal(-100), std::nullopt, false},
                                                {"4000", "Sales again", Decimal(-50), std::nullopt, false},
                                                {"5000", "Bank charges", Decimal(20), std::nullopt, false}};
  auto summaries = ordered_account_movements(c.rows).value();
  c.recon.report = compare_trial_balance_accounts(summaries, lines, c.codes, ComparisonBasis::Movement, true).value();
  return c;
}

TEST(SavedReconciliationChecks, TheReportMustRebuildFromItsOwnFiguresAndTheLedger) {
  RevenueCase base = revenue_case();
  // The cases below edit accounts by position, so this fixes that there are two and that the first
  // is the ambiguous one.
  ASSERT_EQ(base.recon.report.accounts.size(), 2u);
  ASSERT_EQ(base.recon.report.accounts[0].outcome, ComparisonOutcome::AmbiguousAccount);
  auto posting = [](std::string code, std::uint32_t number) {
    return t::row(number, {"2024-04-05", "J9", "Late entry", code, "X", "9.00", "", "", "Ann"});
  };
  // Imports the example sheet again with extra rows, so the ledger moves while the saved report
  // stays as it was.
  auto rows_with = [&](std::vector<SheetRow> extra) {
    auto sheet = t::example_rows();
    sheet.insert(sheet.end(), extra.begin(), extra.end());
    return t::import_of(sheet).rows.get();
  };
  struct Case {
    std::string name;
    std::function<void(RevenueCase&)> change;
    bool complete;
  };
  // An extra 9.00 on 4000 or 6000 leaves the report complete, while the same 9.00 on 5000 breaks
  // it: a selected account that is not ambiguous has to match the ledger. The last case shows that
  // an amount with a thousands comma does not read.
  const std::vector<Case> cases = {
      {"as recorded", [](auto&) {}, true},
      {"postings on the ambiguous account do not matter", [&](auto& c) { c.rows = rows_with({posting("4000", 6)}); },
       true},
      {"a posting outside the selection does not matter", [&](auto& c) { c.rows = rows_with({posting("6000", 6)}); },
       true},
      {"a posting to a selected account does", [&](auto& c) { c.rows = rows_with({posting("5000", 6)}); }, false},
      {"an ambiguous account carrying a trial balance",
       [](auto& c) { c.recon.report.accounts[0].trial_balance = "-150"; }, false},
      {"no codes", [](auto& c) { c.codes.clear(); }, false},
      {"a blank code", [](auto& c) { c.codes[1] = ""; }, false},
      {"more codes than accounts", [](auto& c) { c.codes.push_back("6000"); }, false},
      {"an unreadable trial balance", [](auto& c) { c.recon.report.accounts[1].trial_balance = "1,000.00"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RevenueCase r = revenue_case();
    c.change(r);
    // The codes are passed apart from the report, so a case can make the two disagree without
    // editing the report.
    const auto checked = check_trial_balance_report_complete(r.recon, r.rows, r.codes);
    if (c.complete) {
      EXPECT_TRUE(checked.has_value()) << describe(checked.error());
    } else {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(describe(checked.error()),
                "AUDIT_TRIAL_BALANCE_RECON_INVALID|" + kIncomplete + "|trialBalanceReconciliation");
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
