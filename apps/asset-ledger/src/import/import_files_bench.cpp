// The import reader's reply beside the foundation's read alone, on generated
// asset workbooks of 5,000 and 50,000 rows (one run each, smaller first):
//
//   import_files_bench
//
// The reply is the whole command as the window calls it: the byte list read
// from the call's JSON, the workbook read and its page grid written. Each
// line gives the wall time in milliseconds and the reply's size.

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"

namespace {

namespace t = ledvik::import::testing;
using Clock = std::chrono::steady_clock;

// Writes the text inside the cell as an inline string, so the workbook needs no shared string
// table. The text goes into the XML unescaped and must hold no "<" or "&".
std::string text_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
// The cell carries no t attribute, so SpreadsheetML takes the value as a number; it must already
// be plain decimal text such as "1000.5".
std::string number_cell(const std::string& ref, const std::string& value) {
  return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
}

// Row 1 is the header, so the sheet has one row more than asked. Data row i lands on sheet row i +
// 2: i = 0 gives row 2 with "C-1", "Laptop number 1" and a cost of 1000.5.
t::Bytes asset_workbook(int rows) {
  std::string data = "<row r=\"1\">" + text_cell("A1", "Reference/Code") + text_cell("B1", "Description") +
                     text_cell("C1", "Purchase Date (YYYY-MM-DD)") + text_cell("D1", "Cost") +
                     text_cell("E1", "Useful Life (years)") + "</row>";
  for (int i = 0; i < rows; ++i) {
    const std::string r = std::to_string(i + 2);
    data += "<row r=\"" + r + "\">" + text_cell("A" + r, "C-" + std::to_string(i + 1)) +
            text_cell("B" + r, "Laptop number " + std::to_string(i + 1)) + text_cell("C" + r, "2024-06-01") +
            number_cell("D" + r, std::to_string(1000 + i) + ".5") + number_cell("E" + r, "3") + "</row>";
  }
  return t::build_zip(t::xlsx_entries({t::worksheet_xml(data)}));
}

// Each byte takes up to four characters here, so the command's arguments are several times the
// size of the workbook.
std::string byte_list(const t::Bytes& bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) out += (i ? "," : "") + std::to_string(bytes[i]);
  return out + "]";
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  for (int rows : {5000, 50000}) {
    const t::Bytes book = asset_workbook(rows);
    auto start = Clock::now();
    auto read = ledvik::import::workbook::read_workbook(book, ledvik::import::SourceLimits{});
    const double alone = ms_since(start);
    if (!read) {
      std::fprintf(stderr, "read failed: %s\n", read.error().description.c_str());
      return 1;
    }
    // The argument text is built before the clock restarts, so the reply's time covers reading
    // this list but not writing it.
    const std::string args = R"({"bytes":)" + byte_list(book) + "}";
    // The promise is shared because a std::promise cannot be copied, while the lambda that holds
    // it may be. A second set_value would throw, so this relies on the responder delivering one
    // answer only.
    auto promise = std::make_shared<std::promise<ledvik::platform::BridgeAnswer>>();
    auto future = promise->get_future();
    ledvik::platform::CommandCall call{"read_import_workbook", args,
                                       ledvik::platform::Responder([promise](ledvik::platform::BridgeAnswer a) {
                                         promise->set_value(std::move(a));
                                       })};
    start = Clock::now();
    ledvik::asset_ledger::dispatch_asset_ledger_command(call);
    ledvik::platform::BridgeAnswer answer = future.get();
    // The handler answers in pieces. Writing them out as one text belongs to the timed span, and
    // the size printed below is read only afterwards.
    ledvik::platform::write_answer_whole(answer);
    const double reply = ms_since(start);
    std::printf("%6d rows: %7zu bytes in, read alone %8.1f ms, reply %8.1f ms (%zu bytes), reply/read %.2f\n", rows,
                book.size(), alone, reply, answer.json.size(), reply / alone);
  }
  return 0;
}
