// Benchmark (one run, not a test): adopting a two-sided sample packet of
// 100,000 selected items (50,000 a side, with account evidence and run
// provenance on each side), against the strict JSON reader reading the same
// bytes alone, in the same run. Each figure is the median of five rounds.
//
//   build/bin/adoption_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audit_sample/adoption.hpp"
#include "ledvik/core/json/reader.hpp"

namespace {

using namespace ledvik;
using Clock = std::chrono::steady_clock;

constexpr int kItemsPerSide = 50000;

std::string side_text(const std::string& name, int first) {
  std::string text = R"({"side":")" + name + R"(","workbook":{"project":{"projectId":"revenue-project",)"
                     R"("entityName":"Acme (Pty) Ltd","financialYearEnd":"2025-02-28","reviewer":"CD"},)"
                     R"("selectionMemo":{"runId":"run-)" + name + R"(","seed":"0f1e2d3c","method":"mus",)"
                     R"("musDerivation":{"samplingInterval":"2500.00"},"materiality":"50000",)"
                     R"("performanceMateriality":"37500"},"plainSummary":{"preparer":"AB"},)"
                     R"("completeness":{"accounts":[{"accountCode":"4000","materialDebits":"0",)"
                     R"("materialCredits":"1250000.00","nonMaterialDebits":"0","nonMaterialCredits":"0",)"
                     R"("trialBalance":"-1250000.00","outcome":"agrees"}],"recon":{"agrees":true}},)"
                     R"("selectedItems":[)";
  for (int i = 0; i < kItemsPerSide; ++i) {
    if (i != 0) text += ',';
    const std::string n = std::to_string(first + i);
    text += R"({"selectedItemId":"S)" + n + R"(","populationItemId":"P)" + n +
            R"(","selectionMethod":"monetary_unit","amount":")" + std::to_string(1000 + i) +
            R"(.50","transactionDate":"2025-02-14","account":"4000","reference":"INV)" + n +
            R"(","description":"Invoice )" + n + R"( to customer"})";
  }
  return text + "]}}";
}

template <class Work>
double median_seconds(Work work) {
  std::vector<double> rounds;
  for (int r = 0; r < 5; ++r) {
    const auto start = Clock::now();
    if (!work()) {
      std::fprintf(stderr, "a round failed\n");
      std::exit(1);
    }
    rounds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[2];
}

}  // namespace

int main() {
  const std::string text = R"({"schema":"ledvik.auditSample.v1","destination":"revenue","accountCodes":["4000"],)"
                           R"("sides":[)" + side_text("Debits", 0) + "," + side_text("Credits", kItemsPerSide) + "]}";
  auto check = workpapers::adopt_planner_sample(text, false, "revenue");
  if (!check || check->debits.size() + check->credits.size() != 2 * kItemsPerSide) {
    std::fprintf(stderr, "the packet was not adopted whole\n");
    return 1;
  }
  const double strict = median_seconds([&] { return bool(json::read_strict_json_value(text)); });
  const double adopt = median_seconds([&] { return bool(workpapers::adopt_planner_sample(text, false, "revenue")); });
  std::printf("two-sided packet of %d items, %zu bytes\n", 2 * kItemsPerSide, text.size());
  std::printf("strict JSON read alone (baseline): %.1f ms\n", strict * 1000);
  std::printf("adopt_planner_sample: %.1f ms (%.2f x baseline)\n", adopt * 1000, adopt / strict);
  return 0;
}
