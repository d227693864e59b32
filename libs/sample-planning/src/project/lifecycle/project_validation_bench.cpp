// Validating the storage benchmark's project: a 300,000-row accepted import
// (by default), its population of line units, and a finalised snapshot of a
// 5,000-item sample. In one run, each step in a child forked after the
// project is made:
//   compact  one compact write of the project (serialize_audit_project);
//   warm     validate_project_document of a document already validated;
//   cold     the same with the cache empty;
//   next     warm, in a scope, after a scope of an earlier command's that
//            validated it (the digest states the earlier one carried on);
//   event    in one scope, warm, then an export's history event appended
//            and the changed document validated (an export's reply);
//   engine   the engine work a cold validation repeats, alone: two
//            population builds (the project's and the snapshot's) and three
//            selection runs (the project's preview, the snapshot's preview and
//            the regeneration inside the sample-run check).
// Reported: warm / compact and cold / engine.
//
//   build/bin/project_validation_bench [rows] [sample size]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ledvik/sample_planning/project/history.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/finalise.hpp"
#include "ledvik/sample_planning/project/lifecycle/method.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "testing/generated_ledger.hpp"
#include "testing/step_measure.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::sample_planning;
using namespace ledvik::sample_planning::project;
using ledvik::sample_planning::testing::Measure;
using ledvik::sample_planning::testing::measure;

records::UtcInstant minute(std::int64_t n) { return records::UtcInstant{1740819600 + 60 * n, 0}; }

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "project_validation_bench: %s\n", what.c_str());
  std::exit(1);
}

template <class R>
void must(const R& result, const char* step) {
  if (!result) die(std::string(step) + ": " + result.error().message);
}

RiskConfig risk() {
  RiskConfig c;
  c.config_version = "audit-risk-config-ui-v1";
  c.methodology.audit_objective = "Occurrence of revenue";
  c.methodology.assertions = {"existence_and_occurrence"};
  c.methodology.assessed_risk_level = "high";
  c.methodology.risk_assessment_reason = "Cut-off pressure";
  c.methodology.materiality = "200000000";
  c.methodology.performance_materiality = "100000000";
  c.methodology.sample_size_basis = "Firm table";
  return c;
}

AuditProject make_project(std::uint32_t rows, std::uint64_t sample) {
  auto import = testing::generated_ledger_import({rows, 0, {}});
  if (!import) die("import: " + import.error().display());

  AuditProject p;
  p.project_id = "bench";
  p.details = {"GL 2025", "Revenue", "Occurrence of revenue", std::nullopt, std::string("revenue")};
  p.engagement.engagement_id = "eng-1";
  p.engagement.account_id = "acc-revenue";
  p.engagement.account_name = "Revenue";
  p.engagement.details.entity_name = "Acme (Pty) Ltd";
  p.engagement.details.financial_year_end = *Date::from_ymd(2025, 2, 28);
  // Materialities above every posting, so that the sample is the plan's draw.
  p.engagement.details.overall_materiality = *Decimal::parse("200000000");
  p.engagement.details.performance_materiality = *Decimal::parse("100000000");
  p.created_at = minute(0);
  p.last_modified_at = p.created_at;
  p.history.push_back({1, HistoryEventKind::Created, p.created_at, "Ana", 1, std::string(project_created_note),
                       std::nullopt, std::nullopt});
  must(refresh_history_fingerprint(p), "history");
  must(refresh_project_fingerprint(p), "state");
  must(apply_accepted_import(p, std::move(*import), "Ana", minute(1)), "accept");

  auto recon = testing::ledger_reconciliation(*p.accepted_import);
  if (!recon) die("reconciliation: " + recon.error());
  p.trial_balance_reconciliation = std::move(*recon);

  PopulationDefinition definition;
  definition.control_total = ControlTotalUnavailable{};
  definition.account_codes = {"4000"};
  must(apply_population(p, definition, "Ana", minute(2)), "population");
  plan::SamplingPlan plan;
  plan.plan_version = "audit-sampling-plan-ui-v1";
  plan.seed = std::string(64, '7');
  plan.algorithm = plan::SelectionAlgorithm::Sha256CounterFisherYatesV3;
  plan.method = plan::Random{sample};
  must(update_risk_and_plan(p, risk(), plan, "Ana", minute(3)), "risk and plan");
  must(create_current_preview(p, "Ana", minute(4)), "preview");
  must(finalise_selection(p, {"run-1", "Ana", finalisation_time_text(minute(5)), std::nullopt}, std::nullopt),
       "finalise");
  return p;
}

void report(const char* name, const Measure& m) {
  std::printf("%-8s %9.3f s  %9.1f MiB  %s\n", name, m.seconds, m.peak_mib, m.note);
}

}  // namespace

int main(int argc, char** argv) {
  const auto rows = static_cast<std::uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 300000);
  const std::uint64_t sample = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 5000;
  const AuditProject p = make_project(rows, sample);
  const auto& snapshot = p.finalised_snapshots.front();
  std::printf("project: %u rows, %zu units, %zu selected\n", rows, p.population->units.get().size(),
              snapshot.sample_run.selected_units.size());

  const Measure compact = measure([] {}, [&] {
    auto text = serialize_audit_project(p);
    return text ? std::to_string(text->size()) + " bytes" : text.error();
  });
  const Measure warm = measure([&] { (void)validate_project_document(p); },
                               [&] { return std::to_string(validate_project_document(p).size()) + " issues"; });
  const Measure next = measure(
      [&] {
        const KeptDigestScope earlier;
        (void)validate_project_document(p);
      },
      [&] {
        const KeptDigestScope scope;
        return std::to_string(validate_project_document(p).size()) + " issues";
      });
  AuditProject exported = p;
  const Measure event = measure(
      [&] { (void)validate_project_document(p); },
      [&] {
        const KeptDigestScope scope;
        (void)validate_project_document(exported);
        must(append_history_event(exported, HistoryEventKind::ExportGenerated, "Ana", minute(6), "Exported.",
                                  std::nullopt, exported.finalised_snapshots.back().sample_run.run_id),
             "export event");
        return std::to_string(validate_project_document(exported).size()) + " issues";
      });
  const Measure cold = measure([] {}, [&] {
    const auto issues = validate_project_document(p);
    return issues.empty() ? std::string("0 issues") : issues.front().code + " " + issues.front().message;
  });
  const Measure engine = measure([] {}, [&] {
    const auto& engines = project_engines();
    std::size_t units = 0;
    for (const auto* import : {&p.accepted_import->import, &snapshot.accepted_import.import}) {
      auto built = engines.build_population(*import, *p.population_definition);
      if (built) units += built->units.get().size();
    }
    std::size_t selected = 0;
    for (int run = 0; run < 3; ++run) {
      auto preview = engines.selection.preview(*p.population, *p.risk_config, *p.sampling_plan);
      if (preview) selected += (*preview)->selected_units.size();
    }
    return std::to_string(units) + " units, " + std::to_string(selected) + " selected";
  });
  report("compact", compact);
  report("warm", warm);
  report("next", next);
  report("event", event);
  report("cold", cold);
  report("engine", engine);
  std::printf("warm / compact = %.2f\nnext / compact = %.2f\ncold / engine  = %.2f\n", warm.seconds / compact.seconds,
              next.seconds / compact.seconds, cold.seconds / engine.seconds);
  return 0;
}
