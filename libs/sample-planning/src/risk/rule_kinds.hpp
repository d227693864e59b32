#pragma once
// The fourteen rule kinds as the evaluation runs them: the population read
// once into parsed values, what each kind needs from a line (for coverage),
// and the matcher of each kind.
//
// Every decimal and date the rules may meet is parsed once, up front; a text
// that does not parse is kept as such and refused only when a rule meets it,
// so the refusal reported is the one a rule-by-rule, line-by-line reading
// meets first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/risk/risk_checks.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"

namespace ledvik::sample_planning::risk_kinds {

// A decimal or date text read once: absent, parsed, or not parseable.
template <class V>
struct Parsed {
  const std::string* text = nullptr;  // none: the value is absent
  bool valid = false;
  V value{};
  [[nodiscard]] bool present() const noexcept { return text != nullptr; }
};

struct PreparedLine {
  const PopulationLine* line = nullptr;
  const SourceIdentity* source_row = nullptr;  // sourceRowIdentity, else identity
  std::array<Parsed<Date>, 3> dates;           // by DateField
  Parsed<Decimal> signed_amount;
  Parsed<Decimal> absolute_amount;
};

struct PreparedUnit {
  const PopulationUnit* unit = nullptr;
  Parsed<Decimal> absolute_exposure;
  Parsed<Decimal> net_amount;
  std::size_t first_line = 0;  // into PreparedPopulation::lines
  std::size_t line_count = 0;
};

struct PreparedPopulation {
  std::vector<PreparedUnit> units;  // in population order
  std::vector<PreparedLine> lines;  // unit by unit, in line order
};

[[nodiscard]] PreparedPopulation prepare(const PopulationResult& population);

// The parsed value, or the refusal naming its text.
[[nodiscard]] Result<Decimal, RiskError> decimal_of(const Parsed<Decimal>& value);
[[nodiscard]] Result<Date, RiskError> date_of(const Parsed<Date>& value);

// How many of the values a rule needs from each line the line has, and how
// many it needs (0: the kind needs nothing).
struct LinePresence {
  unsigned present = 0;
  unsigned needed = 0;
};
[[nodiscard]] LinePresence line_presence(const RiskRuleDefinition& definition,
                                         const PreparedLine& line);

// How completely the rule can see what it needs: per unit, fully evaluated
// (every line complete, or no lines), unevaluable (every line empty) or
// partially evaluated; the id lists in byte order.
[[nodiscard]] RiskRuleEvaluationCoverage coverage(const PreparedPopulation& population,
                                                  const RiskRuleDefinition& definition);

// One unit's match, as a matcher gives it.
struct UnitMatch {
  std::size_t unit = 0;  // into PreparedPopulation::units
  std::string reason;
  std::map<std::string, std::string> evidence;
  std::vector<SourceIdentity> affected_source_rows;
};

// The matches of one rule: at most one per unit; per-unit kinds in
// population order, the population kinds in the order they state.
[[nodiscard]] Result<std::vector<UnitMatch>, RiskError> find_matches(
    const PreparedPopulation& population, const RiskRuleDefinition& definition);

// The evaluation with the matches of each active rule found by `find`
// (evaluate_risk passes find_matches over the population read once); a
// benchmark's baseline passes its own.
using MatchFinder = std::function<Result<std::vector<UnitMatch>, RiskError>(
    const PreparedPopulation& population, const RiskRuleDefinition& definition)>;
[[nodiscard]] Result<RiskEvaluation, RiskError> evaluate_with(const PopulationResult& population,
                                                              const RiskConfig& config,
                                                              const MatchFinder& find);

// evaluate_with for a population its caller has already proved with
// validate_integrity (the preview proves it first and must not pay twice).
[[nodiscard]] Result<RiskEvaluation, RiskError> evaluate_proved(const PopulationResult& population,
                                                                const RiskConfig& config,
                                                                const MatchFinder& find);

// `start` plus the points of every match of the assessment, or
// RiskScoreOverflow for its unit past 2^64 - 1.
[[nodiscard]] Result<std::uint64_t, RiskError> total_score(const UnitRiskAssessment& assessment,
                                                          std::uint64_t start = 0);

// Trimmed, and lower-cased (with the final-sigma rule) unless case sensitive.
[[nodiscard]] std::string normalise_text(std::string_view text, bool case_sensitive);

}  // namespace ledvik::sample_planning::risk_kinds
