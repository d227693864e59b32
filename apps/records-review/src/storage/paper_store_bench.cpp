// Benchmark (one run, not a test): save_paper of a stored paper holding a
// 250,000-row receipt (and 20,000 journal lines) over its previous save,
// against write_json_atomic of the same paper's stored value alone. The save
// also takes the locks, checks the engagement, reads and checks the stored
// paper, keeps it as the backup and builds the value it writes.
//
//   build/bin/paper_store_bench
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ledvik/core/files/atomic_write.hpp"
#include "model/bench_paper.hpp"
#include "storage/paper_store.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::records_review;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

template <class Work>
double seconds_of(Work work) {
  const auto start = Steady::now();
  work();
  return std::chrono::duration<double>(Steady::now() - start).count();
}

}  // namespace

int main() {
  char scratch[] = "/tmp/paper-store-bench-XXXXXX";
  if (::mkdtemp(scratch) == nullptr) return 1;
  const fs::path root = scratch;
  const fs::path folder = root / "engagements" / "Acme-2025-02-28";
  if (!files::write_file_atomic(folder / "engagement.json", R"({"clientName":"Acme","yearEnd":"2025-02-28"})")) {
    return 1;
  }
  auto read = parse_records_paper_json(bench_paper_text());
  if (!read) {
    std::fprintf(stderr, "%s\n", read.error().c_str());
    return 1;
  }
  Paper paper = std::move(read).value();
  paper.revision = 0;
  // The first save makes the stored paper the timed one replaces.
  auto first = save_paper(root, "Acme", "2025-02-28", paper, real_clock());
  if (!first) return 1;
  paper.revision = first->revision;
  std::printf("stored paper: %.1f MiB\n",
              static_cast<double>(fs::file_size(folder / "paper.json")) / (1024.0 * 1024.0));

  bool saved = false;
  const double save = seconds_of([&] { saved = save_paper(root, "Acme", "2025-02-28", paper, real_clock()).has_value(); });
  const json::Value value = paper_to_value(paper);
  bool written = false;
  const double alone = seconds_of([&] { written = files::write_json_atomic(folder / "alone.json", value).has_value(); });
  std::error_code ignored;
  fs::remove_all(root, ignored);
  if (!saved || !written) {
    std::fprintf(stderr, "a run failed (save %d, write %d)\n", saved, written);
    return 1;
  }
  std::printf("write_json_atomic of the value alone: %.3f s\n", alone);
  std::printf("save_paper over the stored paper:     %.3f s\n", save);
  std::printf("ratio (save_paper / write_json_atomic): %.2f\n", save / alone);
  return 0;
}
