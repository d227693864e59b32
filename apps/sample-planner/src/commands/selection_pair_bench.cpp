// The debit and credit review (preview_audit_selection_pair) through the
// dispatcher on a generated accepted and reconciled section of `rows` lines
// (four credits to each debit, 300,000 by default), against its native work:
//   library   preview_selection_pair alone on the decoded project, inside
//             the command's scopes of kept proofs, population builds and
//             units texts;
//   answer    the review's answer written (the command's own writer) from a
//             review made beforehand, its units texts still kept;
//   decode    the command's arguments read alone;
//   command   the whole call: the arguments read, the review made and its
//             answer written;
// and, with "steps", where the library's time goes for the larger side
// (the credits): the project validated, its population built, proved, its risk evaluated, its
// preview made (the population already proved) and its answer members
// written.
// Each step runs in a child forked after the inputs are made; its figures
// are the wall time and the resident peak above where the step started.
// Reported: each median of `repeats` (3 by default), the answer's size and
// command / (library + answer).
//
//   build/bin/selection_pair_bench [rows] [repeats] [command|library|answer|steps]
//     (a step named: that step alone, for profiling it)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commands/argument_kinds.hpp"
#include "commands/project_bodies.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/risk/risk_evaluation.hpp"
#include "ledvik/sample_planning/sampling/preview.hpp"
#include "ledvik/sample_planning/storage/plan_entry.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"
#include "ledvik/sample_planning/testing/step_measure.hpp"
#include "testing/planner_calls.hpp"

namespace {

namespace sp = ledvik::sample_planning;
namespace pj = ledvik::sample_planning::project;
namespace pt = ledvik::sample_planning::planner_testing;
namespace ps = ledvik::sample_planner;
using sp::testing::Measure;
using sp::testing::measure;

template <class T>
std::string record_json(const T& record) {
  return ledvik::records::to_compact_text(record).value();
}

struct Figures {
  std::vector<double> seconds;
  std::vector<double> mib;
  std::string note;
  void add(const Measure& m) {
    seconds.push_back(m.seconds);
    mib.push_back(m.peak_mib);
    note = m.note;
  }
  [[nodiscard]] double time() const { return sp::testing::median(seconds); }
  [[nodiscard]] double peak() const { return sp::testing::median(mib); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t rows = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 300000;
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string only = argc > 3 ? argv[3] : "";
  const pj::AuditProject project = pt::accepted({rows - rows / 5, rows / 5, {}});
  const sp::PopulationDefinition debits = pt::definition(sp::SignScope::Debits);
  const sp::PopulationDefinition credits = pt::definition(sp::SignScope::Credits);
  const sp::RiskConfig risk = pt::risk();
  const sp::plan::SamplingPlan plan = sp::storage::ensure_factor_policy(pt::sampling_plan(25));
  const std::string args = ps::testing::arguments({{"project", ps::testing::page_project(project)},
                                                   {"debitDefinition", record_json(debits)},
                                                   {"creditDefinition", record_json(credits)},
                                                   {"riskConfig", record_json(risk)},
                                                   {"samplingPlan", record_json(plan)},
                                                   {"actor", ps::testing::json_text("Ana")}});
  const auto review = [&] {
    const pj::KeptDigestScope kept;
    const pj::KeptPopulationBuilds::Scope builds(pj::kept_population_builds());
    const sp::BuiltUnitTexts::Scope texts(sp::built_unit_texts());
    auto made = pj::preview_selection_pair(project, debits, credits, risk, plan, "Ana", pt::minute(5));
    if (!made) {
      std::fprintf(stderr, "review: %s\n", made.error().message.c_str());
      std::exit(1);
    }
    return std::move(*made);
  };
  std::printf("debit and credit review of %u rows (%zu argument bytes), medians of %d:\n", rows, args.size(),
              repeats);
  Figures command, library, answer, decode;
  for (int round = 0; round < repeats; ++round) {
    if (only.empty() || only == "command") {
      command.add(measure([] {}, [&] {
        const auto got = ps::testing::call_planner("preview_audit_selection_pair", args);
        if (!got.ok) {
          std::fprintf(stderr, "command: %.300s\n", got.json.c_str());
          std::exit(1);
        }
        return std::to_string(got.json.size());
      }));
    }
    if (only.empty() || only == "library") {
      library.add(measure([] {}, [&] { return review().review_fingerprint.substr(0, 16); }));
    }
    if (only.empty() || only == "answer") {
      std::optional<pj::PairedReview> made;
      const sp::BuiltUnitTexts::Scope texts(sp::built_unit_texts());
      answer.add(measure([&] { made = review(); }, [&] {
        auto text = ps::pair_review_answer(*made, debits, credits);
        return text ? std::to_string(text->text().size()) : std::string("refused");
      }));
    }
    if (only.empty()) {
      const ledvik::platform::CommandCall call{"preview_audit_selection_pair", args,
                                               ledvik::platform::Responder([](ledvik::platform::BridgeAnswer) {})};
      decode.add(measure([] {}, [&] {
        auto decoded = ps::decode_arguments(ps::planner_command("preview_audit_selection_pair"), call);
        return std::string(decoded ? "read" : "refused");
      }));
    }
  }
  if (only == "steps") {
    const sp::ImportResult& import = project.accepted_import->import;
    const auto built = [&] {
      auto made = sp::build_population(import, credits);
      if (!made) std::exit(1);
      return std::move(*made);
    };
    std::optional<sp::PopulationResult> population;
    const auto prepare = [&] { population = built(); };
    const auto show = [](const char* name, const Measure& m) {
      std::printf("  %-10s %8.3f s  peak %8.1f MiB  (%s)\n", name, m.seconds, m.peak_mib, m.note);
    };
    show("validate", measure([] {}, [&] {
      const pj::KeptDigestScope kept;
      return std::to_string(pj::validate_project_document(project).size()) + " issues";
    }));
    show("build", measure([] {}, [&] { return std::to_string(built().units->size()) + " units"; }));
    show("integrity", measure(prepare, [&] { return std::string(sp::validate_integrity(*population) ? "sound" : "refused"); }));
    show("risk", measure(prepare, [&] {
      auto e = sp::evaluate_risk(*population, risk);
      return e ? std::to_string(e->unit_assessments.size()) + " assessed" : std::string("refused");
    }));
    show("preview", measure(prepare, [&] {
      const sp::ProvedPopulations::Scope proved(sp::proved_populations());
      if (!sp::validate_integrity(*population)) std::exit(1);
      const auto start = std::chrono::steady_clock::now();
      auto p = sp::sampling::preview_selection(*population, risk, plan);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      return p ? std::to_string(took.count()) + " s after proving" : std::string("refused");
    }));
    std::optional<sp::run::SelectionPreview> preview;
    show("write", measure([&] {
      prepare();
      preview = *sp::sampling::preview_selection(*population, risk, plan);
    }, [&] {
      ledvik::records::TextBuffer buffer;
      ledvik::records::CompactWriter<ledvik::records::TextBuffer> out(buffer);
      out.begin_array();
      ledvik::records::write_record(out, *population);
      const std::size_t population_bytes = buffer.bytes().size();
      ledvik::records::write_record(out, *preview);
      out.end_array();
      return std::to_string(population_bytes) + " + " + std::to_string(buffer.bytes().size() - population_bytes) + " bytes";
    }));
    return 0;
  }
  const auto line = [](const char* name, const Figures& f) {
    if (!f.seconds.empty()) std::printf("  %-8s %8.3f s  peak %8.1f MiB  (%s)\n", name, f.time(), f.peak(), f.note.c_str());
  };
  line("command", command);
  line("library", library);
  line("answer", answer);
  line("decode", decode);
  if (!command.seconds.empty() && !library.seconds.empty() && !answer.seconds.empty()) {
    std::printf("  command / (library + answer) %.2f\n", command.time() / (library.time() + answer.time()));
  }
  return 0;
}
