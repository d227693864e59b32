/*
 * Checks that a saved reconciliation still reproduces from its project and reading packet, and
 * that changed inputs are refused with an exact code, message and field. The first test changes
 * one fresh PPE section per case and runs the whole verification on it. The other two call the
 * steps that work on account lines directly: choosing tie-out lines for a comparison basis,
 * deriving movement from two balances, and turning reading text into decimals. Expected texts are
 * written out in full, so a change of wording in the library fails here.
 */
#include "ledvik/sample_planning/trialbalance/reading_reproduction.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "trialbalance/testing/authority_fixtures.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;

// Joins the three parts with bars so that one string comparison covers code, message and field. An
// error without a field shows "-".
std::string describe(const ProjectError& e) { return e.code + "|" + e.message + "|" + e.field.value_or("-"); }

// For refusals that belong to the reconciliation itself. Refusals about the section scope carry
// another code and field, so those cases spell out the whole string.
std::string stale(const std::string& message) {
  return "AUDIT_TRIAL_BALANCE_RECON_STALE|" + message + "|trialBalanceReconciliation";
}

// The cases also fix which check answers first. The edited packet has its actor changed too, and
// an actor change alone gives the identity message, so the content message shows that the packet's
// content is compared before its identity.
TEST(ReadingReproduction, EachIdentityAndScopeFaultIsRefused) {
  struct Case {
    std::string name;
    std::function<void(t::PpeSection&)> change;
    std::string expected;  // empty: reproduces
  };
  // One message covers every input bound into the reading's identity: actor, purpose, accepted
  // import, year end and the saved reading id. The cases differ only in which of these moved.
  const std::string identity = stale("The source, selection or context does not match its native accepted reading.");
  const std::vector<Case> cases = {
      {"the saved reconciliation", [](auto&) {}, ""},
      {"a packet edited after it was made, with the actor changed too",
       [](auto& s) {
         // The reading reference is left alone, so the edited line no longer agrees with it.
         s.packet.reading.lines[0].balance = "1600";
         s.recon().actor = "CD";
       },
       stale("The shared trial-balance content no longer matches its reading reference.")},
      {"a different actor", [](auto& s) { s.recon().actor = "CD"; }, identity},
      {"the purpose removed", [](auto& s) { s.project.details.purpose.reset(); }, identity},
      {"another accepted import",
       [](auto& s) { s.project.accepted_import->full_import_fingerprint = std::string(64, 'f'); }, identity},
      {"another year end",
       [](auto& s) { s.project.engagement.details.financial_year_end = *parse_iso("2026-02-28"); }, identity},
      {"a reference that differs", [](auto& s) { s.recon().reading_reference->reading_id = std::string(64, '0'); },
       identity},
      {"a scope of identity version 1", [](auto& s) { s.project.section_scope->version = 1; },
       stale("The reading and PPE scope identity versions differ.")},
      {"a scope of identity version 3", [](auto& s) { s.project.section_scope->version = 3; },
       "AUDIT_SECTION_SCOPE_STALE|Unsupported PPE scope identity version.|sectionScope"},
      {"a population of other accounts",
       [](auto& s) {
         // Code 4000 is not among the section's sampling accounts, so the refusal comes from the
         // scope. The next case copies the scope's own codes into a new population and reproduces,
         // which shows that having a population is not a fault in itself.
         s.project.population_definition.emplace();
         s.project.population_definition->account_codes = {"4000"};
       },
       "AUDIT_SECTION_SCOPE_STALE|The eligible PPE sampling accounts changed. Prepare the section again before "
       "sampling.|sectionScope"},
      {"a population of the sampling accounts",
       [](auto& s) {
         s.project.population_definition.emplace();
         s.project.population_definition->account_codes = s.project.section_scope->sampling_account_codes;
       },
       ""},
      {"a TB-only review made on another selection",
       [](auto& s) {
         section_scope::ReviewedTbOnlyScope review;
         review.review.path = "/papers/tb.xlsx";
         // The selection is copied from the packet first, so the sheet name changed on the next
         // line is the only part of it that differs.
         review.review.selection = s.packet.reading.measure_evidence.selection;
         review.review.selection.sheet_name = "Other";
         review.review.account_codes = {"1010"};
         review.actor = "AB";
         review.reviewed_at = "2025-03-01T08:00:00+00:00";
         s.project.section_scope->tb_only_review = review;
       },
       "AUDIT_SECTION_SCOPE_STALE|The TB-only source or accounting measures changed. Review those accounts against "
       "this source again.|sectionScope"},
      {"a saved report that no longer reproduces", [](auto& s) { s.recon().report.trial_balance_total = "1200.00"; },
       stale("The saved comparison does not reproduce from its accepted reading and ledger.")},
      {"without a scope, a population that changed",
       [](auto& s) {
         // With the scope removed, a changed population is reported as a stale reconciliation and
         // no longer as a stale section scope.
         s.project.section_scope.reset();
         s.project.population_definition.emplace();
         s.project.population_definition->account_codes = {"1000"};
       },
       stale("The originating population scope changed.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built again for each case, because the change edits the project, the packet or the saved
    // record in place.
    t::PpeSection s = t::ppe_section();
    c.change(s);
    const auto verified = verify_saved_reconciliation(s.project, s.recon(), s.packet);
    if (c.expected.empty()) {
      // The text after << is evaluated only when the expectation fails, so error() is not called
      // on a successful result.
      EXPECT_TRUE(verified.has_value()) << describe(verified.error());
    } else {
      // An assertion, not an expectation: reading error() below needs a refusal. A failure here
      // ends the test, so later cases do not run.
      ASSERT_FALSE(verified.has_value());
      EXPECT_EQ(describe(verified.error()), c.expected);
    }
  }
}

// Builds a line without an account name. Amounts are parsed from text to keep them exact, and a
// missing prior stays absent, which is different from zero.
TrialBalanceAccountLine tb(std::string code, std::string current, std::optional<std::string> prior) {
  return {std::move(code), std::nullopt, Decimal::parse(current).value(),
          prior ? std::optional<Decimal>(Decimal::parse(*prior).value()) : std::nullopt, false};
}

// Each case gives the same two accounts, 1000 with 1500 against 1000 and 1010 with -300 against
// -200, so only the evidence and the basis decide the outcome.
TEST(ReadingReproduction, TieOutLinesForEachBasis) {
  const std::string snapshot =
      "This income or expense section compares the current-year trial-balance figures with ledger movement. A "
      "prior-year comparative stays a snapshot and is not subtracted.";
  // Changes only the two dates of otherwise valid evidence. The dates are plain text, so a case
  // can pass one that does not parse.
  auto comparative = [](std::string current, std::optional<std::string> prior) {
    core::SelectedEvidence e = t::closing_with_comparative();
    e.selection.current_date = std::move(current);
    e.selection.prior_date = std::move(prior);
    return e;
  };
  // The expected date is given by the case and not computed here, so the test does not repeat the
  // library's calendar rule.
  auto refused_date = [](std::string prior, std::string expected) {
    return "The comparative is dated " + prior +
           ". This balance-sheet section can use it as the opening only when that date is " + expected +
           ", twelve months before the reporting date. It is not subtracted, and a difference is not removed by "
           "treating this date as the opening.";
  };
  struct Case {
    std::string name;
    core::SelectedEvidence evidence;
    ComparisonBasis basis;
    std::string expected;  // a message, or the current amounts joined by ","
  };
  // A movement derived from balances needs a true opening. With the prior marked as opening the
  // lines become 1500 - 1000 = 500 and -300 - (-200) = -100; with a comparative the subtraction is
  // refused.
  core::SelectedEvidence derived = t::closing_with_comparative();
  derived.selection.current_role = "movementFromBalances";
  core::SelectedEvidence derived_opening = derived;
  derived_opening.prior->role = "opening";
  core::SelectedEvidence movement = t::closing_with_comparative();
  movement.selection.current_role = "movement";
  core::SelectedEvidence no_prior = t::closing_with_comparative();
  no_prior.prior.reset();
  using B = ComparisonBasis;
  // Twelve months back keeps the end of February: 2025-02-28 expects 2024-02-29, and 2024-02-29
  // expects 2023-02-28. If the current date cannot be read, no expected date can be named and the
  // message says "the prior year end". A comparative without a date is accepted.
  const std::vector<Case> cases = {
      {"closing figures on the movement basis", t::closing_with_comparative(), B::Movement, "1500,-300"},
      {"derived from a comparative", derived, B::Movement, snapshot},
      {"derived from the opening balance", derived_opening, B::Movement, "500,-100"},
      {"movement on a balance sheet", movement, B::OpeningPlusMovement,
       "This section is for a balance-sheet working paper, so it is tied out on the closing balance, and the selected "
       "current column is period movement. Choose the trial balance's closing-balance column."},
      {"no prior measure", no_prior, B::OpeningPlusMovement,
       "This section is for a balance-sheet working paper, so it is tied out on opening balance plus ledger movement, "
       "and the trial balance has no prior-year balance column identified. Choose a trial balance that has the "
       "prior-year balance column and confirm it as the comparative. A missing opening balance is never read as "
       "zero."},
      {"2025-02-28 with 2024-02-29", comparative("2025-02-28", "2024-02-29"), B::OpeningPlusMovement, "1500,-300"},
      {"2025-02-28 refuses 2024-02-28", comparative("2025-02-28", "2024-02-28"), B::OpeningPlusMovement,
       refused_date("2024-02-28", "2024-02-29")},
      {"2025-02-28 with 2024-03-31", comparative("2025-02-28", "2024-03-31"), B::OpeningPlusMovement,
       refused_date("2024-03-31", "2024-02-29")},
      {"2024-02-29 expects 2023-02-28", comparative("2024-02-29", "2023-02-28"), B::OpeningPlusMovement, "1500,-300"},
      {"2024-02-29 refuses 2023-03-01", comparative("2024-02-29", "2023-03-01"), B::OpeningPlusMovement,
       refused_date("2023-03-01", "2023-02-28")},
      {"an unreadable current date", comparative("28/02/2025", "2024-02-28"), B::OpeningPlusMovement,
       refused_date("2024-02-28", "the prior year end")},
      {"no prior date", comparative("2025-02-28", std::nullopt), B::OpeningPlusMovement, "1500,-300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = tie_out_lines_for_basis({tb("1000", "1500", "1000"), tb("1010", "-300", "-200")}, c.evidence, c.basis);
    std::string got;
    // A refusal arrives as a plain message, so amounts and messages share one string and one
    // comparison.
    if (lines) {
      for (const auto& line : *lines) got += (got.empty() ? "" : ",") + decimal_text(line.current);
    } else {
      got = lines.error();
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ReadingReproduction, DerivedMovementAndReadingLinesRefuseWhatTheyCannotRead) {
  // The two codes differ only in the case of the letter, yet they count as duplicates.
  EXPECT_EQ(derive_movement_lines({tb("4000A", "10", "5"), tb("4000a", "10", "5")}).error(),
            "Duplicate account codes prevent a unique derived movement.");
  // The message repeats the code as it was given, with its spaces.
  EXPECT_EQ(derive_movement_lines({tb(" 4000 ", "10", std::nullopt)}).error(),
            "Account  4000  lacks a selected opening balance.");
  // The current amount is 2^96 - 1 and the opening is -1, so the difference would be 2^96. It is
  // refused, not rounded.
  const auto tiny = derive_movement_lines({TrialBalanceAccountLine{
      "1", std::nullopt, Decimal::parse("79228162514264337593543950335").value(), Decimal(-1), false}});
  EXPECT_EQ(tiny.error(), "Account 1 cannot be subtracted exactly within decimal range.");

  // Reading amounts must be plain decimals: a thousands comma is refused here, and a currency
  // letter below. The message tells which column failed.
  EXPECT_EQ(describe(comparison_lines_from_reading({{"1000", std::nullopt, "1,000.00", std::nullopt}}).error()),
            stale("Unreadable current amount."));
  EXPECT_EQ(describe(comparison_lines_from_reading({{"1000", std::nullopt, "1000", "R 5"}}).error()),
            stale("Unreadable opening amount."));
  const auto lines = comparison_lines_from_reading(t::ppe_tb_lines()).value();
  // The helper leaves the name empty, so it is set before the whole line is compared.
  TrialBalanceAccountLine expected = tb("1010", "-300", "-200");
  expected.name = "Accumulated depreciation";
  EXPECT_EQ(lines[1], expected);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
