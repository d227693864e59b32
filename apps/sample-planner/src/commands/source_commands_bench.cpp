// The source commands measured through the real dispatcher against the
// library steps they wrap, each step in its own forked child (time, and peak
// resident memory above the child's size when the step starts):
//
//   run_audit_import_from_file of a generated 300,000-row ledger
//     vs load, import and acceptance fingerprint alone (run_file_import)
//   confirm_audit_ledger of three 100,000-row imports as the page sends them
//     vs the strict parse of those bytes plus the assembly
//
// Usage: source_commands_bench [folder]   (default: a fresh folder in /tmp,
// removed at the end)

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "command_records/argument_records.hpp"
#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "commands/ledger_layout_fixtures.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/sample_planning/import/run/file_import.hpp"
#include "ledvik/sample_planning/ledger_reading/ledger_assembly.hpp"
#include "ledvik/sample_planning/testing/step_measure.hpp"

namespace {

namespace fs = std::filesystem;
namespace sp = ledvik::sample_planning;
using ledvik::sample_planner::ImportFileRequest;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

struct Step {
  double seconds = 0;
  double peak_mib = 0;
  bool ok = false;
};

// `prepare` (not measured) then `work` in a forked child; `work` says whether
// the step succeeded.
Step measure(const std::function<void()>& prepare, const std::function<bool()>& work) {
  bool ok = false;
  const auto m = ledvik::sample_planning::testing::measure(
      prepare, [&] { ok = work(); }, [&] { return std::string(ok ? "ok" : "failed"); });
  return Step{m.seconds, m.peak_mib, std::string(m.note) == "ok"};
}

// One call through the dispatcher, waited for.
bool dispatch(const std::string& name, std::string args) {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<ledvik::platform::BridgeAnswer> answer;
  ledvik::platform::CommandCall call{name, std::move(args), ledvik::platform::Responder([&](ledvik::platform::BridgeAnswer got) {
                                       std::lock_guard lock(mutex);
                                       answer = std::move(got);
                                       done.notify_one();
                                     })};
  if (!ledvik::sample_planner::dispatch_planner_command(call)) return false;
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return answer.has_value(); });
  if (!answer->ok) std::fprintf(stderr, "%s: %.300s\n", name.c_str(), answer->json.c_str());
  return answer->ok;
}

std::string text_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A ledger of `rows` postings over 40 accounts and the days of 2024, from
// day `first_day` (0-based) onwards.
std::string ledger_workbook(std::uint32_t rows, std::uint32_t first_day, std::uint32_t days) {
  std::string xml = "<row r=\"1\">" + text_cell("A1", "Date") + text_cell("B1", "Journal") + text_cell("C1", "Details") +
                    text_cell("D1", "Account") + text_cell("E1", "Name") + text_cell("F1", "Debit") +
                    text_cell("G1", "Credit") + "</row>";
  xml.reserve(static_cast<std::size_t>(rows) * 330);
  for (std::uint32_t i = 0; i < rows; ++i) {
    const std::string r = std::to_string(i + 2);
    const std::uint32_t day = first_day + i * days / rows;
    const std::string date = ledvik::Date::from_ymd(2024, 1, 1)->add_days(day)->to_iso();
    const std::string account = std::to_string(4000 + (i % 40) * 10);
    const std::string amount = std::to_string(100 + (i * 37) % 9000) + "." + std::to_string(10 + i % 90);
    xml += "<row r=\"" + r + "\">" + text_cell("A" + r, date) + text_cell("B" + r, "J" + r) +
           text_cell("C" + r, "Posting " + r) + text_cell("D" + r, account) + text_cell("E" + r, "Account " + account);
    xml += i % 2 == 0 ? "<c r=\"F" + r + "\"><v>" + amount + "</v></c>" : "<c r=\"G" + r + "\"><v>" + amount + "</v></c>";
    xml += "</row>";
  }
  namespace it = ledvik::import::testing;
  auto entries = it::xlsx_entries({it::worksheet_xml(xml)});
  for (auto& e : entries) {
    if (e.name == "xl/workbook.xml") e.data.replace(e.data.find("name=\"Sheet1\""), 13, "name=\"GL\"");
  }
  const auto zip = it::build_zip(entries);
  return std::string(zip.begin(), zip.end());
}

ImportFileRequest request_for(const fs::path& path) {
  return ledvik::sample_planner::testing::ledger_request(
      fs::canonical(path.parent_path()) / path.filename(), ledvik::core::source_sha256_hex(read_all(path)).value());
}

sp::FileImportRequest library_request(const ImportFileRequest& r) {
  return {r.expected_workbook_fingerprint, r.sheet_name, r.header_row, r.mapping, r.conventions, r.requirements, r.decisions};
}

void report(const char* name, const Step& s) {
  std::printf("%-58s %8.3f s   peak %8.1f MiB   %s\n", name, s.seconds, s.peak_mib, s.ok ? "ok" : "FAILED");
}

}  // namespace

int main(int argc, char** argv) {
  const bool own_folder = argc < 2;
  fs::path folder = own_folder ? fs::temp_directory_path() / ("ledvik-source-bench-" + std::to_string(getpid())) : fs::path(argv[1]);
  fs::create_directories(folder);

  // ---- The 300,000-row import ----
  const fs::path big = folder / "ledger-300k.xlsx";
  write_all(big, ledger_workbook(299'999, 0, 366));
  const ImportFileRequest big_request = request_for(big);
  const std::string big_args = "{\"request\":" + ledvik::records::to_compact_text(big_request).value() + "}";
  std::printf("ledger workbook: %.1f MiB, 300,000 rows (the heading and 299,999 postings: the source limit)\n", static_cast<double>(fs::file_size(big)) / (1 << 20));

  const Step alone = measure([] {}, [&] {
    const auto run = sp::run_file_import(big_request.path, library_request(big_request));
    return run.has_value();
  });
  const Step command = measure([] {}, [&] { return dispatch("run_audit_import_from_file", big_args); });
  report("load, import and fingerprint alone (run_file_import)", alone);
  report("run_audit_import_from_file through the dispatcher", command);
  std::printf("ratio: %.2f x the library steps alone (target within 1.3 x)\n\n", command.seconds / alone.seconds);

  // ---- Three 100,000-row imports confirmed as one ledger ----
  std::string sources = "[";
  std::vector<fs::path> parts;
  for (std::uint32_t i = 0; i < 3; ++i) {
    const fs::path part = folder / ("ledger-part-" + std::to_string(i + 1) + ".xlsx");
    write_all(part, ledger_workbook(100'000, i * 122, 122));
    const ImportFileRequest r = request_for(part);
    auto run = sp::run_file_import(r.path, library_request(r));
    if (!run) {
      std::fprintf(stderr, "import of part %u: %s\n", i + 1, run.error().message.c_str());
      return 1;
    }
    if (i > 0) sources += ",";
    sources += ledvik::records::to_compact_text(run->import).value();
    fs::remove(part);
  }
  sources += "]";
  const fs::path sources_file = folder / "sources.json";
  write_all(sources_file, sources);
  sources.clear();
  sources.shrink_to_fit();
  std::printf("confirmation sources: %.1f MiB of JSON\n", static_cast<double>(fs::file_size(sources_file)) / (1 << 20));

  std::string bytes;
  const auto load = [&] { bytes = read_all(sources_file); };
  const Step parse_and_assemble = measure(load, [&] {
    namespace r = ledvik::records;
    auto list = r::read_from_text(r::list(r::record<sp::ImportResult>), bytes);
    if (!list) return false;
    auto ledger = sp::ledger_reading::assemble_ledger(*list, sp::ledger_reading::AppendMode::ConsecutivePeriods);
    return ledger.has_value();
  });
  const Step confirm = measure(load, [&] {
    return dispatch("confirm_audit_ledger", "{\"sources\":" + bytes + ",\"appendMode\":\"consecutive_periods\"}");
  });
  // Where the difference lies: the dispatcher's reading of the arguments alone.
  const Step decode = measure(load, [&] {
    ledvik::platform::CommandCall call{"confirm_audit_ledger",
                                       "{\"sources\":" + bytes + ",\"appendMode\":\"consecutive_periods\"}",
                                       ledvik::platform::Responder([](ledvik::platform::BridgeAnswer) {})};
    namespace planner = ledvik::sample_planner;
    return planner::decode_arguments(planner::planner_command("confirm_audit_ledger"), call).has_value();
  });
  report("strict parse of the sources plus the assembly", parse_and_assemble);
  report("confirm_audit_ledger through the dispatcher", confirm);
  report("  of which the dispatcher's argument reading alone", decode);
  std::printf("ratio: %.2f x the parse and assembly (target within 1.5 x)\n", confirm.seconds / parse_and_assemble.seconds);

  if (own_folder) fs::remove_all(folder);
  return alone.ok && command.ok && parse_and_assemble.ok && confirm.ok ? 0 : 2;
}
