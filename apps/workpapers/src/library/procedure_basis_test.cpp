/*
 * Tests how a reporting basis is checked and how it decides which library procedures a paper gets.
 * Small helpers build requests and applicability rules, and tables of named cases run them through
 * validation, evaluation, selection and labelling. Validation gives the first refusal, evaluation
 * turns one rule and one basis into outcomes, and selection turns those outcomes into chosen
 * procedures and pending questions. The helpers here build a new value on each call, so the cases
 * pass no state to one another.
 */
#include "library/procedure_basis.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "library/procedure_fixtures.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::fixture_procedure;
using testing::procedure_ids;
using F = ReportingFramework;
using E = SmeEdition;
using P = PresentationStandard;
using O = ApplicabilityOutcome;
using Q = PendingAnswer;

constexpr std::string_view accepted = "";

// Takes the seven members with no defaults, so a case can build a mix that validation must refuse,
// such as IFRS for SMEs with IAS 1. The two bools are easy to swap: the first is early adoption of
// an edition, the second early use of a presentation standard.
BasisRequest basis(F framework, std::string year_end, std::optional<std::string> start, std::optional<E> edition,
                   bool early, std::optional<P> presentation, bool presentation_early) {
  BasisRequest request;
  request.framework = framework;
  request.year_end = std::move(year_end);
  request.period_start = std::move(start);
  request.sme_edition = edition;
  request.early_adoption = early;
  request.presentation = presentation;
  request.presentation_early = presentation_early;
  return request;
}

BasisRequest sme(std::string year_end, std::optional<std::string> start = std::nullopt,
                 std::optional<E> edition = std::nullopt, bool early = false) {
  return basis(F::IfrsForSmes, std::move(year_end), std::move(start), edition, early, std::nullopt, false);
}

// The last argument goes to `presentation_early`, not to `early_adoption` as in sme(), so `true`
// in the same place means something else in the two helpers.
BasisRequest ifrs(std::string year_end, std::optional<std::string> start = std::nullopt,
                  std::optional<P> presentation = std::nullopt, bool early = false) {
  return basis(F::Ifrs, std::move(year_end), std::move(start), std::nullopt, false, presentation, early);
}

// The refusal's message, or "" when the basis is accepted.
std::string outcome(const BasisRequest& request) {
  auto checked = validate_procedure_basis(request);
  if (checked) return "";
  // Refusals share one code, so the message is what tells a case which rule fired. This has to be
  // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and compiles
  // only in a function returning void.
  EXPECT_EQ(checked.error().code, "PROCEDURE_BASIS_REFUSED");
  return checked.error().message;
}

// Some cases break more than one rule, and the expected message shows which rule wins. With year
// end 2026-02-30, start "not a date" and the 2015 edition marked early, it is the year end that is
// reported.
TEST(ProcedureBasis, ChecksInOrderWithTheFirstFailureDeciding) {
  // The limit is two years back from the year end, inclusive: for 2026-02-28 a start of 2024-02-28
  // passes and 2024-02-27 gets this message. February 2026 has no 29th, so for 2028-02-29 the
  // limit falls on 2026-02-28.
  const std::string too_long =
      "A financial period of more than two years is not supported here. Check the date the period begins.";
  // Early application is judged by the start of the period, not by its year end. A period from
  // 2026-07-01 to 2027-06-30 ends in 2027 but begins before 1 January 2027, so the 2025 edition
  // needs the early flag. From 2027-01-01 that flag is refused.
  const std::string early_2025 =
      "Using the 2025 edition for a period beginning before 1 January 2027 is early application. Confirm early "
      "application to use it.";
  const std::string early_ifrs18 =
      "Using IFRS 18 for a period beginning before 1 January 2027 is early application. Confirm early application to "
      "use it.";
  struct Case {
    std::string name;
    BasisRequest request;
    std::string message;
  };
  // The 2015 edition from 2027 is refused with the same message whether or not it is marked early,
  // so that check comes before the one that limits early application to the 2025 edition. Either
  // presentation member is enough to refuse an IFRS for SMEs basis, as either the edition or its
  // early flag is for full IFRS.
  const Case cases[] = {
      // Dates.
      {"two years exactly", sme("2026-02-28", "2024-02-28"), std::string(accepted)},
      {"a day more than two years", sme("2026-02-28", "2024-02-27"), too_long},
      {"leap year end: its limit", sme("2028-02-29", "2026-02-28"), std::string(accepted)},
      {"leap year end: the day before", sme("2028-02-29", "2026-02-27"), too_long},
      {"start equal to the year end", sme("2026-02-28", "2026-02-28"), "The period must begin before the year end."},
      {"start after the year end", sme("2026-02-28", "2026-03-01"), "The period must begin before the year end."},
      {"year end not a real day, before anything else", sme("2026-02-30", "not a date", E::Edition2015, true),
       "The paper's year end is not a real date, so its procedures cannot be chosen."},
      {"year end outside the years", sme("2200-02-28"),
       "The paper's year end is not a real date, so its procedures cannot be chosen."},
      {"start not a real day", sme("2026-02-28", "2025-02-29"), "The date the period begins must be a real date."},
      {"start not padded", sme("2026-02-28", "2025-3-01"), "The date the period begins must be a real date."},
      // IFRS for SMEs.
      {"no edition, no start", sme("2026-02-28"), std::string(accepted)},
      {"early adoption without an edition", sme("2026-02-28", std::nullopt, std::nullopt, true),
       "Choose the IFRS for SMEs edition before recording early application."},
      {"an edition without a start", sme("2026-02-28", std::nullopt, E::Edition2015),
       "The edition depends on when the period begins. Enter that date first."},
      {"2025 before 2027 not early", sme("2027-06-30", "2026-07-01", E::Edition2025, false), early_2025},
      {"2025 before 2027 early", sme("2027-06-30", "2026-07-01", E::Edition2025, true), std::string(accepted)},
      {"2025 from 2027 not early", sme("2027-12-31", "2027-01-01", E::Edition2025, false), std::string(accepted)},
      {"2025 from 2027 early", sme("2027-12-31", "2027-01-01", E::Edition2025, true),
       "This period begins on or after 1 January 2027, so the 2025 edition applies and is not early application."},
      {"2015 from 2027 not early", sme("2027-12-31", "2027-01-01", E::Edition2015, false),
       "The 2025 edition is required for periods beginning on or after 1 January 2027."},
      {"2015 from 2027 early", sme("2027-12-31", "2027-01-01", E::Edition2015, true),
       "The 2025 edition is required for periods beginning on or after 1 January 2027."},
      {"2015 before 2027 early", sme("2026-12-31", "2026-01-01", E::Edition2015, true),
       "Early application only applies to the 2025 edition."},
      {"2015 before 2027", sme("2026-12-31", "2026-01-01", E::Edition2015), std::string(accepted)},
      {"SMEs with a presentation",
       basis(F::IfrsForSmes, "2026-12-31", std::nullopt, std::nullopt, false, P::Ias1, false),
       "IAS 1 and IFRS 18 are full IFRS presentation bases. They do not apply to IFRS for SMEs."},
      {"SMEs with early presentation",
       basis(F::IfrsForSmes, "2026-12-31", std::nullopt, std::nullopt, false, std::nullopt, true),
       "IAS 1 and IFRS 18 are full IFRS presentation bases. They do not apply to IFRS for SMEs."},
      // Full IFRS.
      {"full IFRS, nothing more", ifrs("2026-12-31"), std::string(accepted)},
      {"full IFRS with an edition",
       basis(F::Ifrs, "2026-12-31", std::nullopt, E::Edition2025, false, std::nullopt, false),
       "An IFRS for SMEs edition only applies to IFRS for SMEs papers."},
      {"full IFRS with early adoption",
       basis(F::Ifrs, "2026-12-31", std::nullopt, std::nullopt, true, std::nullopt, false),
       "An IFRS for SMEs edition only applies to IFRS for SMEs papers."},
      {"IAS 1 early", ifrs("2026-12-31", "2026-01-01", P::Ias1, true),
       "Early application applies to IFRS 18, not to IAS 1."},
      {"IAS 1", ifrs("2026-12-31", std::nullopt, P::Ias1), std::string(accepted)},
      {"early without a presentation", ifrs("2026-12-31", "2026-01-01", std::nullopt, true),
       "Choose IAS 1 or IFRS 18 before recording early application of IFRS 18."},
      {"IFRS 18 without a start", ifrs("2027-12-31", std::nullopt, P::Ifrs18),
       "Whether IFRS 18 is early application depends on when the period begins. Enter that date first."},
      {"IFRS 18 before 2027 not early", ifrs("2026-12-31", "2026-01-01", P::Ifrs18), early_ifrs18},
      {"IFRS 18 before 2027 early", ifrs("2026-12-31", "2026-01-01", P::Ifrs18, true), std::string(accepted)},
      {"IFRS 18 from 2027", ifrs("2027-12-31", "2027-01-01", P::Ifrs18), std::string(accepted)},
      {"IFRS 18 from 2027 early", ifrs("2027-12-31", "2027-01-01", P::Ifrs18, true),
       "This period begins on or after 1 January 2027, so IFRS 18 is not early application."},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.request), c.message) << c.name;
}

TEST(ProcedureBasis, EarliestPeriodStartCutsTheDayToTheMonth) {
  // Two years back from 29 February 2028 lands in a month of 28 days, so the day is cut to 28.
  // Without the cut the result would be a date that does not exist.
  EXPECT_EQ(earliest_period_start("2028-02-29"), "2026-02-28");
  EXPECT_EQ(earliest_period_start("2026-02-28"), "2024-02-28");
  EXPECT_EQ(earliest_period_start("2026-12-31"), "2024-12-31");
  EXPECT_EQ(earliest_period_start("2026-02-30"), std::nullopt);
}

TEST(ProcedureBasis, FullIfrsRequestReadWithoutItsPresentationMembers) {
  // The text leaves out both presentation members and gives null for the start and the edition.
  // The schema reads an absent or null optional member as unset and fills the missing flag with
  // false, so the shorter form gives a full request.
  auto request = records::read_record_from_text<BasisRequest>(
      R"({"framework": "ifrs", "yearEnd": "2026-12-31", "periodStart": null, "smeEdition": null, "earlyAdoption": false})");
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->presentation, std::nullopt);
  EXPECT_FALSE(request->presentation_early);
  EXPECT_EQ(outcome(*request), "");
}

// Braces fill Applicability by position: frameworks, editions, presentations, window. An empty
// list or a missing window sets no limit, so this rule tests the framework alone.
Applicability frameworks(std::vector<F> list) { return Applicability{std::move(list), {}, {}, std::nullopt}; }
// Passing `{}` for `fw` takes the framework step out, which lets a case show that the edition step
// by itself excludes a full IFRS basis.
Applicability editions(std::vector<E> list, std::vector<F> fw = {F::IfrsForSmes}) {
  return Applicability{std::move(fw), std::move(list), {}, std::nullopt};
}
Applicability presentations(std::vector<P> list) { return Applicability{{F::Ifrs}, {}, std::move(list), std::nullopt}; }
// Leaves the three lists empty so that the dates alone decide. `basis` picks the date to compare,
// the period's start or its year end, and a missing bound leaves that side open.
Applicability window(PeriodPoint basis, std::optional<std::string> from, std::optional<std::string> until) {
  return Applicability{{}, {}, {}, EffectiveWindow{basis, std::move(from), std::move(until)}};
}

// Evaluation returns a list because several answers can be missing at once. A step that rules the
// procedure out leaves DoesNotApply as the whole list, whatever the other steps were waiting for.
TEST(ApplicabilityTest, OutcomesOfEachStep) {
  const auto begin = PeriodPoint::PeriodBegin;
  const auto end = PeriodPoint::PeriodEnd;
  struct Case {
    std::string name;
    std::optional<Applicability> applicability;
    BasisRequest basis;
    std::vector<O> outcomes;
  };
  // Repeats are kept: an unknown edition with an unknown start asks for both, and a begin window
  // asks for the start again, which gives three entries. Waiting does not end the evaluation: an
  // unanswered presentation would ask a question, but year end 2026-12-31 lies after the window's
  // last day, 2025-12-31, so the result is DoesNotApply alone. Both bounds include their own day.
  // Dates compare as text, so "2026-12-31" comes after its prefix "2026-12-3".
  const Case cases[] = {
      {"no applicability", std::nullopt, ifrs("2026-12-31"), {O::Applies}},
      {"an empty applicability", Applicability{}, sme("2026-12-31"), {O::Applies}},
      {"framework listed", frameworks({F::Ifrs}), ifrs("2026-12-31"), {O::Applies}},
      {"framework not listed", frameworks({F::Ifrs}), sme("2026-12-31"), {O::DoesNotApply}},
      {"edition under full IFRS", editions({E::Edition2025}, {}), ifrs("2026-12-31"), {O::DoesNotApply}},
      {"edition unknown, start unknown", editions({E::Edition2025}), sme("2026-12-31"),
       {O::NeedsEdition, O::NeedsPeriodStart}},
      {"edition unknown, start known", editions({E::Edition2025}), sme("2026-12-31", "2026-01-01"),
       {O::NeedsEdition}},
      {"edition listed", editions({E::Edition2015}), sme("2026-12-31", "2026-01-01", E::Edition2015), {O::Applies}},
      {"edition not listed", editions({E::Edition2015}), sme("2027-12-31", "2027-01-01", E::Edition2025),
       {O::DoesNotApply}},
      {"presentation under SMEs", Applicability{{}, {}, {P::Ias1}, std::nullopt}, sme("2026-12-31"),
       {O::DoesNotApply}},
      {"presentation unknown", presentations({P::Ifrs18}), ifrs("2026-12-31"), {O::NeedsPresentation}},
      {"presentation not listed", presentations({P::Ifrs18}), ifrs("2026-12-31", std::nullopt, P::Ias1),
       {O::DoesNotApply}},
      {"period-begin window without a start", window(begin, "2027-01-01", std::nullopt), ifrs("2027-12-31"),
       {O::NeedsPeriodStart}},
      {"start needed twice", Applicability{{F::IfrsForSmes}, {E::Edition2025}, {}, EffectiveWindow{begin, "2027-01-01", std::nullopt}},
       sme("2027-12-31"), {O::NeedsEdition, O::NeedsPeriodStart, O::NeedsPeriodStart}},
      {"waiting, then excluded by the window", Applicability{{F::Ifrs}, {}, {P::Ias1}, EffectiveWindow{end, std::nullopt, "2025-12-31"}},
       ifrs("2026-12-31"), {O::DoesNotApply}},
      {"window from: on the day", window(begin, "2027-01-01", std::nullopt), ifrs("2027-12-31", "2027-01-01"),
       {O::Applies}},
      {"window from: the day before", window(begin, "2027-01-01", std::nullopt), ifrs("2027-12-31", "2026-12-31"),
       {O::DoesNotApply}},
      {"year-end window until: on the day", window(end, std::nullopt, "2026-12-31"), ifrs("2026-12-31"),
       {O::Applies}},
      {"year-end window until: the day after", window(end, std::nullopt, "2026-12-31"), ifrs("2027-01-01"),
       {O::DoesNotApply}},
      {"year-end window needs no start", window(end, "2026-01-01", "2026-12-31"), sme("2026-06-30"), {O::Applies}},
      {"a longer text after its prefix", window(end, std::nullopt, "2026-12-3"), ifrs("2026-12-31"),
       {O::DoesNotApply}},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate_applicability(c.applicability, c.basis), c.outcomes) << c.name;
}


// A procedure that waits for an answer is left out and adds its question to `pending`. One that is
// ruled out adds nothing, so no question is raised whose answer could not change the choice.
// Chosen procedures keep the library's order.
TEST(ProcedureChoice, KeepsWhatAppliesAndGathersTheQuestions) {
  const std::vector<CatalogueProcedure> library{
      fixture_procedure("every"),
      fixture_procedure("ifrs18", presentations({P::Ifrs18})),
      fixture_procedure("sme2025", editions({E::Edition2025})),
      fixture_procedure("from-2027", window(PeriodPoint::PeriodBegin, "2027-01-01", std::nullopt)),
      fixture_procedure("full", frameworks({F::Ifrs})),
      fixture_procedure("sme", frameworks({F::IfrsForSmes})),
  };
  struct Case {
    std::string name;
    BasisRequest basis;
    std::vector<std::string> chosen;
    std::vector<Q> pending;
  };
  // For full IFRS with a start of 2026-01-01, "ifrs18" waits for the presentation, "sme2025" is
  // ruled out by its framework and "from-2027" by its date, which leaves one question. For IFRS
  // for SMEs with nothing answered, "sme2025" and "from-2027" both ask for the start, yet it is
  // listed once.
  const Case cases[] = {
      {"full IFRS: the edition procedure dropped with no question", ifrs("2026-12-31", "2026-01-01"),
       {"every", "full"}, {Q::Presentation}},
      {"SMEs without edition or start", sme("2026-12-31"), {"every", "sme"}, {Q::PeriodStart, Q::SmeEdition}},
      {"SMEs with a start, no edition", sme("2026-12-31", "2026-01-01"), {"every", "sme"}, {Q::SmeEdition}},
      {"SMEs 2025 from 2027", sme("2027-12-31", "2027-01-01", E::Edition2025), {"every", "sme2025", "from-2027", "sme"},
       {}},
      {"full IFRS with nothing answered", ifrs("2027-12-31"), {"every", "full"}, {Q::PeriodStart, Q::Presentation}},
  };
  for (const Case& c : cases) {
    const BasisSelection chosen = select_procedures_for_basis(library, c.basis);
    EXPECT_EQ(procedure_ids(chosen.procedures), c.chosen) << c.name;
    EXPECT_EQ(chosen.pending, c.pending) << c.name;
  }

  // Questions sorted into their fixed order whatever order they arose in, each once.
  const std::vector<CatalogueProcedure> backwards{
      fixture_procedure("ifrs18", presentations({P::Ifrs18})), fixture_procedure("ias1", presentations({P::Ias1})),
      fixture_procedure("from-2027", window(PeriodPoint::PeriodBegin, "2027-01-01", std::nullopt))};
  // The presentation question arises twice here before the start question does, and the result
  // still holds the start first and the presentation once.
  EXPECT_EQ(select_procedures_for_basis(backwards, ifrs("2027-12-31")).pending,
            (std::vector<Q>{Q::PeriodStart, Q::Presentation}));
  const std::vector<CatalogueProcedure> sme_first{fixture_procedure("sme2015", editions({E::Edition2015}))};
  EXPECT_EQ(select_procedures_for_basis(sme_first, sme("2026-12-31")).pending,
            (std::vector<Q>{Q::PeriodStart, Q::SmeEdition}));

  // The chosen procedures are whole copies.
  CatalogueProcedure proposed = fixture_procedure("proposed");
  proposed.content_status = SingleValueStatus::Proposed;
  // Equality compares the records member by member, so a selection that lost the content status on
  // the way would fail here.
  EXPECT_EQ(select_procedures_for_basis({proposed}, ifrs("2026-12-31")).procedures,
            (std::vector<CatalogueProcedure>{proposed}));
}

TEST(ApplicabilityLabel, WordsWhereAProcedureApplies) {
  const auto begin = PeriodPoint::PeriodBegin;
  const auto end = PeriodPoint::PeriodEnd;
  struct Case {
    std::optional<Applicability> applicability;
    std::string label;
  };
  // Parts are joined with "; " and the choices inside a part with " or ". Editions stand in
  // brackets after IFRS for SMEs, and a rule that names editions but no framework still gets that
  // name to carry them. A rule with presentations alone gets no framework name. A window without
  // bounds sets no limit, so it reads as "Every paper".
  const Case cases[] = {
      {std::nullopt, "Every paper"},
      {Applicability{}, "Every paper"},
      {window(begin, std::nullopt, std::nullopt), "Every paper"},
      {frameworks({F::Ifrs}), "IFRS Accounting Standards"},
      {frameworks({F::IfrsForSmes, F::Ifrs}), "IFRS for SMEs or IFRS Accounting Standards"},
      {Applicability{{F::IfrsForSmes}, {E::Edition2025}, {}, EffectiveWindow{begin, "2027-01-01", std::nullopt}},
       "IFRS for SMEs (2025 edition); periods beginning on or after 2027-01-01"},
      {editions({E::Edition2015, E::Edition2025}, {}), "IFRS for SMEs (2015 edition or 2025 edition)"},
      {Applicability{{F::Ifrs, F::IfrsForSmes}, {E::Edition2015}, {}, std::nullopt},
       "IFRS Accounting Standards or IFRS for SMEs (2015 edition)"},
      {presentations({P::Ias1, P::Ifrs18}), "IFRS Accounting Standards; IAS 1 or IFRS 18"},
      {Applicability{{}, {}, {P::Ias1, P::Ifrs18}, std::nullopt}, "IAS 1 or IFRS 18"},
      {window(end, "2026-01-01", "2026-12-31"), "year ends 2026-01-01 to 2026-12-31"},
      {window(end, std::nullopt, "2026-12-31"), "year ends on or before 2026-12-31"},
      {window(begin, std::nullopt, "2026-12-31"), "periods beginning on or before 2026-12-31"},
  };
  for (const Case& c : cases) EXPECT_EQ(applicability_label(c.applicability), c.label) << c.label;
}

TEST(ProcedureChangeLine, CarriesTheLabelAndWhetherProposed) {
  CatalogueProcedure settled = fixture_procedure("sme2025", editions({E::Edition2025}));
  settled.number = "21";
  CatalogueProcedure proposed = settled;
  proposed.content_status = SingleValueStatus::Proposed;

  EXPECT_EQ(procedure_change_line(settled),
            (ProcedureChange{"sme2025", "21", "Library wording of sme2025.", "IFRS for SMEs (2025 edition)", false}));
  const ProcedureChange line = procedure_change_line(proposed);
  EXPECT_TRUE(line.proposed);
  auto text = records::to_compact_text(line);
  ASSERT_TRUE(text);
  // The raw strings need their own delimiter, because the `)` in the label is followed by a quote,
  // which would end a plain raw string early.
  EXPECT_EQ(*text,
            R"x({"id":"sme2025","number":"21","wording":"Library wording of sme2025.","appliesTo":"IFRS for SMEs (2025 edition)",)x"
            R"x("proposed":true})x");
  auto back = records::read_record_from_text<ProcedureChange>(*text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, line);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
