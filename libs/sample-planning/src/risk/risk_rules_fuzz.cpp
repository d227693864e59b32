// Runs arbitrary risk configurations over arbitrary units: the text is one
// JSON object {"config": <risk configuration>, "units": [<population unit>...]}.
// Whatever reads is checked as a draft and, when that passes, every rule's
// coverage and matches are computed over the units (the integrity check is
// left out, since a fuzzed unit list cannot carry a matching fingerprint).
// A refusal is a value; only a crash, a hang or a broken promise (a match on
// no unit, two matches for one unit, coverage counts that do not add up) is
// a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/risk/risk_checks.hpp"
#include "risk/rule_kinds.hpp"

namespace sp = ledvik::sample_planning;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = ledvik::json::read_strict_json_value(text);
  if (!value) return 0;
  const ledvik::json::Value* config_value = value->find("config");
  const ledvik::json::Value* units_value = value->find("units");
  if (config_value == nullptr || units_value == nullptr || units_value->as_array() == nullptr) return 0;
  auto config = ledvik::records::read_record_from_value<sp::RiskConfig>(*config_value);
  if (!config) return 0;
  std::vector<sp::PopulationUnit> units;
  for (const ledvik::json::Value& u : *units_value->as_array()) {
    auto unit = sp::read_population_unit_from_value(u);
    if (!unit) return 0;
    units.push_back(std::move(unit).value());
  }
  if (!sp::validate_risk_config(*config)) return 0;
  sp::PopulationResult population;
  population.units = sp::SharedUnits(std::move(units));
  const auto prepared = sp::risk_kinds::prepare(population);
  for (const sp::RiskRuleConfig& rule : config->rules) {
    const auto coverage = sp::risk_kinds::coverage(prepared, rule.definition);
    if (coverage.fully_evaluated_unit_count + coverage.partially_evaluated_unit_count +
            coverage.unevaluable_unit_count != coverage.eligible_unit_count) {
      std::abort();
    }
    const auto matches = sp::risk_kinds::find_matches(prepared, rule.definition);
    if (!matches) continue;
    std::set<std::size_t> seen;
    for (const auto& m : *matches) {
      if (m.unit >= prepared.units.size() || !seen.insert(m.unit).second) std::abort();
    }
  }
  return 0;
}
