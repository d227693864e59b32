// The "save to Ledvik folder" step on the outputs of a journey through the
// real window: the engagement it saved (its finalised project) and the sample
// it saved to the Ledvik folder. Measured, alternately, each in a child
// process forked after the inputs are read (wall time, resident peak above the
// step's start):
//   evidence: audit_snapshot_evidence for each snapshot of the run, the
//             project as the page holds it, through the planner's dispatcher
//             and into the page's envelope, one after the other;
//   save:     save_audit_sample_to_ledvik_folder with the frame the page
//             sends, through the dispatcher, replacing the sample saved
//             before (as a second save from the window does);
//   baseline: a strict parse of the packet, its pretty text and an atomic
//             write of it and of the workbook.
//
//   build/bin/ledvik_folder_save_bench <kept folder> [rounds]
//   BENCH_ENGAGEMENT=known build/bin/ledvik_folder_save_bench <kept folder> [rounds]
//   BENCH_ONLY=save heaptrack build/bin/ledvik_folder_save_bench <kept folder>
//
// BENCH_ENGAGEMENT=known: the engagement is known to the process before the
// steps fork (read and hashed while a scope keeps digests, as the program's
// own load or save leaves it), so the save proves the packet against it
// without reading the file again, as in the long-running program.
//
// <kept folder> is what tests/browser/planner-journey-bench.mjs keeps with
// BENCH_KEEP: client/audit-engagement.json and client/audit-sample.v1.json
// beside client/audit-sample.v1.xlsx.
// Its packets are the files the program wrote, every object's members in
// name order; the page sends its members in the order it builds them, which
// tools/bench/page-order-packets makes of a kept folder.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/project/kept_file_digests.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/testing/step_measure.hpp"
#include "testing/journey_outputs.hpp"
#include "testing/planner_calls.hpp"

namespace fs = std::filesystem;
namespace sp = ledvik::sample_planning;
namespace ps = ledvik::sample_planner;
using ledvik::sample_planning::testing::measure;
using ledvik::sample_planning::testing::Measure;

namespace {

void put_u32(std::string& out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFFu);
}

// The frame the page's encodeSampleTransfer makes.
std::string sample_frame(std::string_view destination, std::string_view packet, std::string_view workbook) {
  std::string out = "LSP1";
  put_u32(out, static_cast<std::uint32_t>(destination.size()));
  put_u32(out, static_cast<std::uint32_t>(packet.size()));
  out.append(destination);
  out.append(packet);
  out.append(workbook);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ledvik_folder_save_bench <kept folder> [rounds]\n");
    return 2;
  }
  const fs::path kept = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  // A papers root of its own holding a copy of the client folder, and the
  // documents folder the save resolves it from.
  const fs::path out = fs::temp_directory_path() / ("ledvik-folder-save-bench-" + std::to_string(::getpid()));
  fs::remove_all(out);
  const fs::path client = out / "papers" / "engagements" / "Acme-Trading-2026-02-28";
  fs::create_directories(client.parent_path());
  fs::create_directories(out / "Documents");
  fs::copy(kept / "client", client, fs::copy_options::recursive);
  ::setenv("LEDVIK_PAPERS_ROOT", (out / "papers").c_str(), 1);
  ::setenv("XDG_DOCUMENTS_DIR", (out / "Documents").c_str(), 1);

  namespace t = ps::testing;
  const std::optional<sp::project::AuditProject> project = t::kept_finalised_project(client);
  // The run on show: the latest snapshot, or every snapshot of its pair.
  const auto& latest = project->finalised_snapshots.back();
  std::vector<std::string> run;
  for (const auto& snapshot : project->finalised_snapshots) {
    if (&snapshot == &latest || (latest.pair_id && snapshot.pair_id == latest.pair_id)) run.push_back(snapshot.snapshot_id);
  }

  if (const char* known = std::getenv("BENCH_ENGAGEMENT"); known != nullptr && std::string_view(known) == "known") {
    const fs::path document = client / "audit-engagement.json";
    {
      const sp::project::KeptFileDigestScope hashed;
      auto loaded = sp::engagement::load_engagement_document(
          document, [](const sp::project::AuditProject& p) { return sp::project::validate_project_document(p); });
      if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.error().c_str());
        return 1;
      }
    }
    if (!sp::engagement::find_known_engagement(document)) {
      std::fprintf(stderr, "the engagement is not known to the process after its load\n");
      return 1;
    }
    std::printf("engagement known to the process\n");
  }

  const std::string page_project = t::page_project(*project);
  const std::string packet_text = t::whole_file(client / "audit-sample.v1.json");
  const std::string workbook_text = t::whole_file(client / "audit-sample.v1.xlsx");
  const std::string frame = sample_frame("revenue", packet_text, workbook_text);
  std::printf("project as the page sends it %.1f MiB, %zu snapshots in the run; packet %.1f MiB, workbook %.1f MiB\n",
              static_cast<double>(page_project.size()) / 1048576.0, run.size(),
              static_cast<double>(packet_text.size()) / 1048576.0, static_cast<double>(workbook_text.size()) / 1048576.0);

  // The evidence command's steps, one at a time in this process.
  {
    const auto seconds = [](const auto& step) {
      const auto start = std::chrono::steady_clock::now();
      step();
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::printf("steps: validate_project_document %.3f s", seconds([&] { (void)sp::project::validate_project_document(*project); }));
    std::printf(", project_state_fingerprint %.3f s\n", seconds([&] { (void)sp::project::project_state_fingerprint(*project); }));
  }
  const auto evidence = [&] {
    return measure([] {},
                   [&]() -> std::string {
                     std::string note;
                     for (const std::string& id : run) {
                       note += (note.empty() ? "" : ", ") +
                               t::dispatched_into_envelope(
                                   "audit_snapshot_evidence",
                                   t::arguments({{"project", page_project}, {"snapshotId", t::json_text(id)}}));
                     }
                     return note;
                   });
  };
  const auto save = [&] {
    return measure([] {}, [&]() -> std::string {
      return t::dispatched_into_envelope("save_audit_sample_to_ledvik_folder", "{}",
                                         std::make_shared<const std::string>(frame));
    });
  };
  // BENCH_ONLY=save: the save alone, once, in this process, for a heap
  // profiler (heaptrack) to see what it holds at its peak.
  if (const char* only = std::getenv("BENCH_ONLY"); only != nullptr && std::string_view(only) == "save") {
    std::printf("%s\n", t::dispatched_into_envelope("save_audit_sample_to_ledvik_folder", "{}",
                                                     std::make_shared<const std::string>(frame)).c_str());
    fs::remove_all(out);
    return 0;
  }
  const fs::path written = out / "baseline";
  fs::create_directories(written);
  const auto baseline = [&] {
    return measure([] {}, [&] {
      return t::parse_and_write_pair(packet_text, workbook_text, written / "audit-sample.v1.json",
                                     written / "audit-sample.v1.xlsx");
    });
  };

  std::vector<double> e, s, b;
  for (int round = 0; round < rounds; ++round) {
    const Measure me = evidence();
    const Measure ms = save();
    const Measure mb = baseline();
    std::printf("round %d: evidence %.3f s (+%.0f MiB; %s); save %.3f s (+%.0f MiB; %s); parse and write %.3f s (+%.0f MiB)\n",
                round + 1, me.seconds, me.peak_mib, me.note, ms.seconds, ms.peak_mib, ms.note, mb.seconds, mb.peak_mib);
    e.push_back(me.seconds);
    s.push_back(ms.seconds);
    b.push_back(mb.seconds);
  }
  using ledvik::sample_planning::testing::median;
  std::printf("medians: evidence %.3f s, save %.3f s, parse and write %.3f s (save %.2fx it)\n", median(e), median(s),
              median(b), median(s) / median(b));
  fs::remove_all(out);
  return 0;
}
