// The engagement save on the outputs of a journey through the real window:
// the engagement it saved to its Ledvik folder (finalised, its ledger sidecar
// and trial-balance readings beside it), copied into a fresh papers root and
// opened as the program opens it. Measured, alternately, each in a child
// process forked after the inputs are ready (wall time, resident peak above
// the step's start):
//   baseline: the file read, parsed strictly into a value, and the same bytes
//             written atomically beside it;
//   save:     the save command's body with the engagement's own path (the
//             shared-paper check, then the freezing save with its backup and
//             read-back) for the engagement one revision on, over the file as
//             this process last saved it (put back before the clock starts),
//             as the program saves each change.
//
//   build/bin/engagement_save_bench <kept folder> [rounds]
//
// <kept folder> is what tests/browser/planner-journey-bench.mjs keeps with
// BENCH_KEEP: client/audit-engagement.json with its sidecars and evidence.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/engagement_bodies.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "ledvik/sample_planning/storage/shared_client_paper.hpp"
#include "ledvik/sample_planning/testing/step_measure.hpp"

namespace fs = std::filesystem;
namespace sp = ledvik::sample_planning;
namespace eb = ledvik::sample_planner::engagement_bodies;
using ledvik::sample_planning::testing::measure;
using ledvik::sample_planning::testing::Measure;

namespace {

std::string saved_once(const fs::path& path, const eb::Engagement& engagement) {
  const sp::project::KeptDigestScope kept;
  if (auto refused = sp::storage::reject_shared_client_paper(path); !refused) return "refused: " + refused.error().message;
  auto saved = eb::save_engagement_file(path, engagement);
  if (!saved) return "refused: " + saved.error().message;
  // Saved over itself, the engagement stages no reading: any outcome is a refusal after the write.
  if (!saved->trial_balance_handoff.empty()) {
    const auto& outcome = saved->trial_balance_handoff.front();
    return "hand-off " + outcome.status + ": " + outcome.message;
  }
  return "saved";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: engagement_save_bench <kept folder> [rounds]\n");
    return 2;
  }
  const fs::path kept = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  const fs::path root = fs::temp_directory_path() / ("ledvik-save-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path folder = root / "engagements" / "Acme-Trading-2026-02-28";
  fs::create_directories(folder.parent_path());
  fs::copy(kept / "client", folder, fs::copy_options::recursive);
  const fs::path path = fs::canonical(folder) / "audit-engagement.json";

  auto opened = eb::open_engagement_file(path);
  if (!opened) {
    std::fprintf(stderr, "open: %s\n", opened.error().message.c_str());
    return 1;
  }
  const eb::Engagement& engagement = opened->engagement;
  const std::string first = saved_once(path, engagement);
  if (first != "saved") {
    std::fprintf(stderr, "first save: %s\n", first.c_str());
    return 1;
  }
  const std::string stored = *ledvik::platform::read_regular_file(path, sp::project::stored_document_limit);
  std::printf("%s: %.1f MiB\n", path.filename().c_str(), static_cast<double>(stored.size()) / 1048576.0);
  eb::Engagement changed = engagement;
  if (!sp::engagement::increment_engagement_revision(changed) || !sp::engagement::seal_engagement_fingerprint(changed)) {
    std::fprintf(stderr, "the engagement cannot be taken one revision on\n");
    return 1;
  }
  const auto put_back = [&] {
    if (!ledvik::files::write_file_atomic(path, stored)) std::abort();
  };

  const auto baseline = [&] {
    return measure([] {}, [&]() -> std::string {
      auto bytes = ledvik::platform::read_regular_file(path, sp::project::stored_document_limit);
      if (!bytes) return "unread";
      auto value = ledvik::json::read_strict_json_value(*bytes);
      if (!value) return "unparsed";
      auto written = ledvik::files::write_file_atomic(folder / "baseline-copy.json", *bytes);
      return written ? "read, parsed, written" : "unwritten";
    });
  };
  const auto save = [&] { return measure(put_back, [&] { return saved_once(path, changed); }); };

  (void)ledvik::sample_planning::testing::measure_paired(rounds, "strict parse + atomic write", baseline, "save", save);
  fs::remove_all(root);
  return 0;
}
