// Loading a large engagement document, in one run: three sections whose
// projects share one generated import (300,000 rows by default) and one
// population, each project with two finalised snapshots of them, stored with
// an evidence store (each list once). Steps, each in its own forked child:
//   parse        the strict JSON reading of the file's bytes (already in memory);
//   load         load_engagement_document with an empty cache: read, digest,
//                parse, decode each stored list once, share, verify;
//   sha256       reading the file (read_regular_file) and SHA-256 of its bytes;
//   reload       load_engagement_document with the file already in the cache;
//   fingerprint  compute_engagement_fingerprint, streamed (its peak memory is
//                set against the canonical text's length, which is counted,
//                never built).
// Printed: times, peaks, and the ratios load/parse and reload/sha256.
//
//   build/bin/engagement_document_bench [rows] [units]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engagement/engagement_fixture.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "testing/step_measure.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::sample_planning;
using namespace ledvik::sample_planning::engagement;
using sample_planning::testing::Measure;
using sample_planning::testing::measure;

// Three sections over one import and one population (one list each, shared).
Engagement large_engagement(std::uint32_t rows, std::uint32_t unit_count) {
  Engagement e = engagement::testing::engagement(1, 1, 0);
  e.accounts.pop_back();
  project::AuditProject p = engagement::testing::project_with_evidence(1, 1, 2);
  const AcceptedImport accepted = engagement::testing::accepted_import(rows);
  const PopulationResult population = engagement::testing::population(unit_count);
  p.accepted_import = accepted;
  p.population = population;
  for (auto& s : p.finalised_snapshots) {
    s.accepted_import = accepted;
    s.population = population;
  }
  const char* names[] = {"Revenue", "Trade payables", "Operating expenses"};
  e.accounts.clear();
  for (int i = 0; i < 3; ++i) {
    EngagementAccount a = engagement::testing::account("acc-" + std::to_string(i), names[i]);
    a.project = p;
    a.project->project_id = "p" + std::to_string(i);
    e.accounts.push_back(std::move(a));
  }
  (void)seal_engagement_fingerprint(e);
  return e;
}

// The stored form: every list once under "evidenceStore", counts in its place.
std::string stored_form(const Engagement& e) {
  Engagement copy = e;
  std::vector<std::vector<DetachedEvidence>> detached;
  for (auto& a : copy.accounts) detached.push_back(take_project_evidence(*a.project));
  json::Value value = engagement_to_value(copy);
  std::vector<json::Value*> projects = collect_account_project_values(value);
  json::Object store;
  for (std::size_t i = 0; i < projects.size(); ++i) {
    if (!check_embedded_project_identities(*projects[i], detached[i])) std::abort();
    for (const DetachedEvidence& d : detached[i]) {
      if (store.contains(d.fingerprint)) continue;
      if (const auto* rows = std::get_if<SharedRows>(&*d.list)) {
        store.emplace(d.fingerprint, shared_rows.to_value(*rows));
      } else {
        store.emplace(d.fingerprint, units_codec.to_value(std::get<SharedUnits>(*d.list)));
      }
    }
  }
  value.as_object()->emplace("evidenceStore", json::Value(std::move(store)));
  return *json::to_compact_text(value);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t rows = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 300000;
  const std::uint32_t unit_count = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 20000;
  const Engagement e = large_engagement(rows, unit_count);
  engagement::testing::Folder folder;
  const std::filesystem::path path = folder.write("audit-engagement.json", stored_form(e));
  const std::string bytes = *platform::read_regular_file(path, project::stored_document_limit);
  const std::uint64_t canonical = *records::compact_length(e);

  const Measure parse = measure([] {}, [&] { return std::to_string(json::read_strict_json_value(bytes)->is_object()); });
  const Measure load = measure([] {}, [&] {
    EngagementLoadCache cache;
    auto loaded = load_engagement_document(path, engagement::testing::sound, cache);
    return loaded ? loaded->engagement.fingerprint : "FAILED: " + loaded.error().substr(0, 60);
  });
  const Measure sha = measure([] {}, [&] {
    return *core::source_sha256_hex(*platform::read_regular_file(path, project::stored_document_limit));
  });
  EngagementLoadCache warm;
  const Measure reload = measure([&] { (void)load_engagement_document(path, engagement::testing::sound, warm); },
                                 [&] {
                                   auto loaded = load_engagement_document(path, engagement::testing::sound, warm);
                                   return std::to_string(warm.decodes()) + (loaded ? " ok" : " FAILED");
                                 });
  const Measure fingerprint = measure([] {}, [&] { return *compute_engagement_fingerprint(e); });

  const double canonical_mib = static_cast<double>(canonical) / (1024.0 * 1024.0);
  std::printf("rows %u, units %u, file %.1f MiB, canonical text %.1f MiB\n", rows, unit_count,
              static_cast<double>(bytes.size()) / (1024.0 * 1024.0), canonical_mib);
  std::printf("parse        %.3f s, peak +%.1f MiB\n", parse.seconds, parse.peak_mib);
  std::printf("load         %.3f s, peak +%.1f MiB  (%s)\n", load.seconds, load.peak_mib, load.note);
  std::printf("sha256       %.3f s\n", sha.seconds);
  std::printf("reload       %.3f s, decodes %s\n", reload.seconds, reload.note);
  std::printf("fingerprint  %.3f s, peak +%.1f MiB  (%s)\n", fingerprint.seconds, fingerprint.peak_mib,
              fingerprint.note);
  std::printf("ratio load/parse %.2f (goal 2.5), reload/sha256 %.2f (goal 1.2), fingerprint peak/canonical %.4f "
              "(goal 0.2)\n",
              load.seconds / parse.seconds, reload.seconds / sha.seconds, fingerprint.peak_mib / canonical_mib);
  const bool same = std::string(load.note) == e.fingerprint && std::string(fingerprint.note) == e.fingerprint;
  return same ? 0 : 1;
}
