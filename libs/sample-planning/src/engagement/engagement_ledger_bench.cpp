// The engagement-ledger sidecar's fingerprint over a generated accepted import
// (300,000 rows by default), in one run:
//   streamed  engagement_ledger_fingerprint: a counting pass for the length
//             frame, then the text streamed into SHA-256;
//   buffered  the same framed bytes written whole into a buffer
//             (engagement_ledger_fingerprint_input) and then hashed.
// Each runs three times in its own forked child; the best time and the peak
// resident memory the step added are printed, with the ratios streamed over
// buffered.
//
//   build/bin/engagement_ledger_bench [rows]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "testing/generated_import.hpp"
#include "testing/measure_in_child.hpp"

namespace {

using namespace ledvik::sample_planning;
using testing::Measure;

Measure best_of_three(const std::function<std::string()>& work) {
  Measure best;
  for (int i = 0; i < 3; ++i) {
    const Measure m = testing::measure([] {}, work);
    if (i == 0 || m.seconds < best.seconds) best.seconds = m.seconds;
    if (i == 0 || m.peak_mib > best.peak_mib) best.peak_mib = m.peak_mib;
    std::snprintf(best.note, sizeof best.note, "%s", m.note);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t count = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 300000;
  engagement::EngagementLedger ledger;
  ledger.ledger_id = "ledger-aaaaaaaaaaaaaaaa";
  ledger.engagement_id = "engagement-1";
  ledger.read_disclosure = {"Rows were read from sheet General Ledger."};
  ledger.accepted = testing::generated_accepted_import(count);

  const Measure streamed = best_of_three([&] { return *engagement::engagement_ledger_fingerprint(ledger); });
  std::uint64_t bytes = 0;
  const Measure buffered = best_of_three([&] {
    const std::string input = *engagement::engagement_ledger_fingerprint_input(ledger);
    return *ledvik::core::source_sha256_hex(input);
  });
  bytes = engagement::engagement_ledger_fingerprint_input(ledger)->size();
  const bool same = std::string(streamed.note) == buffered.note;
  std::printf("rows %u, framed input %llu bytes, same fingerprint: %s\n", count,
              static_cast<unsigned long long>(bytes), same ? "yes" : "NO");
  std::printf("streamed (count + stream)  %.3f s, peak +%.1f MiB\n", streamed.seconds, streamed.peak_mib);
  std::printf("buffered (buffer + hash)   %.3f s, peak +%.1f MiB\n", buffered.seconds, buffered.peak_mib);
  std::printf("ratio streamed/buffered    time %.2f, peak memory %.3f\n", streamed.seconds / buffered.seconds,
              buffered.peak_mib > 0 ? streamed.peak_mib / buffered.peak_mib : 0.0);
  return same ? 0 : 1;
}
