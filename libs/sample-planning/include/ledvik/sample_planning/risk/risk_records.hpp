/*
 * Defines the plain values in which risk rules and their results are held, and ties every struct
 * member to its JSON name. Text goes through a reader into a RiskConfig; evaluate_risk takes that
 * with a population and gives a RiskEvaluation, whose units are looked up with assessment(). The
 * structs hold data and compare by value, with no checks of their own. The record_schema overloads
 * and codecs further down describe the stored form, and they are built from the parts up: a word
 * list or a nested record's table has to stand before the table that uses it.
 */
#pragma once
// The stored form of the planner's risk side: the risk configuration with its
// rule controls and rule definitions, the methodology inputs behind it, the
// risk evaluation with its rule summaries, coverage and unit assessments, and
// the rule match (also the body of a risk-rule selection reason).
//
//   RiskConfig            {configVersion, methodology, rules}
//   RiskRuleConfig        {control, definition}
//   RuleControl           {ruleId, version, name, purpose, active, points,
//                          priority, selectionBehavior, changedBy, changedAt}
//   RiskRuleDefinition    {"kind": "...", members of the kind}
//   CustomColumnPredicate {"predicate": "..." or its index, members}
//   ProfessionalJudgementInputs {auditObjective, assertions, assessedRiskLevel,
//                          riskAssessmentReason, controlsRelianceBasis|null,
//                          materiality|null, performanceMateriality|null,
//                          expectedMisstatement|null, sampleSizeBasis,
//                          approvedMethodologySource|null}
//   RiskEvaluation        {engineVersion, populationFingerprint,
//                          riskConfigFingerprint, methodologyFingerprint,
//                          disclaimer, ruleSummaries, unitAssessments}
//   RiskRuleSummary       {rule, matchCount, matchedAbsoluteValue,
//                          exampleUnitIds, evaluationCoverage}
//   RiskRuleEvaluationCoverage {eligibleUnitCount, fullyEvaluatedUnitCount,
//                          partiallyEvaluatedUnitCount, unevaluableUnitCount,
//                          partiallyEvaluatedUnitIds, unevaluableUnitIds}
//   UnitRiskAssessment    {unitId, totalScore, matches}
//   RuleMatch             {ruleId, ruleVersion, ruleName, category, points,
//                          priority, reason, evidence, affectedSourceRows}
//
// Every record is a table of the record toolkit: written compact (buffer,
// digest, length), indented and as a value tree, read from text, from a value
// and from a command's arguments, and also from an array of its members in
// table order. The records check shape and type only; amounts, dates and
// versions are texts kept exactly as given, and lists keep their order. Text
// sets are written in byte order, sets of words in declared order, evidence in
// key byte order.
//
//   LEDVIK_TRY(RiskConfig config, read_risk_config_from_text(text));
//   LEDVIK_TRY(std::string bytes, records::to_compact_text(config));

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/disclosure/method_disclosure.hpp"
#include "ledvik/sample_planning/records/mapping/mapping.hpp"

namespace ledvik::sample_planning {

// The professional-judgement statement every risk evaluation carries, and the
// selection preview and the sample run record as their own (289 characters).
// It is the very text the method disclosure prints.
inline constexpr std::string_view PROFESSIONAL_JUDGEMENT_DISCLAIMER = method_disclaimer;

// ---- Words ----------------------------------------------------------------------------

// `DateField` ("transaction", "posting", "document") is the import mapping's
// enumeration, matched by `date_field_codec`.

enum class ExactSetField : std::uint8_t {
  // The enumerators take the values 0 to 6 from their position, and the codec below lists its
  // words without naming the enumerators. A new field must therefore be inserted at the same place
  // in both lists.
  Preparer,
  AccountCode,
  AccountName,
  Counterparty,
  CounterpartyCode,
  SourceType,
  JournalNumber
};
// The pairing is by position: Preparer is the first enumerator and "preparer" the first word,
// JournalNumber the seventh and "journal_number" the seventh. Swapping two words would still
// compile, but stored rules would then test another column.
inline constexpr auto exact_set_field_codec = records::enumeration<ExactSetField>(
    "enum ExactSetField", "preparer", "account_code", "account_name", "counterparty",
    "counterparty_code", "source_type", "journal_number");

// Keywords holds a std::set of these, which sorts by the enumerator's value. Reordering the
// enumerators therefore changes the order in which a rule's fields are written, and with it the
// bytes of an otherwise equal configuration.
enum class KeywordField : std::uint8_t { Description, Counterparty, SourceType };
// One word for each enumerator, in the same order as the enumeration above.
inline constexpr auto keyword_field_codec = records::enumeration<KeywordField>(
    "enum KeywordField", "description", "counterparty", "source_type");

// Debit is the value 0 and the default of UnusualSign, so a rule built in C++ without setting a
// sign expects debits.
enum class ExpectedSign : std::uint8_t { Debit, Credit };
inline constexpr auto expected_sign_codec =
    records::enumeration<ExpectedSign>("enum ExpectedSign", "debit", "credit");

// There is no enumerator for the boundary day itself; a DateComparison rule can ask for before or
// after and nothing else.
enum class DateComparisonKind : std::uint8_t { Before, After };
inline constexpr auto date_comparison_kind_codec =
    records::enumeration<DateComparisonKind>("enum DateComparisonKind", "before", "after");

// Chooses whether RareCounterparty looks at the counterparty's name or its code. ExactSetField
// spells the same choice as two separate fields, "counterparty" and "counterparty_code", so the
// words of the two enumerations are not interchangeable.
enum class CounterpartyField : std::uint8_t { Name, Code };
inline constexpr auto counterparty_field_codec =
    records::enumeration<CounterpartyField>("enum CounterpartyField", "name", "code");

// The choice a rule's author makes, stored in RuleControl. It has two values where
// RiskMatchCategory has three, so converting between the two by their numbers would go wrong:
// FlagOnly is 0 here and 2 there.
enum class SelectionBehavior : std::uint8_t { FlagOnly, RiskTargeted };
inline constexpr auto selection_behavior_codec = records::enumeration<SelectionBehavior>(
    "enum SelectionBehavior", "flag_only", "risk_targeted");

// The category recorded on a match. IndividuallySignificant is also the name of a rule definition
// struct in this namespace; the scoped enumeration keeps the two apart, so the enumerator has to
// be written with its RiskMatchCategory prefix.
enum class RiskMatchCategory : std::uint8_t { IndividuallySignificant, RiskTargeted, FlagOnly };
inline constexpr auto risk_match_category_codec = records::enumeration<RiskMatchCategory>(
    "enum RiskMatchCategory", "individually_significant", "risk_targeted", "flag_only");

// The name matchers: the value whose word equals `name` byte for byte, or
// "unknown variant `x`, expected ..." listing the words in declared order.
[[nodiscard]] Result<DateField> date_field_from_name(std::string_view name);
[[nodiscard]] Result<KeywordField> keyword_field_from_name(std::string_view name);
// For example, "preparer" gives ExactSetField::Preparer, while "Preparer" is refused because its
// first byte differs.
[[nodiscard]] Result<ExactSetField> exact_set_field_from_name(std::string_view name);
[[nodiscard]] Result<DateComparisonKind> date_comparison_kind_from_name(std::string_view name);
[[nodiscard]] Result<CounterpartyField> counterparty_field_from_name(std::string_view name);
// The accepted words are "debit" and "credit"; a text such as "Debit" or "dr" comes back as an
// error, not as a default sign.
[[nodiscard]] Result<ExpectedSign> expected_sign_from_name(std::string_view name);

// ---- Custom-column predicates -----------------------------------------------------

struct TextEquals {  // "equals"
  std::string value;
  // The false here serves values built in C++. In the stored form the member is required, so a
  // predicate text without "caseSensitive" does not fall back to it.
  bool case_sensitive = false;
  friend bool operator==(const TextEquals&, const TextEquals&) = default;
};
// Has the same members as TextEquals but has to be a type of its own, because the variant and its
// codec tell the predicates apart by type.
struct TextContains {  // "contains"
  std::string value;
  bool case_sensitive = false;
  friend bool operator==(const TextContains&, const TextContains&) = default;
};
struct TextInSet {  // "in_set"
  // The set orders its texts by bytes and ignores case_sensitive, so "Rent" and "rent" are two
  // entries even in a rule that ignores case, and "Rent" comes first because 'R' is 0x52 and 'r'
  // is 0x72.
  std::set<std::string> values;
  bool case_sensitive = false;
  friend bool operator==(const TextInSet&, const TextInSet&) = default;
};
// Without members, two of these compare equal. Inside the variant an IsBlank still differs from an
// IsNotBlank, since std::variant compares the held alternative before the value.
struct IsBlank {
  friend bool operator==(const IsBlank&, const IsBlank&) = default;
};
struct IsNotBlank {
  friend bool operator==(const IsNotBlank&, const IsNotBlank&) = default;
};
using CustomColumnPredicate = std::variant<TextEquals, TextContains, TextInSet, IsBlank, IsNotBlank>;

// ---- Rule definitions -----------------------------------------------------------------

struct IndividuallySignificant {
  // Equality and the written bytes go by the text, not the amount: "12.5" and "12.50" make two
  // different rules although they name the same number. Canonical spelling is a matter for
  // require_canonical_risk_decimal, not for this record.
  std::string absolute_threshold;  // decimal text
  friend bool operator==(const IndividuallySignificant&, const IndividuallySignificant&) = default;
};
// Stores both ends of the window as texts. The record does not compare them, so a value whose from
// is later than its to can be held and written; a reader of this struct must not take the order
// for granted.
struct PeriodEndWindow {
  DateField date_field = DateField::Transaction;
  std::string from;  // "%Y-%m-%d" as given
  std::string to;
  friend bool operator==(const PeriodEndWindow&, const PeriodEndWindow&) = default;
};
// Stores the date to look at and no list of days, so which days count as a weekend is not part of
// the stored rule or of its bytes.
struct Weekend {
  DateField date_field = DateField::Transaction;
  friend bool operator==(const Weekend&, const Weekend&) = default;
};
// Tests one field against a set of texts, unlike Keywords, which can name several fields.
struct ExactSet {
  ExactSetField field = ExactSetField::Preparer;
  std::set<std::string> values;
  bool case_sensitive = false;
  friend bool operator==(const ExactSet&, const ExactSet&) = default;
};
struct Keywords {
  // Sorted by the enumerator's value, whatever the order of insertion: adding SourceType and then
  // Description gives "description", "source_type" when written.
  std::set<KeywordField> fields;
  std::set<std::string> keywords;
  bool case_sensitive = false;
  friend bool operator==(const Keywords&, const Keywords&) = default;
};
// Has no parameters, so its stored form is the tag alone: {"kind":"duplicate_rows"}.
struct DuplicateRows {
  friend bool operator==(const DuplicateRows&, const DuplicateRows&) = default;
};
// Just as empty as DuplicateRows, but a separate type, because the held type is all that tells the
// two rules apart in RiskRuleDefinition.
struct DuplicateReferences {
  friend bool operator==(const DuplicateReferences&, const DuplicateReferences&) = default;
};
struct UnusualSign {
  ExpectedSign expected_sign = ExpectedSign::Debit;
  // Zero is neither debit nor credit, so the rule needs this switch to say how a zero amount is
  // treated.
  bool include_zero = false;
  friend bool operator==(const UnusualSign&, const UnusualSign&) = default;
};
struct BlankDescription {
  // Unsigned and 32 bits wide, as is its entry in the table (r::u32); a wider type here would have
  // to change both places together.
  std::uint32_t minimum_trimmed_length = 0;
  friend bool operator==(const BlankDescription&, const BlankDescription&) = default;
};
struct RoundAmount {
  std::string multiple;                        // decimal text
  // No value and a text of "0" are different rules to operator== and in the stored form, where the
  // first is null and the second a string.
  std::optional<std::string> minimum_absolute;  // decimal text, or no minimum
  friend bool operator==(const RoundAmount&, const RoundAmount&) = default;
};
struct CustomColumn {
  std::string column;
  // A default-built CustomColumn holds the first alternative, a TextEquals with an empty value,
  // and not an unset state. Code that builds this rule has to set the predicate itself.
  CustomColumnPredicate predicate;
  friend bool operator==(const CustomColumn&, const CustomColumn&) = default;
};
struct DateComparison {
  DateField date_field = DateField::Transaction;
  DateComparisonKind comparison = DateComparisonKind::Before;
  // A "YYYY-MM-DD" text that is turned into a day with parse_risk_date; until then it can be any
  // text the caller gave.
  std::string boundary;
  friend bool operator==(const DateComparison&, const DateComparison&) = default;
};
// Combines a date window, held like the one of PeriodEndWindow, with two optional conditions on
// the pair. Both conditions are off by default in C++ but must be present in the stored form.
struct ReversalPair {
  DateField date_field = DateField::Transaction;
  std::string from;
  std::string to;
  bool require_same_account = false;
  bool require_same_document_reference = false;
  friend bool operator==(const ReversalPair&, const ReversalPair&) = default;
};
struct RareCounterparty {
  CounterpartyField field = CounterpartyField::Name;
  // An inclusive upper limit by its name, held in 64 bits like the unit counts of the evaluation,
  // so the two can be compared without a narrowing conversion.
  std::uint64_t maximum_population_occurrences = 0;
  bool case_sensitive = false;
  friend bool operator==(const RareCounterparty&, const RareCounterparty&) = default;
};
using RiskRuleDefinition =
    std::variant<IndividuallySignificant, PeriodEndWindow, Weekend, ExactSet, Keywords,
                 DuplicateRows, DuplicateReferences, UnusualSign, BlankDescription, RoundAmount,
                 CustomColumn, DateComparison, ReversalPair, RareCounterparty>;

// ---- The configuration ------------------------------------------------------------------

struct ProfessionalJudgementInputs {
  std::string audit_objective;
  // Free texts and not an enumeration, so two spellings of one assertion count as two entries.
  std::set<std::string> assertions;
  std::string assessed_risk_level;
  std::string risk_assessment_reason;
  std::optional<std::string> controls_reliance_basis;
  std::optional<std::string> materiality;  // decimal texts as given
  std::optional<std::string> performance_materiality;
  std::optional<std::string> expected_misstatement;
  std::string sample_size_basis;
  std::optional<std::string> approved_methodology_source;
  friend bool operator==(const ProfessionalJudgementInputs&,
                         const ProfessionalJudgementInputs&) = default;
};

// The part that every kind of rule shares. What the rule tests is in the definition beside it, so
// code that sorts, scores or lists rules can work from this struct without visiting the variant.
struct RuleControl {
  std::string rule_id;
  std::string version;
  std::string name;
  std::string purpose;
  // Off unless set, so a rule built in C++ stays inactive until its author turns it on. An
  // inactive rule keeps its place in the configuration and still gets a summary, an empty one.
  bool active = false;
  // 32 bits for one rule; the sum over a unit's matches goes into the 64-bit total_score.
  std::uint32_t points = 0;
  // First sorting key of a unit's matches. Rules may share a priority, in which case the bytes of
  // the rule id decide, so rule "R10" comes before "R2" ('1' is less than '2').
  std::uint32_t priority = 0;
  SelectionBehavior selection_behavior = SelectionBehavior::FlagOnly;
  std::string changed_by;
  std::string changed_at;  // RFC 3339 as given
  friend bool operator==(const RuleControl&, const RuleControl&) = default;
};

// Nothing in the types links a control to a kind of definition, so any pairing can be stored. The
// combinations that are refused, such as a key-item rule that only flags, are found by
// validate_risk_config.
struct RiskRuleConfig {
  RuleControl control;
  RiskRuleDefinition definition;
  friend bool operator==(const RiskRuleConfig&, const RiskRuleConfig&) = default;
};

// The order of the rules is part of the value: the evaluation follows it, and two configurations
// with the same rules in another order compare unequal and are written as different bytes.
struct RiskConfig {
  std::string config_version;
  ProfessionalJudgementInputs methodology;
  std::vector<RiskRuleConfig> rules;  // as the caller holds them
  friend bool operator==(const RiskConfig&, const RiskConfig&) = default;
};

// ---- Matches and the evaluation ------------------------------------------------------

using SourceIdentity = core::interchange::SourceIdentity;

// Holds the rule's id, version, name, points and priority as its own values and not as a pointer
// into the configuration, so a match can be stored and read without the RiskConfig it came from.
struct RuleMatch {
  std::string rule_id;
  std::string rule_version;
  std::string rule_name;
  RiskMatchCategory category = RiskMatchCategory::FlagOnly;
  std::uint32_t points = 0;
  std::uint32_t priority = 0;
  std::string reason;
  // Keys are unique and kept in byte order by std::map, which makes the written evidence
  // independent of the order in which it was filled in.
  std::map<std::string, std::string> evidence;
  std::vector<SourceIdentity> affected_source_rows;
  friend bool operator==(const RuleMatch&, const RuleMatch&) = default;
};

// The body of a "risk_rule" selection reason: `matched`, one rule match.
struct RiskRuleReason {
  // One nested member, so the match stands under "matched" and its ruleId, points and so on are
  // not mixed with the entries of the selection reason itself.
  RuleMatch matched;
  friend bool operator==(const RiskRuleReason&, const RiskRuleReason&) = default;
};

// Splits the eligible units into fully, partly and not evaluated. With 10 eligible units, 7 full,
// 2 partial and 1 unevaluable, has_missing_required_values holds, as 3 units were not tested in
// full; with 10 full it does not. Units that could not be tested fully are also named, the others
// just counted. The struct does not keep counts and lists in step, so whoever fills it must.
struct RiskRuleEvaluationCoverage {
  std::uint64_t eligible_unit_count = 0;
  std::uint64_t fully_evaluated_unit_count = 0;
  std::uint64_t partially_evaluated_unit_count = 0;
  std::uint64_t unevaluable_unit_count = 0;
  std::vector<std::string> partially_evaluated_unit_ids;
  std::vector<std::string> unevaluable_unit_ids;
  friend bool operator==(const RiskRuleEvaluationCoverage&,
                         const RiskRuleEvaluationCoverage&) = default;
};

// Whether the rule could not test some eligible unit in full (the counts
// alone decide; the identifier lists are not consulted).
[[nodiscard]] bool has_missing_required_values(const RiskRuleEvaluationCoverage& coverage);

// Carries a full copy of the rule, definition included, so the summary still shows which
// parameters were applied when the configuration is changed later.
struct RiskRuleSummary {
  RiskRuleConfig rule;
  std::uint64_t match_count = 0;
  // Starts as an empty text, which is not a decimal, so code that builds a summary has to set it
  // even when nothing matched.
  std::string matched_absolute_value;  // decimal text
  // Take the number of matches from match_count and not from the length of this list, which holds
  // examples.
  std::vector<std::string> example_unit_ids;
  RiskRuleEvaluationCoverage evaluation_coverage;
  friend bool operator==(const RiskRuleSummary&, const RiskRuleSummary&) = default;
};

struct UnitRiskAssessment {
  std::string unit_id;
  // Wider than the points it sums: two matches of 4294967295 points give 8589934590, which no
  // longer fits in 32 bits. A sum that cannot be held is refused as RiskScoreOverflow, with the
  // unit's id as the detail.
  std::uint64_t total_score = 0;
  std::vector<RuleMatch> matches;
  friend bool operator==(const UnitRiskAssessment&, const UnitRiskAssessment&) = default;
};

// The three fingerprints bind the result to its inputs: the population, the rules and the
// methodology. Changing one input without evaluating again leaves a result whose fingerprint no
// longer agrees with it.
struct RiskEvaluation {
  std::string engine_version;
  std::string population_fingerprint;
  std::string risk_config_fingerprint;
  std::string methodology_fingerprint;
  // The statement is stored as text in every evaluation. Reading takes the text as it stands and
  // does not compare it with PROFESSIONAL_JUDGEMENT_DISCLAIMER.
  std::string disclaimer;
  std::vector<RiskRuleSummary> rule_summaries;
  // One entry per unit, found by unit id through assessment(). That function returns a pointer
  // into this vector, so the pointer is good only while the evaluation lives and the vector is not
  // changed.
  std::vector<UnitRiskAssessment> unit_assessments;
  friend bool operator==(const RiskEvaluation&, const RiskEvaluation&) = default;
};

// The assessment of the unit `unit_id`, or nothing.
[[nodiscard]] const UnitRiskAssessment* assessment(const RiskEvaluation& evaluation,
                                                   std::string_view unit_id);

// ---- Tables -----------------------------------------------------------------------------

namespace risk_detail {
namespace r = records;

// The table of a variant that has no members of its own. No entries are listed, so the tag written
// by the enclosing codec is the whole content.
template <class V>
constexpr auto variant_schema(std::string_view name) {
  return r::positional_schema<V>(name, r::Unknown::Ignore);
}
}  // namespace risk_detail

// The overloads of record_schema differ in their tag parameter alone, which is how a record type
// finds its table. Their return type is deduced, so the compiler needs the body before the first
// use: the five predicate tables have to stay above custom_column_predicate_codec.
constexpr auto record_schema(records::For<TextEquals>) {
  namespace r = records;
  return r::positional_schema<TextEquals>(
      "struct variant CustomColumnPredicate::Equals", r::Unknown::Ignore,
      r::required("value", &TextEquals::value, r::text),
      r::required("caseSensitive", &TextEquals::case_sensitive, r::boolean));
}
constexpr auto record_schema(records::For<TextContains>) {
  namespace r = records;
  return r::positional_schema<TextContains>(
      "struct variant CustomColumnPredicate::Contains", r::Unknown::Ignore,
      r::required("value", &TextContains::value, r::text),
      r::required("caseSensitive", &TextContains::case_sensitive, r::boolean));
}
constexpr auto record_schema(records::For<TextInSet>) {
  namespace r = records;
  // The entry for values wraps the text codec in r::set, so the member is a JSON array whose
  // elements are texts.
  return r::positional_schema<TextInSet>(
      "struct variant CustomColumnPredicate::InSet", r::Unknown::Ignore,
      r::required("values", &TextInSet::values, r::set(r::text)),
      r::required("caseSensitive", &TextInSet::case_sensitive, r::boolean));
}
constexpr auto record_schema(records::For<IsBlank>) {
  return risk_detail::variant_schema<IsBlank>("struct variant CustomColumnPredicate::IsBlank");
}
constexpr auto record_schema(records::For<IsNotBlank>) {
  return risk_detail::variant_schema<IsNotBlank>("struct variant CustomColumnPredicate::IsNotBlank");
}
// The predicate's tag may also be the variant's index (0 "equals" to 4).
inline constexpr auto custom_column_predicate_codec =
    records::internally_tagged<CustomColumnPredicate>(
        "internally tagged enum CustomColumnPredicate", "predicate",
        records::struct_variant<TextEquals>("equals"),
        records::struct_variant<TextContains>("contains"),
        records::struct_variant<TextInSet>("in_set"), records::struct_variant<IsBlank>("is_blank"),
        records::struct_variant<IsNotBlank>("is_not_blank"))
        .accepting_index();

// The 14 tables from here on belong to the kinds of RiskRuleDefinition and leave out the "kind"
// tag, which risk_rule_definition_codec adds.
constexpr auto record_schema(records::For<IndividuallySignificant>) {
  namespace r = records;
  using V = IndividuallySignificant;
  return r::positional_schema<V>("struct variant RiskRuleDefinition::IndividuallySignificant",
                                 r::Unknown::Ignore,
                                 r::required("absoluteThreshold", &V::absolute_threshold, r::text));
}
constexpr auto record_schema(records::For<PeriodEndWindow>) {
  namespace r = records;
  using V = PeriodEndWindow;
  return r::positional_schema<V>("struct variant RiskRuleDefinition::PeriodEndWindow",
                                 r::Unknown::Ignore,
                                 r::required("dateField", &V::date_field, date_field_codec),
                                 r::required("from", &V::from, r::text),
                                 r::required("to", &V::to, r::text));
}
constexpr auto record_schema(records::For<Weekend>) {
  namespace r = records;
  return r::positional_schema<Weekend>("struct variant RiskRuleDefinition::Weekend",
                                       r::Unknown::Ignore,
                                       r::required("dateField", &Weekend::date_field, date_field_codec));
}
constexpr auto record_schema(records::For<ExactSet>) {
  namespace r = records;
  using V = ExactSet;
  return r::positional_schema<V>("struct variant RiskRuleDefinition::ExactSet", r::Unknown::Ignore,
                                 r::required("field", &V::field, exact_set_field_codec),
                                 r::required("values", &V::values, r::set(r::text)),
                                 r::required("caseSensitive", &V::case_sensitive, r::boolean));
}
constexpr auto record_schema(records::For<Keywords>) {
  namespace r = records;
  using V = Keywords;
  // Two sets with different element codecs: the fields are limited to the three words of
  // keyword_field_codec, the keywords can be any texts.
  return r::positional_schema<V>("struct variant RiskRuleDefinition::Keywords", r::Unknown::Ignore,
                                 r::required("fields", &V::fields, r::set(keyword_field_codec)),
                                 r::required("keywords", &V::keywords, r::set(r::text)),
                                 r::required("caseSensitive", &V::case_sensitive, r::boolean));
}
constexpr auto record_schema(records::For<DuplicateRows>) {
  return risk_detail::variant_schema<DuplicateRows>("struct variant RiskRuleDefinition::DuplicateRows");
}
constexpr auto record_schema(records::For<DuplicateReferences>) {
  return risk_detail::variant_schema<DuplicateReferences>(
      "struct variant RiskRuleDefinition::DuplicateReferences");
}
constexpr auto record_schema(records::For<UnusualSign>) {
  namespace r = records;
  using V = UnusualSign;
  return r::positional_schema<V>("struct variant RiskRuleDefinition::UnusualSign", r::Unknown::Ignore,
                                 r::required("expectedSign", &V::expected_sign, expected_sign_codec),
                                 r::required("includeZero", &V::include_zero, r::boolean));
}
constexpr auto record_schema(records::For<BlankDescription>) {
  namespace r = records;
  using V = BlankDescription;
  return r::positional_schema<V>("struct variant RiskRuleDefinition::BlankDescription",
                                 r::Unknown::Ignore,
                                 r::required("minimumTrimmedLength", &V::minimum_trimmed_length, r::u32));
}
constexpr auto record_schema(records::For<RoundAmount>) {
  namespace r = records;
  using V = RoundAmount;
  // A multiple of "1000" without a minimum is written as
  // {"kind":"round_amount","multiple":"1000","minimumAbsolute":null}. The member is kept as null,
  // so the written form has the same members with and without a minimum.
  return r::positional_schema<V>(
      "struct variant RiskRuleDefinition::RoundAmount", r::Unknown::Ignore,
      r::required("multiple", &V::multiple, r::text),
      r::optional("minimumAbsolute", &V::minimum_absolute, r::text, r::Absent::WriteNull));
}
constexpr auto record_schema(records::For<CustomColumn>) {
  namespace r = records;
  using V = CustomColumn;
  // The word "predicate" occurs twice, as this member's name and as the tag inside it. A blank
  // test on a column "Region" reads
  // {"kind":"custom_column","column":"Region","predicate":{"predicate":"is_blank"}}, and the inner
  // tag may also be 3, the index of "is_blank".
  return r::positional_schema<V>("struct variant RiskRuleDefinition::CustomColumn",
                                 r::Unknown::Ignore, r::required("column", &V::column, r::text),
                                 r::required("predicate", &V::predicate, custom_column_predicate_codec));
}
constexpr auto record_schema(records::For<DateComparison>) {
  namespace r = records;
  using V = DateComparison;
  return r::positional_schema<V>(
      "struct variant RiskRuleDefinition::DateComparison", r::Unknown::Ignore,
      r::required("dateField", &V::date_field, date_field_codec),
      r::required("comparison", &V::comparison, date_comparison_kind_codec),
      r::required("boundary", &V::boundary, r::text));
}
constexpr auto record_schema(records::For<ReversalPair>) {
  namespace r = records;
  using V = ReversalPair;
  // The order from, to, account, document reference is also the order of the array form. The two
  // adjacent texts and the two adjacent booleans have equal types, so swapping either pair would
  // misread an array without an error.
  return r::positional_schema<V>(
      "struct variant RiskRuleDefinition::ReversalPair", r::Unknown::Ignore,
      r::required("dateField", &V::date_field, date_field_codec),
      r::required("from", &V::from, r::text), r::required("to", &V::to, r::text),
      r::required("requireSameAccount", &V::require_same_account, r::boolean),
      r::required("requireSameDocumentReference", &V::require_same_document_reference, r::boolean));
}
constexpr auto record_schema(records::For<RareCounterparty>) {
  namespace r = records;
  using V = RareCounterparty;
  // The occurrences use r::u64 to match the field's type; the other whole-number parameter of a
  // rule, minimumTrimmedLength, uses r::u32.
  return r::positional_schema<V>(
      "struct variant RiskRuleDefinition::RareCounterparty", r::Unknown::Ignore,
      r::required("field", &V::field, counterparty_field_codec),
      r::required("maximumPopulationOccurrences", &V::maximum_population_occurrences, r::u64),
      r::required("caseSensitive", &V::case_sensitive, r::boolean));
}
// The kind's tag is a string only.
inline constexpr auto risk_rule_definition_codec = records::internally_tagged<RiskRuleDefinition>(
    "internally tagged enum RiskRuleDefinition", "kind",
    records::struct_variant<IndividuallySignificant>("individually_significant"),
    records::struct_variant<PeriodEndWindow>("period_end_window"),
    records::struct_variant<Weekend>("weekend"), records::struct_variant<ExactSet>("exact_set"),
    records::struct_variant<Keywords>("keywords"),
    records::struct_variant<DuplicateRows>("duplicate_rows"),
    records::struct_variant<DuplicateReferences>("duplicate_references"),
    records::struct_variant<UnusualSign>("unusual_sign"),
    records::struct_variant<BlankDescription>("blank_description"),
    records::struct_variant<RoundAmount>("round_amount"),
    records::struct_variant<CustomColumn>("custom_column"),
    records::struct_variant<DateComparison>("date_comparison"),
    records::struct_variant<ReversalPair>("reversal_pair"),
    records::struct_variant<RareCounterparty>("rare_counterparty"));

constexpr auto record_schema(records::For<ProfessionalJudgementInputs>) {
  namespace r = records;
  using P = ProfessionalJudgementInputs;
  // Shortens the five optional entries below, which all write null when no value is held.
  constexpr auto null = r::Absent::WriteNull;
  return r::positional_schema<P>(
      "struct ProfessionalJudgementInputs", r::Unknown::Ignore,
      r::required("auditObjective", &P::audit_objective, r::text),
      r::required("assertions", &P::assertions, r::set(r::text)),
      r::required("assessedRiskLevel", &P::assessed_risk_level, r::text),
      r::required("riskAssessmentReason", &P::risk_assessment_reason, r::text),
      r::optional("controlsRelianceBasis", &P::controls_reliance_basis, r::text, null),
      r::optional("materiality", &P::materiality, r::text, null),
      r::optional("performanceMateriality", &P::performance_materiality, r::text, null),
      r::optional("expectedMisstatement", &P::expected_misstatement, r::text, null),
      r::required("sampleSizeBasis", &P::sample_size_basis, r::text),
      r::optional("approvedMethodologySource", &P::approved_methodology_source, r::text, null));
}

constexpr auto record_schema(records::For<RuleControl>) {
  namespace r = records;
  using C = RuleControl;
  // Seven of the ten members are neither flags nor numbers nor words of a list but plain texts, so
  // an array with two of them exchanged would still be read. Keep the table order fixed for that
  // reason.
  return r::positional_schema<C>(
      "struct RuleControl", r::Unknown::Ignore, r::required("ruleId", &C::rule_id, r::text),
      r::required("version", &C::version, r::text), r::required("name", &C::name, r::text),
      r::required("purpose", &C::purpose, r::text), r::required("active", &C::active, r::boolean),
      r::required("points", &C::points, r::u32), r::required("priority", &C::priority, r::u32),
      r::required("selectionBehavior", &C::selection_behavior, selection_behavior_codec),
      r::required("changedBy", &C::changed_by, r::text),
      r::required("changedAt", &C::changed_at, r::text));
}
constexpr auto record_schema(records::For<RiskRuleConfig>) {
  namespace r = records;
  // Uses the RuleControl table and the definition codec, so both have to be declared above this
  // point.
  return r::positional_schema<RiskRuleConfig>(
      "struct RiskRuleConfig", r::Unknown::Ignore,
      r::required("control", &RiskRuleConfig::control, r::record<RuleControl>),
      r::required("definition", &RiskRuleConfig::definition, risk_rule_definition_codec));
}
constexpr auto record_schema(records::For<RiskConfig>) {
  namespace r = records;
  return r::positional_schema<RiskConfig>(
      "struct RiskConfig", r::Unknown::Ignore,
      r::required("configVersion", &RiskConfig::config_version, r::text),
      r::required("methodology", &RiskConfig::methodology, r::record<ProfessionalJudgementInputs>),
      r::required("rules", &RiskConfig::rules, r::list(r::record<RiskRuleConfig>)));
}

constexpr auto record_schema(records::For<RuleMatch>) {
  namespace r = records;
  using M = RuleMatch;
  // The evidence entry is a JSON object with free keys, unlike the fixed member names of the
  // records around it. That is why risk_text_reading below names it as the exception to the rule
  // on repeated keys.
  return r::positional_schema<M>(
      "struct RuleMatch", r::Unknown::Ignore, r::required("ruleId", &M::rule_id, r::text),
      r::required("ruleVersion", &M::rule_version, r::text),
      r::required("ruleName", &M::rule_name, r::text),
      r::required("category", &M::category, risk_match_category_codec),
      r::required("points", &M::points, r::u32), r::required("priority", &M::priority, r::u32),
      r::required("reason", &M::reason, r::text),
      r::required("evidence", &M::evidence, r::text_map(r::text)),
      r::required("affectedSourceRows", &M::affected_source_rows, r::list(r::record<SourceIdentity>)));
}
constexpr auto record_schema(records::For<RiskRuleReason>) {
  namespace r = records;
  // Describes the body without the "risk_rule" tag. The tag belongs to the selection reason that
  // encloses it, so this table must not list it.
  return r::positional_schema<RiskRuleReason>(
      "struct variant SelectionReason::RiskRule", r::Unknown::Ignore,
      r::required("matched", &RiskRuleReason::matched, r::record<RuleMatch>));
}

constexpr auto record_schema(records::For<RiskRuleEvaluationCoverage>) {
  namespace r = records;
  using C = RiskRuleEvaluationCoverage;
  // The four counts are adjacent and of one type, so in the array form their position alone tells
  // them apart: eligible, full, partial, unevaluable.
  return r::positional_schema<C>(
      "struct RiskRuleEvaluationCoverage", r::Unknown::Ignore,
      r::required("eligibleUnitCount", &C::eligible_unit_count, r::u64),
      r::required("fullyEvaluatedUnitCount", &C::fully_evaluated_unit_count, r::u64),
      r::required("partiallyEvaluatedUnitCount", &C::partially_evaluated_unit_count, r::u64),
      r::required("unevaluableUnitCount", &C::unevaluable_unit_count, r::u64),
      r::required("partiallyEvaluatedUnitIds", &C::partially_evaluated_unit_ids, r::list(r::text)),
      r::required("unevaluableUnitIds", &C::unevaluable_unit_ids, r::list(r::text)));
}
constexpr auto record_schema(records::For<RiskRuleSummary>) {
  namespace r = records;
  using S = RiskRuleSummary;
  return r::positional_schema<S>(
      "struct RiskRuleSummary", r::Unknown::Ignore,
      r::required("rule", &S::rule, r::record<RiskRuleConfig>),
      r::required("matchCount", &S::match_count, r::u64),
      r::required("matchedAbsoluteValue", &S::matched_absolute_value, r::text),
      r::required("exampleUnitIds", &S::example_unit_ids, r::list(r::text)),
      r::required("evaluationCoverage", &S::evaluation_coverage,
                  r::record<RiskRuleEvaluationCoverage>));
}
constexpr auto record_schema(records::For<UnitRiskAssessment>) {
  namespace r = records;
  using U = UnitRiskAssessment;
  // A unit "u1" without matches is written as {"unitId":"u1","totalScore":0,"matches":[]}, and the
  // array ["u1",0,[]] reads as the same value.
  return r::positional_schema<U>("struct UnitRiskAssessment", r::Unknown::Ignore,
                                 r::required("unitId", &U::unit_id, r::text),
                                 r::required("totalScore", &U::total_score, r::u64),
                                 r::required("matches", &U::matches, r::list(r::record<RuleMatch>)));
}
constexpr auto record_schema(records::For<RiskEvaluation>) {
  namespace r = records;
  using E = RiskEvaluation;
  // Reordering these entries changes the compact bytes and so any digest made from them, even when
  // no value has changed.
  return r::positional_schema<E>(
      "struct RiskEvaluation", r::Unknown::Ignore,
      r::required("engineVersion", &E::engine_version, r::text),
      r::required("populationFingerprint", &E::population_fingerprint, r::text),
      r::required("riskConfigFingerprint", &E::risk_config_fingerprint, r::text),
      r::required("methodologyFingerprint", &E::methodology_fingerprint, r::text),
      r::required("disclaimer", &E::disclaimer, r::text),
      r::required("ruleSummaries", &E::rule_summaries, r::list(r::record<RiskRuleSummary>)),
      r::required("unitAssessments", &E::unit_assessments, r::list(r::record<UnitRiskAssessment>)));
}

// ---- Readers from text ----------------------------------------------------------------------

// How the risk records are read from JSON text: a repeated key is "duplicate
// field `x`" everywhere except inside a match's `evidence`, where the later
// value replaces the earlier one.
inline constexpr records::TextReading risk_text_reading{json::kNestingLimit, "evidence"};

// Success means the text has the right shape. Dates, amounts and rule combinations have not been
// looked at yet, so validate_risk_config still has to run before the configuration is relied on.
[[nodiscard]] Result<RiskConfig> read_risk_config_from_text(std::string_view text);
// Does not evaluate anything again: scores, counts and fingerprints are taken as the text gives
// them.
[[nodiscard]] Result<RiskEvaluation> read_risk_evaluation_from_text(std::string_view text);
// Reads a match that stands alone, with the same treatment of repeated evidence keys as a match
// inside an evaluation.
[[nodiscard]] Result<RuleMatch> read_rule_match_from_text(std::string_view text);

// The body of a "risk_rule" selection reason, as the reason's reader set it
// aside: the object of the reason's other entries, or the array of its
// elements after the tag.
[[nodiscard]] Result<RiskRuleReason> read_risk_rule_reason_body(const json::Value& body);

}  // namespace ledvik::sample_planning

// Stands outside the namespace, so the type is named in full.
LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::RiskConfig);
