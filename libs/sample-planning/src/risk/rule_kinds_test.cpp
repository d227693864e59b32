/*
 * Runs the fourteen rule kinds through evaluate_risk on small in-memory populations and checks the
 * exact reason, evidence and affected rows that come out. Most tests are tables: a case holds
 * source rows, one rule definition and the expected match, and run_cases builds the population,
 * evaluates that single rule and looks only at the unit of journal J1. Rows in other journals are
 * there to act as counterparts or to raise occurrence counts. The last test stands outside the
 * table, because it expects the evaluation as a whole to be refused rather than a match to be
 * present or absent.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ledvik/sample_planning/risk/risk_evaluation.hpp"
#include "risk/risk_fixture.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fx = risk_fixture;
using Fields = std::function<void(NormalizedFields&)>;

// The whole outcome of a match, compared for equality: reworded reason text, an extra evidence key
// or a different row order fails the case.
struct Expected {
  std::string reason;
  std::map<std::string, std::string> evidence;
  std::vector<std::string> rows;  // normalizedRowId of the affected rows, in order
};

// One kind's case: the rows of the population (journal J1 is the unit looked
// at), the rule, and the match J1 gets, or none.
struct Case {
  // Shown by SCOPED_TRACE when a check fails, so it is what tells one table entry from another.
  const char* name;
  // The order given here need not be the order of the result: several cases list b before a and
  // still expect the affected rows as a, b.
  std::vector<ImportedRow> rows;
  RiskRuleDefinition definition;
  // Empty means that J1 must still have an assessment, but one without matches.
  std::optional<Expected> match;
};

// Puts the row into J1 unless told otherwise, so rows written without a journal are lines of one
// unit. Naming J2 or J3 starts another unit, which the reversal and rare-counterparty cases need.
ImportedRow row(const std::string& id, const std::string& amount, const Fields& change = {},
                const std::string& journal = "J1") {
  // The fixture takes the journal before the amount, the reverse of this helper. Both are strings,
  // so the compiler would not notice a swap.
  return fx::row(id, journal, amount, change);
}

// Replaces the row's whole date list with this one date, so a rule over a different date field
// finds nothing on the line. The closure holds copies of both arguments because it runs after this
// function has returned.
Fields dated(DateRole role, std::string date) {
  return [role, date](NormalizedFields& n) { n.dates = {{role, date}}; };
}

// A failed ASSERT returns from this function, so the cases after it in the same table are not run;
// a failed EXPECT lets the loop go on.
void run_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PopulationResult population = fx::population_of(c.rows);
    // The case's definition is the only rule in the configuration, so any match found on the unit
    // comes from it.
    const auto evaluation = evaluate_risk(population, fx::config({fx::rule("T1", c.definition)}));
    ASSERT_TRUE(evaluation.has_value()) << evaluation.error().message;
    const UnitRiskAssessment* unit = assessment(*evaluation, fx::unit_of(population, "J1"));
    // Checked for the no-match cases too: a unit without matches is still expected to be assessed,
    // and a null here would be dereferenced below.
    ASSERT_NE(unit, nullptr);
    if (!c.match) {
      // front() is evaluated only when the expectation fails, that is when there is a match to
      // read, so an empty list is not touched.
      EXPECT_TRUE(unit->matches.empty()) << unit->matches.front().reason;
      continue;
    }
    // A rule gives a unit at most one match however many of its lines are affected; two weekend
    // lines make one match with two rows. Being an ASSERT, it also guards the front() that
    // follows.
    ASSERT_EQ(unit->matches.size(), 1U);
    const RuleMatch& m = unit->matches.front();
    EXPECT_EQ(m.reason, c.match->reason);
    EXPECT_EQ(m.evidence, c.match->evidence);
    std::vector<std::string> rows;
    // Collected in the order the match reports them, so the comparison checks the order as well as
    // the set.
    for (const SourceIdentity& r : m.affected_source_rows) rows.push_back(r.normalized_row_id);
    EXPECT_EQ(rows, c.match->rows);
  }
}

// Exposure is the sum of absolute line amounts, not the net: 600.00 and -400 give 1000, where the
// net would be 200. The threshold is inclusive, so 1000 meets 1000 and 999.99 does not, and a
// match affects all lines of the unit.
TEST(RiskRuleKinds, IndividuallySignificant) {
  const Case cases[] = {
      {"exposure equal to the threshold",
       {row("a", "600.00"), row("b", "-400")},
       IndividuallySignificant{"1000"},
       Expected{"Absolute exposure 1000 meets the user-provided individually-significant threshold 1000.",
                {{"absolute_exposure", "1000"}, {"threshold", "1000"}},
                {"a", "b"}}},
      {"a cent below", {row("a", "999.99")}, IndividuallySignificant{"1000"}, std::nullopt},
  };
  run_cases(cases);
}

// Both ends of a window count, so the 20th and the 31st match while the 19th does not. Before and
// After are strict, and the boundary day itself matches neither. For weekends, 2024-06-07 is a
// Friday, the 8th and 9th are Saturday and Sunday, and the 10th is a Monday.
TEST(RiskRuleKinds, DatesWindowsWeekendsAndBoundaries) {
  const std::string window = "Transaction date falls within configured period-end window 2024-12-20 to 2024-12-31.";
  const Case cases[] = {
      {"the 31st lies in a 20-31 December window",
       {row("a", "10", dated(DateRole::Transaction, "2024-12-19")),
        row("b", "10", dated(DateRole::Transaction, "2024-12-31")),
        row("c", "10", dated(DateRole::Transaction, "2024-12-20"))},
       PeriodEndWindow{DateField::Transaction, "2024-12-20", "2024-12-31"},
       Expected{window, {{"window", "2024-12-20/2024-12-31"}}, {"b", "c"}}},
      {"the words stay 'Transaction date' for a posting window",
       {row("a", "10", dated(DateRole::Posting, "2024-12-25"))},
       PeriodEndWindow{DateField::Posting, "2024-12-20", "2024-12-31"},
       Expected{window, {{"window", "2024-12-20/2024-12-31"}}, {"a"}}},
      {"a line without that date is skipped",
       {row("a", "10", dated(DateRole::Document, "2024-12-25"))},
       PeriodEndWindow{DateField::Transaction, "2024-12-20", "2024-12-31"},
       std::nullopt},
      {"the boundary date itself is not before it",
       {row("a", "10", dated(DateRole::Transaction, "2024-12-31"))},
       DateComparison{DateField::Transaction, DateComparisonKind::Before, "2024-12-31"},
       std::nullopt},
      {"a day before the boundary",
       {row("a", "10", dated(DateRole::Transaction, "2024-12-30")),
        row("b", "10", dated(DateRole::Transaction, "2025-01-02"))},
       DateComparison{DateField::Transaction, DateComparisonKind::Before, "2024-12-31"},
       Expected{"Configured date is Before boundary 2024-12-31.",
                {{"comparison", "Before"}, {"boundary", "2024-12-31"}},
                {"a"}}},
      {"after the boundary",
       {row("a", "10", dated(DateRole::Transaction, "2024-12-31")),
        row("b", "10", dated(DateRole::Transaction, "2025-01-02"))},
       DateComparison{DateField::Transaction, DateComparisonKind::After, "2024-12-31"},
       Expected{"Configured date is After boundary 2024-12-31.",
                {{"comparison", "After"}, {"boundary", "2024-12-31"}},
                {"b"}}},
      {"a Saturday posting",
       {row("a", "10", dated(DateRole::Posting, "2024-06-07")),
        row("b", "10", dated(DateRole::Posting, "2024-06-08")),
        row("c", "10", dated(DateRole::Posting, "2024-06-09"))},
       Weekend{DateField::Posting},
       Expected{"Configured date falls on a weekend.", {{"date_field", "Posting"}}, {"b", "c"}}},
      {"a weekday",
       {row("a", "10", dated(DateRole::Document, "2024-06-10"))},
       Weekend{DateField::Document},
       std::nullopt},
  };
  run_cases(cases);
}

TEST(RiskRuleKinds, ExactSetsAndKeywords) {
  const auto counterparty = [](std::string name) {
    return [name](NormalizedFields& n) { n.counterparty = name; };
  };
  const auto described = [](std::string text) {
    return [text](NormalizedFields& n) { n.description = text; };
  };
  // Matching uses normalised text, but the kinds report differently: ExactSet shows the line's own
  // text, leading space included, while Keywords shows the normalised keyword. The joined values
  // have their own order: ' acme' of row b comes before 'ACME' of a2, although the rows are listed
  // a2, b. In the Greek cases a capital sigma lower-cases to the final form at the end of a word
  // and to the ordinary form inside one, so the keyword with the final form finds only the first.
  const Case cases[] = {
      {"'ACME ' against 'acme' shows the line's own text",
       {row("b", "10", counterparty(" acme")), row("a", "10", counterparty("Other")),
        row("a2", "10", counterparty("ACME"))},
       ExactSet{ExactSetField::Counterparty, {"ACME "}, false},
       Expected{"Configured high-risk Counterparty exact value matched.",
                {{"matched_values", " acme, ACME"}},
                {"a2", "b"}}},
      {"case sensitive",
       {row("a", "10", counterparty("acme"))},
       ExactSet{ExactSetField::Counterparty, {"ACME"}, true},
       std::nullopt},
      {"Cash in 'Petty cash top-up', the hit in lower case",
       {row("a", "10", described("Petty cash top-up")), row("b", "10", described("Sales"))},
       Keywords{{KeywordField::Description}, {"Cash", "top"}, false},
       Expected{"Configured keyword matched a selected text field.", {{"keyword_hits", "cash, top"}}, {"a"}}},
      {"keywords over two fields",
       {row("a", "10",
            [](NormalizedFields& n) {
              // Each keyword is found in a different field, refund here and cash in the
              // counterparty, so both hits appear only if the fields are searched together.
              n.description = "Refund";
              n.counterparty = std::string("Cash Converters");
            })},
       Keywords{{KeywordField::Description, KeywordField::Counterparty}, {"cash", "refund"}, false},
       Expected{"Configured keyword matched a selected text field.", {{"keyword_hits", "cash, refund"}}, {"a"}}},
      {"a Greek word ending in capital sigma matched in lower case",
       {row("a", "10", described("\u03A0\u039B\u0397\u03A1\u03A9\u039C\u0397 \u039F\u0394\u039F\u03A3"))},
       Keywords{{KeywordField::Description}, {"\u03BF\u03B4\u03BF\u03C2"}, false},
       Expected{"Configured keyword matched a selected text field.",
                {{"keyword_hits", "\u03BF\u03B4\u03BF\u03C2"}},
                {"a"}}},
      {"a capital sigma inside a word is not final",
       {row("a", "10", described("\u039F\u03A3\u039F"))},
       Keywords{{KeywordField::Description}, {"\u03BF\u03C2"}, false},
       std::nullopt},
  };
  run_cases(cases);
}

TEST(RiskRuleKinds, ImportIssuesSignsAndRoundAmounts) {
  // The two rows have the same amount, but only b is given the issue and only b is expected. The
  // rule goes by the issue codes on the rows and does not compare rows itself.
  std::vector<ImportedRow> duplicates = {row("a", "10"), row("b", "10")};
  duplicates[1].issues = {ImportIssue{ImportIssueCode::DuplicateRow, ImportIssueSeverity::Review, std::nullopt, "x"}};
  std::vector<ImportedRow> references = {row("a", "10"), row("b", "10")};
  references[0].issues = {
      ImportIssue{ImportIssueCode::DuplicateDocumentReference, ImportIssueSeverity::Review, std::nullopt, "y"}};
  // Zero differs from an expected Credit even with the flag off, but from an expected Debit only
  // with it on. Round amounts are tested on the absolute value: -3000 counts as 3000, -1500 is no
  // multiple of 1000, and 0 is left out. A minimum is inclusive, so 5000 passes where 4000 does
  // not. Amounts are reported without trailing zeros, -2.50 as -2.5, and in an order of their own:
  // 3000 of row d comes before 5000 of row a.
  const Case cases[] = {
      {"a duplicate row", duplicates, DuplicateRows{},
       Expected{"Source row was identified as a probable duplicate.", {{"import_issue", "DuplicateRow"}}, {"b"}}},
      {"a duplicate reference", references, DuplicateReferences{},
       Expected{"Document reference occurs on multiple source rows.",
                {{"import_issue", "DuplicateDocumentReference"}},
                {"a"}}},
      {"no duplicate-row issue", references, DuplicateRows{}, std::nullopt},
      {"0 against credit, without includeZero",
       {row("a", "0"), row("b", "-5")},
       UnusualSign{ExpectedSign::Credit, false},
       Expected{"Amount sign differs from explicitly expected Credit sign.", {{"signed_amounts", "0"}}, {"a"}}},
      {"0 against debit, without includeZero", {row("a", "0")}, UnusualSign{ExpectedSign::Debit, false}, std::nullopt},
      {"0 against debit, with includeZero",
       {row("b", "-2.50"), row("a", "0.00"), row("c", "4")},
       UnusualSign{ExpectedSign::Debit, true},
       Expected{"Amount sign differs from explicitly expected Debit sign.", {{"signed_amounts", "-2.5, 0"}},
                {"a", "b"}}},
      {"5000.00 against 1000 is reported as 5000",
       {row("a", "5000.00"), row("b", "-1500"), row("c", "0"), row("d", "-3000")},
       RoundAmount{"1000", std::nullopt},
       Expected{"Absolute amount is an exact multiple of configured value 1000.",
                {{"multiple", "1000"}, {"matched_amounts", "3000, 5000"}},
                {"a", "d"}}},
      {"with a minimum of 5000",
       {row("a", "4000"), row("b", "5000")},
       RoundAmount{"1000", std::string("5000")},
       Expected{"Absolute amount is an exact multiple of configured value 1000.",
                {{"multiple", "1000"}, {"matched_amounts", "5000"}},
                {"b"}}},
      {"a fractional multiple",
       {row("a", "0.75"), row("b", "0.80")},
       RoundAmount{"0.25", std::nullopt},
       Expected{"Absolute amount is an exact multiple of configured value 0.25.",
                {{"multiple", "0.25"}, {"matched_amounts", "0.75"}},
                {"a"}}},
  };
  run_cases(cases);
}

TEST(RiskRuleKinds, DescriptionsAndCustomColumns) {
  const auto described = [](std::optional<std::string> text) {
    return [text](NormalizedFields& n) { n.description = text; };
  };
  // An empty optional leaves the column out of the row altogether, which is a different input from
  // a column holding only a space.
  const auto region = [](std::optional<std::string> value) {
    return [value](NormalizedFields& n) {
      if (value) n.custom_risk["Region"] = *value;
    };
  };
  // Length is taken after trimming: '  ab  ' counts 2 and falls below 3, a lone tab counts 0, and
  // a missing description matches too, while 'abc' is long enough. For custom columns a missing
  // one satisfies IsBlank but not TextEquals. TextEquals compares the whole normalised value, so
  // 'North-west' is not 'north', whereas TextContains finds 'WEST' inside it.
  const Case cases[] = {
      {"blank description with minimum 3",
       {row("a", "10", described("  ab  ")), row("b", "10", described(std::nullopt)),
        row("c", "10", described("abc")), row("d", "10", described("\u00E9\u00E9\u00E9")),
        row("e", "10", described("\t"))},
       BlankDescription{3},
       Expected{"Description is blank or shorter than configured minimum 3.",
                {{"minimum_trimmed_length", "3"}},
                {"a", "b", "e"}}},
      {"is_blank without the column",
       {row("a", "10", region(std::nullopt)), row("b", "10", region("North")), row("c", "10", region(" "))},
       CustomColumn{"Region", IsBlank{}},
       Expected{"Configured predicate matched custom column 'Region'.", {{"custom_column", "Region"}}, {"a", "c"}}},
      {"equals without the column", {row("a", "10", region(std::nullopt))},
       CustomColumn{"Region", TextEquals{"North", false}}, std::nullopt},
      {"equals, normalised",
       {row("a", "10", region(" NORTH ")), row("b", "10", region("North-west"))},
       CustomColumn{"Region", TextEquals{"north", false}},
       Expected{"Configured predicate matched custom column 'Region'.", {{"custom_column", "Region"}}, {"a"}}},
      {"contains",
       {row("a", "10", region("North-west")), row("b", "10", region("South"))},
       CustomColumn{"Region", TextContains{"WEST", false}},
       Expected{"Configured predicate matched custom column 'Region'.", {{"custom_column", "Region"}}, {"a"}}},
      {"in_set, case sensitive",
       {row("a", "10", region("north")), row("b", "10", region("East"))},
       CustomColumn{"Region", TextInSet{{"East", "North"}, true}},
       Expected{"Configured predicate matched custom column 'Region'.", {{"custom_column", "Region"}}, {"b"}}},
      {"is_not_blank",
       {row("a", "10", region(" ")), row("b", "10", region("x"))},
       CustomColumn{"Region", IsNotBlank{}},
       Expected{"Configured predicate matched custom column 'Region'.", {{"custom_column", "Region"}}, {"b"}}},
  };
  run_cases(cases);
}

TEST(RiskRuleKinds, ReversalPairs) {
  const auto in_window = [](std::string account) {
    return [account](NormalizedFields& n) {
      n.dates = {{DateRole::Transaction, "2024-12-30"}};
      n.account_code = account;
    };
  };
  // The first of the two flags requires a shared account; it is the only difference between this
  // rule and the next.
  const ReversalPair any{DateField::Transaction, "2024-12-20", "2024-12-31", false, false};
  const ReversalPair same_account{DateField::Transaction, "2024-12-20", "2024-12-31", true, false};
  const std::string reason =
      "Unit has an exact opposite-sign candidate within configured reversal window 2024-12-20 to 2024-12-31.";
  // The amounts are written with different scales, 250 and -250.00, so the pair is found only if
  // they are compared as numbers and not as text.
  const std::vector<ImportedRow> shared = {row("a", "250", in_window("4000")),
                                           row("b", "-250.00", in_window("4000"), "J2")};
  const std::vector<ImportedRow> apart = {row("a", "250", in_window("4000")),
                                          row("b", "-250.00", in_window("5000"), "J2")};
  // Row a is dated one day before the window opens, so J1 has no line inside it even though J2
  // would be an exact opposite.
  const std::vector<ImportedRow> outside = {row("a", "250", dated(DateRole::Transaction, "2024-12-19")),
                                            row("b", "-250", in_window("4000"), "J2")};
  // J1 holds 250 and -250 and nets to zero. J2 and J3 offer the opposite of each of its lines, so
  // a match here would mean that lines were paired instead of unit nets.
  const std::vector<ImportedRow> netted = {row("a", "250", in_window("4000")), row("a2", "-250", in_window("4000")),
                                           row("b", "250", in_window("4000"), "J2"),
                                           row("c", "-250", in_window("4000"), "J3")};
  // Built only to learn the id of J2 for the expected evidence, since run_cases builds its own
  // population from the rows. This relies on equal journals giving equal unit ids, also for the
  // rows on other accounts, whose expected id is taken from here as well.
  const PopulationResult pair = fx::population_of(shared);
  const Case cases[] = {
      {"250 and -250.00", shared, any,
       Expected{reason, {{"counterpart_unit_ids", fx::unit_of(pair, "J2")}}, {"a"}}},
      {"250 and -250.00 sharing an account", shared, same_account,
       Expected{reason, {{"counterpart_unit_ids", fx::unit_of(pair, "J2")}}, {"a"}}},
      {"250 and -250.00 on other accounts", apart, same_account, std::nullopt},
      {"250 and -250.00 on other accounts, account not required", apart, any,
       Expected{reason, {{"counterpart_unit_ids", fx::unit_of(pair, "J2")}}, {"a"}}},
      {"outside the window", outside, any, std::nullopt},
      {"a unit whose net is zero never pairs", netted, any, std::nullopt},
  };
  run_cases(cases);
}

TEST(RiskRuleKinds, RareCounterparties) {
  const auto counterparty = [](std::string name) {
    return [name](NormalizedFields& n) { n.counterparty = name; };
  };
  const std::string reason = "Counterparty occurrence count is at or below user-provided threshold 1.";
  // Occurrences are counted in units, not lines: 'Acme' and 'ACME ' normalise to one name found
  // only in J1, so its count is 1, while Beta is found in J1 and J2 and its count of 2 exceeds the
  // threshold. The evidence lists each original spelling with the shared count; the double space
  // in 'ACME  (1)' is the text's own trailing space plus the separator. With case sensitivity,
  // Beta and beta are counted apart, once each.
  const Case cases[] = {
      {"'Acme' on two lines of one unit only",
       {row("b", "10", counterparty("Acme")), row("a", "10", counterparty("ACME ")),
        row("c", "10", counterparty("Beta")), row("d", "10", counterparty("beta"), "J2")},
       RareCounterparty{CounterpartyField::Name, 1, false},
       Expected{reason, {{"counterparties_and_counts", "ACME  (1), Acme (1)"}}, {"a", "b"}}},
      {"case sensitive counts texts apart",
       {row("c", "10", counterparty("Beta")), row("d", "10", counterparty("beta"), "J2")},
       RareCounterparty{CounterpartyField::Name, 1, true},
       Expected{reason, {{"counterparties_and_counts", "Beta (1)"}}, {"c"}}},
      {"a code occurring in two units",
       {row("a", "10", [](NormalizedFields& n) { n.counterparty_code = std::string("C1"); }),
        row("b", "10", [](NormalizedFields& n) { n.counterparty_code = std::string("C1"); }, "J2")},
       RareCounterparty{CounterpartyField::Code, 1, false},
       std::nullopt},
  };
  run_cases(cases);
}

// An unreadable date fails the whole evaluation; the line is not skipped as one without the date
// would be.
TEST(RiskRuleKinds, AnUnreadableLineDateIsRefused) {
  const PopulationResult population =
      fx::population_of({row("a", "10"), row("b", "10", dated(DateRole::Posting, "31/12/2024"))});
  // Both rows are in J1, so the reversal rule has no second unit to pair with, yet it must still
  // refuse the date.
  const RiskRuleDefinition date_rules[] = {
      Weekend{DateField::Posting},
      PeriodEndWindow{DateField::Posting, "2024-12-20", "2024-12-31"},
      DateComparison{DateField::Posting, DateComparisonKind::After, "2024-12-31"},
      ReversalPair{DateField::Posting, "2024-12-20", "2024-12-31", false, false},
  };
  for (const RiskRuleDefinition& definition : date_rules) {
    // The index of the alternative held tells the rule kinds apart in a failure, as these have no
    // case name.
    SCOPED_TRACE(definition.index());
    const auto evaluation = evaluate_risk(population, fx::config({fx::rule("T1", definition)}));
    // The error may be read only once the evaluation is known to have failed, so this has to stop
    // the test.
    ASSERT_FALSE(evaluation.has_value());
    EXPECT_EQ(evaluation.error().message, "Risk input date '31/12/2024' is not ISO YYYY-MM-DD.");
  }
  // A rule over another date never meets it.
  EXPECT_TRUE(evaluate_risk(population, fx::config({fx::rule("T1", Weekend{DateField::Transaction})})));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
