// The finalisation stage's own commands, through the planner's dispatcher and
// into the body the window sends the page, in the order the page sends them after "Finalise
// both sides": finalise_audit_selection_pair on the pair reviewed by
// preview_audit_selection_pair (run first, not measured), then
// audit_snapshot_evidence for each snapshot of the run, each sent the project
// the finalisation answered. A generated section of `rows` lines (four credits
// to each debit, 100,000 by default). Each round runs the sequence in a child
// forked after the project is made; per command: its wall time with the body
// the window makes of its answer (answer_body, also timed alone; an answer
// written as it is sent, written piece by piece as the window would) and the
// resident peak above the child's size when the sequence started; at the end
// the child's resident size with every answer let go (what the process keeps
// between stages). Medians over the rounds. With "again" the finalisation is
// sent once before the measured one, as a second call of the same request
// finds the process: the review's kept work taken by the first.
//
//   build/bin/finalise_stage_bench [rows] [rounds] [again]

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"
#include "ledvik/platform/shell/application.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"
#include "ledvik/sample_planning/testing/step_measure.hpp"
#include "testing/planner_calls.hpp"

namespace sp = ledvik::sample_planning;
namespace pt = ledvik::sample_planning::planner_testing;
namespace t = ledvik::sample_planner::testing;
using ledvik::sample_planning::testing::median;
using ledvik::sample_planning::testing::own_inherited_pages;
using ledvik::sample_planning::testing::status_kib;

namespace {

template <class T>
std::string record_json(const T& record) {
  ledvik::json::TextWriter out(ledvik::json::TextStyle::Compact);
  ledvik::records::write_record(out, record);
  return std::move(out).finish().value();
}

constexpr int steps = 3;  // the finalisation and the two sides' evidence
const char* const step_names[steps] = {"finalise_audit_selection_pair", "audit_snapshot_evidence (debits)",
                                       "audit_snapshot_evidence (credits)"};

struct Round {
  double seconds[steps] = {};  // the command and its body
  double body_seconds[steps] = {};  // the body alone (answer_body)
  double peak_mib[steps] = {};
  double answer_mib[steps] = {};
  double kept_mib = 0;  // resident above the start once every answer is let go
  bool ok = false;
  char note[160] = {};
};

// The call's answer as the window sends it to the page (answer_body), its
// time apart; the answer's start when the command refused.
struct Sent {
  bool ok = false;
  std::string json;       // the answer, when asked for
  std::size_t bytes = 0;  // the body's size
  double body_seconds = 0;
  std::string refusal;
};

Sent send(std::string name, std::string args, bool keep_json) {
  auto got = t::call_planner(std::move(name), std::move(args));
  Sent sent;
  sent.ok = got.ok;
  if (!got.ok) sent.refusal = got.json.substr(0, 120);
  if (keep_json && got.ok) sent.json = got.json;
  const auto began = std::chrono::steady_clock::now();
  auto body = ledvik::platform::answer_body(std::move(got));
  sent.bytes = body.lead.size() + body.body.size();
  if (body.rest) {
    // Written as it is sent: each piece as the window asks for it, into the
    // one buffer the window reuses.
    std::string piece;
    const std::uint64_t size = body.rest->size();
    std::uint64_t written = 0;
    while (written < size) {
      piece.clear();
      if (!body.rest->next(piece, ledvik::platform::answer_piece_bytes) || piece.empty()) {
        sent.ok = false;
        sent.refusal = "the answer was cut";
        break;
      }
      written += piece.size();
    }
    sent.bytes += static_cast<std::size_t>(written);
    body.rest.reset();
  }
  sent.body_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return sent;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t rows = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const bool again = argc > 3 && std::string(argv[3]) == "again";
  // Materiality above every amount, so that the random sample is the plan's
  // 25 units a side, as a real section's is, not every unit as a key item.
  sp::project::AuditProject project = pt::new_project();
  const auto materiality = *ledvik::Decimal::parse("50000000");
  const auto performance = *ledvik::Decimal::parse("30000000");
  project.engagement.details.overall_materiality = materiality;
  project.engagement.details.performance_materiality = performance;
  project.engagement.specific_materiality = performance;
  pt::reseal(project);
  if (!sp::project::apply_accepted_import(project, pt::ledger({rows - rows / 5, rows / 5, {}}), "Ana", pt::minute(1))) {
    return 1;
  }
  project.trial_balance_reconciliation = pt::reconciliation(project);
  sp::RiskConfig risk = pt::risk();
  risk.methodology.materiality = "50000000";
  risk.methodology.performance_materiality = "30000000";
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"project", t::page_project(project)},
      {"debitDefinition", record_json(pt::definition(sp::SignScope::Debits))},
      {"creditDefinition", record_json(pt::definition(sp::SignScope::Credits))},
      {"riskConfig", record_json(risk)},
      {"samplingPlan", record_json(pt::sampling_plan(25))}};
  std::printf("the finalisation stage on %u rows, %d rounds%s:\n", rows, rounds,
              again ? ", the finalisation sent a second time" : "");

  std::vector<Round> all;
  for (int round = 0; round < rounds; ++round) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      Round r;
      // The review the page made when it built both sides.
      auto preview = inputs;
      preview.emplace_back("actor", t::json_text("Ana"));
      std::string fingerprint;
      bool ok = false;
      {
        const Sent reviewed = send("preview_audit_selection_pair", t::arguments(preview), true);
        ok = reviewed.ok;
        if (ok) fingerprint = t::text_at(t::parsed(reviewed.json), {"reviewFingerprint"});
      }
      auto finalise = inputs;
      finalise.emplace_back("runId", t::json_text("R1"));
      finalise.emplace_back("actor", t::json_text("Ana"));
      finalise.emplace_back("firmPolicyOverride", "null");
      finalise.emplace_back("expectedReviewFingerprint", t::json_text(fingerprint));
      if (ok && again) ok = send("finalise_audit_selection_pair", t::arguments(finalise), false).ok;
      own_inherited_pages();
      const std::uint64_t start_kib = status_kib("VmRSS");
      std::vector<std::string> calls[steps];
      std::string page_project;
      std::vector<std::string> snapshot_ids;
      for (int step = 0; step < steps && ok; ++step) {
        std::string name = step == 0 ? "finalise_audit_selection_pair" : "audit_snapshot_evidence";
        std::string args = step == 0 ? t::arguments(finalise)
                                     : t::arguments({{"project", page_project},
                                                     {"snapshotId", t::json_text(snapshot_ids.at(step - 1))}});
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const auto began = std::chrono::steady_clock::now();
        const Sent sent = send(std::move(name), std::move(args), step == 0);
        r.seconds[step] = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        r.body_seconds[step] = sent.body_seconds;
        const std::uint64_t peak = status_kib("VmHWM");
        r.peak_mib[step] = static_cast<double>(peak > start_kib ? peak - start_kib : 0) / 1024.0;
        r.answer_mib[step] = static_cast<double>(sent.bytes) / 1048576.0;
        ok = sent.ok;
        if (!ok) std::snprintf(r.note, sizeof r.note, "%s refused: %s", step_names[step], sent.refusal.c_str());
        if (step == 0 && ok) {
          // The project as the page holds it after the reply.
          const ledvik::json::Value answer = t::parsed(sent.json);
          const ledvik::json::Value& held = t::member(answer, {"workspace", "project"});
          page_project = ledvik::json::to_compact_text(held).value();
          for (const char* side : {"0", "1"}) {
            snapshot_ids.push_back(t::text_at(held, {"finalisedSnapshots", side, "snapshotId"}));
          }
        }
      }
      page_project.clear();
      page_project.shrink_to_fit();
      const std::uint64_t at_rest = status_kib("VmRSS");
      r.kept_mib = static_cast<double>(at_rest > start_kib ? at_rest - start_kib : 0) / 1024.0;
      r.ok = ok;
      if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
      _exit(0);
    }
    close(fds[1]);
    Round r;
    if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) return 1;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!r.ok) {
      std::printf("  round %d: %s\n", round + 1, r.note);
      return 1;
    }
    std::printf("  round %d:", round + 1);
    for (int step = 0; step < steps; ++step) {
      std::printf(" %.2f s (body %.2f, +%.0f MiB)", r.seconds[step], r.body_seconds[step], r.peak_mib[step]);
    }
    std::printf("; kept +%.0f MiB\n", r.kept_mib);
    all.push_back(r);
  }
  std::printf("medians of %d:\n", rounds);
  for (int step = 0; step < steps; ++step) {
    std::vector<double> s, b, p;
    for (const Round& r : all) {
      s.push_back(r.seconds[step]);
      b.push_back(r.body_seconds[step]);
      p.push_back(r.peak_mib[step]);
    }
    std::printf("  %-34s %7.2f s (its body %5.2f s)  peak +%6.0f MiB  body %6.1f MiB\n", step_names[step], median(s),
                median(b), median(p), all.front().answer_mib[step]);
  }
  std::vector<double> kept;
  for (const Round& r : all) kept.push_back(r.kept_mib);
  std::printf("  resident after the stage, answers let go: +%.0f MiB\n", median(kept));
  return 0;
}
