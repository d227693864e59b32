/*
 * Scores a population against a list of risk rules and reports the outcome twice: per rule, as a
 * summary with coverage, match count and total, and per unit, as its matches and points.
 * evaluate_risk passes the standard finder to evaluate_with, which checks the population and hands
 * over to evaluate_proved. There each active rule goes through coverage and then the finder, and
 * its matches feed both the rule's summary and the units' assessments. Sorting and scoring wait
 * until the last rule has added its matches. A failing step ends the evaluation with an error and
 * no partial result.
 */
#include "ledvik/sample_planning/risk/risk_evaluation.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/sampling/fingerprints.hpp"
#include "risk/rule_kinds.hpp"

namespace ledvik::sample_planning {

namespace {

using risk_kinds::LinePresence;
using risk_kinds::PreparedPopulation;
using risk_kinds::UnitMatch;

constexpr std::size_t kExampleCount = 5;

// The definition outranks the control: an IndividuallySignificant rule keeps that category even
// when its selection behaviour is RiskTargeted.
RiskMatchCategory category_of(const RiskRuleConfig& rule) {
  if (std::holds_alternative<IndividuallySignificant>(rule.definition)) {
    return RiskMatchCategory::IndividuallySignificant;
  }
  return rule.control.selection_behavior == SelectionBehavior::RiskTargeted
             ? RiskMatchCategory::RiskTargeted
             : RiskMatchCategory::FlagOnly;
}

RiskRuleSummary empty_summary(const RiskRuleConfig& rule) {
  return RiskRuleSummary{rule, 0, decimal_text(Decimal()), {}, {}};
}

// "rule '{id}" followed by `rest`.
RiskError rule_fault(const RiskRuleConfig& rule, std::string_view rest) {
  // The quote opened here is closed by `rest`, which has to start with one: id R1 and "' matched"
  // give "rule 'R1' matched".
  std::string detail = "rule '";
  detail.append(rule.control.rule_id);
  detail.append(rest);
  return RiskError::engine_fault(std::move(detail));
}

// Lower priority numbers come first; rule ids settle ties.
bool match_order(const RuleMatch& a, const RuleMatch& b) {
  if (a.priority != b.priority) return a.priority < b.priority;
  return a.rule_id < b.rule_id;
}

}  // namespace

namespace risk_kinds {

// A line is complete when present equals needed, which is tested before present being zero, so a
// line with nothing needed counts as complete. A unit of three lines, one complete and two empty,
// is partial; so is a unit whose one line has 1 of 2 needed values. A unit without lines would
// count as fully evaluated, since 0 equals 0.
RiskRuleEvaluationCoverage coverage(const PreparedPopulation& p, const RiskRuleDefinition& definition) {
  RiskRuleEvaluationCoverage out;
  out.eligible_unit_count = p.units.size();
  for (const auto& unit : p.units) {
    std::size_t complete = 0;
    std::size_t empty = 0;
    for (std::size_t i = 0; i < unit.line_count; ++i) {
      const LinePresence seen = line_presence(definition, p.lines[unit.first_line + i]);
      if (seen.present == seen.needed) {
        ++complete;
      } else if (seen.present == 0) {
        ++empty;
      }
    }
    if (complete == unit.line_count) {
      ++out.fully_evaluated_unit_count;
    } else if (empty == unit.line_count) {
      ++out.unevaluable_unit_count;
      out.unevaluable_unit_ids.push_back(unit.unit->unit_id);
    } else {
      ++out.partially_evaluated_unit_count;
      out.partially_evaluated_unit_ids.push_back(unit.unit->unit_id);
    }
  }
  // Units are visited in population order; sorting makes the id lists independent of it.
  std::sort(out.partially_evaluated_unit_ids.begin(), out.partially_evaluated_unit_ids.end());
  std::sort(out.unevaluable_unit_ids.begin(), out.unevaluable_unit_ids.end());
  return out;
}

Result<std::uint64_t, RiskError> total_score(const UnitRiskAssessment& assessment, std::uint64_t start) {
  std::uint64_t total = start;
  for (const RuleMatch& match : assessment.matches) {
    // Tested before adding because unsigned addition would wrap: with total at UINT64_MAX - 3,
    // points of 3 still fit and 4 are refused.
    if (total > UINT64_MAX - match.points) return fail(RiskError::score_overflow(assessment.unit_id));
    total += match.points;
  }
  return total;
}

}  // namespace risk_kinds

Result<RiskEvaluation, RiskError> risk_kinds::evaluate_with(const PopulationResult& population,
                                                            const RiskConfig& config,
                                                            const risk_kinds::MatchFinder& find) {
  if (auto proved = validate_integrity(population); !proved) {
    return fail(RiskError::invalid_population(proved.error().message));
  }
  return risk_kinds::evaluate_proved(population, config, find);
}

// Relies on the caller for the integrity check that evaluate_with makes; the configuration is
// validated here.
Result<RiskEvaluation, RiskError> risk_kinds::evaluate_proved(const PopulationResult& population,
                                                              const RiskConfig& config,
                                                              const risk_kinds::MatchFinder& find) {
  LEDVIK_TRY_VOID(validate_risk_config(population, config));
  LEDVIK_TRY(std::string config_fingerprint, sampling::risk_config_fingerprint(config));
  LEDVIK_TRY(std::string methodology_fingerprint, sampling::methodology_fingerprint(config.methodology));

  const PreparedPopulation prepared = risk_kinds::prepare(population);
  const std::size_t unit_count = prepared.units.size();

  // One assessment per unit id, in byte order of the ids.
  const std::vector<std::size_t> by_id = unit_id_order(population);
  const auto id_of = [&](std::size_t u) -> const std::string& { return prepared.units[u].unit->unit_id; };
  std::vector<UnitRiskAssessment> assessments;
  assessments.reserve(unit_count);
  std::vector<std::size_t> assessment_of(unit_count);
  for (std::size_t u : by_id) {
    // Equal ids are neighbours in by_id, so a look at the last assessment is enough to merge them.
    // Units with ids B, A, B give assessments A, B and assessment_of 1, 0, 1.
    if (assessments.empty() || assessments.back().unit_id != id_of(u)) {
      assessments.push_back(UnitRiskAssessment{id_of(u), 0, {}});
    }
    assessment_of[u] = assessments.size() - 1;
  }

  std::vector<RiskRuleSummary> summaries;
  summaries.reserve(config.rules.size());
  for (const RiskRuleConfig& rule : config.rules) {
    RiskRuleSummary summary = empty_summary(rule);
    // An inactive rule still gets its summary, with zero matches and default coverage, so
    // summaries line up with config.rules.
    if (!rule.control.active) {
      summaries.push_back(std::move(summary));
      continue;
    }
    summary.evaluation_coverage = risk_kinds::coverage(prepared, rule.definition);
    LEDVIK_TRY(std::vector<UnitMatch> matches, find(prepared, rule.definition));
    const RiskMatchCategory category = category_of(rule);
    Decimal matched_total;
    for (UnitMatch& found : matches) {
      // The finder is a parameter, so its index is checked before it is used on prepared.units and
      // assessment_of.
      if (found.unit >= unit_count) {
        return fail(rule_fault(rule, "' matched a unit that is not in the population"));
      }
      LEDVIK_TRY(Decimal exposure, risk_kinds::decimal_of(prepared.units[found.unit].absolute_exposure));
      auto sum = matched_total.checked_add(exposure);
      if (!sum) {
        return fail(rule_fault(rule, "' has a matched total that cannot be held exactly"));
      }
      matched_total = *sum;
      if (summary.example_unit_ids.size() < kExampleCount) summary.example_unit_ids.push_back(id_of(found.unit));
      assessments[assessment_of[found.unit]].matches.push_back(
          RuleMatch{rule.control.rule_id, rule.control.version, rule.control.name, category,
                    rule.control.points, rule.control.priority, std::move(found.reason),
                    std::move(found.evidence), std::move(found.affected_source_rows)});
    }
    // The loop moved the contents out of the matches but left the vector's length alone.
    summary.match_count = matches.size();
    summary.matched_absolute_value = decimal_text(matched_total);
    summaries.push_back(std::move(summary));
  }

  for (UnitRiskAssessment& assessment : assessments) {
    std::stable_sort(assessment.matches.begin(), assessment.matches.end(), match_order);
    LEDVIK_TRY(std::uint64_t score, risk_kinds::total_score(assessment));
    assessment.total_score = score;
  }

  RiskEvaluation evaluation;
  evaluation.engine_version = std::string(RISK_ENGINE_VERSION);
  evaluation.population_fingerprint = population.population_fingerprint;
  evaluation.risk_config_fingerprint = std::move(config_fingerprint);
  evaluation.methodology_fingerprint = std::move(methodology_fingerprint);
  evaluation.disclaimer = std::string(PROFESSIONAL_JUDGEMENT_DISCLAIMER);
  evaluation.rule_summaries = std::move(summaries);
  evaluation.unit_assessments = std::move(assessments);
  return evaluation;
}

Result<RiskEvaluation, RiskError> evaluate_risk(const PopulationResult& population, const RiskConfig& config) {
  return risk_kinds::evaluate_with(population, config, risk_kinds::find_matches);
}

}  // namespace ledvik::sample_planning
