// The selection workbook check on a paired paper of 5,000 selected items and
// 50,000 underlying lines (two sides of 2,500 items, ten lines each), against
// the baseline of opening the same bytes with the same reader and reading
// the text of every cell. Both run in this process, alternately, five times
// each; the medians and their ratio are printed.
//
//   selection_workbook_bench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/sample_planning/selection_workbook/selection_workbook_check.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "selection_workbook/selection_workbook_fixture.hpp"

namespace sw = ledvik::sample_planning::selection_workbook;

namespace {

double seconds_of(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  sw::ExpectedSide dr = sw::testing::side_fixture("run-dr", 2500, 10);
  dr.label = "DR";
  sw::ExpectedSide cr = sw::testing::side_fixture("run-cr", 2500, 10);
  cr.label = "CR";
  const sw::ExportExpectation expected{std::vector<sw::ExpectedSide>{dr, cr}};
  const std::vector<std::uint8_t> bytes = sw::testing::write_paper(sw::testing::paper_for(expected));
  std::printf("paired paper: %zu bytes, 5000 items, 50000 lines\n", bytes.size());

  std::size_t cells = 0;
  const auto baseline = [&] {
    auto book = ledvik::import::workbook::read_workbook(bytes, ledvik::sample_planning::workbook::source_limits);
    if (!book) std::abort();
    cells = 0;
    for (const auto& sheet : book->sheets()) {
      for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
        if (sw::cell_text(sheet.cell(i))) ++cells;
      }
    }
  };
  const auto check = [&] {
    if (!sw::verify_selection_workbook(bytes, expected)) std::abort();
  };
  std::vector<double> read_times;
  std::vector<double> check_times;
  for (int i = 0; i < 5; ++i) {
    read_times.push_back(seconds_of(baseline));
    check_times.push_back(seconds_of(check));
  }
  const double read = median(read_times);
  const double checked = median(check_times);
  std::printf("read every cell (read_workbook + cell_text of %zu cells): %.3f s\n", cells, read);
  std::printf("verify_selection_workbook:                                %.3f s\n", checked);
  std::printf("ratio check / read: %.2f\n", checked / read);
  return 0;
}
