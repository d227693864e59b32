/*
 * Builds inputs for selection tests. Short row descriptions go through the real build_population,
 * which assigns the unit ids, so the result comes with a map that lets a test find a unit by its
 * row id. Those unit ids can then go into the assessments given to evaluation_of. The plan and
 * risk helpers set a few fields and leave the others at their defaults.
 */
#pragma once
// Small populations, plans and risk evaluations for the selection tests:
// one line unit per row, the rows named by their row ids.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../population/population_fixture.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/sampling/draw.hpp"

namespace ledvik::sample_planning::selection_fixture {

struct Row {
  std::string id;
  std::string amount;  // a debit; a leading "-" makes it a credit
  std::string account = "4000";
  RowClassification classification = RowClassification::Ready;
};

struct Built {
  PopulationResult population;
  std::map<std::string, std::string> unit;  // row id -> unit id
};

inline Built build(const std::vector<Row>& rows) {
  std::vector<ImportedRow> imported;
  std::uint32_t number = 2;
  for (const auto& r : rows) {
    // "-250.00" becomes a credit of "250.00" with no debit, and "250.00" a debit with no credit.
    // An empty amount goes in as an empty debit text, not as a missing one.
    const bool credit = !r.amount.empty() && r.amount[0] == '-';
    imported.push_back(fixture::row(number++, r.id, "J1", r.account,
                                    credit ? std::nullopt : std::optional<std::string>(r.amount),
                                    credit ? std::optional<std::string>(r.amount.substr(1)) : std::nullopt,
                                    r.classification));
  }
  auto population = build_population(fixture::import_of(std::move(imported)), fixture::definition());
  // The streamed text is evaluated only when the expectation fails, so error() is not read on
  // success. After a failure the function carries on with a default PopulationResult.
  EXPECT_TRUE(population.has_value()) << population.error().message;
  Built out{population.value_or(PopulationResult{}), {}};
  for (const auto& unit : out.population.units.get()) {
    // The first underlying line gives the key, so each unit must have one. If two units share a
    // row id, the later replaces the earlier.
    out.unit[unit.underlying_lines.front().identity.normalized_row_id] = unit.unit_id;
  }
  return out;
}

inline const std::string kZeroSeed(64, '0');

inline plan::SamplingPlan plan_of(plan::SamplingMethod method,
                                  plan::SelectionAlgorithm algorithm = plan::SelectionAlgorithm::Sha256CounterFisherYatesV3) {
  plan::SamplingPlan p;
  p.plan_version = "audit-sampling-plan-ui-v1";
  p.seed = kZeroSeed;
  p.algorithm = algorithm;
  p.method = std::move(method);
  return p;
}

inline RiskConfig risk_with(std::optional<std::string> performance_materiality) {
  RiskConfig config;
  config.config_version = "audit-risk-config-ui-v1";
  config.methodology.audit_objective = "Existence of revenue";
  config.methodology.performance_materiality = std::move(performance_materiality);
  return config;
}

inline RuleMatch match(std::string rule_id, RiskMatchCategory category, std::uint32_t points = 1) {
  RuleMatch m;
  m.rule_id = std::move(rule_id);
  m.rule_version = "1";
  // Reads the member because the rule_id parameter has already been moved from.
  m.rule_name = m.rule_id;
  m.category = category;
  m.points = points;
  m.reason = "matched";
  return m;
}

// An evaluation of this population with the given assessments (put in unit-id order).
inline RiskEvaluation evaluation_of(const PopulationResult& population, std::vector<UnitRiskAssessment> units = {}) {
  RiskEvaluation e;
  e.engine_version = "audit-risk-engine-v3";
  // Copied from the population passed in, so the evaluation names the same population the test
  // selects from.
  e.population_fingerprint = population.population_fingerprint;
  e.risk_config_fingerprint = std::string(64, 'c');
  e.methodology_fingerprint = std::string(64, 'd');
  e.disclaimer = std::string(PROFESSIONAL_JUDGEMENT_DISCLAIMER);
  std::sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a.unit_id < b.unit_id; });
  e.unit_assessments = std::move(units);
  return e;
}

}  // namespace ledvik::sample_planning::selection_fixture
