// A large CSV file and workbook read through the program in parts, beside the
// one answer that gives the whole grid:
//
//   paged_read_bench [file.csv] [file.xlsx] [cells]
//
// (by default the generated 300,000-row files in /tmp/asset-import-bench and
// parts of 400,000 cells). Each command is timed as the window calls it, the
// file's bytes sent raw, until its answer is written as the page gets it.
// Each line gives the wall time in milliseconds and the answer's size.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "commands/dispatch.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using ledvik::platform::BridgeAnswer;

struct Timed {
  BridgeAnswer answer;
  double ms = 0;
};

Timed run(const std::string& name, std::string args, std::shared_ptr<const std::string> bytes = nullptr) {
  auto promise = std::make_shared<std::promise<BridgeAnswer>>();
  auto future = promise->get_future();
  ledvik::platform::CommandCall call{name, std::move(args),
                                     ledvik::platform::Responder([promise](BridgeAnswer a) {
                                       promise->set_value(std::move(a));
                                     }),
                                     std::move(bytes)};
  if (call.body) call.bytes_key = "bytes";
  const auto start = Clock::now();
  if (!ledvik::asset_ledger::dispatch_asset_ledger_command(call)) {
    std::printf("  %s is not a command of this build\n", name.c_str());
    return {};
  }
  Timed timed{future.get(), 0};
  ledvik::platform::write_answer_whole(timed.answer);
  timed.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!timed.answer.ok) std::printf("  %s refused: %s\n", name.c_str(), timed.answer.json.c_str());
  return timed;
}

void line(const char* what, const Timed& timed) {
  std::printf("  %-40s %9.1f ms  %11zu bytes\n", what, timed.ms, timed.answer.json.size());
}

// The reading's number at the head of an opening's answer.
std::string reading_of(const std::string& opened) {
  const std::size_t at = opened.find(':') + 1;
  return opened.substr(at, opened.find(',') - at);
}

// The open reading's parts of `cells` cells, each timed, until the last.
void parts(const std::string& reading, const std::string& cells) {
  double total = 0;
  for (int part = 1;; ++part) {
    const Timed timed = run("read_import_workbook_sheets", R"({"reading":)" + reading + R"(,"cells":)" + cells + "}");
    if (!timed.answer.ok) break;
    total += timed.ms;
    const std::string what = "part " + std::to_string(part);
    line(what.c_str(), timed);
    // A build that sends whole sheets sends a one-sheet workbook in one answer.
    if (timed.answer.json.find(R"("more":true)") == std::string::npos) break;
  }
  std::printf("  %-40s %9.1f ms\n", "every part", total);
}

std::shared_ptr<const std::string> file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s cannot be read\n", path);
    std::exit(1);
  }
  return std::make_shared<const std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  const char* csv_path = argc > 1 ? argv[1] : "/tmp/asset-import-bench/short-299999.csv";
  const char* book_path = argc > 2 ? argv[2] : "/tmp/asset-import-bench/short-299999.xlsx";
  const std::string cells = argc > 3 ? argv[3] : "400000";
  const std::string whole_limit = "4294967295";

  const auto csv = file(csv_path);
  std::printf("%s (%zu bytes), parts of %s cells\n", csv_path, csv->size(), cells.c_str());
  line("read_import_csv (the whole grid)", run("read_import_csv", "{}", csv));
  const Timed opened_csv = run("open_import_csv", "{}", csv);
  if (opened_csv.answer.ok) {
    line("open_import_csv", opened_csv);
    parts(reading_of(opened_csv.answer.json), cells);
  }

  const auto book = file(book_path);
  std::printf("%s (%zu bytes), parts of %s cells\n", book_path, book->size(), cells.c_str());
  line("read_import_workbook (the whole grid)", run("read_import_workbook", "{}", book));
  const Timed whole_open = run("open_import_workbook", "{}", book);
  line("open_import_workbook", whole_open);
  line("its sheets in one answer", run("read_import_workbook_sheets", R"({"reading":)" +
                                                                         reading_of(whole_open.answer.json) +
                                                                         R"(,"cells":)" + whole_limit + "}"));
  const Timed opened_book = run("open_import_workbook", "{}", book);
  line("open_import_workbook", opened_book);
  parts(reading_of(opened_book.answer.json), cells);
  return 0;
}
