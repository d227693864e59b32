// The paired finalisation as its command runs it, on a generated section of
// `rows` lines (four credits to each debit, 100,000 by default): the paired
// review for the staleness check and then the finalisation, against
//   rebuilt  the finalisation building each side's population again;
//   review   the finalisation taking each side's population from the review.
//   kept     the review's way inside one command's KeptDigestScope and
//            scope of kept population builds, as the command runs it: each
//            fact of an unchanged input proved once, each population built
//            once.
// Each step runs in a child forked after the project is made; its figures are
// the wall time and the resident peak above where the step started. All end
// in the same project (its fingerprint is printed). A way named after the
// rows runs that way alone (to profile it).
//
//   build/bin/paired_finalise_bench [rows] [rebuilt|review|kept]

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "lifecycle_fixture.hpp"
#include "testing/step_measure.hpp"

namespace sp = ledvik::sample_planning;
namespace pj = ledvik::sample_planning::project;
namespace lf = ledvik::sample_planning::project::lifecycle_fixture;
using ledvik::sample_planning::testing::measure;

int main(int argc, char** argv) {
  const std::uint32_t rows = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
  const std::string only = argc > 2 ? argv[2] : "";
  pj::AuditProject project = lf::new_project();
  if (!pj::apply_accepted_import(project, lf::ledger({rows - rows / 5, rows / 5, {}}), "Ana", lf::minute(1))) return 1;
  project.trial_balance_reconciliation = lf::reconciliation(project);
  const sp::PopulationDefinition debits = lf::definition(sp::SignScope::Debits);
  const sp::PopulationDefinition credits = lf::definition(sp::SignScope::Credits);
  const sp::RiskConfig risk = lf::risk();
  const sp::plan::SamplingPlan plan = lf::sampling_plan(25);

  const auto run = [&](bool from_review, bool kept) {
    return [&, from_review, kept]() -> std::string {
      std::optional<pj::KeptDigestScope> scope;
      std::optional<pj::KeptPopulationBuilds::Scope> builds;
      if (kept) {
        scope.emplace();
        builds.emplace(pj::kept_population_builds());
      }
      pj::AuditProject working = project;
      auto review = pj::preview_selection_pair(working, debits, credits, risk, plan, "Ana", lf::minute(5));
      if (!review) return "review: " + review.error().message;
      auto done = from_review ? pj::finalise_reviewed_pair(working, std::move(*review), debits, credits, risk, plan,
                                                           "R1", "Ana", lf::minute(5), std::nullopt)
                              : pj::finalise_selection_pair(working, debits, credits, risk, plan, "R1", "Ana",
                                                            lf::minute(5), std::nullopt);
      if (!done) return "finalise: " + done.error().message;
      return working.project_fingerprint.substr(0, 16);
    };
  };
  std::printf("paired finalisation of %u rows (review, then finalise):\n", rows);
  const struct {
    const char* name;
    bool from_review, kept;
  } ways[] = {{"rebuilt", false, false}, {"review", true, false}, {"kept", true, true}};
  double review_seconds = 0;
  for (const auto& way : ways) {
    if (!only.empty() && only != way.name) continue;
    const auto m = measure([] {}, run(way.from_review, way.kept));
    if (way.from_review && !way.kept) review_seconds = m.seconds;
    std::printf("  %-8s %7.2f s  peak %7.1f MiB  project %s\n", way.name, m.seconds, m.peak_mib, m.note);
    if (way.kept && m.seconds > 0 && review_seconds > 0) std::printf("  review / kept %.2f\n", review_seconds / m.seconds);
  }
  return 0;
}
