#pragma once
// The checks a risk configuration passes before any rule is evaluated, and
// the one error of the whole risk side.
//
//   if (auto checked = validate_risk_config(config); !checked)      // a draft
//     report(checked.error().message);
//   LEDVIK_TRY_VOID(validate_risk_config(population, config));       // before evaluation
//
// The check goes in a fixed order and stops at the first refusal: the config
// version, the methodology's required texts, its assertions and amounts, then
// rule by rule the identity, the audit trail, the key-item behaviour, the
// parameters and, only with a population, the mapped fields an active rule
// needs. Blank means empty once Unicode white space is trimmed from both
// ends; nothing stored is trimmed or changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"

namespace ledvik::sample_planning {

// The risk evaluation's engine version, also the version name of the
// risk-configuration fingerprint.
inline constexpr std::string_view RISK_ENGINE_VERSION = "audit-risk-engine-v3";
// The version name of the methodology fingerprint.
inline constexpr std::string_view METHODOLOGY_INPUT_VERSION = "audit-methodology-input-v2";

// A refusal of the risk checks or of the evaluation. `message` is the text
// the user reads; the other members say what it is about.
struct RiskError {
  enum class Kind : std::uint8_t {
    InvalidPopulation,          // "Invalid population: {detail}"
    InvalidConfig,              // "Invalid risk configuration: {detail}" or
                                // "Invalid risk rule '{rule}': {detail}"
    MissingMappedField,         // detail: the field's variant name
    SelectionBehaviorConflict,  // a flag-only key-item rule
    InvalidRiskDecimal,         // detail: the text
    InvalidRiskDate,            // detail: the text
    Fingerprint,                // detail: the writer's message
    RiskScoreOverflow,          // detail: the unit id
    EngineFault,                // a broken invariant of the engine itself
  };
  Kind kind = Kind::InvalidConfig;
  std::optional<std::string> rule_id;
  std::string detail;
  std::string message;
  friend bool operator==(const RiskError&, const RiskError&) = default;

  [[nodiscard]] static RiskError invalid_population(std::string detail);
  [[nodiscard]] static RiskError invalid_config(std::string detail);
  [[nodiscard]] static RiskError invalid_rule(std::string rule_id, std::string detail);
  [[nodiscard]] static RiskError missing_mapped_field(std::string rule_id, const MappedField& field);
  [[nodiscard]] static RiskError selection_behavior_conflict(std::string rule_id);
  [[nodiscard]] static RiskError invalid_decimal(std::string_view text);
  [[nodiscard]] static RiskError invalid_date(std::string_view text);
  [[nodiscard]] static RiskError fingerprint(std::string detail);
  [[nodiscard]] static RiskError score_overflow(std::string unit_id);
  [[nodiscard]] static RiskError engine_fault(std::string detail);
};

// Without a population (a method draft): everything but the mapped fields.
[[nodiscard]] Result<void, RiskError> validate_risk_config(const RiskConfig& config);
// With a population: also every active rule's mapped fields.
[[nodiscard]] Result<void, RiskError> validate_risk_config(const PopulationResult& population,
                                                           const RiskConfig& config);

// One rule's parameters, by kind; refusals carry the rule id as stored.
[[nodiscard]] Result<void, RiskError> validate_rule_definition(const RiskRuleConfig& rule);

// The exact decimal of a canonical decimal text ("12.5"; never "12.50",
// "+12.5", "0.0", "012.5" or " 12.5"), or InvalidRiskDecimal with the text.
[[nodiscard]] Result<Decimal, RiskError> require_canonical_risk_decimal(std::string_view text);
// The calendar day of a "YYYY-MM-DD" text, or InvalidRiskDate with the text.
[[nodiscard]] Result<Date, RiskError> parse_risk_date(std::string_view text);

}  // namespace ledvik::sample_planning
