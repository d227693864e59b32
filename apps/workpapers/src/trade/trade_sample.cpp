/*
 * Draws a monetary-unit sample in one pass: the units are checked, their amounts summed into the
 * population, a plan made from that sum and the materiality, and the selection run on the plan.
 * The first failure ends the draw with its message.
 */
#include "trade/trade_sample.hpp"

#include <string>
#include <unordered_set>
#include <vector>

#include "ledvik/sample_planning/mus/engine.hpp"

namespace ledvik::workpapers {

namespace mus = sample_planning::mus;

namespace {

Result<void> refuse_sample(std::string_view message) { return fail(std::string(message)); }

// Ids must be non-empty and distinct, amounts positive with at most two places. `seen` holds views
// into the caller's ids, so nothing is copied.
Result<void> check_units(const std::vector<MusUnit>& units) {
  if (units.empty() || units.size() > mus_party_limit) return refuse_sample(mus_population_size_message);
  std::unordered_set<std::string_view> seen;
  seen.reserve(units.size());
  for (const MusUnit& unit : units) {
    // The scale is the places as written: "1.000" carries three.
    const bool exact = !unit.unit_id.empty() && seen.insert(unit.unit_id).second && unit.amount.is_positive() &&
                       unit.amount.scale() <= 2;
    if (!exact) return refuse_sample(mus_units_message);
  }
  return ok();
}

}  // namespace

Result<json::Value> draw_mus_sample(const MusRequest& request) {
  LEDVIK_TRY_VOID(check_units(request.units));
  // Exponent forms are accepted here too.
  auto materiality = Decimal::parse_with_exponent(request.specific_materiality);
  if (!materiality) return fail(std::string(mus_materiality_message));
  const mus::RiskFactorPolicy policy = mus::default_risk_factor_policy();

  Decimal population;
  std::vector<mus::MusUnit> units;
  units.reserve(request.units.size());
  for (const MusUnit& unit : request.units) {
    // The sum is checked at each step, so a total Decimal cannot hold is refused.
    auto sum = population.checked_add(unit.amount);
    if (!sum) return fail(std::string(mus_precision_message));
    population = *sum;
    units.push_back({unit.unit_id, unit.amount});
  }

  auto plan = mus::plan_mus(*materiality, population, request.judgements, policy);
  if (!plan) return fail(std::move(plan).error().message);
  // Tested before selecting, so an oversized plan never reaches the selection.
  if (plan->sample_size > mus_hit_limit) return fail(std::string(mus_too_many_hits_message));
  auto selection = mus::select_mus_with(*plan, units, request.seed, mus::MusSelectionRule::MinimumOne);
  if (!selection) return fail(std::move(selection).error().message);

  json::Object out;
  out.insert_or_assign("plan", records::record_to_value(*plan));
  out.insert_or_assign("selection", records::record_to_value(*selection));
  return json::Value(std::move(out));
}

Result<json::Value> draw_trade_sample(const json::Value& request) {
  // A request that cannot be read returns the record reader's own words, such as a missing field
  // `seed`.
  LEDVIK_TRY(MusRequest read, records::read_record_from_value<MusRequest>(request));
  return draw_mus_sample(read);
}

}  // namespace ledvik::workpapers
