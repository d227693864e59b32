// Benchmark (one run, not a test), two pairs of figures, each against the
// trial-balance loader reading and verifying the same text alone, in the same
// run; each figure the median of five rounds.
//
// 1. The shared-reading path over a 100,000-line version 3 packet (every line
//    in scope): the packet parsed and verified, checked against the
//    acceptance, the directed reference and the request, and the paper's
//    lines built. No engagement is staged.
// 2. The whole hand-off of a sample bound in its managed engagement whose
//    published slot is a 100,000-line version 3 reading (account 4000 in the
//    section, 99,999 outside it): the engagement loaded, the sample verified
//    against its retained reading, the slot read, parsed, staged against the
//    engagement's saved reconciliation, checked and its one line built.
//
//   build/bin/handoff_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audit_sample/adoption.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"
#include "ledvik/import/trial_balance_handoff/trial_balance_handoff.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/testing/bound_engagements.hpp"
#include "trial_balance/handoff/handoff.hpp"

namespace {

using namespace ledvik;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 100000;

std::string reading_text() {
  std::string lines;
  std::string scope;
  for (int i = 0; i < kLines; ++i) {
    const std::string code = "A" + std::to_string(100000 + i);
    if (i != 0) {
      lines += ',';
      scope += ',';
    }
    lines += R"({"accountCode":")" + code + R"(","accountName":"Account )" + std::to_string(i) +
             R"(","balance":")" + std::to_string(1000 + i) + R"(.25"})";
    scope += '"' + code + '"';
  }
  return R"({"version":3,"valueSemantics":"selectedSourceValues","clientName":"Acme Ltd","yearEnd":"2025-02-28",)"
         R"("sourcePath":"/papers/tb.xlsx","sheetName":"TB","skippedRows":[],"lines":[)" +
         lines +
         R"(],"measureEvidence":{"version":1,"selection":{"sourceFingerprint":")" + std::string(64, 'a') +
         R"(","sheetName":"TB","currentMeasureId":"v1:TB:5:3",)"
         R"("currentRole":"closing","currentDate":"2025-02-28","periodStart":null,"priorMeasureId":null,"priorDate":null,"scopeConfirmed":true},)"
         R"("headerRow":5,"codeColumn":1,"nameColumn":2,"current":{"id":"v1:TB:5:3","columns":[3],"representation":"signed","role":"closing",)"
         R"("asOf":"2025-02-28","interval":null,"relativePrior":false,"headings":[{"row":5,"column":3,"text":"Closing","nativeDate":null}],)"
         R"("inferredParentScope":false,"conflicts":[]},"prior":null},)"
         R"("origin":{"projectId":"p1","accountId":"a1","destination":"revenue","basis":"movement","scopeAccountCodes":[)" +
         scope + R"(],"acceptedImportFingerprint":")" + std::string(64, 'b') +
         R"(","actor":"AB","recordedAt":"2025-03-10T09:00:00Z"}})";
}

template <class F>
double median_ms(F&& run) {
  std::vector<double> rounds;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    run();
    rounds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[2];
}

}  // namespace

int main() {
  auto reading = core::read_trial_balance_reading_from_text(reading_text());
  if (!reading) return std::fprintf(stderr, "reading: %s\n", reading.error().c_str()), EXIT_FAILURE;
  auto packet = import::build_trial_balance_packet(*reading);
  if (!packet) return std::fprintf(stderr, "packet refused\n"), EXIT_FAILURE;
  std::string text;
  if (!core::write_trial_balance_packet_json(*packet, text)) return EXIT_FAILURE;
  const auto reference = import::read_trial_balance_packet(*packet);
  if (!reference) return EXIT_FAILURE;
  const import::NativeAcceptance acceptance{*reference, true};
  const import::DirectedReference directed{*reference};
  const import::ReadingRequest request{"Acme Ltd", "2025-02-28", "revenue", "movement", std::string(64, 'b'),
                                       packet->reading.origin.scope_account_codes};

  std::size_t built = 0;
  const double handoff = median_ms([&] {
    auto parsed = workpapers::parse_trial_balance_packet_text(text);
    if (!parsed || !import::verify_shared_reading(*parsed, acceptance, directed, request)) std::abort();
    auto lines = import::build_handoff_lines(parsed->reading, "movement");
    if (!lines) std::abort();
    built = lines->size();
  });
  const double loader = median_ms([&] {
    if (!import::load_trial_balance_reading(text)) std::abort();
  });
  std::printf("packet: %zu bytes, %d lines, %zu lines built\n", text.size(), kLines, built);
  std::printf("hand-off reading path: %.1f ms\n", handoff);
  std::printf("load_trial_balance_reading alone: %.1f ms\n", loader);
  std::printf("ratio (hand-off / loader alone): %.2f\n", handoff / loader);

  namespace srv = sample_planning::shared_reading_verification;
  const sample_planning::testing::BoundRevenue bound({sample_planning::testing::BoundRun::Single, 3, kLines - 1});
  const std::string slot = platform::testing::read_text(bound.folder / "trial-balance.v1.json");
  json::Value sample_packet = bound.packet();
  json::Value& side = srv::testing::array_of(srv::testing::object_of(sample_packet)["sides"])[0];
  srv::testing::object_of(srv::testing::object_of(srv::testing::object_of(side)["workbook"])["frozenTrialBalance"])
      .erase("comparisons");
  auto sample = workpapers::adopt_planner_sample(json::to_compact_text(sample_packet).value(), false, "revenue");
  if (!sample) return std::fprintf(stderr, "sample: %s\n", sample.error().message.c_str()), EXIT_FAILURE;
  const double whole = median_ms([&] {
    auto taken = workpapers::read_trial_balance_handoff(bound.root.path(), *sample, "revenue");
    if (!taken || !taken->available || taken->source != workpapers::shared_source || taken->lines.size() != 1) {
      std::abort();
    }
  });
  const double slot_loader = median_ms([&] {
    if (!import::load_trial_balance_reading(slot)) std::abort();
  });
  std::printf("slot: %zu bytes, %d lines\n", slot.size(), kLines);
  std::printf("whole hand-off of the bound sample: %.1f ms\n", whole);
  std::printf("load_trial_balance_reading of the slot alone: %.1f ms\n", slot_loader);
  std::printf("ratio (whole hand-off / loader alone): %.2f\n", whole / slot_loader);
  return EXIT_SUCCESS;
}
