/*
 * Pins which configurations are accepted and, for refused ones, the exact message that comes back.
 * The main test is a table: each entry alters a fresh copy of a passing configuration, names the
 * population to check it against, and gives the expected text or none. Several entries plant more
 * than one fault to fix the order of the checks, so reordering them in the implementation breaks
 * these cases. Two smaller tests cover the structured parts of an error and the accepted spellings
 * of decimals and dates.
 */
#include "ledvik/sample_planning/risk/risk_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "risk/risk_fixture.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fx = risk_fixture;

// Leaves the optional minimum unset, so the multiple is the only parameter that can be refused.
RiskRuleConfig round_rule(std::string id, std::string multiple) {
  return fx::rule(std::move(id), RoundAmount{std::move(multiple), std::nullopt});
}

// Starts from the full set and removes the named kinds, so a case that fails on a mapped field
// fails because of the removal. It matches entries with an empty second member and therefore does
// not reach custom columns.
MappedFieldSet fields_without(std::initializer_list<MappedFieldKind> kinds) {
  MappedFieldSet fields = fx::all_fields();
  for (MappedFieldKind k : kinds) fields.erase(MappedField{k, {}});
  return fields;
}

// Each case changes a configuration that passes, and is checked with or
// without a population; the first refusal's text, or none when it passes.
TEST(RiskConfigChecks, TheFirstRefusalInCheckOrder) {
  // Draft calls the overload without a population, where mapped fields are not looked up; the
  // other three pick one of the populations built after the table.
  enum class With { Draft, Population, PopulationWithoutDocumentNumbers, PopulationWithoutTexts };
  // An empty message means the configuration must pass.
  struct Case {
    const char* name;
    std::function<void(RiskConfig&)> change;
    With with;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {"a configuration that passes", [](RiskConfig&) {}, With::Population, std::nullopt},
      {"three-space config version before anything else",
       [](RiskConfig& c) {
         // Three faults at once: a blank version, a blank objective and a rule with neither an id
         // nor a usable multiple. Only the version may be reported.
         c.config_version = "   ";
         c.methodology.audit_objective = "";
         c.rules = {round_rule("", "0")};
       },
       With::Draft, "Invalid risk configuration: config version is required"},
      {"blank audit objective", [](RiskConfig& c) { c.methodology.audit_objective = "\t"; }, With::Draft,
       "Invalid risk configuration: audit objective is required"},
      {"the risk assessment reason before the sample-size basis",
       [](RiskConfig& c) {
         // Both entries are blank, so the result depends on the order of the required table in
         // check_methodology.
         c.methodology.risk_assessment_reason = " ";
         c.methodology.sample_size_basis = "";
       },
       With::Draft, "Invalid risk configuration: risk assessment reason is required"},
      {"no assertions", [](RiskConfig& c) { c.methodology.assertions.clear(); }, With::Draft,
       "Invalid risk configuration: at least one non-blank assertion is required"},
      {"one blank assertion beside a valid one",
       [](RiskConfig& c) { c.methodology.assertions = {"\xC2\xA0", "completeness"}; }, With::Draft,
       "Invalid risk configuration: at least one non-blank assertion is required"},
      {"600.00 is not canonical", [](RiskConfig& c) { c.methodology.performance_materiality = "600.00"; },
       With::Draft, "Risk input decimal '600.00' is not canonical."},
      {"+600 is not canonical", [](RiskConfig& c) { c.methodology.materiality = "+600"; }, With::Draft,
       "Risk input decimal '+600' is not canonical."},
      {"600 passes and an absent misstatement is not looked at",
       [](RiskConfig& c) {
         // reset() makes sure the optional is empty whatever the fixture puts there, which
         // exercises the skipped branch beside a value that is checked.
         c.methodology.performance_materiality = "600";
         c.methodology.expected_misstatement.reset();
       },
       With::Draft, std::nullopt},
      {"a blank rule id", [](RiskConfig& c) { c.rules = {round_rule(" ", "100")}; }, With::Draft,
       "Invalid risk configuration: every rule requires an id"},
      {"ids differing by a trailing space",
       [](RiskConfig& c) { c.rules = {round_rule("R1", "100"), round_rule("R1 ", "100")}; }, With::Draft,
       "Invalid risk configuration: rule id must be unique within the configuration"},
      {"ids differing by letter case",
       [](RiskConfig& c) { c.rules = {round_rule("R1", "100"), round_rule("r1", "100")}; }, With::Draft,
       std::nullopt},
      {"a blank name, under the trimmed id",
       [](RiskConfig& c) {
         // The id is written with spaces around it and the message is expected to show it without
         // them. Name and changed_by are both blank; name stands earlier in the trail, so it is
         // the one reported.
         c.rules = {round_rule(" R1 ", "100")};
         c.rules[0].control.name = "";
         c.rules[0].control.changed_by = "";
       },
       With::Draft, "Invalid risk rule 'R1': name is required"},
      {"a date-only changedAt",
       [](RiskConfig& c) {
         c.rules = {round_rule("R1", "100")};
         // Not blank, so it passes the trail check and is refused by the timestamp check that
         // follows.
         c.rules[0].control.changed_at = "2024-06-30";
       },
       With::Draft, "Invalid risk rule 'R1': changed_at must be an RFC 3339 timestamp"},
      {"changedAt zoned by a word",
       [](RiskConfig& c) {
         c.rules = {round_rule("R1", "100")};
         // Ends in "C", which is neither Z nor a digit, so the last-character test refuses it even
         // where the parser lets the word through.
         c.rules[0].control.changed_at = "2024-06-30T09:00:00 UTC";
       },
       With::Draft, "Invalid risk rule 'R1': changed_at must be an RFC 3339 timestamp"},
      {"changedAt with white space after it",
       [](RiskConfig& c) {
         c.rules = {round_rule("R1", "100")};
         // The trailing space is the last character here, so the Z before it does not count.
         c.rules[0].control.changed_at = "2024-06-30T09:00:00Z ";
       },
       With::Draft, "Invalid risk rule 'R1': changed_at must be an RFC 3339 timestamp"},
      {"changedAt without a zone",
       [](RiskConfig& c) {
         c.rules = {round_rule("R1", "100")};
         // This text ends in a digit and would pass the last-character test, so the refusal has to
         // come from the parse.
         c.rules[0].control.changed_at = "2024-06-30T09:00:00";
       },
       With::Draft, "Invalid risk rule 'R1': changed_at must be an RFC 3339 timestamp"},
      {"changedAt with an offset and a fraction",
       [](RiskConfig& c) {
         c.rules = {round_rule("R1", "100")};
         // The final digit belongs to the offset, and the fraction of a second does not get in the
         // way.
         c.rules[0].control.changed_at = "2024-06-30T09:00:00.125+02:00";
       },
       With::Draft, std::nullopt},
      {"an inactive round amount of 0 is still refused",
       [](RiskConfig& c) {
         c.rules = {round_rule("R1", "0")};
         // Switching the rule off does not spare its definition: the multiple of 0 is still
         // refused.
         c.rules[0].control.active = false;
       },
       With::Draft, "Invalid risk rule 'R1': rounding multiple must be positive"},
      {"an inactive flag-only key-item rule is accepted",
       [](RiskConfig& c) {
         // The same rule is refused when active, in the next case. Here it passes because the
         // inactive path returns to the loop before the conflict is tested.
         c.rules = {fx::rule("K1", IndividuallySignificant{"1000"}, 1, 1, SelectionBehavior::FlagOnly)};
         c.rules[0].control.active = false;
       },
       With::Population, std::nullopt},
      {"an active flag-only key-item rule",
       [](RiskConfig& c) {
         c.rules = {fx::rule("K1", IndividuallySignificant{"1000"}, 1, 1, SelectionBehavior::FlagOnly)};
       },
       With::Draft,
       "Risk rule 'K1' is individually significant and must use selection behavior RiskTargeted; "
       "FlagOnly would contradict its key-item selection category."},
      {"a zero key-item threshold",
       [](RiskConfig& c) { c.rules = {fx::rule("K1", IndividuallySignificant{"0"})}; }, With::Draft,
       "Invalid risk rule 'K1': threshold must be greater than zero"},
      {"a reversal window of one day",
       [](RiskConfig& c) {
         // Start and end on the same day pin the comparison as end < start; a change to <= would
         // refuse this window.
         c.rules = {fx::rule("V1", ReversalPair{DateField::Transaction, "2024-12-31", "2024-12-31", false, false})};
       },
       With::Draft, std::nullopt},
      {"a reversal window ending a day before it starts",
       [](RiskConfig& c) {
         c.rules = {fx::rule("V1", ReversalPair{DateField::Transaction, "2024-12-31", "2024-12-30", false, false})};
       },
       With::Draft, "Invalid risk rule 'V1': date window starts after it ends"},
      {"a window date written day first",
       [](RiskConfig& c) {
         // The start date fails to parse, so the error is about the date and carries no rule id in
         // its text; the end date is never reached.
         c.rules = {fx::rule("P1", PeriodEndWindow{DateField::Transaction, "20/12/2024", "2024-12-31"})};
       },
       With::Draft, "Risk input date '20/12/2024' is not ISO YYYY-MM-DD."},
      {"an empty exact set",
       [](RiskConfig& c) { c.rules = {fx::rule("E1", ExactSet{ExactSetField::Preparer, {}, false})}; },
       With::Draft, "Invalid risk rule 'E1': configured value set must contain non-blank values"},
      {"keywords without fields",
       [](RiskConfig& c) { c.rules = {fx::rule("W1", Keywords{{}, {"cash"}, false})}; }, With::Draft,
       "Invalid risk rule 'W1': keyword fields are required"},
      {"a blank keyword",
       [](RiskConfig& c) {
         // One usable keyword beside a blank one is still refused.
         c.rules = {fx::rule("W1", Keywords{{KeywordField::Description}, {"cash", " "}, false})};
       },
       With::Draft, "Invalid risk rule 'W1': configured value set must contain non-blank values"},
      {"a description minimum of 0",
       [](RiskConfig& c) { c.rules = {fx::rule("B1", BlankDescription{0})}; }, With::Draft,
       "Invalid risk rule 'B1': minimum description length must be at least one"},
      {"a negative round-amount minimum",
       [](RiskConfig& c) { c.rules = {fx::rule("R1", RoundAmount{"100", std::string("-1")})}; }, With::Draft,
       "Invalid risk rule 'R1': minimum absolute amount cannot be negative"},
      {"a round-amount minimum of 0",
       [](RiskConfig& c) { c.rules = {fx::rule("R1", RoundAmount{"100", std::string("0")})}; }, With::Draft,
       std::nullopt},
      {"is_blank needs no value",
       [](RiskConfig& c) { c.rules = {fx::rule("C1", CustomColumn{"Region", IsBlank{}})}; }, With::Population,
       std::nullopt},
      {"contains with a blank value",
       [](RiskConfig& c) { c.rules = {fx::rule("C1", CustomColumn{"Region", TextContains{" ", false}})}; },
       With::Draft, "Invalid risk rule 'C1': custom predicate value cannot be blank"},
      {"a blank custom column name",
       [](RiskConfig& c) { c.rules = {fx::rule("C1", CustomColumn{"", IsBlank{}})}; }, With::Draft,
       "Invalid risk rule 'C1': custom column name is required"},
      {"a custom column the import did not map",
       [](RiskConfig& c) { c.rules = {fx::rule("C1", CustomColumn{"Area \"B\"", IsBlank{}})}; },
       With::Population, "Risk rule 'C1' requires mapped field CustomRisk(\"Area \\\"B\\\"\")."},
      {"a rare-counterparty maximum of 0",
       [](RiskConfig& c) { c.rules = {fx::rule("N1", RareCounterparty{CounterpartyField::Name, 0, false})}; },
       With::Draft,
       "Invalid risk rule 'N1': rare-counterparty occurrence threshold must be supplied and at least one"},
      {"DocumentNumber missing with a population",
       [](RiskConfig& c) { c.rules = {fx::rule(" D1", DuplicateReferences{})}; },
       With::PopulationWithoutDocumentNumbers, "Risk rule 'D1' requires mapped field DocumentNumber."},
      {"the same rule inactive",
       [](RiskConfig& c) {
         c.rules = {fx::rule("D1", DuplicateReferences{})};
         // With the rule inactive, the missing document number is not looked up, although the
         // population lacks it.
         c.rules[0].control.active = false;
       },
       With::PopulationWithoutDocumentNumbers, std::nullopt},
      {"the same rule as a draft", [](RiskConfig& c) { c.rules = {fx::rule("D1", DuplicateReferences{})}; },
       With::Draft, std::nullopt},
      {"a reversal pair needing document numbers",
       [](RiskConfig& c) {
         // Both flags are set, so the posting date and the account code are looked up first and
         // found, and the third lookup fails on the document number.
         c.rules = {fx::rule("V1", ReversalPair{DateField::Posting, "2024-12-20", "2024-12-31", true, true})};
       },
       With::PopulationWithoutDocumentNumbers, "Risk rule 'V1' requires mapped field DocumentNumber."},
      {"Description named first for keywords",
       [](RiskConfig& c) {
         // Counterparty is written first, yet Description must be reported: the lookup follows the
         // order of the field set, not the order of writing. Both are missing from this
         // population, so either one could have been named.
         c.rules = {fx::rule("W1", Keywords{{KeywordField::Counterparty, KeywordField::Description},
                                            {"cash"}, false})};
       },
       With::PopulationWithoutTexts, "Risk rule 'W1' requires mapped field Description."},
      {"the first failing rule is the one reported",
       [](RiskConfig& c) { c.rules = {round_rule("R1", "100"), round_rule("R2", "-5"), round_rule("R3", "0")}; },
       With::Draft, "Invalid risk rule 'R2': rounding multiple must be positive"},
  };
  // Built once and shared by the cases, which only read them. The checks look at the mapped fields
  // alone, so the single row has no effect on the results.
  const PopulationResult full = fx::population_of({fx::row("r1", "J1", "100")});
  const PopulationResult no_documents = fx::population_of(
      {fx::row("r1", "J1", "100")}, fields_without({MappedFieldKind::DocumentNumber}));
  const PopulationResult no_texts = fx::population_of(
      {fx::row("r1", "J1", "100")}, fields_without({MappedFieldKind::Description, MappedFieldKind::Counterparty}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new configuration per case keeps one case's change from leaking into the next.
    RiskConfig config = fx::config();
    c.change(config);
    // Taken after the change and compared after the call, to show that checking leaves the
    // configuration as it was.
    const RiskConfig before = config;
    Result<void, RiskError> checked = ok();
    switch (c.with) {
      case With::Draft: checked = validate_risk_config(config); break;
      case With::Population: checked = validate_risk_config(full, config); break;
      case With::PopulationWithoutDocumentNumbers: checked = validate_risk_config(no_documents, config); break;
      case With::PopulationWithoutTexts: checked = validate_risk_config(no_texts, config); break;
    }
    EXPECT_EQ(config, before);
    // The assertion has to come before error() is read, because only a failed result holds an
    // error. If it fails, it ends the whole test and the remaining cases do not run.
    if (c.message) {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error().message, *c.message);
    } else {
      // The streamed message is evaluated only when the expectation fails, so error() is not
      // called on a passing result.
      EXPECT_TRUE(checked.has_value()) << checked.error().message;
    }
  }
}

TEST(RiskConfigChecks, RefusalsCarryTheirKindAndSubject) {
  // The spaces around the id let the check below show that the stored rule_id is trimmed, not just
  // the message.
  RiskConfig config = fx::config({fx::rule(" D1 ", DuplicateReferences{})});
  MappedFieldSet fields = fx::all_fields();
  fields.erase(MappedField{MappedFieldKind::DocumentNumber, {}});
  // The population is a temporary that is gone after this statement; the expectations below read
  // only the returned result.
  const auto checked = validate_risk_config(fx::population_of({fx::row("r1", "J1", "100")}, fields), config);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().kind, RiskError::Kind::MissingMappedField);
  EXPECT_EQ(checked.error().rule_id, "D1");
  EXPECT_EQ(checked.error().detail, "DocumentNumber");

  // The detail must be the text as it was given, "0.0", and not the canonical "0".
  const auto decimal = require_canonical_risk_decimal("0.0");
  ASSERT_FALSE(decimal.has_value());
  EXPECT_EQ(decimal.error().kind, RiskError::Kind::InvalidRiskDecimal);
  EXPECT_EQ(decimal.error().detail, "0.0");
}

TEST(RiskConfigChecks, CanonicalDecimalsAndIsoDates) {
  struct Case {
    const char* text;
    bool canonical;
  };
  // The refused entries include second spellings of accepted numbers, such as "12.50" and "+12.5"
  // for "12.5", or "0.0" and "-0" for "0". "-3" is canonical: sign limits belong to the individual
  // rules, not to this check.
  const Case decimals[] = {{"12.5", true},  {"0", true},     {"-3", true},   {"12.50", false},
                           {"+12.5", false}, {"0.0", false}, {"012.5", false}, {"-0", false},
                           {" 12.5", false}, {"1e3", false}, {"", false}};
  for (const Case& c : decimals) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(require_canonical_risk_decimal(c.text).has_value(), c.canonical);
  }
  // 2024 is a leap year and 2023 is not, so the first two entries separate a real calendar check
  // from a check of the pattern alone. The last entry shows that a full timestamp is not cut down
  // to its date. The canonical flag here simply means accepted.
  const Case dates[] = {{"2024-02-29", true}, {"2023-02-29", false}, {"2024-2-29", false},
                        {"31/12/2024", false}, {"2024-12-31T00:00:00Z", false}};
  for (const Case& c : dates) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_risk_date(c.text).has_value(), c.canonical);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
