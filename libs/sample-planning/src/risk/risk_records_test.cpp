// The risk records in every written form and every reader, and their
// refusals in the readers' exact words.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <variant>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"
#include "plan/testing/record_tables.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;

// The expected misstatement and the approved methodology source are left unset, so both are
// written as null, unlike the empty controls text, which is written as an empty string.
ProfessionalJudgementInputs example_methodology() {
  ProfessionalJudgementInputs m;
  m.audit_objective = "Revenue is complete";
  // Given out of order: the assertions are a set and come back with completeness first.
  m.assertions = {"valuation_and_allocation", "completeness"};
  m.assessed_risk_level = "High";
  m.risk_assessment_reason = "Manual journals near year end.";
  m.controls_reliance_basis = "";  // an empty text, not nothing
  m.materiality = "150000.00";
  // The spaces belong to the value. Amounts are kept as text in these records, so neither the
  // spaces here nor the decimals of 150000.00 may be lost on the way.
  m.performance_materiality = " 112500 ";
  m.sample_size_basis = "Firm table 4";
  return m;
}

// Fills the members by position, so the arguments must follow their declared order. Each control
// has 10 points; tests that need other values write their own.
RuleControl control(std::string id, std::uint32_t priority, bool active = true) {
  return RuleControl{id, "1", "Rule " + id, "Targets " + id, active, 10, priority,
                     SelectionBehavior::RiskTargeted, "AB", "2025-02-28T09:00:00Z"};
}

// One rule of every kind, in an order that is not the kinds' or the ids'.
RiskConfig example_config() {
  RiskConfig config;
  config.config_version = "audit-risk-config-ui-v1";
  config.methodology = example_methodology();
  // Tests pick rules from this list by index: 2 is the window, 4 the exact set, 5 the keywords, 6
  // the duplicate rows, 10 the round amount without a minimum and 12 the first custom column.
  // Insert new kinds at the end or adjust those indexes. The two large numbers are the highest
  // values of 64 and 32 bits, and the custom column appears once with each of the five predicates.
  const RiskRuleDefinition kinds[] = {
      RareCounterparty{CounterpartyField::Code, 18446744073709551615ULL, true},
      IndividuallySignificant{"50000.0"},
      PeriodEndWindow{DateField::Posting, "2025-02-15", "2025-02-28"},
      Weekend{DateField::Document},
      ExactSet{ExactSetField::JournalNumber, {"b", "a", "Zed"}, false},
      Keywords{{KeywordField::SourceType, KeywordField::Description}, {"reversal", "adj"}, true},
      DuplicateRows{},
      DuplicateReferences{},
      UnusualSign{ExpectedSign::Credit, true},
      BlankDescription{4294967295U},
      RoundAmount{"1000", std::nullopt},
      RoundAmount{"500", "0.00"},
      CustomColumn{"Approver", TextEquals{"CFO", true}},
      CustomColumn{"Approver", TextContains{"temp", false}},
      CustomColumn{"Approver", TextInSet{{"x", "X"}, true}},
      CustomColumn{"Approver", IsBlank{}},
      CustomColumn{"Approver", IsNotBlank{}},
      DateComparison{DateField::Transaction, DateComparisonKind::After, "2025-02-28"},
      ReversalPair{DateField::Posting, "2025-02-20", "2025-03-10", true, false},
  };
  std::uint32_t i = 0;
  for (const RiskRuleDefinition& d : kinds) {
    // Ids run down from r20 to r2 for the 19 rules, so a reader that sorted them would be noticed.
    // Priorities cycle through 0, 1 and 2, and every fourth rule, starting with the first, is
    // inactive. Index 2, for example, gives r18 with priority 2, active.
    config.rules.push_back(RiskRuleConfig{control("r" + std::to_string(20 - i), i % 3, i % 4 != 0), d});
    ++i;
  }
  return config;
}

// Everything that differs between two rows comes from the row number, so equal numbers give equal
// identities. Row 9, for example, continues in row 10 and has the id c:GL:9.
SourceIdentity example_row(std::uint32_t row) {
  SourceIdentity s;
  s.workbook_fingerprint.hex = std::string(64, 'c');
  s.sheet_name = "GL";
  s.original_row_number = row;
  s.continuation_rows = {row + 1};
  s.normalized_row_id = "c:GL:" + std::to_string(row);
  return s;
}

// Holds values that are easily damaged in writing or reading, such as characters that need
// escapes, the highest points and repeated rows.
RuleMatch example_match(std::string rule_id, std::uint32_t priority) {
  RuleMatch m;
  m.rule_id = std::move(rule_id);
  m.rule_version = "1";
  m.rule_name = "Period end";
  m.category = RiskMatchCategory::RiskTargeted;
  m.points = 4294967295U;
  m.priority = priority;
  // The quotation marks and the tab must be escaped in JSON and come back as they were.
  m.reason = "Posted \"late\"\tin the window.";
  // A map orders its keys by bytes, so they are written as Field, date, to: the capital letter
  // comes first.
  m.evidence = {{"to", "2025-02-28"}, {"date", "2025-02-27"}, {"Field", "posting"}};
  // Out of order and with row 9 twice. This is a list and not a set, so sorting it or dropping the
  // repeat would be a loss.
  m.affected_source_rows = {example_row(9), example_row(3), example_row(9)};
  return m;
}

// The numbers need not agree with each other, because reading a record does not recompute them.
// The first unit's score is the 64-bit maximum, far above the sum of its three matches, and must
// come back unchanged.
RiskEvaluation example_evaluation() {
  RiskEvaluation e;
  e.engine_version = "audit-risk-engine-v3";
  e.population_fingerprint = "";
  e.risk_config_fingerprint = std::string(64, 'a');
  e.methodology_fingerprint = std::string(64, 'b');
  e.disclaimer = std::string(PROFESSIONAL_JUDGEMENT_DISCLAIMER);
  const RiskConfig config = example_config();
  // The coverage counts one partially evaluated unit but lists two ids. Both are kept as given, as
  // is the order of the five example units.
  RiskRuleSummary active{config.rules[1], 7, "1200.5", {"u3", "u1", "u2", "u5", "u4"},
                         {3, 1, 1, 1, {"u9", "u2"}, {"u1"}}};
  // The matched value is plain text to these records, so even 'abc' passes through them; only the
  // evaluation gives it a number's form.
  RiskRuleSummary inactive{config.rules[0], 0, "abc", {}, {}};
  e.rule_summaries = {active, inactive};
  // u2 stands before u1, and the matches repeat a1 around Z1 at equal priority. The evaluation
  // itself would order them otherwise, so this shows that readers do not sort.
  e.unit_assessments = {
      UnitRiskAssessment{"u2", 18446744073709551615ULL,
                         {example_match("a1", 0), example_match("Z1", 0), example_match("a1", 0)}},
      UnitRiskAssessment{"u1", 0, {}},
  };
  return e;
}

RiskRuleReason example_reason() { return RiskRuleReason{example_match("r1", 2)}; }

// Writes the record every way, reads each text and value back through every
// reader, and checks that each reading writes the same compact bytes.
template <class T>
void expect_round_trip(const T& record, const char* what) {
  SCOPED_TRACE(what);
  // The result is kept rather than dereferenced at once, so that a failure to write shows its
  // error and ends this check before the text is used.
  auto compact = r::to_compact_text(record);
  ASSERT_TRUE(compact) << compact.error();
  // The shared helper is given the compact text as the one form that its readings are measured
  // against.
  testing::expect_round_trip(record, *compact);
  // The value tree written as text (keys in byte order) reads back too.
  const std::string tree_text = *json::to_compact_text(r::record_to_value(record));
  // In byte order dateField comes before kind, so a rule definition must be readable when its tag
  // is not the first member.
  auto from_tree = r::read_record_from_text<T>(tree_text, risk_text_reading);
  ASSERT_TRUE(from_tree) << from_tree.error();
  EXPECT_EQ(*from_tree, record);
  // Equal records are not enough here: the bytes are compared too, so that a record read from
  // reordered keys is written in the declared order again.
  EXPECT_EQ(*r::to_compact_text(*from_tree), *compact);
}

// Filled records are paired with default ones, since empty lists, empty texts and absent values
// take other paths through writer and reader than filled ones.
TEST(RiskRecords, EveryRecordRoundTripsInEveryForm) {
  expect_round_trip(example_methodology(), "methodology");
  expect_round_trip(ProfessionalJudgementInputs{}, "empty methodology");
  // Each rule is also checked alone, so a failure names its rule id and not just the
  // configuration. The loop binds to a member of the temporary configuration, which keeps the
  // whole temporary alive until the loop ends.
  for (const RiskRuleConfig& rule : example_config().rules) {
    expect_round_trip(rule, rule.control.rule_id.c_str());
  }
  expect_round_trip(example_config(), "configuration");
  expect_round_trip(RiskConfig{"", {}, {}}, "configuration without rules");
  expect_round_trip(example_match("a1", 3), "rule match");
  expect_round_trip(RuleMatch{}, "bare rule match");
  expect_round_trip(example_reason(), "risk-rule reason body");
  expect_round_trip(example_evaluation(), "evaluation");
  expect_round_trip(RiskEvaluation{}, "empty evaluation");
}

// Both helpers dereference the result directly, so they are for records that are known to be
// writable. The first writes members in declared order, the second goes through a value tree,
// whose keys are in byte order.
std::string compact(const auto& record) { return *r::to_compact_text(record); }
std::string tree_text(const auto& record) { return *json::to_compact_text(r::record_to_value(record)); }

// Pins the exact bytes, which a round trip cannot do: if writer and reader changed a name or an
// order together, every round trip would still succeed.
TEST(RiskRecords, WrittenBytesFollowTheTablesAndTreesFollowKeyOrder) {
  struct Case {
    // The texts made by the code are owned by the case, the expected ones are literals; comparing
    // a string with a literal compares the characters.
    const char* what;
    std::string got;
    const char* want;
  };
  const RiskConfig config = example_config();
  // Where a text is cut at "definition", the control before it is dropped and the last brace is
  // the one that closes the rule, as in {"kind":"duplicate_rows"}}. The long records are compared
  // by their start only: 39 characters reach into the first key of the coverage, and 21 characters
  // show that the match is nested under matched. In the exact set, b, a, Zed becomes Zed, a, b,
  // because capitals come first in byte order.
  const Case cases[] = {
      {"control, compact", compact(control("period-end-14d", 2)),
       R"({"ruleId":"period-end-14d","version":"1","name":"Rule period-end-14d","purpose":"Targets period-end-14d","active":true,"points":10,"priority":2,"selectionBehavior":"risk_targeted","changedBy":"AB","changedAt":"2025-02-28T09:00:00Z"})"},
      {"control, value tree", tree_text(control("x", 2)),
       R"({"active":true,"changedAt":"2025-02-28T09:00:00Z","changedBy":"AB","name":"Rule x","points":10,"priority":2,"purpose":"Targets x","ruleId":"x","selectionBehavior":"risk_targeted","version":"1"})"},
      {"window, compact", compact(config.rules[2]),
       R"({"control":{"ruleId":"r18","version":"1","name":"Rule r18","purpose":"Targets r18","active":true,"points":10,"priority":2,"selectionBehavior":"risk_targeted","changedBy":"AB","changedAt":"2025-02-28T09:00:00Z"},"definition":{"kind":"period_end_window","dateField":"posting","from":"2025-02-15","to":"2025-02-28"}})"},
      {"window, value tree", *json::to_compact_text(risk_rule_definition_codec.to_value(config.rules[2].definition)),
       R"({"dateField":"posting","from":"2025-02-15","kind":"period_end_window","to":"2025-02-28"})"},
      {"predicate, value tree", *json::to_compact_text(custom_column_predicate_codec.to_value(TextEquals{"CFO", true})),
       R"({"caseSensitive":true,"predicate":"equals","value":"CFO"})"},
      {"custom column, compact", compact(config.rules[12]).substr(compact(config.rules[12]).find("\"definition\"")),
       R"("definition":{"kind":"custom_column","column":"Approver","predicate":{"predicate":"equals","value":"CFO","caseSensitive":true}}})"},
      {"probable duplicates", compact(config.rules[6]).substr(compact(config.rules[6]).find("\"definition\"")),
       R"("definition":{"kind":"duplicate_rows"}})"},
      {"round amount without a minimum", compact(config.rules[10]).substr(compact(config.rules[10]).find("\"definition\"")),
       R"("definition":{"kind":"round_amount","multiple":"1000","minimumAbsolute":null}})"},
      {"exact set: Z before a, b once", compact(config.rules[4]).substr(compact(config.rules[4]).find("\"definition\"")),
       R"("definition":{"kind":"exact_set","field":"journal_number","values":["Zed","a","b"],"caseSensitive":false}})"},
      {"keyword fields in declared order", compact(config.rules[5]).substr(compact(config.rules[5]).find("\"definition\"")),
       R"("definition":{"kind":"keywords","fields":["description","source_type"],"keywords":["adj","reversal"],"caseSensitive":true}})"},
      {"methodology", compact(example_methodology()),
       R"({"auditObjective":"Revenue is complete","assertions":["completeness","valuation_and_allocation"],"assessedRiskLevel":"High","riskAssessmentReason":"Manual journals near year end.","controlsRelianceBasis":"","materiality":"150000.00","performanceMateriality":" 112500 ","expectedMisstatement":null,"sampleSizeBasis":"Firm table 4","approvedMethodologySource":null})"},
      {"match: evidence keys ascending, rows as given", compact(RuleMatch{"a1", "1", "n", RiskMatchCategory::FlagOnly, 0, 1, "r", {{"z", "1"}, {"B", "2"}, {"a", "3"}}, {example_row(2), example_row(1)}}),
       R"({"ruleId":"a1","ruleVersion":"1","ruleName":"n","category":"flag_only","points":0,"priority":1,"reason":"r","evidence":{"B":"2","a":"3","z":"1"},"affectedSourceRows":[{"workbookFingerprint":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc","sheetName":"GL","originalRowNumber":2,"continuationRows":[3],"normalizedRowId":"c:GL:2"},{"workbookFingerprint":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc","sheetName":"GL","originalRowNumber":1,"continuationRows":[2],"normalizedRowId":"c:GL:1"}]})"},
      {"bare match", compact(RuleMatch{}),
       R"({"ruleId":"","ruleVersion":"","ruleName":"","category":"flag_only","points":0,"priority":0,"reason":"","evidence":{},"affectedSourceRows":[]})"},
      {"coverage, value tree", tree_text(RiskRuleEvaluationCoverage{3, 1, 1, 1, {"u9", "u2"}, {"u1"}}),
       R"({"eligibleUnitCount":3,"fullyEvaluatedUnitCount":1,"partiallyEvaluatedUnitCount":1,"partiallyEvaluatedUnitIds":["u9","u2"],"unevaluableUnitCount":1,"unevaluableUnitIds":["u1"]})"},
      {"assessment, value tree", tree_text(UnitRiskAssessment{"u1", 0, {}}), R"({"matches":[],"totalScore":0,"unitId":"u1"})"},
      {"empty evaluation", compact(RiskEvaluation{}),
       R"({"engineVersion":"","populationFingerprint":"","riskConfigFingerprint":"","methodologyFingerprint":"","disclaimer":"","ruleSummaries":[],"unitAssessments":[]})"},
      {"empty evaluation, value tree", tree_text(RiskEvaluation{}),
       R"({"disclaimer":"","engineVersion":"","methodologyFingerprint":"","populationFingerprint":"","riskConfigFingerprint":"","ruleSummaries":[],"unitAssessments":[]})"},
      {"summary, value tree", tree_text(RiskRuleSummary{}).substr(0, 39), R"({"evaluationCoverage":{"eligibleUnitCou)"},
      {"reason body", compact(RiskRuleReason{}).substr(0, 21), R"({"matched":{"ruleId":)"},
  };
  // Expectations and not assertions, so one wrong case does not hide the ones after it.
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.what;
  }
  // The pretty form puts a space after the colon and keeps an empty list on one line. Just this
  // piece is looked for, so the rest of the layout is free to change.
  const std::string pretty = *r::to_pretty_text(RiskConfig{"v", {}, {}});
  EXPECT_NE(pretty.find("\"rules\": []"), std::string::npos) << pretty;
}

TEST(RiskRecords, ReadersKeepListsAsGivenAndSetsInTheirOrder) {
  // Rules, matches, rows and identifier lists keep their order and repeats.
  const RiskEvaluation e = example_evaluation();
  // The compact text is the input, so each order checked below has been through both the writer
  // and the reader.
  auto back = read_risk_evaluation_from_text(compact(e));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->rule_summaries[0].example_unit_ids, (std::vector<std::string>{"u3", "u1", "u2", "u5", "u4"}));
  EXPECT_EQ(back->rule_summaries[0].evaluation_coverage.partially_evaluated_unit_ids,
            (std::vector<std::string>{"u9", "u2"}));
  // The example puts rule 1 before rule 0, and ids count down from 20, so r19 comes before r20
  // here.
  EXPECT_EQ(back->rule_summaries[0].rule.control.rule_id, "r19");
  EXPECT_EQ(back->rule_summaries[1].rule.control.rule_id, "r20");
  // All three matches have priority 0. Sorted by id bytes, Z1 would come first, and without
  // repeats only two would be left.
  ASSERT_EQ(back->unit_assessments[0].matches.size(), 3u);
  EXPECT_EQ(back->unit_assessments[0].matches[0].rule_id, "a1");
  EXPECT_EQ(back->unit_assessments[0].matches[1].rule_id, "Z1");
  // The third row repeats the first, so its survival shows that rows are not treated as a set.
  EXPECT_EQ(back->unit_assessments[0].matches[0].affected_source_rows[2], example_row(9));
  auto config = read_risk_config_from_text(compact(example_config()));
  ASSERT_TRUE(config);
  for (std::size_t i = 0; i < config->rules.size(); ++i) {
    // The ids follow the formula of the example: index 0 is r20, index 18 is r2.
    EXPECT_EQ(config->rules[i].control.rule_id, "r" + std::to_string(20 - i));
  }

  // A definition as it may arrive and the one form in which it is written afterwards.
  struct Set {
    const char* input;
    const char* written;
  };
  // Values are put in byte order without repeats, so Zebra precedes apple. Members that the kind
  // does not use are ignored whatever their type, such as from:3 on duplicate_rows. An absent
  // minimum and a null one both become null. A date field may be an object with one key and null,
  // a predicate may be given by its index, where 2 is in_set, and a definition may be an array
  // that starts with its tag. The limits 0 and 4294967295 are accepted too.
  const Set sets[] = {
      {R"({"kind":"exact_set","field":"preparer","values":["b","a","a"],"caseSensitive":true})",
       R"({"kind":"exact_set","field":"preparer","values":["a","b"],"caseSensitive":true})"},
      {R"({"kind":"exact_set","field":"preparer","values":["apple","Zebra"],"caseSensitive":true})",
       R"({"kind":"exact_set","field":"preparer","values":["Zebra","apple"],"caseSensitive":true})"},
      {R"({"kind":"keywords","fields":["source_type","description","source_type"],"keywords":[],"caseSensitive":false})",
       R"({"kind":"keywords","fields":["description","source_type"],"keywords":[],"caseSensitive":false})"},
      {R"({"to":"2025-02-28","from":"2025-02-15","dateField":"posting","kind":"period_end_window"})",
       R"({"kind":"period_end_window","dateField":"posting","from":"2025-02-15","to":"2025-02-28"})"},
      {R"({"kind":"round_amount","multiple":"1000.0"})", R"({"kind":"round_amount","multiple":"1000.0","minimumAbsolute":null})"},
      {R"({"kind":"round_amount","multiple":"1000","minimumAbsolute":null})", R"({"kind":"round_amount","multiple":"1000","minimumAbsolute":null})"},
      {R"({"kind":"duplicate_rows","dateField":"posting","from":3})", R"({"kind":"duplicate_rows"})"},
      {R"({"kind":"weekend","from":"x","dateField":{"posting":null}})", R"({"kind":"weekend","dateField":"posting"})"},
      {R"({"kind":"custom_column","column":"c","predicate":{"predicate":2,"values":["b","a"],"caseSensitive":false}})",
       R"({"kind":"custom_column","column":"c","predicate":{"predicate":"in_set","values":["a","b"],"caseSensitive":false}})"},
      {R"(["custom_column","c",["equals","v",true]])",
       R"({"kind":"custom_column","column":"c","predicate":{"predicate":"equals","value":"v","caseSensitive":true}})"},
      {R"({"kind":"custom_column","column":"c","predicate":{"predicate":"is_blank","value":1}})",
       R"({"kind":"custom_column","column":"c","predicate":{"predicate":"is_blank"}})"},
      {R"({"kind":"blank_description","minimumTrimmedLength":4294967295})", R"({"kind":"blank_description","minimumTrimmedLength":4294967295})"},
      {R"({"kind":"rare_counterparty","field":"name","maximumPopulationOccurrences":0,"caseSensitive":true})",
       R"({"kind":"rare_counterparty","field":"name","maximumPopulationOccurrences":0,"caseSensitive":true})"},
  };
  for (const Set& s : sets) {
    SCOPED_TRACE(s.input);
    // Both ways of reading must accept the same inputs with the same result; they are allowed to
    // differ in the words of a refusal alone.
    for (bool from_text : {true, false}) {
      auto value = json::read_strict_json_value(s.input);
      ASSERT_TRUE(value);
      // Opened before the codec reads and closed at the end of each pass, so the two settings
      // never overlap.
      r::detail::ReadingScope scope(from_text ? r::Reading::Text : r::Reading::Plain);
      auto got = risk_rule_definition_codec.read(*value);
      ASSERT_TRUE(got) << got.error();
      json::TextWriter out(json::TextStyle::Compact);
      risk_rule_definition_codec.write(out, *got);
      // Finishing takes the writer as an rvalue and so uses it up; everything must have been
      // written before.
      EXPECT_EQ(*std::move(out).finish(), s.written);
    }
  }

  // Evidence: a repeated key inside it keeps the later value; written ascending.
  auto match = read_rule_match_from_text(
      R"({"ruleId":"a","ruleVersion":"1","ruleName":"n","category":{"individually_significant":null},"points":0,"priority":4294967295,"reason":"","evidence":{"z":"1","b":"2","z":"3"},"affectedSourceRows":[],"extra":[1,{"x":2}]})");
  // Unknown members are skipped here as well, even when they hold nested arrays and objects. The
  // priority is the highest 32-bit value.
  ASSERT_TRUE(match) << match.error();
  EXPECT_EQ(match->evidence, (std::map<std::string, std::string>{{"b", "2"}, {"z", "3"}}));
  // A category given as an object with a single key and null means the same as the plain name.
  EXPECT_EQ(match->category, RiskMatchCategory::IndividuallySignificant);
  // What is written is the plain form: the category as text, the evidence without the earlier z,
  // and no trace of the extra member.
  EXPECT_EQ(compact(*match),
            R"({"ruleId":"a","ruleVersion":"1","ruleName":"n","category":"individually_significant","points":0,"priority":4294967295,"reason":"","evidence":{"b":"2","z":"3"},"affectedSourceRows":[]})");

  // The methodology: optional keys absent or null are nothing; assertions in byte order.
  auto methodology = r::read_record_from_text<ProfessionalJudgementInputs>(
      R"({"sampleSizeBasis":"s","riskAssessmentReason":"w","assessedRiskLevel":"l","assertions":["b","a","b"],"auditObjective":"o","materiality":null,"completenessPopulationDescription":1})");
  // An ignored member is not checked for its type, so the number given for the population
  // description does no harm.
  ASSERT_TRUE(methodology) << methodology.error();
  // Materiality was null and the performance materiality absent, yet both are written as null: the
  // record does not remember which it was. The assertions b, a, b have become a, b.
  EXPECT_EQ(compact(*methodology),
            R"({"auditObjective":"o","assertions":["a","b"],"assessedRiskLevel":"l","riskAssessmentReason":"w","controlsRelianceBasis":null,"materiality":null,"performanceMateriality":null,"expectedMisstatement":null,"sampleSizeBasis":"s","approvedMethodologySource":null})");
  // The array form has no names, so each optional value needs an explicit null to hold its place;
  // all ten elements are required.
  auto positional = r::read_record_from_text<ProfessionalJudgementInputs>(
      R"(["o",["a","b"],"l","w",null,null,null,null,"s",null])");
  ASSERT_TRUE(positional) << positional.error();
  // Both forms lead to the same record, so nothing remembers how it was read.
  EXPECT_EQ(*positional, *methodology);
}

// The pointers must outlive the table: a text built at run time has to be a named string in the
// test, not a temporary.
struct Refusal {
  const char* what;
  const char* input;
  const char* from_text;   // read from JSON text
  const char* from_value;  // read from the parsed value (and as arguments); "" when the text cannot parse
};

// The record type cannot be deduced from the cases and is given at each call. Every input goes
// through two readers, since the text reader adds the line and column and at times uses other
// words than the value reader.
template <class T>
void expect_refusals(std::span<const Refusal> cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    auto text = r::read_record_from_text<T>(c.input, risk_text_reading);
    ASSERT_FALSE(text) << c.input;
    EXPECT_EQ(text.error(), c.from_text);
    auto parsed = json::read_strict_json_value(c.input);
    if (!parsed) {
      // A repeated key already stops the strict parser, so there is no value to read and the case
      // must say so with an empty text. The characters have to be compared here, as both sides are
      // plain pointers.
      EXPECT_STREQ(c.from_value, "");
      continue;
    }
    // This reader has no text to point into, hence expected words without a position.
    auto value = r::read_record_from_value<T>(*parsed);
    ASSERT_FALSE(value) << c.input;
    EXPECT_EQ(value.error(), c.from_value);
  }
}

// A control with one member replaced (or added at the end) by `tail`.
std::string control_with(std::string_view points, std::string_view version = R"("1")",
                         std::string_view behaviour = R"("flag_only")") {
  // The arguments are inserted as raw JSON, so a caller that wants a text must bring its quotation
  // marks: 10 is a number, "10" with its marks a text. All other members are fixed, which keeps
  // the columns in the expected messages predictable.
  return std::string(R"({"ruleId":"a","version":)") + std::string(version) +
         R"(,"name":"n","purpose":"p","active":true,"points":)" + std::string(points) +
         R"(,"priority":1,"selectionBehavior":)" + std::string(behaviour) +
         R"(,"changedBy":"AB","changedAt":"t"})";
}

// The words and positions are pinned exactly, so any change to a reader's message shows up here.
TEST(RiskRecords, ControlsAndConfigurationsAreRefusedInTheReadersWords) {
  // Named strings, because the table below keeps pointers into them.
  const std::string p_over = control_with("4294967296"), p_negative = control_with("-1"),
                    p_float = control_with("10.0"), p_text = control_with(R"("10")"),
                    version = control_with("1", "1"), behaviour = control_with("1", R"("1")", R"("Flag_Only")"),
                    p_max = control_with("4294967295");
  // The highest 32-bit value is accepted, so the refusal of 4294967296 below marks the exact
  // limit.
  ASSERT_TRUE(r::read_record_from_text<RuleControl>(p_max));
  // The column is that of the last character read. Points begin after 76 characters, so the ten
  // digits of 4294967296 end at column 86 and -1 ends at 78. A missing member or a short array is
  // noticed at the closing bracket. A repeated member is noticed at the end of its second key,
  // column 22, before its value is seen, so equal values do not help. A surplus element stops the
  // text reader at that element, while the value reader can count all eleven.
  const Refusal refusals[] = {
      {"nine elements", R"(["a","1","n","p",true,1,1,"flag_only","AB"])",
       "invalid length 9, expected struct RuleControl with 10 elements at line 1 column 43",
       "invalid length 9, expected struct RuleControl with 10 elements"},
      {"eleven elements", R"(["a","1","n","p",true,1,1,"flag_only","AB","t",0])", "trailing characters at line 1 column 48",
       "invalid length 11, expected fewer elements in array"},
      {"points too large", p_over.c_str(),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 86",
       "invalid value: integer `4294967296`, expected u32"},
      {"points negative", p_negative.c_str(), "invalid value: integer `-1`, expected u32 at line 1 column 78",
       "invalid value: integer `-1`, expected u32"},
      {"points a float", p_float.c_str(), "invalid type: floating point `10.0`, expected u32 at line 1 column 80",
       "invalid type: floating point `10.0`, expected u32"},
      {"points a text", p_text.c_str(), "invalid type: string \"10\", expected u32 at line 1 column 80",
       "invalid type: string \"10\", expected u32"},
      {"version a number", version.c_str(), "invalid type: integer `1`, expected a string at line 1 column 25",
       "invalid type: integer `1`, expected a string"},
      {"behaviour in other letter case", behaviour.c_str(),
       "unknown variant `Flag_Only`, expected `flag_only` or `risk_targeted` at line 1 column 122",
       "unknown variant `Flag_Only`, expected `flag_only` or `risk_targeted`"},
      {"a repeated member, equal values", R"({"ruleId":"a","ruleId":"a"})", "duplicate field `ruleId` at line 1 column 22", ""},
      {"a control as text", R"("a")", "invalid type: string \"a\", expected struct RuleControl at line 1 column 3",
       "invalid type: string \"a\", expected struct RuleControl"},
      {"changedAt missing", R"({"ruleId":"a","version":"1","name":"n","purpose":"p","active":true,"points":1,"priority":1,"selectionBehavior":"flag_only","changedBy":"AB"})",
       "missing field `changedAt` at line 1 column 140", "missing field `changedAt`"},
  };
  expect_refusals<RuleControl>(refusals);

  // Null is refused for the methodology and for the audit objective, although optional members
  // such as materiality accept it. Materiality must still be a text when present: a bare number is
  // refused and not converted. In the nested cases the length reported is that of the inner array,
  // such as the rule that has a control but no definition.
  const Refusal configs[] = {
      {"methodology null", R"({"configVersion":"v","methodology":null,"rules":[]})",
       "invalid type: null, expected struct ProfessionalJudgementInputs at line 1 column 39",
       "invalid type: null, expected struct ProfessionalJudgementInputs"},
      {"short array", R"(["v"])", "invalid length 1, expected struct RiskConfig with 3 elements at line 1 column 5",
       "invalid length 1, expected struct RiskConfig with 3 elements"},
      {"a rule of one element", R"(["v",["o",[],"l","w",null,null,null,null,"s",null],[[["a","1","n","p",true,1,1,"flag_only","AB","t"]]]])",
       "invalid length 1, expected struct RiskRuleConfig with 2 elements at line 1 column 101",
       "invalid length 1, expected struct RiskRuleConfig with 2 elements"},
      {"nine-element methodology", R"({"configVersion":"v","methodology":["o",[],"l","w",null,null,null,null,"s"],"rules":[]})",
       "invalid length 9, expected struct ProfessionalJudgementInputs with 10 elements at line 1 column 75",
       "invalid length 9, expected struct ProfessionalJudgementInputs with 10 elements"},
      {"materiality a number", R"({"configVersion":"v","methodology":{"auditObjective":"o","assertions":[],"assessedRiskLevel":"l","riskAssessmentReason":"w","sampleSizeBasis":"s","materiality":150000},"rules":[]})",
       "invalid type: integer `150000`, expected a string at line 1 column 166",
       "invalid type: integer `150000`, expected a string"},
      {"auditObjective null", R"({"configVersion":"v","methodology":{"auditObjective":null},"rules":[]})",
       "invalid type: null, expected a string at line 1 column 57", "invalid type: null, expected a string"},
  };
  expect_refusals<RiskConfig>(configs);
}

// The control is given as an array to keep it short. Exactly 72 characters stand before the
// definition, which therefore begins at column 73; the text "weekend" with its marks ends at
// column 81, the position expected for a bare kind.
std::string rule_with(std::string_view definition) {
  return R"({"control":["a","1","n","p",true,1,1,"flag_only","AB","t"],"definition":)" + std::string(definition) + "}";
}

TEST(RiskRecords, DefinitionsAndPredicatesAreRefusedInTheReadersWords) {
  // The order of the names in this message is part of what is checked, so a new kind has to be
  // added at its declared place.
  const char* kKinds =
      "one of `individually_significant`, `period_end_window`, `weekend`, `exact_set`, `keywords`, "
      "`duplicate_rows`, `duplicate_references`, `unusual_sign`, `blank_description`, `round_amount`, "
      "`custom_column`, `date_comparison`, `reversal_pair`, `rare_counterparty`";
  // The same words serve both readers; just the position is added for the text.
  const std::string kinds_text = std::string("unknown variant `Weekend`, expected ") + kKinds + " at line 1 column 89";
  const std::string kinds_value = std::string("unknown variant `Weekend`, expected ") + kKinds;
  // These strings must stay alive as long as the table below, which points into them.
  const std::string twice = rule_with(R"({"kind":"weekend","dateField":"posting","kind":"weekend"})"),
                    as_number = rule_with(R"({"kind":3,"dateField":"posting"})"),
                    unknown = rule_with(R"({"kind":"Weekend"})"),
                    posting = rule_with(R"({"kind":"weekend","dateField":"Posting"})"),
                    no_case = rule_with(R"({"kind":"exact_set","field":"preparer","values":["a"]})"),
                    body_twice = rule_with(R"({"kind":"exact_set","field":"preparer","field":"preparer"})"),
                    predicate5 = rule_with(R"({"kind":"custom_column","column":"c","predicate":{"predicate":5}})"),
                    threshold_number = rule_with(R"({"kind":"individually_significant","absoluteThreshold":50000})"),
                    length_over = rule_with(R"({"kind":"blank_description","minimumTrimmedLength":4294967296})"),
                    length_float = rule_with(R"({"kind":"blank_description","minimumTrimmedLength":2.5})"),
                    short_body = rule_with(R"(["reversal_pair","posting","a","b",true])"),
                    long_body = rule_with(R"(["weekend","posting","x"])"),
                    bare_kind = rule_with(R"("weekend")"),
                    no_kind = rule_with(R"({"dateField":"posting"})"),
                    field_shape = rule_with(R"({"kind":"weekend","dateField":{}})"),
                    predicate_long = rule_with(R"({"kind":"custom_column","column":"c","predicate":["equals","v",true,1]})"),
                    fields_text = rule_with(R"({"kind":"keywords","fields":"description","keywords":[],"caseSensitive":true})");
  // For an array body the reported length leaves out the tag: reversal_pair with four more
  // elements has length 4, and weekend with two has length 2 where 1 is expected. Too few elements
  // name the variant, too many just the expected number. A kind given as a number is refused
  // outright, whereas a predicate may be a number but must be below 5. The date field given as {}
  // is refused because the object form needs exactly one key.
  const Refusal refusals[] = {
      {"kind twice", twice.c_str(), "duplicate field `kind` at line 1 column 118", ""},
      {"a body member twice", body_twice.c_str(), "duplicate field `field` at line 1 column 118", ""},
      {"kind as a number", as_number.c_str(), "invalid type: integer `3`, expected variant identifier at line 1 column 81",
       "invalid type: integer `3`, expected variant identifier"},
      {"kind in other letter case", unknown.c_str(), kinds_text.c_str(), kinds_value.c_str()},
      {"Posting", posting.c_str(),
       "unknown variant `Posting`, expected one of `transaction`, `posting`, `document` at line 1 column 111",
       "unknown variant `Posting`, expected one of `transaction`, `posting`, `document`"},
      {"a date field of the wrong shape", field_shape.c_str(),
       "invalid value: map, expected map with a single key at line 1 column 104",
       "invalid value: map, expected map with a single key"},
      {"no caseSensitive", no_case.c_str(), "missing field `caseSensitive` at line 1 column 126", "missing field `caseSensitive`"},
      {"predicate 5", predicate5.c_str(),
       "invalid value: integer `5`, expected variant index 0 <= i < 5 at line 1 column 135",
       "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {"threshold a number", threshold_number.c_str(),
       "invalid type: integer `50000`, expected a string at line 1 column 132",
       "invalid type: integer `50000`, expected a string"},
      {"length too large", length_over.c_str(),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 133",
       "invalid value: integer `4294967296`, expected u32"},
      {"length a float", length_float.c_str(), "invalid type: floating point `2.5`, expected u32 at line 1 column 126",
       "invalid type: floating point `2.5`, expected u32"},
      {"a short positional body", short_body.c_str(),
       "invalid length 4, expected struct variant RiskRuleDefinition::ReversalPair with 5 elements at line 1 column 112",
       "invalid length 4, expected struct variant RiskRuleDefinition::ReversalPair with 5 elements"},
      {"a long positional body", long_body.c_str(),
       "invalid length 2, expected 1 element in sequence at line 1 column 97",
       "invalid length 2, expected 1 element in sequence"},
      {"a long predicate body", predicate_long.c_str(),
       "invalid length 3, expected 2 elements in sequence at line 1 column 142",
       "invalid length 3, expected 2 elements in sequence"},
      {"a bare kind", bare_kind.c_str(),
       "invalid type: string \"weekend\", expected internally tagged enum RiskRuleDefinition at line 1 column 81",
       "invalid type: string \"weekend\", expected internally tagged enum RiskRuleDefinition"},
      {"no kind", no_kind.c_str(), "missing field `kind` at line 1 column 95", "missing field `kind`"},
      {"a set given as a text", fields_text.c_str(),
       "invalid type: string \"description\", expected a sequence at line 1 column 113",
       "invalid type: string \"description\", expected a sequence"},
  };
  expect_refusals<RiskRuleConfig>(refusals);
}

// The tail follows the last list directly, so a further member must bring its own comma; an empty
// tail leaves out unevaluableUnitIds.
std::string coverage_text(std::string_view tail) {
  return R"({"eligibleUnitCount":0,"fullyEvaluatedUnitCount":0,"partiallyEvaluatedUnitCount":0,"unevaluableUnitCount":0,"partiallyEvaluatedUnitIds":[])" +
         std::string(tail) + "}";
}
// The score is inserted as raw JSON, so it can be too large, negative, a float or a text.
std::string assessment_text(std::string_view score) {
  return R"({"unitId":"u","totalScore":)" + std::string(score) + R"(,"matches":[]})";
}
// Category and evidence are raw JSON too. With "flag_only" and the empty evidence the text has 144
// characters, a length that the positions of the reason bodies further down depend on.
std::string match_text(std::string_view category, std::string_view evidence = R"({})") {
  return R"({"ruleId":"a","ruleVersion":"1","ruleName":"n","category":)" + std::string(category) +
         R"(,"points":0,"priority":0,"reason":"","evidence":)" + std::string(evidence) + R"(,"affectedSourceRows":[]})";
}

TEST(RiskRecords, EvaluationsAndMatchesAreRefusedInTheReadersWords) {
  // Kept in named strings for the same reason as before: the tables hold pointers.
  const std::string no_ids = coverage_text(""), score_max = assessment_text("18446744073709551615"),
                    score_over = assessment_text("18446744073709551616"), score_text = assessment_text(R"("10")"),
                    score_negative = assessment_text("-1"), score_float = assessment_text("10.0");
  // The largest 64-bit score must be readable, which makes the next number, refused below, the
  // true limit.
  ASSERT_TRUE(r::read_record_from_text<UnitRiskAssessment>(score_max));
  const Refusal coverage[] = {
      {"no unevaluableUnitIds", no_ids.c_str(), "missing field `unevaluableUnitIds` at line 1 column 139",
       "missing field `unevaluableUnitIds`"},
  };
  expect_refusals<RiskRuleEvaluationCoverage>(coverage);
  // One above the 64-bit maximum no longer fits an integer and is reported as a floating point
  // number, so the refusal speaks of a wrong type. The 32-bit limit behaves differently:
  // 4294967296 is still an integer and is refused as a wrong value.
  const Refusal assessments[] = {
      {"score beyond 64 bits", score_over.c_str(),
       "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 47",
       "invalid type: floating point `18446744073709551616.0`, expected u64"},
      {"score a text", score_text.c_str(), "invalid type: string \"10\", expected u64 at line 1 column 31",
       "invalid type: string \"10\", expected u64"},
      {"score negative", score_negative.c_str(), "invalid value: integer `-1`, expected u64 at line 1 column 29",
       "invalid value: integer `-1`, expected u64"},
      {"score a float", score_float.c_str(), "invalid type: floating point `10.0`, expected u64 at line 1 column 31",
       "invalid type: floating point `10.0`, expected u64"},
      {"two elements", R"(["u",0])", "invalid length 2, expected struct UnitRiskAssessment with 3 elements at line 1 column 7",
       "invalid length 2, expected struct UnitRiskAssessment with 3 elements"},
      {"matches not a list", R"(["u",0,{}])", "invalid type: map, expected a sequence at line 1 column 9",
       "invalid type: map, expected a sequence"},
  };
  expect_refusals<UnitRiskAssessment>(assessments);
  // With nothing given, the first declared member is the one reported missing, so the message
  // depends on the declared order.
  const Refusal evaluations[] = {
      {"an empty object", "{}", "missing field `engineVersion` at line 1 column 2", "missing field `engineVersion`"},
      {"a number", "7", "invalid type: integer `7`, expected struct RiskEvaluation at line 1 column 1",
       "invalid type: integer `7`, expected struct RiskEvaluation"},
  };
  expect_refusals<RiskEvaluation>(evaluations);

  const std::string upper = match_text(R"("Risk_targeted")"), number = match_text("1"),
                    two_keys = match_text(R"({"flag_only":null,"risk_targeted":null})"),
                    not_null = match_text(R"({"flag_only":1})");
  // A category that is a number or an object with two keys gets different words from the two
  // readers: the text reader just says that it expected a value, the value reader names the shape
  // it found. This is why each case carries two separate expectations. The category begins at
  // column 59, so the number 1 is refused there and a name of 15 characters with its marks at
  // column 73. A repeated key is refused outside the evidence, though accepted inside it.
  const Refusal matches[] = {
      {"category in other letter case", upper.c_str(),
       "unknown variant `Risk_targeted`, expected one of `individually_significant`, `risk_targeted`, `flag_only` at line 1 column 73",
       "unknown variant `Risk_targeted`, expected one of `individually_significant`, `risk_targeted`, `flag_only`"},
      {"category a number", number.c_str(), "expected value at line 1 column 59",
       "invalid type: integer `1`, expected string or map"},
      {"category of two keys", two_keys.c_str(), "expected value at line 1 column 97",
       "invalid value: map, expected map with a single key"},
      {"category not null", not_null.c_str(), "invalid type: integer `1`, expected unit at line 1 column 72",
       "invalid type: integer `1`, expected unit"},
      {"evidence missing", R"({"ruleId":"a","ruleVersion":"1","ruleName":"n","category":"flag_only","points":0,"priority":0,"reason":"","affectedSourceRows":[]})",
       "missing field `evidence` at line 1 column 130", "missing field `evidence`"},
      {"eight elements", R"(["a","1","n","flag_only",0,0,"",{}])",
       "invalid length 8, expected struct RuleMatch with 9 elements at line 1 column 35",
       "invalid length 8, expected struct RuleMatch with 9 elements"},
      {"a repeated key outside evidence", R"({"ruleId":"a","ruleId":"b"})", "duplicate field `ruleId` at line 1 column 22", ""},
  };
  expect_refusals<RuleMatch>(matches);
}

// A selection reason's risk-rule body, set aside by the reason's reader: the
// reason's entries other than its tag, or its elements after the tag.
TEST(RiskRecords, ARiskRuleReasonBodyHoldsExactlyOneMatch) {
  // The one well-formed match that the good and the bad bodies are built from.
  const std::string m = match_text(R"("flag_only")");
  // The type is written out at the first return because both returns of the lambda must have the
  // same type.
  auto read = [](const std::string& text) {
    // This setting lets a repeated key end in the words about a duplicate field, as the second bad
    // body expects.
    auto value = json::read_strict_json_value(text, {json::kNestingLimit, json::DuplicateKeys::FieldMessage});
    if (!value) return Result<RiskRuleReason>(fail(value.error()));
    // Positions appear in the messages below although a parsed value is read, so the reading has
    // to take place under the text setting.
    r::detail::ReadingScope scope(r::Reading::Text);
    return read_risk_rule_reason_body(*value);
  };
  // An unknown member beside the match is ignored in the object form; the array form has no room
  // for one.
  auto good = read(R"({"extra":1,"matched":)" + m + "}");
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(*good, (RiskRuleReason{RuleMatch{"a", "1", "n", RiskMatchCategory::FlagOnly, 0, 0, "", {}, {}}}));
  auto positional = read("[" + m + "]");
  ASSERT_TRUE(positional) << positional.error();
  // The object and the array form must give equal reasons.
  EXPECT_EQ(*positional, *good);
  struct Bad {
    const char* what;
    std::string body;
    const char* error;
  };
  // With a match of 144 characters, {"matched": takes 11, the match ends at 155, and the second
  // key ends at 165, where it is refused. Two matches in an array give 1 + 144 + 1 + 144 + 1 =
  // 291, the closing bracket. The last two cases show that the match inside is checked for its
  // length as well, and that a bare tag is no body.
  const Bad bad[] = {
      {"no matched", R"({"other":1})", "missing field `matched` at line 1 column 11"},
      {"matched twice", R"({"matched":)" + m + R"(,"matched":)" + m + "}", "duplicate field `matched` at line 1 column 165"},
      {"no element", "[]", "invalid length 0, expected struct variant SelectionReason::RiskRule with 1 element at line 1 column 2"},
      {"two elements", "[" + m + "," + m + "]", "invalid length 2, expected 1 element in sequence at line 1 column 291"},
      {"a match too long", R"({"matched":["a","1","n","flag_only",0,0,"",{},[],9]})",
       "invalid length 10, expected 9 elements in sequence at line 1 column 51"},
      {"a text", R"("risk_rule")", "invalid type: string \"risk_rule\", expected struct variant SelectionReason::RiskRule at line 1 column 11"},
  };
  for (const Bad& b : bad) {
    auto got = read(b.body);
    // Stops at the first body that is accepted, since there would be no error to compare.
    ASSERT_FALSE(got) << b.what;
    EXPECT_EQ(got.error(), b.error) << b.what;
  }
}

TEST(RiskRecords, TheDisclaimerIsOneConstantOf289Characters) {
  // The length and both ends together notice most edits of the wording without repeating the whole
  // text here.
  EXPECT_EQ(PROFESSIONAL_JUDGEMENT_DISCLAIMER.size(), 289u);
  EXPECT_TRUE(PROFESSIONAL_JUDGEMENT_DISCLAIMER.starts_with("Ledvik does not determine an ISA-compliant"));
  EXPECT_TRUE(PROFESSIONAL_JUDGEMENT_DISCLAIMER.ends_with("not proof of error, fraud or misstatement."));
}

// A bare name has no position, so these messages end after the list of choices.
TEST(RiskRecords, NameMatchersAndEvaluationQueries) {
  EXPECT_EQ(*date_field_from_name("document"), DateField::Document);
  // Names must match in full and in letter case: neither a longer form nor Preparer with a capital
  // is accepted.
  EXPECT_EQ(date_field_from_name("posting_date").error(),
            "unknown variant `posting_date`, expected one of `transaction`, `posting`, `document`");
  EXPECT_EQ(*keyword_field_from_name("source_type"), KeywordField::SourceType);
  EXPECT_EQ(*exact_set_field_from_name("journal_number"), ExactSetField::JournalNumber);
  EXPECT_EQ(exact_set_field_from_name("Preparer").error(),
            "unknown variant `Preparer`, expected one of `preparer`, `account_code`, `account_name`, "
            "`counterparty`, `counterparty_code`, `source_type`, `journal_number`");
  EXPECT_EQ(*date_comparison_kind_from_name("after"), DateComparisonKind::After);
  // An empty name is refused like any unknown one. With two choices the message joins them by
  // 'or'; with three or more it says 'one of'.
  EXPECT_EQ(counterparty_field_from_name("").error(), "unknown variant ``, expected `name` or `code`");
  EXPECT_EQ(*expected_sign_from_name("credit"), ExpectedSign::Credit);

  const RiskEvaluation e = example_evaluation();
  // u1 is the second unit in the example, so the search has to go past the first.
  ASSERT_NE(assessment(e, "u1"), nullptr);
  EXPECT_EQ(assessment(e, "u1")->total_score, 0u);
  // Unit ids are compared with their letter case.
  EXPECT_EQ(assessment(e, "U1"), nullptr);
  // Either count alone is enough for missing values. In the last case both are 0 while the lists
  // hold ids, and the answer is no, because the lists do not matter.
  EXPECT_TRUE(has_missing_required_values({3, 3, 0, 1, {}, {}}));
  EXPECT_TRUE(has_missing_required_values({3, 2, 1, 0, {}, {}}));
  EXPECT_FALSE(has_missing_required_values({3, 3, 0, 0, {"u1"}, {"u2"}}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
