// Benchmark (one run, not a test): the export check of a legacy revenue
// paper's workbook of about 50 MB (the faithful evidence sheets and the
// selected rows, after a Cover sheet of filler text that makes up the size),
// against the baseline of the container check alone on the same bytes, in
// the same run; each timed three times, the best taken.
//
//   build/bin/working_paper_export_bench

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "commands/working_paper_export.hpp"
#include "commands/working_paper_fixtures.hpp"
#include "ledvik/import/sniff/container_sniff.hpp"
#include "routing/paper_kinds.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;
using Clock = std::chrono::steady_clock;

// 218,000 rows of ten random 24-letter texts: about 50 MB once zipped.
void filler(lxw_worksheet* sheet) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> letter(0, 61);
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text(24, ' ');
  for (lxw_row_t row = 2; row < 218'000; ++row) {
    for (lxw_col_t column = 0; column < 10; ++column) {
      for (char& c : text) c = alphabet[letter(random)];
      worksheet_write_string(sheet, row, column, text.c_str(), nullptr);
    }
  }
}

template <class F>
double best_of_three(F work) {
  double best = 1e100;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  const testing::LegacyLedger ledger;
  const json::Value paper = ledger.paper();
  const auto bytes = testing::workbook_of(ledger.folder.path(), paper, testing::Edit::none, &filler);
  if (bytes.empty()) return 1;
  const std::optional<json::Value> evidence = paper;
  const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);

  bool container_ok = false;
  const double container = best_of_three([&] {
    container_ok = static_cast<bool>(import::sniff_workbook_container(bytes, import::SourceLimits{}));
  });
  std::string answer;
  const double check = best_of_three([&] {
    const auto checked = check_working_paper_workbook(bytes, evidence, revenue);
    answer = checked ? "passed" : checked.error().message;
  });
  std::printf("workbook %zu bytes; container check alone %.3f s (%s); export check %.3f s (%s); ratio %.2f\n", bytes.size(),
              container, container_ok ? "accepted" : "refused", check, answer.c_str(), check / container);
  return container_ok && answer == "passed" ? 0 : 1;
}
