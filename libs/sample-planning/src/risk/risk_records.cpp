/*
 * Connects the public readers and queries of the risk records to the shared codecs and record
 * reader. Names are matched by the codec of their enum, and whole texts are read with the one
 * setting risk_text_reading. A reason body arrives already parsed and may be an array or an
 * object.
 */
#include "ledvik/sample_planning/risk/risk_records.hpp"

#include <span>

namespace ledvik::sample_planning {

Result<DateField> date_field_from_name(std::string_view name) {
  return date_field_codec.match(name, {});
}
Result<KeywordField> keyword_field_from_name(std::string_view name) {
  return keyword_field_codec.match(name, {});
}
Result<ExactSetField> exact_set_field_from_name(std::string_view name) {
  return exact_set_field_codec.match(name, {});
}
Result<DateComparisonKind> date_comparison_kind_from_name(std::string_view name) {
  return date_comparison_kind_codec.match(name, {});
}
Result<CounterpartyField> counterparty_field_from_name(std::string_view name) {
  return counterparty_field_codec.match(name, {});
}
Result<ExpectedSign> expected_sign_from_name(std::string_view name) {
  return expected_sign_codec.match(name, {});
}

// Decides by the two counts alone; the id lists are not consulted, even when they hold entries.
bool has_missing_required_values(const RiskRuleEvaluationCoverage& coverage) {
  return coverage.partially_evaluated_unit_count != 0 || coverage.unevaluable_unit_count != 0;
}

// Searches in order and compares ids exactly. The pointer refers into the evaluation and is valid
// only while that lives unchanged.
const UnitRiskAssessment* assessment(const RiskEvaluation& evaluation, std::string_view unit_id) {
  for (const UnitRiskAssessment& unit : evaluation.unit_assessments) {
    if (unit.unit_id == unit_id) return &unit;
  }
  return nullptr;
}

Result<RiskConfig> read_risk_config_from_text(std::string_view text) {
  return records::read_record_from_text<RiskConfig>(text, risk_text_reading);
}
Result<RiskEvaluation> read_risk_evaluation_from_text(std::string_view text) {
  return records::read_record_from_text<RiskEvaluation>(text, risk_text_reading);
}
Result<RuleMatch> read_rule_match_from_text(std::string_view text) {
  return records::read_record_from_text<RuleMatch>(text, risk_text_reading);
}

Result<RiskRuleReason> read_risk_rule_reason_body(const json::Value& body) {
  // Stays in force until the function returns, so it covers the nested match in every branch.
  records::detail::SetAsideScope set_aside;
  if (const json::Array* elements = body.as_array()) {
    return records::detail::read_positional<RiskRuleReason>(
        std::span<const json::Value>(*elements), body,
        records::detail::schema_of<RiskRuleReason>().name, true);
  }
  // Arrays have been dealt with above, so this refuses texts, numbers, booleans and null.
  if (!body.is_object()) {
    return fail(records::invalid_type(body, records::detail::schema_of<RiskRuleReason>().name));
  }
  return records::read_record<RiskRuleReason>(body);
}

}  // namespace ledvik::sample_planning

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::RiskConfig);
