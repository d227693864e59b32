// The engagement document's save and open over a large project: one account
// whose project holds an accepted import of 300,000 rows (by default), its
// population of as many units and one finalised snapshot over copies of both.
// In one run, each step in its own forked child (best of three, peak resident
// memory the step added):
//   raw read      read the stored file and parse it strictly (the baseline of an open)
//   raw write     json::to_compact_text of that value and write_file_atomic (the
//                 baseline of a save)
//   save          save_engagement_document with the caller's expected prior
//   cold open     open_project_with_recovery in a fresh process
//   warm open     the same open again with the decode cache pointed elsewhere
// and the ratios save / raw write and warm open / raw read.
//
//   build/bin/engagement_storage_bench [rows]

// GCC 12 warns, wrongly, about moved JSON values in the variants below.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engagement/engagement_fixture.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "testing/step_measure.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::sample_planning;
using testing::Measure;
namespace fs = std::filesystem;

Measure best_of_three(const std::function<void()>& prepare, const std::function<std::string()>& work) {
  Measure best;
  for (int i = 0; i < 3; ++i) {
    const Measure m = testing::measure(prepare, work);
    if (i == 0 || m.seconds < best.seconds) best.seconds = m.seconds;
    if (i == 0 || m.peak_mib > best.peak_mib) best.peak_mib = m.peak_mib;
    std::snprintf(best.note, sizeof best.note, "%s", m.note);
  }
  return best;
}

void print(const char* name, const Measure& m) {
  std::printf("%-11s %8.3f s  peak +%7.1f MiB  %s\n", name, m.seconds, m.peak_mib, m.note);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t rows = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 300000;
  const engagement::Engagement document = engagement::testing::engagement(rows, rows, 1);
  const fs::path folder = fs::temp_directory_path() / ("ledvik-storage-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path path = fs::canonical(folder) / "audit-engagement.json";
  if (!storage::store_engagement_document(path, document, engagement::testing::sound)) return 1;
  const std::string stored = *platform::read_regular_file(path, 1ull << 30);
  const std::string digest = *core::source_sha256_hex(stored);
  std::printf("rows %u, units %u, one snapshot; stored file %zu bytes\n", rows, rows, stored.size());

  const Measure raw_read = best_of_three([] {}, [&] {
    auto bytes = platform::read_regular_file(path, 1ull << 30);
    auto value = json::read_strict_json_value(*bytes);
    return std::string(value ? "parsed" : "FAILED");
  });
  json::Value parsed;
  const Measure raw_write = best_of_three([&] { parsed = *json::read_strict_json_value(stored); }, [&] {
    auto text = json::to_compact_text(parsed);
    auto written = files::write_file_atomic(folder / "raw.json", *text);
    return std::string(written ? "written" : "FAILED");
  });
  storage::OpenDocumentRegistry registry;
  const Measure save = best_of_three([&] { registry[path] = digest; }, [&] {
    auto saved = storage::save_engagement_document(registry, path, document, engagement::testing::sound,
                                                   storage::ExpectedPrior{digest, stored});
    return std::string(saved ? "saved" : saved.error().message.substr(0, 70));
  });
  const Measure cold = best_of_three([] {}, [&] {
    auto opened = storage::open_project_with_recovery(path, engagement::testing::sound);
    return std::string(opened ? "opened" : opened.error().message.substr(0, 70));
  });
  const Measure warm = best_of_three(
      [&] {
        (void)storage::open_project_with_recovery(path, engagement::testing::sound);
        engagement::engagement_load_cache().replace(folder / "elsewhere.json", "", engagement::Engagement{});
      },
      [&] {
        auto opened = storage::open_project_with_recovery(path, engagement::testing::sound);
        return std::string(opened ? "opened" : opened.error().message.substr(0, 70));
      });
  print("raw read", raw_read);
  print("raw write", raw_write);
  print("save", save);
  print("cold open", cold);
  print("warm open", warm);
  std::printf("save / raw write       %.2f (reach 6)\n", save.seconds / raw_write.seconds);
  std::printf("warm open / raw read   %.2f (reach 6)\n", warm.seconds / raw_read.seconds);
  std::printf("cold open - warm open  %.3f s\n", cold.seconds - warm.seconds);
  fs::remove_all(folder);
  return 0;
}
