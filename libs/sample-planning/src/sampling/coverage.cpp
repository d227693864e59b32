/*
 * Measures how much of a population a selection covers, by unit count and by absolute exposure,
 * and words the issues that accompany it. Ids are looked up in an index, their exposure texts are
 * parsed and added, and the totals go back out as canonical text. The coverage calculation first
 * takes the eligible, carved-out and residual totals and insists that the last two add up to the
 * first; percentages and per-category figures follow only after that. The issue list does not use
 * those figures: it is built from the population, risk, stratum and exclusion results, in a fixed
 * order.
 */
#include "ledvik/sample_planning/sampling/coverage.hpp"

#include <algorithm>
#include <set>

namespace ledvik::sample_planning::sampling {

namespace {

// The metric is stored as text, so it is parsed at each use and a malformed value surfaces as an
// error here.
Result<Decimal, SamplingError> exposure_of(const PopulationUnit& unit) {
  return decimal(unit.metrics.absolute_exposure);
}

bool has(const run::SelectedUnit& unit, run::SelectionCategory category) {
  return unit.categories.contains(category);
}

// Gathers the ids of the units that pass the test and leaves the lookup and the sum to
// category_coverage. The ids are views into the selected units, which outlive this call. Since
// each call filters afresh, a unit with two categories is counted under both.
Result<run::CategoryCoverage, SamplingError> coverage_where(std::span<const run::SelectedUnit> selected,
                                                            const UnitsById& units, auto&& keep) {
  std::vector<std::string_view> ids;
  for (const auto& unit : selected) {
    if (keep(unit)) ids.push_back(unit.unit_id);
  }
  return category_coverage(ids, units);
}

// Multiplies by 100 before dividing, so rounding to four places happens on the percentage itself:
// 1 of 3 becomes 100 / 3 and then "33.3333". A zero denominator has no percentage, and arithmetic
// that does not fit also gives nullopt instead of an error.
std::optional<std::string> percent_of(const Decimal& numerator, const Decimal& denominator) {
  if (denominator.is_zero()) return std::nullopt;
  auto scaled = numerator.rounded_mul(Decimal(100));
  if (!scaled) return std::nullopt;
  auto quotient = scaled->checked_div(denominator);
  if (!quotient) return std::nullopt;
  return canonical_decimal(quotient->round_dp(4, RoundingMode::HalfEven));
}

}  // namespace

// Sums the exposures of the listed units. The count is the length of the list, so an id listed
// twice is counted and added twice; callers pass each unit once. An empty list gives a count of 0
// and a sum of "0".
Result<run::CategoryCoverage, SamplingError> category_coverage(std::span<const std::string_view> unit_ids,
                                                               const UnitsById& units) {
  Decimal sum;
  for (const auto id : unit_ids) {
    const auto found = units.find(id);
    // An id outside the index means that the selection and the population do not belong together,
    // so the whole calculation stops instead of skipping the unit.
    if (found == units.end()) return fail(SamplingError::invalid_population("unknown unit in coverage"));
    auto exposure = exposure_of(*found->second);
    if (!exposure) return fail(std::move(exposure).error());
    auto next = sum.checked_add(*exposure);
    // A sum that no longer fits is reported with the exposure text of the unit that tipped it
    // over.
    if (!next) return fail(SamplingError::invalid_decimal(found->second->metrics.absolute_exposure));
    sum = *next;
  }
  return run::CategoryCoverage{static_cast<std::uint64_t>(unit_ids.size()), canonical_decimal(sum)};
}

// Both counts convert to decimals without parsing, so the one ordinary reason for an empty result
// is a denominator of 0, as with an empty population.
std::optional<std::string> percentage(std::uint64_t numerator, std::uint64_t denominator) {
  return percent_of(Decimal(numerator), Decimal(denominator));
}

// Keeps two outcomes apart: text that does not parse is an error, while a denominator of zero is a
// success holding no percentage. The numerator is parsed first, so its error wins when both are
// bad.
Result<std::optional<std::string>, SamplingError> decimal_percentage(std::string_view numerator,
                                                                     std::string_view denominator) {
  auto top = decimal(numerator);
  if (!top) return fail(std::move(top).error());
  auto bottom = decimal(denominator);
  if (!bottom) return fail(std::move(bottom).error());
  return percent_of(*top, *bottom);
}

Result<run::SelectionCoverage, SamplingError> coverage(const PopulationResult& population,
                                                       std::span<const run::SelectedUnit> selected,
                                                       std::span<const std::string> residual_unit_ids) {
  // Builds the id index for this one call. A caller that already has an index can use the other
  // overload and save the work.
  return coverage(population, units_by_id(population), selected, residual_unit_ids);
}

Result<run::SelectionCoverage, SamplingError> coverage(const PopulationResult& population, const UnitsById& units,
                                                       std::span<const run::SelectedUnit> selected,
                                                       std::span<const std::string> residual_unit_ids) {
  using C = run::SelectionCategory;
  run::SelectionCoverage out;
  std::vector<std::string_view> all;
  all.reserve(population.units->size());
  for (const auto& unit : population.units.get()) all.push_back(unit.unit_id);
  // The eligible total goes through the same lookup and sum as the parts, so the tie-out below
  // compares like with like.
  LEDVIK_TRY(out.eligible_population, category_coverage(all, units));
  // Counts the entries of the selection, so it is a count of unique units only if each unit
  // appears there once.
  LEDVIK_TRY(out.unique_selected, coverage_where(selected, units, [](const auto&) { return true; }));
  std::vector<std::string_view> residual(residual_unit_ids.begin(), residual_unit_ids.end());
  LEDVIK_TRY(out.residual_before_representative_selection, category_coverage(residual, units));
  // A unit with several of these categories is carved out once, because the three tests are joined
  // by "or". A unit that is only Representative is not carved out: it was drawn from the residual
  // and is still counted there. Adding it here would count it twice and break the tie-out.
  LEDVIK_TRY(out.carved_out, coverage_where(selected, units, [](const run::SelectedUnit& u) {
               return has(u, C::IndividuallySignificant) || has(u, C::RiskTargeted) ||
                      has(u, C::ManualAddition);
             }));

  const auto& eligible = out.eligible_population;
  const auto& carved = out.carved_out;
  const auto& rest = out.residual_before_representative_selection;
  // The last field starts as false and is settled below, once both sums have been compared.
  run::CarveOutTieOut tie{eligible.unit_count,  carved.unit_count,  rest.unit_count,
                          eligible.absolute_value, carved.absolute_value, rest.absolute_value, false};
  // The three sums are canonical texts this function wrote; they parse.
  const Decimal eligible_value = *decimal(eligible.absolute_value);
  // The addition is checked, and a sum that does not fit leaves this empty, which then counts as
  // not reconciled.
  const auto together = decimal(carved.absolute_value)->checked_add(*decimal(rest.absolute_value));
  // Both the count and the value have to agree. The value alone would miss a lost unit of zero
  // exposure, and the count alone would miss one unit standing in for another. For example, 1
  // carved-out unit of 1 and 2 residual units of 7 match 3 eligible units of 8.
  tie.reconciles = carved.unit_count + rest.unit_count == eligible.unit_count && together &&
                   *together == eligible_value;
  // No coverage is returned when the parts do not add up, so a result that comes back successfully
  // always has reconciles set to true.
  if (!tie.reconciles) {
    return fail(SamplingError::invalid_population(
        "Carve-out tie-out failed: " + std::to_string(carved.unit_count) + " carved-out units (" +
        carved.absolute_value + ") plus " + std::to_string(rest.unit_count) + " residual units (" +
        rest.absolute_value + ") do not equal the " + std::to_string(eligible.unit_count) + " eligible units (" +
        eligible.absolute_value + ")."));
  }
  out.carve_out_tie_out = std::move(tie);
  out.count_coverage_percent = percentage(out.unique_selected.unit_count, eligible.unit_count);
  // Can be empty where the count percentage is not: a population of units worth zero has a count
  // to divide by but no value.
  LEDVIK_TRY(out.value_coverage_percent,
             decimal_percentage(out.unique_selected.absolute_value, eligible.absolute_value));
  // The four category figures below may overlap and need not add up to the unique selection. A
  // unit that is individually significant, risk targeted and added by hand appears in three of
  // them.
  LEDVIK_TRY(out.individually_significant,
             coverage_where(selected, units, [](const auto& u) { return has(u, C::IndividuallySignificant); }));
  LEDVIK_TRY(out.risk_targeted,
             coverage_where(selected, units, [](const auto& u) { return has(u, C::RiskTargeted); }));
  LEDVIK_TRY(out.representative_selected,
             coverage_where(selected, units, [](const auto& u) { return has(u, C::Representative); }));
  LEDVIK_TRY(out.manual_additions,
             coverage_where(selected, units, [](const auto& u) { return has(u, C::ManualAddition); }));
  // Counts units and not extra categories, so a unit with three categories adds 1.
  out.overlap_unit_count = static_cast<std::uint64_t>(
      std::count_if(selected.begin(), selected.end(), [](const auto& u) { return u.categories.size() > 1; }));
  return out;
}

// ---- Issues ------------------------------------------------------------------------------

std::vector<run::SelectionIssue> selection_issues(const PopulationResult& population,
                                                  const RiskEvaluation& evaluation,
                                                  std::span<const run::StratumOutcome> strata,
                                                  const run::SelectionExclusions& exclusions,
                                                  const std::optional<run::MaterialStratum>& material_stratum) {
  using Code = run::SelectionIssueCode;
  // The order of the blocks below is the order of the issues in the result, and the tests compare
  // it position by position.
  std::vector<run::SelectionIssue> issues;
  auto add = [&](Code code, std::string message, std::vector<std::string> affected = {}) {
    issues.push_back(run::SelectionIssue{code, std::move(message), std::move(affected)});
  };
  if (exclusions.structural_rows > 0) {
    add(Code::StructuralExclusionsPresent, std::to_string(exclusions.structural_rows) +
                                               " structurally excluded source rows remain visible in the "
                                               "population bridge.");
  }
  if (exclusions.user_excluded_rows > 0) {
    add(Code::UserExclusionsPresent, std::to_string(exclusions.user_excluded_rows) +
                                         " user-excluded source rows remain visible in the population bridge.");
  }
  if (exclusions.blocked_rows_not_admitted > 0) {
    add(Code::BlockedRowsNotAdmitted, std::to_string(exclusions.blocked_rows_not_admitted) +
                                          " blocked source rows were not admitted to sampling units.");
  }
  // Null unless the balance check holds the unbalanced alternative, so other outcomes add nothing.
  if (const auto* unbalanced = std::get_if<BalanceUnbalanced>(&population.balance_check)) {
    // A difference that does not parse is treated as zero, so the issue is still raised and reads
    // "Debits are ahead by 0". The sign picks the side and the amount is shown without it:
    // "-25.50" reads as credits ahead by 25.5.
    const Decimal difference = Decimal::parse(unbalanced->difference).value_or(Decimal());
    add(Code::FullGlUnbalanced, "This general ledger does not balance. " +
                                    std::string(difference.is_negative() ? "Credits" : "Debits") +
                                    " are ahead by " + canonical_decimal(difference.abs()) +
                                    ". Sampling continues with these postings.");
  }
  if (material_stratum) {
    const std::uint64_t units = material_stratum->unit_count;
    const std::uint64_t total = units + material_stratum->residual_unit_count;
    // Doubling avoids the rounding of an integer half, and the comparison is strict. 4 of 7 gives
    // 8 > 7 and raises the issue; 3 of 6 gives 6 > 6 and does not.
    if (total > 0 && 2 * units > total) {
      add(Code::MaterialStratumDominatesPopulation,
          std::to_string(units) + " of " + std::to_string(total) + " entries reach performance materiality of " +
              material_stratum->performance_materiality +
              ", so most of this population is tested in full and only " +
              std::to_string(material_stratum->residual_unit_count) +
              " entries are left to sample. Check that the performance materiality is right for this section.");
    }
  }
  if (blocks_finalisation(population.control_total)) {
    add(Code::ControlTotalDifferenceUnresolved,
        "Control-total difference is unresolved and requires resolution or a documented firm-policy override "
        "before finalisation.");
  }
  // All incomplete rules share one issue. The text lists them in rule order, and an empty text
  // afterwards means there were none. The set merges the affected ids, so a unit that several
  // rules could not evaluate is named once and the ids come out sorted.
  std::string details;
  std::set<std::string> incomplete;
  for (const auto& summary : evaluation.rule_summaries) {
    const auto& c = summary.evaluation_coverage;
    if (!has_missing_required_values(c)) continue;
    if (!details.empty()) details += "; ";
    details += summary.rule.control.rule_id + ": " + std::to_string(c.partially_evaluated_unit_count) +
               " partially evaluated, " + std::to_string(c.unevaluable_unit_count) + " unevaluable";
    incomplete.insert(c.partially_evaluated_unit_ids.begin(), c.partially_evaluated_unit_ids.end());
    incomplete.insert(c.unevaluable_unit_ids.begin(), c.unevaluable_unit_ids.end());
  }
  if (!details.empty()) {
    add(Code::RiskRuleEvaluationIncomplete,
        "Some active risk rules could not fully evaluate all eligible units because required row values were "
        "blank or unavailable. Missing values were not treated as risk matches. Per-rule coverage: " +
            details + ".",
        std::vector<std::string>(incomplete.begin(), incomplete.end()));
  }
  for (const auto& outcome : strata) {
    // Each stratum that falls short gets its own issue, in the order of the strata. The affected
    // ids are the units that were selected, since the missing ones have no ids to give.
    if (outcome.shortfall == 0) continue;
    add(Code::StratumShortfall,
        "Stratum '" + outcome.name + "' requested " + std::to_string(outcome.requested_count) + " but only " +
            std::to_string(outcome.selected_count) + " were available; shortfall " +
            std::to_string(outcome.shortfall) + ".",
        outcome.selected_unit_ids);
  }
  if (!exclusions.unassigned_residual_units.empty()) {
    add(Code::UnassignedResidualUnits,
        std::to_string(exclusions.unassigned_residual_units.size()) +
            " residual units matched no explicit stratum and were not representative candidates.",
        exclusions.unassigned_residual_units);
  }
  return issues;
}

}  // namespace ledvik::sample_planning::sampling
