// Benchmark (one run, not a test): taking in a two-sided sample packet of
// 100,000 selected items (50,000 a side) in a scratch papers root, each
// figure the median of five rounds, against its baselines in the same run:
//   - the intake of the picked JSON (adopt_sample_from_path, no packet
//     stored yet, and again replacing the stored copy) against
//     adopt_planner_sample of the bytes plus the strict read and
//     write_json_atomic of their value;
//   - the engagement folder's packet (adopt_sample_if_present) against
//     adopt_planner_sample of the bytes alone.
//
//   build/bin/sample_intake_bench
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audit_sample/adoption.hpp"
#include "audit_sample/testing/large_packet.hpp"
#include "engagement/engagement.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "routing/paper_kinds.hpp"
#include "storage/sample_intake.hpp"

namespace {

using namespace ledvik;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Per side, so the packet holds twice this number: 100,000 items.
constexpr int kItemsPerSide = 50000;

// Only `work` is timed; `before` resets the state outside the clock. A round that returns false
// ends the program, so a quick failure cannot pass for a fast result.
template <class Before, class Work>
double median_seconds(Before before, Work work) {
  std::vector<double> rounds;
  for (int r = 0; r < 5; ++r) {
    before();
    const auto start = Clock::now();
    if (!work()) {
      std::fprintf(stderr, "a round failed\n");
      std::exit(1);
    }
    rounds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(rounds.begin(), rounds.end());
  // The middle of five sorted rounds, so one slow or lucky round does not move the figure: 9, 10,
  // 11, 12 and 40 ms give 11.
  return rounds[2];
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // Binary mode keeps the bytes as they are, so the file has the length printed at the end.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "ledvik-intake-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name from here
  // on.
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path base = fs::canonical(pattern);
  const fs::path root = base / "papers";
  ::setenv("LEDVIK_PAPERS_ROOT", root.c_str(), 1);

  const std::string text = workpapers::testing::large_packet_text(kItemsPerSide);
  // This is not the kind's packet name, so adopt_sample_from_path reads it directly instead of
  // through read_handoff_pair. With no workbook picked, there is no read-back in the figures
  // either.
  const fs::path picked = base / "picked" / "selection.json";
  write_bytes(picked, text);
  const workpapers::HandoffContext context{base / "Documents", base / "data",
                                           workpapers::statement_kind_descriptor(workpapers::StatementKind::revenue)};
  // Client and year end must be those inside the packet, or `stored` would not be the file the
  // intake writes.
  const fs::path folder = papers::engagement_folder(root, "Acme (Pty) Ltd", "2025-02-28").value();
  const fs::path stored = folder / "audit-sample.v1.json";
  const auto nothing = [] {};
  // Removing a file that is not there is no error, so this works whether or not a copy was left.
  const auto no_stored = [&] { fs::remove(stored); };

  // An untimed first intake proves that the whole packet arrives and leaves the engagement folder
  // and its lock files in place, so no timed round pays for creating them.
  auto check = workpapers::adopt_sample_from_path(picked, context);
  if (!check || check->credits.size() + check->debits.size() != 2 * kItemsPerSide) {
    std::fprintf(stderr, "the packet was not taken in whole\n");
    return 1;
  }

  const double adopt_alone =
      median_seconds(nothing, [&] { return bool(workpapers::adopt_planner_sample(text, false, "revenue")); });
  // Does the intake's unavoidable work on the bytes in memory: adoption, strict read and atomic
  // write, without locks, folder search or hand-off.
  const double baseline = median_seconds(nothing, [&] {
    if (!workpapers::adopt_planner_sample(text, false, "revenue")) return false;
    auto value = json::read_strict_json_value(text);
    return value && bool(files::write_json_atomic(base / "baseline.json", *value));
  });
  const double first_intake =
      median_seconds(no_stored, [&] { return bool(workpapers::adopt_sample_from_path(picked, context)); });
  // Has to follow the rounds above: their last one leaves the stored copy that the first round
  // here replaces.
  const double replacing_intake =
      median_seconds(nothing, [&] { return bool(workpapers::adopt_sample_from_path(picked, context)); });

  workpapers::Engagement engagement;
  engagement.client_name = "Acme (Pty) Ltd";
  engagement.year_end = "2025-02-28";
  // Written before the rounds that run adopt_sample_if_present, which checks the engagement's
  // identity before it reads the packet. The intake rounds above ran without a stored engagement.
  write_bytes(folder / "engagement.json", records::to_compact_text(engagement).value());
  const double if_present = median_seconds(nothing, [&] {
    auto reply = workpapers::adopt_sample_if_present("Acme (Pty) Ltd", "2025-02-28", context);
    // An absent packet is also a successful reply, so has_value() is needed to keep an early exit
    // from being timed as a read.
    return reply && reply->has_value();
  });

  // Times are held in seconds and printed in milliseconds; a ratio of 1.50 means half as long
  // again as its baseline.
  std::printf("two-sided packet of %d items, %zu bytes\n", 2 * kItemsPerSide, text.size());
  std::printf("adopt_planner_sample + strict read + write_json_atomic (baseline): %.1f ms\n", baseline * 1000);
  std::printf("adopt_sample_from_path, nothing stored: %.1f ms (%.2f x baseline)\n", first_intake * 1000,
              first_intake / baseline);
  std::printf("adopt_sample_from_path, replacing the stored copy: %.1f ms (%.2f x baseline)\n",
              replacing_intake * 1000, replacing_intake / baseline);
  std::printf("adopt_planner_sample alone (baseline): %.1f ms\n", adopt_alone * 1000);
  std::printf("adopt_sample_if_present: %.1f ms (%.2f x adopt_planner_sample alone)\n", if_present * 1000,
              if_present / adopt_alone);
  fs::remove_all(base);
  return 0;
}
