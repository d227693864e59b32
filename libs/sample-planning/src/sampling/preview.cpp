/*
 * Builds the preview of an audit sample: which units are chosen, for what reasons, and how much of
 * the population they cover. preview_selection checks the population and the plan, evaluates the
 * risk rules and fingerprints the plan, then hands over to preview_from_evaluation. There risk
 * matches, manual additions and material units are tagged first, and select_from draws from the
 * residual, the units left over. A Working object, indexed by place in unit-id order, carries tags
 * and reasons through these steps until the selected units are assembled. The caller gets a whole
 * preview or an error, not a partial one.
 */
#include "ledvik/sample_planning/sampling/preview.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/sampling/coverage.hpp"
#include "ledvik/sample_planning/risk/risk_evaluation.hpp"
#include "ledvik/sample_planning/sampling/draw.hpp"
#include "ledvik/sample_planning/sampling/fingerprints.hpp"
#include "ledvik/sample_planning/sampling/timestamps.hpp"

#include "risk/rule_kinds.hpp"

namespace ledvik::sample_planning::sampling {

using run::SelectionCategory;
using run::SelectionReason;

// ---- Small helpers -------------------------------------------------------------------------

UnitsById units_by_id(const PopulationResult& population) {
  // The values point into the population's own units, so the population must outlive the map and
  // must not be changed while it is in use.
  UnitsById out;
  out.reserve(population.units->size());
  for (const auto& unit : population.units.get()) out.emplace(unit.unit_id, &unit);
  return out;
}

std::string canonical_decimal(const Decimal& value) { return decimal_text(value); }

// The error carries the text that failed to parse, so the message can show the stored amount and
// not just that parsing went wrong.
Result<Decimal, SamplingError> decimal(std::string_view text) {
  auto parsed = Decimal::parse(text);
  if (!parsed) return fail(SamplingError::invalid_decimal(text));
  return *parsed;
}

namespace {

bool blank(std::string_view text) { return ledvik::text::is_blank(text); }

// The trimmed text of a canonical decimal bound, or InvalidDecimal.
Result<Decimal, SamplingError> require_canonical_decimal(std::string_view text) {
  // Space around the bound is allowed, but the rest must equal what its parsed value prints as.
  // One amount therefore has one accepted spelling. The error quotes the text untrimmed, as the
  // plan holds it.
  const std::string_view trimmed = ledvik::text::trim_white_space(text);
  auto parsed = Decimal::parse(trimmed);
  if (!parsed || canonical_decimal(*parsed) != trimmed) return fail(SamplingError::invalid_decimal(text));
  return *parsed;
}

// A null population means a draft: ids, names and bounds are still checked, but the members of a
// named set cannot be looked up and pass unchecked.
Result<void, SamplingError> validate_stratum(const plan::StratumDefinition& stratum,
                                             const PopulationResult* population) {
  if (blank(stratum.stratum_id) || blank(stratum.name)) {
    return fail(SamplingError::invalid_plan("every stratum requires a non-blank id and name"));
  }
  if (const auto* band = std::get_if<plan::AmountBand>(&stratum.membership)) {
    std::optional<Decimal> minimum;
    std::optional<Decimal> maximum;
    if (band->minimum_inclusive) {
      LEDVIK_TRY(minimum, require_canonical_decimal(*band->minimum_inclusive));
    }
    if (band->maximum_exclusive) {
      LEDVIK_TRY(maximum, require_canonical_decimal(*band->maximum_exclusive));
    }
    // Membership compares absolute amounts, so a minimum of 0 is allowed but a maximum of 0 is
    // not: no absolute amount lies below 0, and the band would be empty.
    if ((minimum && minimum->is_negative()) || (maximum && !maximum->is_positive())) {
      return fail(SamplingError::invalid_plan("amount band '" + stratum.stratum_id +
                                              "' must use non-negative absolute bounds"));
    }
    // Equal bounds fail too. The maximum is exclusive, so a band from 1000 to 1000 could hold
    // nothing.
    if (minimum && maximum && !(*minimum < *maximum)) {
      return fail(SamplingError::invalid_plan("amount band '" + stratum.stratum_id +
                                              "' minimum must be below maximum"));
    }
    return ok();
  }
  // Amount bands have returned by now, which leaves the named set. A further kind of membership
  // would make std::get throw here, so it needs a branch of its own above.
  const auto& named = std::get<plan::NamedUnitSet>(stratum.membership);
  if (named.unit_ids.empty()) {
    return fail(SamplingError::invalid_plan("named stratum '" + stratum.stratum_id + "' has no units"));
  }
  if (population != nullptr) {
    const UnitsById units = units_by_id(*population);
    for (const auto& id : named.unit_ids) {
      if (!units.contains(id)) return fail(SamplingError::unknown_unit(id));
    }
  }
  return ok();
}

}  // namespace

// ---- The plan check --------------------------------------------------------------------------

Result<void, SamplingError> validate_plan_inputs(const plan::SamplingPlan& plan,
                                                 const PopulationResult* population) {
  if (blank(plan.plan_version)) return fail(SamplingError::invalid_plan("plan version is required"));
  // The decoded seed is dropped; the call is made for its failure, so that a bad seed is reported
  // before any drawing starts.
  LEDVIK_TRY_VOID(decode_seed(plan.seed));
  // Stays empty for a draft, and for a plan without manual additions, which saves building the
  // map. The unknown-unit check in the loop is skipped while it is empty.
  std::optional<UnitsById> units;
  if (population != nullptr && !plan.manual_additions.empty()) units = units_by_id(*population);
  // Holds views of the plan's own strings, which outlive this set. A second insert of the same id
  // fails, and that is how a duplicate is found.
  std::unordered_set<std::string_view> listed;
  for (const auto& addition : plan.manual_additions) {
    if (units && !units->contains(addition.unit_id)) return fail(SamplingError::unknown_unit(addition.unit_id));
    if (!listed.insert(addition.unit_id).second) {
      return fail(SamplingError::invalid_plan("manual unit '" + addition.unit_id + "' is listed more than once"));
    }
    // Checked in this order, so with both actor and reason blank the error names the actor. The
    // label pairs with a pointer to avoid copying the strings.
    const std::pair<const char*, const std::string*> required[] = {
        {"manual actor", &addition.actor}, {"manual reason", &addition.reason}, {"manual timestamp", &addition.added_at}};
    for (const auto& [label, value] : required) {
      if (blank(*value)) {
        return fail(SamplingError::invalid_plan(std::string(label) + " is required for unit '" + addition.unit_id + "'"));
      }
    }
    if (!is_rfc3339_with_offset(addition.added_at)) {
      return fail(SamplingError::invalid_plan("manual timestamp for '" + addition.unit_id + "' must be RFC 3339"));
    }
  }
  const auto* stratified = std::get_if<plan::Stratified>(&plan.method);
  if (stratified == nullptr) return ok();
  // Filled by the loop below and read again for the unassigned stratum, so that check has to come
  // after the loop.
  std::set<std::string_view> ids;
  for (const auto& stratum : stratified->strata) {
    LEDVIK_TRY_VOID(validate_stratum(stratum, population));
    if (!ids.insert(stratum.stratum_id).second) {
      return fail(SamplingError::invalid_plan("duplicate stratum id '" + stratum.stratum_id + "'"));
    }
  }
  if (const auto* extra = std::get_if<plan::SampleAsStratum>(&stratified->unassigned)) {
    if (blank(extra->stratum_id) || blank(extra->name)) {
      return fail(SamplingError::invalid_plan("unassigned stratum id and name are required"));
    }
    // The unassigned stratum is drawn and reported beside the explicit ones, and its id goes into
    // the draw with the seed, so it may not repeat one of theirs.
    if (ids.contains(extra->stratum_id)) {
      return fail(SamplingError::invalid_plan("unassigned stratum id '" + extra->stratum_id +
                                              "' duplicates an explicit stratum"));
    }
  }
  // Overlap is judged by the units present, not by comparing bounds. Bands 0 to 1000 and 500 to
  // 2000 pass if no unit lies from 500 up to 1000, while one unit of 700 fails the plan. A draft
  // has no units, so this is left for later.
  if (population != nullptr) {
    for (const auto& unit : population->units.get()) {
      std::vector<std::string> containing;
      for (const auto& stratum : stratified->strata) {
        if (stratum_contains(stratum, unit).value_or(false)) containing.push_back(stratum.stratum_id);
      }
      if (containing.size() > 1) return fail(SamplingError::overlapping_strata(unit.unit_id, containing));
    }
  }
  return ok();
}

Result<void, SamplingError> validate_plan(const plan::SamplingPlan& plan, const PopulationResult& population) {
  return validate_plan_inputs(plan, &population);
}

// Unknown unit ids and overlapping strata pass here, as both need a population. A plan accepted as
// a draft can still fail validate_plan.
Result<void, SamplingError> validate_draft_plan(const plan::SamplingPlan& plan) {
  return validate_plan_inputs(plan, nullptr);
}

// ---- Strata ---------------------------------------------------------------------------------

Result<bool, SamplingError> stratum_contains(const plan::StratumDefinition& stratum, const PopulationUnit& unit) {
  if (const auto* named = std::get_if<plan::NamedUnitSet>(&stratum.membership)) {
    return named->unit_ids.contains(unit.unit_id);
  }
  const auto& band = std::get<plan::AmountBand>(stratum.membership);
  LEDVIK_TRY(const Decimal exposure, decimal(unit.metrics.absolute_exposure));
  // The band is half open on the absolute amount: from 1000 to 5000, a unit of 1000 is in and one
  // of 5000 is out, so adjoining bands share no unit. Without a minimum the default Decimal is the
  // lower limit; without a maximum the band is open above.
  Decimal minimum;
  if (band.minimum_inclusive) {
    LEDVIK_TRY(minimum, decimal(ledvik::text::trim_white_space(*band.minimum_inclusive)));
  }
  if (exposure.abs() < minimum) return false;
  if (band.maximum_exclusive) {
    LEDVIK_TRY(const Decimal maximum, decimal(ledvik::text::trim_white_space(*band.maximum_exclusive)));
    if (!(exposure.abs() < maximum)) return false;
  }
  return true;
}

// Describes one stratum after its units are known. The caller passes the candidates as well as the
// selection, because the available count is taken before any choice.
Result<run::StratumOutcome, SamplingError> stratum_outcome(std::string_view stratum_id, std::string_view name,
                                                           std::span<const std::string> candidates,
                                                           std::uint64_t requested, std::vector<std::string> selected,
                                                           const UnitsById& units) {
  std::vector<std::string_view> ids(selected.begin(), selected.end());
  LEDVIK_TRY(const run::CategoryCoverage value, category_coverage(ids, units));
  run::StratumOutcome out;
  out.stratum_id = std::string(stratum_id);
  out.name = std::string(name);
  out.available_count = static_cast<std::uint64_t>(candidates.size());
  out.requested_count = requested;
  // Read before `selected` is moved into the outcome below, after which the vector can no longer
  // give its size.
  out.selected_count = static_cast<std::uint64_t>(selected.size());
  // The counts are unsigned, so subtracting without the test would wrap. 25 requested and 20
  // selected give 5; 3 requested and 3 selected give 0.
  out.shortfall = requested > out.selected_count ? requested - out.selected_count : 0;
  out.selected_unit_ids = std::move(selected);
  out.selected_absolute_value = value.absolute_value;
  return out;
}

// ---- Representative selection -------------------------------------------------------------------

namespace {

// Appends one stratum's draws and its outcome to `out`. Strata share the plan's seed and are told
// apart in the draw by their id, so renaming a stratum changes an input of its draw.
Result<void, SamplingError> draw_stratum(std::string_view stratum_id, std::string_view name,
                                         std::span<const std::string> candidates, std::uint64_t requested,
                                         std::string_view seed, const UnitsById& units,
                                         RepresentativeSelection& out) {
  LEDVIK_TRY(auto picked, select_unit_ids_v1(candidates, requested, seed, stratum_id));
  // Draw numbers start at 1 and restart for each stratum. They are recorded before `picked` is
  // moved into the outcome.
  for (std::size_t i = 0; i < picked.size(); ++i) {
    out.draws.push_back(RandomDraw{picked[i], std::string(stratum_id), static_cast<std::uint64_t>(i) + 1});
  }
  LEDVIK_TRY(auto outcome, stratum_outcome(stratum_id, name, candidates, requested, std::move(picked), units));
  out.strata.push_back(std::move(outcome));
  return ok();
}

// Has one branch for each sampling method, and each of them leaves at least an outcome in
// `strata`. Monetary-unit sampling reports hits through mus_selection and adds no draws. The
// residual ids must be keys of `units`, where they are looked up to read amounts.
Result<RepresentativeSelection, SamplingError> select_from(const plan::SamplingPlan& plan,
                                                           std::span<const std::string> residual,
                                                           const UnitsById& units) {
  RepresentativeSelection out;
  const auto count = static_cast<std::uint64_t>(residual.size());
  // No seed is used: each residual unit is taken, numbered in the order given. Requested equals
  // available, so the shortfall is 0.
  if (std::holds_alternative<plan::EntirePopulation>(plan.method)) {
    for (std::size_t i = 0; i < residual.size(); ++i) {
      out.draws.push_back(RandomDraw{residual[i], std::string(kEntirePopulationStratumId),
                                     static_cast<std::uint64_t>(i) + 1});
    }
    LEDVIK_TRY(auto outcome, stratum_outcome(kEntirePopulationStratumId, kEntirePopulationStratumName, residual,
                                             count, std::vector<std::string>(residual.begin(), residual.end()),
                                             units));
    out.strata.push_back(std::move(outcome));
  } else if (std::holds_alternative<plan::MaterialEntriesOnly>(plan.method)) {
    // Nothing is drawn. The residual still counts as available, but 0 are requested: 40 leftover
    // units give available 40, selected 0 and shortfall 0.
    LEDVIK_TRY(auto outcome,
               stratum_outcome(kMaterialEntriesStratumId, kMaterialEntriesStratumName, residual, 0, {}, units));
    out.strata.push_back(std::move(outcome));
  } else if (const auto* random = std::get_if<plan::Random>(&plan.method)) {
    // The whole residual forms a single stratum, with a fixed domain name in place of a stratum id
    // from the plan.
    LEDVIK_TRY_VOID(draw_stratum(kRepresentativeDomain, kRepresentativeStratumName, residual,
                                 random->requested_size, plan.seed, units, out));
  } else if (const auto* stratified = std::get_if<plan::Stratified>(&plan.method)) {
    // Runs parallel to the plan's strata: candidates[s] belongs to strata[s]. Ids keep the
    // residual's order within each list.
    std::vector<std::vector<std::string>> candidates(stratified->strata.size());
    std::vector<std::string> unassigned;
    for (const auto& id : residual) {
      const PopulationUnit& unit = *units.at(id);
      std::vector<std::size_t> containing;
      for (std::size_t s = 0; s < stratified->strata.size(); ++s) {
        if (stratum_contains(stratified->strata[s], unit).value_or(false)) containing.push_back(s);
      }
      // validate_plan looks for overlap too, but select_representative gets here without calling
      // it. Going on would give the unit to the first matching stratum and hide the conflict.
      if (containing.size() > 1) {
        std::vector<std::string> names;
        for (const auto s : containing) names.push_back(stratified->strata[s].stratum_id);
        return fail(SamplingError::overlapping_strata(id, names));
      }
      if (containing.empty()) {
        unassigned.push_back(id);
      } else {
        candidates[containing.front()].push_back(id);
      }
    }
    for (std::size_t s = 0; s < stratified->strata.size(); ++s) {
      const auto& stratum = stratified->strata[s];
      LEDVIK_TRY_VOID(draw_stratum(stratum.stratum_id, stratum.name, candidates[s], stratum.requested_size,
                                   plan.seed, units, out));
    }
    if (const auto* extra = std::get_if<plan::SampleAsStratum>(&stratified->unassigned)) {
      LEDVIK_TRY_VOID(draw_stratum(extra->stratum_id, extra->name, unassigned, extra->requested_size, plan.seed,
                                   units, out));
    } else {
      // These units are not sampled; preview_from_evaluation passes the list on in its exclusions.
      out.unassigned_residual_units = std::move(unassigned);
    }
    // Outcomes are reported by stratum id, so the order in which the plan lists its strata does
    // not show, in line with the plan fingerprint. The draws keep plan order and are later filed
    // under their units.
    std::stable_sort(out.strata.begin(), out.strata.end(),
                     [](const auto& a, const auto& b) { return a.stratum_id < b.stratum_id; });
  } else {
    // The last remaining method. A new alternative in the plan would arrive here and make std::get
    // throw, so it needs its own branch above.
    const auto& judgement = std::get<plan::MonetaryUnitSampling>(plan.method).judgement;
    const auto rule = mus::mus_rule(plan.algorithm);
    std::vector<mus::MusUnit> candidates;
    Decimal total;
    for (const auto& id : residual) {
      LEDVIK_TRY(const Decimal exposure, decimal(units.at(id)->metrics.absolute_exposure));
      // A unit with no positive amount has no monetary unit that could be hit, so it is listed as
      // unassigned and stays out of the total.
      if (!exposure.is_positive()) {
        out.unassigned_residual_units.push_back(id);
        continue;
      }
      candidates.push_back(mus::MusUnit{id, exposure});
      // Overflow of the running total is reported against the unit whose amount could not be
      // added.
      auto next = total.checked_add(exposure);
      if (!next) return fail(SamplingError::invalid_decimal(units.at(id)->metrics.absolute_exposure));
      total = *next;
    }
    mus::MusPlan derived;
    mus::MusSelection selection;
    // There is no total to plan a sample from. The factors are still worked out, so a bad
    // judgement is refused and the interval reported, while sample size and population amount keep
    // their initial values. The preview tests those two to explain why nothing was drawn.
    if (candidates.empty()) {
      auto factor = mus::factor(judgement);
      if (!factor) return fail(SamplingError::invalid_plan(factor.error().message));
      derived.engine_version = factor->engine_version;
      derived.policy_version = factor->policy_version;
      derived.assertion_factors = factor->assertion_factors;
      derived.overall_risk_factor = factor->overall_risk_factor;
      derived.specific_materiality = factor->specific_materiality;
      derived.sampling_interval = factor->sampling_interval;
      // No selection ran that could state its engine version, so it is chosen by the rule that
      // would have applied.
      selection.engine_version = std::string(rule == mus::MusSelectionRule::MinimumOne
                                                 ? mus::kMusMinimumOneEngineVersion
                                                 : mus::kMusPlanEngineVersion);
      selection.sampling_interval = factor->sampling_interval;
    } else {
      auto planned = mus::plan_for(judgement, total);
      if (!planned) return fail(SamplingError::invalid_plan(planned.error().message));
      derived = std::move(*planned);
      auto picked = mus::select_mus_with(derived, candidates, plan.seed, rule);
      if (!picked) return fail(SamplingError::invalid_plan(picked.error().message));
      selection = std::move(*picked);
    }
    LEDVIK_TRY(auto outcome, stratum_outcome(kMonetaryUnitStratumId, kMonetaryUnitStratumName, residual,
                                             derived.sample_size, selection.selected_unit_ids, units));
    const auto hits = static_cast<std::uint64_t>(selection.hits.size());
    // Replaces the shortfall stratum_outcome worked out from units, because one large unit can
    // take several hits. With a sample size of 10 and 10 hits on 8 units, counting units would
    // report 2 missing; counting hits gives 0.
    outcome.shortfall = derived.sample_size > hits ? derived.sample_size - hits : 0;
    out.strata.push_back(std::move(outcome));
    out.mus_plan = std::move(derived);
    out.mus_selection = std::move(selection);
  }
  return out;
}

}  // namespace

// For callers that bring their own residual. preview_from_evaluation calls select_from directly,
// since it already has the id map that is built anew here.
Result<RepresentativeSelection, SamplingError> select_representative(const PopulationResult& population,
                                                                     const plan::SamplingPlan& plan,
                                                                     std::span<const std::string> residual_unit_ids) {
  return select_from(plan, residual_unit_ids, units_by_id(population));
}

// ---- Reasons ---------------------------------------------------------------------------------

void append_rule_reasons(std::vector<SelectionReason>& reasons, std::span<const RuleMatch> matches) {
  for (const auto& match : matches) {
    // A rule counts as present by its id alone, whatever else the match holds. A unit hit in three
    // intervals passes through here three times and still lists the rule once.
    const bool present = std::any_of(reasons.begin(), reasons.end(), [&](const SelectionReason& reason) {
      const auto* rule = std::get_if<RiskRuleReason>(&reason);
      return rule != nullptr && rule->matched.rule_id == match.rule_id;
    });
    if (!present) reasons.emplace_back(RiskRuleReason{match});
  }
}

// The set is ordered by enum value, so the first element is the category declared earliest.
// Reordering the enum would change the primary category of units with more than one. An empty set
// falls back to Representative.
SelectionCategory primary_category(const std::set<SelectionCategory>& categories) {
  return categories.empty() ? SelectionCategory::Representative : *categories.begin();
}

namespace {

// Rank decides first and text breaks ties within a rank. The text is a copy, so the key outlives
// the move of its reason.
struct ReasonKey {
  int rank = 0;
  std::string text;
};

// The visitor needs an overload for each kind of reason; a new kind does not compile until it is
// given a rank here.
ReasonKey reason_key(const SelectionReason& reason) {
  struct Visitor {
    ReasonKey operator()(const run::MaterialEntryReason&) const { return {0, {}}; }
    ReasonKey operator()(const RiskRuleReason& r) const { return {1, r.matched.rule_id}; }
    ReasonKey operator()(const run::RiskScoreThresholdReason&) const { return {2, {}}; }
    ReasonKey operator()(const run::RandomDrawReason& r) const { return {3, r.stratum_id}; }
    ReasonKey operator()(const plan::ManualAdditionReason& r) const { return {4, r.actor}; }
    ReasonKey operator()(const run::MonetaryUnitHitReason& r) const {
      // Text compares digit by digit, so 10 would come before 7. Padding with zeros to 20 digits,
      // the length of the largest 64-bit unsigned number, makes text order follow number order.
      std::string digits = std::to_string(r.interval_number);
      return {5, std::string(20 - digits.size(), '0') + digits};
    }
    // Shares rank 5 with the interval hits; its empty text would sort ahead of theirs.
    ReasonKey operator()(const run::MonetaryUnitMinimumOneReason&) const { return {5, {}}; }
    ReasonKey operator()(const run::EntirePopulationReason&) const { return {6, {}}; }
  };
  return std::visit(Visitor{}, reason);
}

}  // namespace

void sort_reasons(std::vector<SelectionReason>& reasons) {
  std::vector<std::pair<ReasonKey, SelectionReason>> keyed;
  keyed.reserve(reasons.size());
  // std::move is just a cast here. The key is complete before emplace_back builds the pair and
  // moves the reason, whichever argument is evaluated first.
  for (auto& reason : reasons) keyed.emplace_back(reason_key(reason), std::move(reason));
  // Stable, so reasons with equal rank and text stay in the order they were added.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first.rank != b.first.rank) return a.first.rank < b.first.rank;
    return a.first.text < b.first.text;
  });
  reasons.clear();
  for (auto& entry : keyed) reasons.push_back(std::move(entry.second));
}

// ---- The preview ---------------------------------------------------------------------------

Result<void, SamplingError> check_preview_inputs(const PopulationResult& population, const plan::SamplingPlan& plan) {
  // Integrity comes first, because the plan check looks units up in this population and reads
  // their amounts.
  if (auto proved = validate_integrity(population); !proved) {
    return fail(SamplingError::invalid_population(proved.error().message));
  }
  LEDVIK_TRY_VOID(validate_plan(plan, population));
  // One user-excluded or blocked row is enough to refuse the method. Structural exclusions do not
  // stop it; they are reported in the preview's exclusions.
  if (std::holds_alternative<plan::EntirePopulation>(plan.method) &&
      (population.bridge.user_exclusions.row_count > 0 || population.bridge.blocked_rows_not_admitted.row_count > 0)) {
    return fail(SamplingError::invalid_plan(
        "Entire population requires resolving user exclusions and blocked source rows first. Review the import "
        "decisions; excluded entries cannot be called full coverage."));
  }
  return ok();
}

namespace {

// An enum value of 2 becomes bit 4. The byte has room for eight categories; a value above 7 would
// be cut off by the cast.
constexpr std::uint8_t bit(SelectionCategory category) {
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(category));
}

// The working state of one preview: each unit by its place in unit-id order.
struct Working {
  // Index i means the same unit in `ordered`, `categories`, `carved_out` and `manual`, and is the
  // key of `reasons`. The pointers and views lead into the population, which must outlive this
  // object.
  std::vector<const PopulationUnit*> ordered;  // unit-id order
  UnitsById by_id;
  std::unordered_map<std::string_view, std::size_t> position;
  std::vector<std::uint8_t> categories;  // a bit per category
  // Sparse: a unit gets an entry when a step first asks for its reasons.
  std::unordered_map<std::size_t, std::vector<SelectionReason>> reasons;
  // Set for risk matches and material units. Manual additions have their own flag, since the
  // material step skips them and the residual leaves out both groups.
  std::vector<bool> carved_out;
  std::vector<bool> manual;

  explicit Working(const PopulationResult& population) : by_id(units_by_id(population)) {
    const auto& units = population.units.get();
    ordered.reserve(units.size());
    // unit_id_order yields indexes into the population's units. Loops over `ordered` therefore run
    // in unit-id order without sorting again.
    for (std::size_t at : unit_id_order(population)) ordered.push_back(&units[at]);
    position.reserve(ordered.size());
    for (std::size_t i = 0; i < ordered.size(); ++i) position.emplace(ordered[i]->unit_id, i);
    categories.assign(ordered.size(), 0);
    carved_out.assign(ordered.size(), false);
    manual.assign(ordered.size(), false);
  }
  void tag(std::size_t i, SelectionCategory category) { categories[i] |= bit(category); }
  // operator[] creates an empty list on first use, so callers can append straight away.
  std::vector<SelectionReason>& reasons_of(std::size_t i) { return reasons[i]; }
};

// Turns the bits back into an ordered set. A category missing from this list would be tagged but
// never shown, so a new one must be added here as well.
std::set<SelectionCategory> category_set(std::uint8_t bits) {
  std::set<SelectionCategory> out;
  for (auto c : {SelectionCategory::IndividuallySignificant, SelectionCategory::RiskTargeted,
                 SelectionCategory::Representative, SelectionCategory::ManualAddition}) {
    if ((bits & bit(c)) != 0) out.insert(c);
  }
  return out;
}

// The sum is replaced after both the parse and the addition succeed; on failure it keeps its old
// value.
Result<void, SamplingError> add_to(Decimal& sum, std::string_view text) {
  LEDVIK_TRY(const Decimal value, decimal(text));
  auto next = sum.checked_add(value);
  if (!next) return fail(SamplingError::invalid_decimal(text));
  sum = *next;
  return ok();
}

// Groups units by account. The map keeps the rows in code order, and units that cannot be put
// under one account share a final row without a code.
Result<std::vector<run::AccountSampleSummary>, SamplingError> account_summaries(const Working& w,
                                                                               bool threshold_in_force) {
  struct Sums {
    std::uint64_t units = 0;
    Decimal debits, credits;
    std::uint64_t material_units = 0;
    Decimal material_debits, material_credits;
  };
  std::map<std::string, Sums> by_account;
  std::optional<Sums> unattributed;
  for (std::size_t i = 0; i < w.ordered.size(); ++i) {
    const auto& metrics = w.ordered[i]->metrics;
    // A unit touching exactly one account goes to that account; one touching none or several goes
    // to the shared row, so it is counted once. Units on {4000} and {4000, 5000} give one unit
    // under 4000 and one unattributed. The shared row is created when first needed.
    Sums& row = metrics.accounts_affected.size() == 1 ? by_account[*metrics.accounts_affected.begin()]
                                                      : (unattributed ? *unattributed : unattributed.emplace());
    row.units += 1;
    LEDVIK_TRY_VOID(add_to(row.debits, metrics.gross_debits));
    LEDVIK_TRY_VOID(add_to(row.credits, metrics.gross_credits));
    if (threshold_in_force && (w.categories[i] & bit(SelectionCategory::IndividuallySignificant)) != 0) {
      row.material_units += 1;
      LEDVIK_TRY_VOID(add_to(row.material_debits, metrics.gross_debits));
      LEDVIK_TRY_VOID(add_to(row.material_credits, metrics.gross_credits));
    }
  }
  auto summary = [](std::optional<std::string> code, const Sums& s) {
    return run::AccountSampleSummary{std::move(code),        s.units,
                                     canonical_decimal(s.debits), canonical_decimal(s.credits),
                                     s.material_units,       canonical_decimal(s.material_debits),
                                     canonical_decimal(s.material_credits)};
  };
  std::vector<run::AccountSampleSummary> out;
  for (const auto& [code, sums] : by_account) out.push_back(summary(code, sums));
  if (unattributed) out.push_back(summary(std::nullopt, *unattributed));
  return out;
}

std::vector<RowIdentity> underlying_rows(const PopulationUnit& unit) {
  std::vector<RowIdentity> rows;
  rows.reserve(unit.underlying_lines.size());
  for (const auto& line : unit.underlying_lines) {
    // Prefers the source row named by the normalized line and falls back to the line's own
    // identity if there is none.
    rows.push_back(line.normalized->source_row_identity ? *line.normalized->source_row_identity : line.identity);
  }
  return rows;
}

}  // namespace

Result<run::SelectionPreview, SamplingError> preview_from_evaluation(const PopulationResult& population,
                                                                     const RiskConfig& risk_config,
                                                                     const plan::SamplingPlan& plan,
                                                                     RiskEvaluation evaluation,
                                                                     std::string sampling_plan_fingerprint) {
  // The evaluation is matched to units by id alone, so one made for another population could tag
  // the wrong units. Comparing fingerprints rules that out before any tagging.
  if (evaluation.population_fingerprint != population.population_fingerprint) {
    return fail(SamplingError::invalid_population("risk evaluation does not match population fingerprint"));
  }
  Working w(population);
  // Each unit's assessment, the first the evaluation gives for its id, looked
  // up once per selected unit.
  std::unordered_map<std::string_view, const UnitRiskAssessment*> assessment_by_id;
  // The map points into `evaluation`, which must therefore stay in place until the last lookup is
  // done.
  assessment_by_id.reserve(evaluation.unit_assessments.size());
  for (const auto& a : evaluation.unit_assessments) assessment_by_id.try_emplace(a.unit_id, &a);
  const auto assessment_of = [&](std::string_view unit_id) -> const UnitRiskAssessment* {
    const auto found = assessment_by_id.find(unit_id);
    return found == assessment_by_id.end() ? nullptr : found->second;
  };

  // Risk carve-outs, in the evaluation's order.
  for (const auto& assessment : evaluation.unit_assessments) {
    const auto found = w.position.find(assessment.unit_id);
    if (found == w.position.end()) continue;  // an evaluation of this population names only its units
    const std::size_t i = found->second;
    const bool key_item = std::any_of(assessment.matches.begin(), assessment.matches.end(), [](const auto& m) {
      return m.category == RiskMatchCategory::IndividuallySignificant;
    });
    const bool rule_targeted = std::any_of(assessment.matches.begin(), assessment.matches.end(),
                                           [](const auto& m) { return m.category == RiskMatchCategory::RiskTargeted; });
    // Applies when the plan sets a threshold, and reaching it is enough: a score of 50 against a
    // threshold of 50 is targeted, 49 is not.
    const bool score_targeted =
        plan.risk_score_target_threshold && assessment.total_score >= *plan.risk_score_target_threshold;
    // Units with no trigger get neither tag nor reasons and stay in the residual.
    if (!key_item && !rule_targeted && !score_targeted) continue;
    if (key_item) w.tag(i, SelectionCategory::IndividuallySignificant);
    if (rule_targeted || score_targeted) w.tag(i, SelectionCategory::RiskTargeted);
    // Keeps the unit out of the residual, so it is chosen for certain and cannot be drawn a second
    // time.
    w.carved_out[i] = true;
    auto& reasons = w.reasons_of(i);
    for (const auto& match : assessment.matches) reasons.emplace_back(RiskRuleReason{match});
    if (score_targeted) {
      reasons.emplace_back(run::RiskScoreThresholdReason{assessment.total_score, *plan.risk_score_target_threshold});
    }
  }

  // Manual additions, in unit-id order.
  std::vector<const plan::ManualAddition*> additions;
  for (const auto& addition : plan.manual_additions) additions.push_back(&addition);
  std::stable_sort(additions.begin(), additions.end(),
                   [](const auto* a, const auto* b) { return a->unit_id < b->unit_id; });
  for (const auto* addition : additions) {
    // Relies on the plan check having refused unknown ids; at() throws for an id the population
    // lacks.
    const std::size_t i = w.position.at(addition->unit_id);
    w.tag(i, SelectionCategory::ManualAddition);
    w.manual[i] = true;
    auto& reasons = w.reasons_of(i);
    reasons.emplace_back(plan::ManualAdditionReason{addition->actor, addition->reason, addition->added_at});
    // If the carve-out step tagged this unit, its rules are already listed, and
    // append_rule_reasons adds just those that are not.
    if (const auto* found = assessment_of(addition->unit_id)) append_rule_reasons(reasons, found->matches);
  }

  // Material units held out as certainty items.
  const bool material_only = std::holds_alternative<plan::MaterialEntriesOnly>(plan.method);
  // A plan for material entries alone needs the threshold whatever its algorithm; other methods
  // use it if the algorithm stratifies material units.
  const bool holds_material_out = stratifies_material_units(plan.algorithm) || material_only;
  std::optional<Decimal> threshold;
  std::uint64_t material_count = 0;
  Decimal material_total;
  if (holds_material_out) {
    const auto& stated = risk_config.methodology.performance_materiality;
    // A materiality that is absent, blank, zero or negative leaves no threshold. Most methods then
    // go on without a material stratum, but a plan for material entries alone has nothing to
    // select by and fails below.
    if (stated && !blank(*stated)) {
      LEDVIK_TRY(const Decimal value, decimal(ledvik::text::trim_white_space(*stated)));
      if (value.is_positive()) threshold = value;
    }
    if (threshold) {
      const std::string threshold_text = canonical_decimal(*threshold);
      for (std::size_t i = 0; i < w.ordered.size(); ++i) {
        // A manual addition is not counted as material, however large: at a threshold of 600, a
        // manual unit of 5000 gets no material reason and adds nothing to the material total.
        if (w.manual[i]) continue;
        const std::string& text = w.ordered[i]->metrics.absolute_exposure;
        LEDVIK_TRY(const Decimal exposure, decimal(text));
        // The threshold itself is included: at 600, a unit of 600 is held out and one of 599.99 is
        // not.
        if (exposure.abs() < *threshold) continue;
        // Units carved out by a risk rule are counted as well, since manual ones alone are
        // skipped; such a unit carries its rule reasons and the material reason.
        ++material_count;
        auto next = material_total.checked_add(exposure);
        if (!next) return fail(SamplingError::invalid_decimal(text));
        material_total = *next;
        w.tag(i, SelectionCategory::IndividuallySignificant);
        w.reasons_of(i).emplace_back(run::MaterialEntryReason{canonical_decimal(exposure), threshold_text});
        w.carved_out[i] = true;
      }
    } else if (material_only) {
      return fail(SamplingError::invalid_plan("Only material entries needs performance materiality greater than zero."));
    }
  }

  // The residual.
  std::vector<std::string> residual;
  Decimal residual_total;
  // Must follow the risk, manual and material steps, as it reads the flags they set. The ids come
  // out in unit-id order, and that is the order the draw receives.
  for (std::size_t i = 0; i < w.ordered.size(); ++i) {
    if (w.carved_out[i] || w.manual[i]) continue;
    residual.push_back(w.ordered[i]->unit_id);
  }

  std::vector<run::AccountSampleSummary> summaries;
  if (holds_material_out) {
    // Reads the tags, so it has to wait until the material units are marked.
    LEDVIK_TRY(summaries, account_summaries(w, threshold.has_value()));
  }
  std::optional<run::MaterialStratum> material_stratum;
  if (threshold) {
    // Summed here because it is reported just beside a threshold; without one the parsing is
    // skipped.
    for (const auto& id : residual) LEDVIK_TRY_VOID(add_to(residual_total, w.by_id.at(id)->metrics.absolute_exposure));
    material_stratum = run::MaterialStratum{canonical_decimal(*threshold), material_count,
                                            canonical_decimal(material_total),
                                            static_cast<std::uint64_t>(residual.size()),
                                            canonical_decimal(residual_total)};
  }

  // Uses the map in `w`, which select_representative would build a second time.
  LEDVIK_TRY(RepresentativeSelection representative, select_from(plan, residual, w.by_id));

  // Draw reasons, in draw order.
  const bool entire = std::holds_alternative<plan::EntirePopulation>(plan.method);
  const std::string version(selection_algorithm_version(plan.algorithm));
  for (const auto& draw : representative.draws) {
    const std::size_t i = w.position.at(draw.unit_id);
    w.tag(i, SelectionCategory::Representative);
    auto& reasons = w.reasons_of(i);
    // The whole residual was taken without chance, so naming an algorithm and a draw number would
    // misstate how the unit was chosen.
    if (entire) {
      reasons.emplace_back(run::EntirePopulationReason{});
    } else {
      reasons.emplace_back(run::RandomDrawReason{version, draw.stratum_id, draw.draw_index});
    }
    if (const auto* found = assessment_of(draw.unit_id)) append_rule_reasons(reasons, found->matches);
  }
  // Monetary-unit reasons, one per hit.
  if (representative.mus_selection) {
    const auto& selection = *representative.mus_selection;
    // The views point into `selection`, which refers to `representative`; that must not be moved
    // from before this block ends.
    const std::set<std::string_view> certain(selection.certain_unit_ids.begin(), selection.certain_unit_ids.end());
    // A unit hit in several intervals gets a reason for each hit, and its rule reasons once.
    for (const auto& hit : selection.hits) {
      const std::size_t i = w.position.at(hit.unit_id);
      w.tag(i, SelectionCategory::Representative);
      auto& reasons = w.reasons_of(i);
      // A minimum-one draw has no interval hit to report, so its reason gives the population
      // amount, the interval and the cent drawn.
      if (selection.minimum_one) {
        const auto& draw = *selection.minimum_one;
        reasons.emplace_back(run::MonetaryUnitMinimumOneReason{
            canonical_decimal(draw.population_amount), canonical_decimal(draw.sampling_interval),
            draw.population_cents, draw.drawn_cent, selection.engine_version});
      } else {
        reasons.emplace_back(run::MonetaryUnitHitReason{
            hit.interval_number, canonical_decimal(hit.monetary_unit),
            canonical_decimal(representative.mus_plan->sampling_interval), canonical_decimal(selection.random_start),
            certain.contains(hit.unit_id)});
      }
      if (const auto* found = assessment_of(hit.unit_id)) append_rule_reasons(reasons, found->matches);
    }
  }

  // Selected units, in unit-id order.
  std::vector<run::SelectedUnit> selected;
  for (std::size_t i = 0; i < w.ordered.size(); ++i) {
    // No bit set means no step chose the unit. Each step above that chooses a unit also tags it,
    // and a new one must do the same for its units to appear.
    if (w.categories[i] == 0) continue;
    const PopulationUnit& unit = *w.ordered[i];
    run::SelectedUnit out;
    out.unit_id = unit.unit_id;
    out.categories = category_set(w.categories[i]);
    out.primary_category = primary_category(out.categories);
    // Takes the list out of `w`, so nothing after this loop may read the reasons there.
    out.reasons = std::move(w.reasons_of(i));
    sort_reasons(out.reasons);
    out.absolute_exposure = unit.metrics.absolute_exposure;
    out.underlying_source_rows = underlying_rows(unit);
    selected.push_back(std::move(out));
  }

  LEDVIK_TRY(run::SelectionCoverage covered, coverage(population, w.by_id, selected, residual));
  run::SelectionExclusions exclusions{population.bridge.structural_exclusions.row_count,
                                      population.bridge.user_exclusions.row_count,
                                      population.bridge.blocked_rows_not_admitted.row_count,
                                      representative.unassigned_residual_units};
  auto issues = selection_issues(population, evaluation, representative.strata, exclusions, material_stratum);
  // Both tests are needed to tell this case from a plan that merely has a small sample: the sample
  // size is 0 and there was no positive amount to sample from.
  if (representative.mus_plan && representative.mus_plan->sample_size == 0 &&
      representative.mus_plan->population_amount.is_zero()) {
    issues.push_back(run::SelectionIssue{
        run::SelectionIssueCode::NoPositiveResidualExposure,
        "No residual amount remains for monetary-unit sampling, so nothing further was selected and no item was "
        "invented.",
        representative.unassigned_residual_units});
  }
  // Computed on the finished list, after reasons are sorted, and before the list is moved into the
  // preview.
  auto fingerprint = run::selection_fingerprint(selected);
  if (!fingerprint) return fail(SamplingError::serialization(fingerprint.error()));

  run::SelectionPreview preview;
  preview.state = run::RunState::Preview;
  preview.sample_run_version = std::string(run::kSampleRunVersion);
  preview.import_version = population.import_version;
  preview.population_version = population.population_version;
  preview.risk_engine_version = evaluation.engine_version;
  preview.selection_engine_version = version;
  preview.population_fingerprint = population.population_fingerprint;
  preview.mapping_fingerprint = population.mapping_fingerprint;
  preview.import_decisions = population.decisions;
  // Both fingerprints come from the evaluation and not from risk_config, so the preview names the
  // configuration its matches were made with.
  preview.risk_config_fingerprint = evaluation.risk_config_fingerprint;
  preview.methodology_fingerprint = evaluation.methodology_fingerprint;
  preview.sampling_plan_fingerprint = std::move(sampling_plan_fingerprint);
  preview.selection_fingerprint = std::move(*fingerprint);
  preview.seed = plan.seed;
  preview.disclaimer = std::string(PROFESSIONAL_JUDGEMENT_DISCLAIMER);
  preview.coverage = std::move(covered);
  preview.mus_plan = std::move(representative.mus_plan);
  preview.material_stratum = std::move(material_stratum);
  preview.account_summaries = std::move(summaries);
  preview.selected_units = std::move(selected);
  preview.strata = std::move(representative.strata);
  preview.exclusions = std::move(exclusions);
  preview.issues = std::move(issues);
  // Moved last, because lines above still read its version and fingerprints and assessment_by_id
  // points into it.
  preview.risk_evaluation = std::move(evaluation);
  return preview;
}

Result<run::SelectionPreview, SamplingError> preview_selection(const PopulationResult& population,
                                                              const RiskConfig& risk_config,
                                                              const plan::SamplingPlan& plan) {
  // Has to run first: besides the proof, it refuses unknown manual units, on which the later
  // lookups by id depend.
  LEDVIK_TRY_VOID(check_preview_inputs(population, plan));
  // check_preview_inputs has proved the population; the evaluation does not prove it again.
  auto evaluation = risk_kinds::evaluate_proved(population, risk_config, risk_kinds::find_matches);
  if (!evaluation) return fail(SamplingError::risk(evaluation.error().message));
  // Taken from the plan as given and passed along, since preview_from_evaluation stores this value
  // without computing it.
  auto fingerprint = sampling_plan_fingerprint(plan);
  // The fingerprint's failure already reads "Cannot fingerprint selection: ...".
  if (!fingerprint) return fail(SamplingError{SamplingError::Kind::Serialization, fingerprint.error()});
  return preview_from_evaluation(population, risk_config, plan, std::move(*evaluation), std::move(*fingerprint));
}

}  // namespace ledvik::sample_planning::sampling
