// Listing the workbook folder through get_tax_workbooks (every file read
// strictly into its record, document included, then summed up and sorted)
// over many workbooks (1,000 of 300 difference rows by default), against
// the core strict reader alone reading the same files, in the same run.
// Prints both times and their ratio.
//
//   build/bin/list_workbooks_bench [workbooks] [rows]

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "commands/dispatch.hpp"
#include "files/workbook_files.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace {

template <class Work>
double milliseconds(Work&& work) {
  // The steady clock never steps back, so a change of the system time during a run cannot distort
  // the result. The work hands its own results out through its captures.
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// A document with `rows` temporary difference rows, as the page saves one.
std::string document_text(int n, int rows) {
  std::string lines;
  for (int k = 0; k < rows; ++k) {
    if (k > 0) lines += ",";
    // Every row differs in its id, description and amount: row 5 has the id row-5 and the amount
    // 1005.25.
    lines += R"({"id":"row-)" + std::to_string(k) + R"(","description":"Provision for leave pay - current year )" +
             std::to_string(k) + R"(","amount":)" + std::to_string(1000 + k) +
             R"(.25,"group":"Provisions","subcategory":"","actReference":"s7B","treatment":"Deductible when paid",)"
             R"("direction":"Add-back","reason":"","notes":"","isCustom":true,"optionLabel":"Leave pay",)"
             R"("calcOutputType":"single_line","generatedCalcLines":["Provision for leave pay"],"amountSign":1,)"
             R"("movementGroupId":"","generatedIndex":0,"deferredLinkKey":"leave_pay"})";
  }
  return R"({"companyName":"Client )" + std::to_string(n) +
         R"( (Pty) Ltd","financialYearEnd":"2026-02-28","taxRate":27,"currentTax":{"accountingProfit":1250000.5,)"
         R"("temporaryDifferences":[)" + lines + "]}}";
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace ledvik;
  using namespace ledvik::tax_return_builder;
  const int workbooks = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int rows = argc > 2 ? std::atoi(argv[2]) : 300;
  std::string pattern = (fs::temp_directory_path() / "ledvik-tax-list-bench-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so it needs a writable string, and the path
  // may be taken from pattern only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  ::setenv("APPDATA", root.c_str(), 1);
  // Asked for only after APPDATA is set to the temporary root, so the folder is resolved with that
  // setting in place.
  auto folder = workbook_directory();
  if (!folder) return 1;
  for (int n = 0; n < workbooks; ++n) {
    auto document = json::read_strict_json_value(document_text(n, rows));
    // Saving through save_workbook means the files on disk hold the program's indented record
    // text, not the compact text built above.
    if (!document || !save_workbook(*folder, "tax-" + std::to_string(n), std::move(*document), std::nullopt)) return 1;
  }
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(*folder)) bytes += entry.file_size();

  std::size_t listed = 0;
  const double listing = milliseconds([&] {
    // A promise cannot be copied, so the callback shares it through a pointer that also keeps it
    // alive until the reply arrives.
    auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
    auto future = promise->get_future();
    platform::CommandCall call{"get_tax_workbooks", "{}", platform::Responder([promise](platform::BridgeAnswer a) {
                                 promise->set_value(std::move(a));
                               })};
    dispatch_tax_command(call);
    // Waiting for the reply inside the timed step makes the time cover the whole command. What is
    // kept is the reply's size in bytes, not a number of workbooks.
    listed = future.get().json.size();
  });
  std::size_t read = 0;
  const double reading = milliseconds([&] {
    for (const auto& entry : fs::directory_iterator(*folder)) {
      // The read limit is 2 to the power 30 bytes, which is 1 GiB.
      auto text = platform::read_regular_file(entry.path(), std::uint64_t{1} << 30);
      if (text && json::read_strict_json_value(*text)) ++read;
    }
  });
  // The ratio is listing time over reading time: 300 ms against 200 ms prints 1.50, so the listing
  // took half as long again.
  std::printf("%d workbooks of %d rows (%.1f MiB): get_tax_workbooks %.1f ms (reply %zu bytes), "
              "strict reader alone %.1f ms (%zu files); ratio %.2f\n",
              workbooks, rows, static_cast<double>(bytes) / (1024.0 * 1024.0), listing, listed, reading, read,
              listing / reading);
  fs::remove_all(root);
  return 0;
}
