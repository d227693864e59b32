/*
 * Pins the content of the embedded procedure libraries, and the starting papers made from them, to
 * values written out by hand. Each test takes the kinds from the routing table or from its own
 * table, loads the kind's text through the public loaders and compares the parsed catalogue field
 * by field. The tables agree with one another: the procedure counts by kind, by destination and by
 * answer mode each add up to 356, so an edit to a library text usually means changing several of
 * them together. The tests share no state and may run in any order.
 */
#include "library/builtin_libraries.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "paper/paper_kinds.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// Built from the routing table's rows instead of a list kept here, so a kind added there is
// covered by each test that loops over the result.
std::vector<StatementKindDescriptor> all_kinds() {
  std::vector<StatementKindDescriptor> kinds;
  for (const StatementKindRow& row : statement_kinds()) kinds.push_back(statement_kind_descriptor(row.kind));
  return kinds;
}

// A refusal is recorded as a failure under the kind's destination and an empty library is handed
// back. The calling test then runs on and fails on its counts instead of dereferencing an error.
ValidatedLibrary builtin(const StatementKindDescriptor& kind) {
  auto library = load_builtin_procedure_library(kind);
  EXPECT_TRUE(library) << kind.destination;
  return library ? *library : ValidatedLibrary{};
}

// Tries each text in each window: eight kinds give 64 validations, of which 8 must be accepted and
// 56 refused.
TEST(BuiltinProcedureLibraries, EachValidatesInItsOwnWindowOnly) {
  const auto kinds = all_kinds();
  for (const auto& library_kind : kinds) {
    const std::string_view text = builtin_procedure_library_text(library_kind);
    SCOPED_TRACE(library_kind.destination);
    // Both bounds are inclusive and count bytes, not characters. They catch a text that was
    // embedded cut short or joined to another; an edit that takes a text outside them needs the
    // bound moved.
    EXPECT_GE(text.size(), 12'857U);
    EXPECT_LE(text.size(), 32'999U);
    for (const auto& window : kinds) {
      auto result = validate_procedure_library(text, window);
      if (window.kind_number == library_kind.kind_number) {
        EXPECT_TRUE(result) << result.error().message;
      } else {
        // An assertion, because the next check reads the error, which exists only on a refusal. A
        // wrong acceptance therefore ends the whole test, and the remaining pairs are not tried.
        ASSERT_FALSE(result);
        // The sentence names the library's own kind first and the window's kind second, so passing
        // the two the wrong way round would fail here.
        EXPECT_EQ(result.error().message, "That is a library for " + std::string(library_kind.library_noun) +
                                              " papers. This window is the " + std::string(window.library_noun) +
                                              " paper, so nothing was installed.");
      }
    }
  }
}

TEST(BuiltinProcedureLibraries, PackagesTitlesAndCounts) {
  // An empty package_id selects the format 1 branch below, where version and published are not
  // compared at all. The other fields are checked for both formats.
  struct Expected {
    StatementKind kind;
    std::size_t procedures;
    std::string_view title;
    std::string_view package_id;  // empty: format 1
    std::string_view version;
    std::string_view published;
    std::string_view written;
  };
  // Four rows have a package and four are format 1. The procedure counts, 42 + 32 + 35 + 51 + 34 +
  // 65 + 39 + 58, make the 356 of the test across all kinds. A built-in version is not derived
  // from its publication date as catalogue_package_version would do it: revenue is 2026.9.2 but
  // was published on 2026-09-24. Here written holds only the year and month, whereas the catalogue
  // writer stores the full date.
  const std::vector<Expected> expected = {
      {StatementKind::revenue, 42, "Revenue occurrence work program", "ledvik-revenue-procedures", "2026.9.2",
       "2026-09-24", "2026-09"},
      {StatementKind::other_income, 32, "Operating income work program", "", "", "", "2026-09"},
      {StatementKind::investment_income, 35, "Investment income work program", "", "", "", "2026-09"},
      {StatementKind::operating_gains, 51, "Operating gains (losses) work program", "", "", "", "2026-09"},
      {StatementKind::finance_cost, 34, "Finance costs work program", "", "", "", "2026-09"},
      {StatementKind::cost_of_sales, 65, "Cost of sales work program", "ledvik-cost-of-sales-procedures", "2026.10.1",
       "2026-10-06", "2026-10"},
      {StatementKind::operating_expenses, 39, "Operating expenses work program",
       "ledvik-operating-expenses-procedures", "2026.10.2", "2026-10-14", "2026-10"},
      {StatementKind::ppe, 58, "Property, plant and equipment work program", "ledvik-ppe-procedures", "2026.9.1",
       "2026-09-29", "2026-09"},
  };
  for (const Expected& e : expected) {
    const StatementKindDescriptor kind = statement_kind_descriptor(e.kind);
    SCOPED_TRACE(kind.destination);
    const ValidatedLibrary library = builtin(kind);
    const ProcedureCatalogue& c = library.catalogue;
    EXPECT_EQ(c.procedures.size(), e.procedures);
    EXPECT_EQ(c.title, e.title);
    EXPECT_EQ(c.written, e.written);
    // The legacy flag and the missing package must go together: a library with one and not the
    // other fails either here or in the branch below.
    EXPECT_EQ(library.legacy, e.package_id.empty());
    if (e.package_id.empty()) {
      EXPECT_FALSE(c.package);
      EXPECT_FALSE(c.schema_version);
      // Leaves before the package checks, since a format 1 library has no package to dereference.
      continue;
    }
    ASSERT_TRUE(c.package);
    // The field is optional, so an absent version fails this comparison as well as a wrong one.
    EXPECT_EQ(c.schema_version, 2U);
    EXPECT_EQ(c.package->id, e.package_id);
    EXPECT_EQ(c.package->version, e.version);
    EXPECT_EQ(c.package->published, e.published);
    EXPECT_EQ(c.package->module, "statementWorkingPaper");
    EXPECT_EQ(c.package->kind, statement_kind_id(e.kind));
    EXPECT_EQ(c.package->publisher, "Ledvik (built into this app)");
    EXPECT_EQ(c.package->status, DeclaredStatus::Proposed);
    // Compares the whole list, so a second required feature fails as surely as a missing one.
    EXPECT_EQ(c.package->required_features, std::vector<std::string>{"procedureApplicability/1"});
  }
}

// Compares in both directions: a planned id that is not answered per transaction fails, and so
// does a per-transaction procedure that is not planned. The lists hold 18, 3, 1, 17, 2, 15, 12 and
// 12 ids in the order written, which is the 80 that the answer mode count expects.
TEST(BuiltinProcedureLibraries, PerTransactionProceduresAreThePlannedOnes) {
  const std::map<StatementKind, std::vector<std::string>> planned = {
      {StatementKind::revenue,
       {"completeness-delivery-notes", "completeness-returns", "credit-source", "credit-qty", "credit-price",
        "credit-cast", "credit-cutoff", "credit-debtor", "credit-vat", "credit-sme-recognition",
        "credit-sme2025-recognition", "credit-ifrs15-recognition", "debit-authorised", "debit-reason",
        "debit-original", "debit-vat", "debit-ledger", "cutoff-window"}},
      {StatementKind::other_income, {"credit-details", "credit-lease-356", "cutoff-window"}},
      {StatementKind::investment_income, {"cutoff-window"}},
      {StatementKind::operating_gains,
       {"disposal-ppe-305", "disposal-deriv-352", "disposal-ppe-305-debit", "disposal-deriv-352-debit", "fv-ip-312",
        "fv-bio-317", "fv-fl-550", "fv-ip-312-debit", "fv-bio-317-debit", "fv-fl-550-debit", "impair-goodwill-321",
        "impair-goodwill-321-debit", "other-support", "other-ifrs", "other-support-debit", "other-ifrs-debit",
        "cutoff-window"}},
      {StatementKind::finance_cost, {"debit-agree", "cutoff-window"}},
      {StatementKind::cost_of_sales,
       {"purchase-amount", "purchase-arithmetic", "purchase-receipt", "purchase-order", "purchase-price",
        "purchase-supplier", "purchase-payment", "purchase-components", "purchase-posting", "vat-purchase",
        "other-cos-invoice", "credit-identity", "credit-qty-price", "credit-accounting", "cutoff-window"}},
      // The expense templates bring their own "expense-template-" procedures.
      {StatementKind::operating_expenses,
       {"support", "capitalisation", "credits", "journals", "expense-source-support", "expense-supplier-date-amount",
        "expense-document-cast", "expense-business-purpose", "expense-vat", "expense-credit-support",
        "expense-credit-approval", "expense-cutoff-period"}},
      {StatementKind::ppe,
       {"addition-support", "addition-register", "addition-payment", "addition-definition", "addition-cost",
        "addition-cost-sme", "addition-residual-life", "addition-available", "addition-vat", "disposal-support",
        "disposal-gain", "disposal-vat-cgt"}},
  };
  for (const auto& [kind_id, ids] : planned) {
    const StatementKindDescriptor kind = statement_kind_descriptor(kind_id);
    SCOPED_TRACE(kind.destination);
    std::vector<std::string> found;
    std::vector<std::string> every;
    // The loop binds to a member of the returned library, which keeps the whole temporary alive
    // until the loop ends. Putting a function that returns a reference in between would lose that
    // before C++23; a named variable would then be needed.
    for (const CatalogueProcedure& p : builtin(kind).catalogue.procedures) {
      every.push_back(p.id);
      if (p.answer_mode == EvidenceLevel::PerTransaction) {
        found.push_back(p.id);
        // Answered line by line: on a sample page.
        EXPECT_TRUE(p.destination == ProcedureArea::Credits || p.destination == ProcedureArea::Debits ||
                    p.destination == ProcedureArea::CutOff)
            << p.id;
      }
    }
    // Both sides are sorted on copies, so the order of procedures within a library is not part of
    // this check, while a duplicated id still is.
    std::vector<std::string> sorted_found = found;
    std::ranges::sort(sorted_found);
    std::vector<std::string> sorted_ids = ids;
    std::ranges::sort(sorted_ids);
    EXPECT_EQ(sorted_found, sorted_ids);
    // The ids other screens look for.
    for (const std::string_view id : {"agree-tb", "population-complete"}) {
      EXPECT_NE(std::ranges::find(every, id), every.end()) << id;
    }
  }
}

// Adds up all the libraries, so that a procedure moved to another destination shows as two wrong
// counts even though the total holds. The nine destinations and the three answer modes each sum to
// 356. Comparing whole maps also refuses a destination or mode that is not listed.
TEST(BuiltinProcedureLibraries, TheContentAcrossAllEight) {
  std::map<ProcedureArea, int> destinations;
  std::map<EvidenceLevel, int> modes;
  int not_default = 0, completeness = 0, with_applicability = 0, proposed = 0, effective = 0, total = 0;
  for (const auto& kind : all_kinds()) {
    const ValidatedLibrary library = builtin(kind);
    for (const CatalogueProcedure& p : library.catalogue.procedures) {
      ++total;
      ++destinations[p.destination];
      ++modes[p.answer_mode];
      // The conditions add as 0 or 1, so each of these sums is a count of procedures.
      not_default += !p.default_applicable;
      completeness += p.completeness;
      proposed += p.content_status.has_value();
      if (p.applicability) {
        ++with_applicability;
        // Only a library with a package may carry applicability, which fits the
        // procedureApplicability/1 feature that the packages declare.
        EXPECT_FALSE(library.legacy) << p.id;
        const Applicability& a = *p.applicability;
        effective += a.effective.has_value();
        // One framework, with at most one edition (SMEs) or one presentation (full IFRS).
        ASSERT_EQ(a.frameworks.size(), 1U) << p.id;
        // The assertion above makes front() valid. For IFRS for SMEs up to one edition and no
        // presentation is allowed; for any other framework no edition and up to one presentation.
        const bool sme = a.frameworks.front() == ReportingFramework::IfrsForSmes;
        EXPECT_LE(a.sme_editions.size(), sme ? 1U : 0U) << p.id;
        EXPECT_LE(a.presentations.size(), sme ? 0U : 1U) << p.id;
      }
    }
  }
  EXPECT_EQ(total, 356);
  const std::map<ProcedureArea, int> expected_destinations = {
      {ProcedureArea::Conclusion, 127}, {ProcedureArea::Recon, 100},      {ProcedureArea::Debits, 47},
      {ProcedureArea::Credits, 36},     {ProcedureArea::Register, 19},    {ProcedureArea::CutOff, 11},
      {ProcedureArea::CrossPaper, 9},   {ProcedureArea::System, 5},       {ProcedureArea::Depreciation, 2}};
  EXPECT_EQ(destinations, expected_destinations);
  const std::map<EvidenceLevel, int> expected_modes = {
      {EvidenceLevel::PaperLevel, 180}, {EvidenceLevel::Checkbox, 96}, {EvidenceLevel::PerTransaction, 80}};
  EXPECT_EQ(modes, expected_modes);
  EXPECT_EQ(not_default, 5);
  EXPECT_EQ(completeness, 22);
  // These 40 are the procedures that default_paper leaves out, so the eight starting papers hold
  // 356 - 40 = 316 procedures between them.
  EXPECT_EQ(with_applicability, 40);
  EXPECT_EQ(proposed, 119);
  // No built-in procedure has a date window. The catalogue writer's tests therefore build one by
  // hand to cover that form.
  EXPECT_EQ(effective, 0);
}

// The text "{}" parses as JSON and still gets the same general sentence, so the validator's own
// reason does not reach the user on this path.
TEST(BuiltinProcedureLibraries, ARefusedBuiltInTextGivesTheOpenSentence) {
  const StatementKindDescriptor finance = statement_kind_descriptor(StatementKind::finance_cost);
  for (const std::string_view broken : {std::string_view("{}"), std::string_view("")}) {
    auto library = load_procedure_library_text(broken, finance);
    ASSERT_FALSE(library);
    EXPECT_EQ(library.error().code, "SAMPLE_JSON_READ_FAILED");
    EXPECT_EQ(library.error().message,
              "That file is not a Ledvik finance costs procedure library. Open a JSON exported from this program.");
    auto paper = default_paper_from_text(broken, finance);
    ASSERT_FALSE(paper);
    // Compares the whole error, so building a paper must pass on the loader's refusal unchanged.
    EXPECT_EQ(paper.error(), library.error());
  }
}

// Rebuilds the expected procedure list from the library and compares it whole, so both the order
// and the choice of procedures count. The remaining fields are checked one by one against their
// empty or default values.
TEST(DefaultPaper, StartsFromTheBuiltInProceduresWithoutApplicability) {
  for (const auto& kind : all_kinds()) {
    SCOPED_TRACE(kind.destination);
    auto made = default_paper(kind);
    ASSERT_TRUE(made) << made.error().message;
    const Paper& paper = *made;
    EXPECT_EQ(paper.reference, kind.default_reference);
    EXPECT_EQ(paper.title, kind.default_title);

    std::vector<PaperProcedure> expected;
    for (const CatalogueProcedure& p : builtin(kind).catalogue.procedures) {
      // Uses the same conversion as the code under test, so a mistake in the conversion itself
      // would not show in this comparison. The checks on each procedure below cover the fields
      // that must start empty.
      if (!p.applicability) expected.push_back(catalogue_procedure_to_paper_procedure(p));
    }
    EXPECT_EQ(paper.procedures, expected);
    EXPECT_FALSE(paper.procedures.empty());
    for (const PaperProcedure& p : paper.procedures) {
      EXPECT_FALSE(p.custom || p.ticked || p.applicability || p.confirmed_evidence) << p.id;
      EXPECT_TRUE(p.response.empty() && p.na_reason.empty()) << p.id;
    }

    // The values are given by position: six amounts held as text, an empty member, then the flag
    // that the reconciliation agrees. Reordering the fields of ReconState changes what this line
    // means.
    const ReconState zeros{"0", "0", "0", "0", "0", "0", {}, true};
    EXPECT_EQ(paper.recon, zeros);
    EXPECT_EQ(paper.movement_percent, "10");
    EXPECT_EQ(paper.movement_of_pm_percent, "10");
    // Kind number 7 is property, plant and equipment, the one kind whose paper starts with this
    // block, and the block must equal a default-built one.
    EXPECT_EQ(paper.ppe.has_value(), kind.kind_number == 7);
    if (paper.ppe) {
      EXPECT_EQ(*paper.ppe, PpePaperWork{});
    }
    EXPECT_EQ(paper.revision, 0U);
    EXPECT_EQ(paper.system, SystemAnswers{});
    EXPECT_TRUE(paper.credits.empty() && paper.debits.empty() && paper.cutoff.empty() && paper.notes.empty());
    EXPECT_TRUE(paper.conclusion.empty() && paper.trial_balance.empty());
    EXPECT_FALSE(paper.procedure_basis || paper.expense_program || paper.sampled_through_planner ||
                 paper.apply_isa240_revised);
  }
  // Applicability keeps a procedure off the starting paper, and a library's
  // "not applicable" default is carried.
  const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);
  // Dereferenced without a check because the loop above has already asserted that the default
  // paper of each kind can be made.
  const Paper paper = *default_paper(revenue);
  const auto has = [&](std::string_view id) {
    return std::ranges::any_of(paper.procedures, [&](const PaperProcedure& p) { return p.id == id; });
  };
  EXPECT_FALSE(has("credit-ifrs15-recognition"));
  EXPECT_TRUE(has("credit-source"));
  // Finds the first procedure that is off and pins its id; a second one later in the revenue list
  // would not be noticed here. The five across all kinds are counted in the content test.
  const auto off = std::ranges::find_if(paper.procedures, [](const PaperProcedure& p) { return !p.applicable; });
  ASSERT_NE(off, paper.procedures.end());
  EXPECT_EQ(off->id, "service-organisation");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
