// The selection engine over a generated population of line units (1,000,000
// by default): time and peak memory of
//   walk       the monetary-unit interval walk (about 2,000 hits) over the
//              units in unit-id order, as the preview gives them, against
//   rescan     a naive walk that sums the cumulative amounts again from the
//              first unit for every hit (same hits, checked);
//   shuffle    select_unit_ids_v1 drawing 1,000 of every unit;
//   preview    preview_selection with a random draw of 1,000, beside
//   risk       the risk evaluation alone (it proves the population too), against
//   integrity  one validate_integrity of the same population;
// and the walk over a quarter of the units, for linearity. Each step runs
// in a child forked after the inputs are made (testing/step_measure.hpp).
//
//   build/bin/selection_bench [units] [rescan: 1 or 0]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../testing/step_measure.hpp"
#include "ledvik/sample_planning/mus/engine.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/risk/risk_evaluation.hpp"
#include "ledvik/sample_planning/sampling/draw.hpp"
#include "ledvik/sample_planning/sampling/preview.hpp"

namespace ledvik::sample_planning {
namespace {

using testing::Measure;
using testing::measure;

ImportedRow make_row(std::uint32_t n) {
  ImportedRow row;
  row.identity.workbook_fingerprint.hex = "9f3a51c2d4e6b8a0";
  row.identity.sheet_name = "GL";
  row.identity.original_row_number = n + 2;
  row.identity.normalized_row_id = "r" + std::to_string(n);
  const std::string amount = std::to_string(1 + n % 99991) + "." + std::to_string(10 + n % 90);
  row.normalized.dates = {{DateRole::Transaction, "2024-01-15"}};
  row.normalized.account_code = std::to_string(1000 + n % 50);
  row.normalized.journal_number = "J" + std::to_string(n);
  row.normalized.amount = NormalizedAmount{SignConvention::DebitPositive, amount, amount, amount, "0"};
  return row;
}

PopulationResult population_of(std::uint32_t count) {
  std::vector<ImportedRow> rows;
  rows.reserve(count);
  for (std::uint32_t n = 0; n < count; ++n) rows.push_back(make_row(n));
  ImportResult import;
  import.workbook_fingerprint = "9f3a51c2d4e6b8a0";
  import.sheet_name = "GL";
  import.header_row = 1;
  import.mapping_fingerprint = std::string(64, 'c');
  import.mapped_fields = {MappedField{MappedFieldKind::AccountCode, {}}, MappedField{MappedFieldKind::DebitAmount, {}}};
  import.requirements.sampling_unit = SamplingUnitKind::Line;
  import.rows = SharedRows(std::move(rows));
  PopulationDefinition definition;
  definition.sampling_unit = SamplingUnitKind::Line;
  definition.control_total = ControlTotalUnavailable{};
  auto built = build_population(import, definition);
  if (!built) {
    std::fprintf(stderr, "build failed: %s\n", built.error().message.c_str());
    std::abort();
  }
  return std::move(*built);
}

struct WalkInput {
  std::vector<mus::MusUnit> units;
  mus::MusPlan plan;
};

WalkInput walk_input(const PopulationResult& population, std::size_t count) {
  WalkInput in;
  Decimal total;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& unit = population.units.get()[i];
    const Decimal amount = *Decimal::parse(unit.metrics.absolute_exposure);
    in.units.push_back(mus::MusUnit{unit.unit_id, amount});
    total = *total.checked_add(amount);
  }
  // In unit-id order, as the preview hands the residual over.
  std::sort(in.units.begin(), in.units.end(),
            [](const mus::MusUnit& a, const mus::MusUnit& b) { return a.unit_id < b.unit_id; });
  // An interval of a 2,000th of the total: about 2,000 hits.
  in.plan.engine_version = std::string(mus::kMusPlanEngineVersion);
  in.plan.population_amount = total;
  in.plan.sampling_interval = *total.checked_div(Decimal(2000));
  in.plan.sample_size = 2000;
  return in;
}

const std::string kSeed(64, '5');

// Every hit found by summing from the first unit again.
std::string naive_walk(const WalkInput& in, const mus::MusSelection& reference) {
  std::uint64_t hits = 0;
  for (const auto& hit : reference.hits) {
    Decimal cumulative;
    std::size_t i = 0;
    for (; i < in.units.size(); ++i) {
      cumulative = *cumulative.checked_add(in.units[i].amount);
      if (!(cumulative < hit.monetary_unit)) break;
    }
    if (in.units[i].unit_id != hit.unit_id) std::abort();
    ++hits;
  }
  return std::to_string(hits) + " hits";
}

void report(const char* name, const Measure& m) {
  std::printf("%-10s %9.3f s  %8.1f MiB  %s\n", name, m.seconds, m.peak_mib, m.note);
}

void run_bench(std::uint32_t count, bool with_rescan) {
  const PopulationResult population = population_of(count);
  const WalkInput all = walk_input(population, population.units->size());
  const WalkInput quarter = walk_input(population, population.units->size() / 4);
  std::printf("units %zu, interval %s, seed %s\n", all.units.size(), all.plan.sampling_interval.to_text().c_str(),
              kSeed.c_str());

  auto walk_of = [](const WalkInput& in) {
    return [&in] {
      auto s = mus::select_mus_with(in.plan, in.units, kSeed, mus::MusSelectionRule::MinimumOne);
      if (!s) std::abort();
      return std::to_string(s->hits.size()) + " hits, " + std::to_string(s->selected_unit_ids.size()) + " units";
    };
  };
  const Measure walk = measure([] {}, walk_of(all));
  const Measure walk_quarter = measure([] {}, walk_of(quarter));
  report("walk", walk);
  report("walk/4", walk_quarter);
  std::printf("walk linearity: all units %.2fx the time of a quarter\n", walk.seconds / walk_quarter.seconds);
  if (with_rescan) {
    auto reference = mus::select_mus_with(all.plan, all.units, kSeed, mus::MusSelectionRule::MinimumOne);
    const Measure rescan = measure([] {}, [&] { return naive_walk(all, *reference); });
    report("rescan", rescan);
    std::printf("walk vs rescan: %.0fx faster\n", rescan.seconds / walk.seconds);
  }

  std::vector<std::string> ids;
  ids.reserve(population.units->size());
  for (const auto& unit : population.units.get()) ids.push_back(unit.unit_id);
  const Measure shuffle = measure([] {}, [&] {
    auto picked = sampling::select_unit_ids_v1(ids, 1000, kSeed, sampling::kRepresentativeDomain);
    if (!picked) std::abort();
    return std::to_string(picked->size()) + " drawn, first " + picked->front().substr(0, 12);
  });
  report("shuffle", shuffle);

  plan::SamplingPlan plan;
  plan.plan_version = "audit-sampling-plan-ui-v1";
  plan.seed = kSeed;
  plan.method = plan::Random{1000};
  RiskConfig risk;
  risk.config_version = "audit-risk-config-ui-v1";
  risk.methodology.audit_objective = "Existence";
  risk.methodology.assertions = {"existence"};
  risk.methodology.assessed_risk_level = "high";
  risk.methodology.risk_assessment_reason = "Revenue";
  risk.methodology.sample_size_basis = "Firm table";
  risk.methodology.performance_materiality = "99990";
  const Measure preview = measure([] {}, [&] {
    auto p = sampling::preview_selection(population, risk, plan);
    if (!p) {
      std::fprintf(stderr, "preview failed: %s\n", p.error().message.c_str());
      std::abort();
    }
    return std::to_string(p->selected_units.size()) + " selected, " + p->selection_fingerprint.substr(0, 12);
  });
  const Measure integrity = measure([] {}, [&] {
    if (!validate_integrity(population)) std::abort();
    return std::string("proved");
  });
  const Measure risk_only = measure([] {}, [&] {
    auto e = evaluate_risk(population, risk);
    if (!e) std::abort();
    return std::to_string(e->unit_assessments.size()) + " assessed";
  });
  report("preview", preview);
  report("risk", risk_only);
  report("integrity", integrity);
  std::printf("preview vs integrity: %.2fx\n", preview.seconds / integrity.seconds);
}

}  // namespace
}  // namespace ledvik::sample_planning

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto count = static_cast<std::uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000);
  const bool rescan = argc > 2 ? std::strtoul(argv[2], nullptr, 10) != 0 : true;
  ledvik::sample_planning::run_bench(count, rescan);
  return 0;
}
