// Benchmark (one run, not a test): a trade debtors paper re-imported ten
// times as an auditor works, for an age analysis of about 3 MB and one of
// about 10 MB (distinct 20,000-row files, read by the real reader): a
// prior-year file and this year's, then ten corrected versions, the paper
// saved as the page sends it (each source as its marker, the history and the
// comparison archives as re-importing makes them) and opened again after
// each. Prints the saved file's size after each save with what the paper
// refers to, the time, and the program's resident and peak memory (the peak
// counted again for each save and each open; the open's reply read here with
// its records passed over, as they are the page's to read); then forged saves whose comparison repeats
// one `{current, prior}` archive entry 3, 7 and 100,000 times. The baseline
// is the program's memory before the first import.
//
//   build/bin/trade_reimport_bench

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/json/passing_over.hpp"
#include "ledvik/core/json/reader.hpp"
#include "shared_files/shared_files.hpp"
#include "trade/ageing_bench_files.hpp"
#include "trade/ageing_import.hpp"
#include "trade/ageing_reader.hpp"
#include "trade/held_sources.hpp"
#include "trade/trade_store.hpp"

namespace {

namespace fs = std::filesystem;
using namespace ledvik;
using namespace ledvik::workpapers;
using bench::seconds_since;

double status_mib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stod(line.substr(field.size())) / 1024.0;
  }
  return 0;
}
double resident_mib() { return status_mib("VmRSS:"); }
double peak_mib() { return status_mib("VmHWM:"); }
// The peak counted again from now.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

constexpr int rows = 20'000;
const HeldPaper acme{"debtors", "Acme Trading", "2026-02-28"};

// A distinct age analysis of `rows` customers and about `size` bytes.
std::string ageing_file(std::size_t size, const std::string& tag) {
  std::string text =
      "Age analysis as at 31 March 2026\n"
      "Customer,Current,30 Days,60 Days,90 Days,120 Days,150 Days,180 Days,210 Days,Total\n";
  const std::string amounts = ",1000.00,200.00,30.00,4.00,0.50,0.25,0.10,0.05,1234.90\n";
  const std::size_t line = size / rows;
  long long cents = 0;
  for (int row = 1; row <= rows; ++row) {
    std::string name = "Customer " + tag + " " + std::to_string(1'000'000 + row) + " Trading";
    while (name.size() + amounts.size() < line) name += " and Supplies";
    text += name + amounts;
    cents += 123'490;
  }
  text += "Total,,,,,,,,," + std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") +
          std::to_string(cents % 100) + "\n";
  return text;
}

// The page's paper after `sources.size() - 1` re-imports: each history entry
// the paper as it stood, with its comparison and that comparison's archives;
// one archive (the comparison alone) per re-import.
std::string page_paper(const std::vector<std::string>& sources, const std::string& prior) {
  const auto alone = [](const std::string& marker) { return R"({"bytes":")" + marker + R"("})"; };
  const auto comparison = [&](std::size_t archived) {
    std::string archives;
    for (std::size_t i = 0; i < archived; ++i) {
      archives += (i == 0 ? "" : ",") + std::string(R"({"current":)") + alone(sources[i]) + R"(,"prior":)" +
                  alone(prior) +
                  R"(,"assumptions":{},"reviews":{},"prepared":null,"archives":[],"reason":"Current ageing replaced",)"
                  R"("archivedAt":"2026-03-0)" + std::to_string(i % 10) + R"(T00:00:00Z","currentScope":{}})";
    }
    return R"({"prior":)" + alone(prior) + R"(,"assumptions":{},"reviews":{},"prepared":null,"archives":[)" +
           archives + "]}";
  };
  const std::string rest = R"("scope":{},"work":{},"lead":{},"liabilities":{"rows":[],"sourceBytes":""})";
  std::string history;
  for (std::size_t i = 0; i + 1 < sources.size(); ++i) {
    history += (i == 0 ? "" : ",") + std::string(R"({"schema":"ledvik.tradePaper.v2","source":)") +
               alone(sources[i]) + "," + rest + R"(,"comparison":)" + comparison(i) + "}";
  }
  return R"({"schema":"ledvik.tradePaper.v2","kind":"debtors","client":"Acme Trading","yearEnd":"2026-02-28",)" +
         rest + R"(,"history":[)" + history + R"(],"source":)" + alone(sources.back()) + R"(,"comparison":)" +
         comparison(sources.size() - 1) + "}";
}

std::optional<std::string> import_file(const fs::path& program, const fs::path& folder, std::size_t size,
                                  const std::string& tag) {
  const fs::path csv = folder / ("aged-" + tag + ".csv");
  const std::string text = ageing_file(size, tag);
  std::ofstream(csv, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
  const std::string options = R"({"sheet":"","thresholdDays":90,"dateOrder":null,"reviewed":{}})";
  auto source = import_ageing(program, csv.string(), json::read_strict_json_value(options).value());
  fs::remove(csv);
  if (!source) {
    std::printf("  import %s refused: %s\n", tag.c_str(), source.error().c_str());
    return std::nullopt;
  }
  auto shown = held_source_for_page(acme, std::move(source).value());
  ::malloc_trim(0);
  if (!shown) {
    std::printf("  import %s not held: %s\n", tag.c_str(), shown.error().c_str());
    return std::nullopt;
  }
  return *shown->find("bytes")->as_text();
}

std::size_t count_of(const json::Value& v, std::string_view key) {
  const json::Value* member = v.find(key);
  return member != nullptr && member->is_array() ? member->as_array()->size() : 0;
}

// The page's paper saved, then opened again; false when either failed.
bool save_and_open(const fs::path& folder, const std::string& text, std::optional<std::string>& token,
                   std::size_t history, const char* what) {
  reset_peak();
  const auto start = std::chrono::steady_clock::now();
  auto parts = paper_parts_from_page(acme, text);
  if (!parts) return std::printf("  %s: refused: %s\n", what, parts.error().c_str()), false;
  auto saved = save_trade_paper(folder, "debtors", "Acme Trading", "2026-02-28", *parts, token);
  parts = Result<TradePaperParts>(TradePaperParts{});
  if (!saved) return std::printf("  %s: refused: %s\n", what, saved.error().c_str()), false;
  token = saved->token;
  auto reply = saved_trade_paper_reply(acme, std::move(saved).value(), ReadBack::saved);
  if (!reply) return std::printf("  %s: no reply: %s\n", what, reply.error().c_str()), false;
  reply = Result<std::string>(std::string());
  ::malloc_trim(0);
  const double save_seconds = seconds_since(start);
  const double save_peak = peak_mib();

  // Opened again, as a load does.
  reset_peak();
  const auto open_start = std::chrono::steady_clock::now();
  auto read = read_trade_paper(trade_paper_path(folder, "debtors"), "debtors", "Acme Trading", "2026-02-28");
  if (!read || !*read) return std::printf("  %s: not opened: %s\n", what, read ? "none" : read.error().c_str()), false;
  auto opened = saved_trade_paper_reply(acme, std::move(*read), ReadBack::opened);
  if (!opened) return std::printf("  %s: not opened: %s\n", what, opened.error().c_str()), false;
  // The reply read as the page reads it, the records of its sources passed over (they are the page's, not the program's).
  const json::Value page = json::read_strict_json_value_passing_over(*opened, "records").value();
  opened = Result<std::string>(std::string());
  ::malloc_trim(0);
  const json::Value& paper = *page.find("paper");
  const bool intact = count_of(paper, "history") == history &&
                      count_of(*paper.find("comparison"), "archives") == history &&
                      page.find("sources")->as_object()->size() == history + 2;
  std::printf("  %-22s saved %8.1f MiB  (%2zu sources, %2zu history entries)  save %5.2f s peak %6.1f MiB;  "
              "opened again %5.2f s peak %6.1f MiB, history and comparisons %s; %6.1f MiB resident\n",
              what, static_cast<double>(fs::file_size(trade_paper_path(folder, "debtors"))) / (1024.0 * 1024.0),
              history + 2, history, save_seconds, save_peak, seconds_since(open_start), peak_mib(),
              intact ? "intact" : "NOT INTACT", resident_mib());
  return intact;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto program = program_folder();
  if (!program) return std::printf("failed: %s\n", program.error().c_str()), 1;
  char pattern[] = "/tmp/trade-reimport-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path root = pattern;
  std::printf("baseline (before any import): %.1f MiB resident\n", resident_mib());
  bool all = true;
  for (const std::size_t size : {3'000'000u, 10'000'000u}) {
    const fs::path folder = root / std::to_string(size);
    fs::create_directories(folder);
    std::printf("age analyses of %zu bytes, %d rows each:\n", size, rows);
    const auto prior = import_file(*program, root, size, std::to_string(size) + "-prior");
    std::vector<std::string> sources;
    std::optional<std::string> token;
    for (int n = 0; n <= 10 && prior; ++n) {
      const auto current = import_file(*program, root, size, std::to_string(size) + "-" + std::to_string(n));
      if (!current) break;
      sources.push_back(*current);
      const std::string what = n == 0 ? "with prior" : "re-import " + std::to_string(n);
      all = save_and_open(folder, page_paper(sources, *prior), token, sources.size() - 1, what.c_str()) && all;
    }
    all = all && sources.size() == 11;

    if (size == 3'000'000u && prior && !sources.empty()) {
      // Forged saves: one archive entry {current, prior} repeated.
      for (const int repeats : {3, 7, 100'000}) {
        std::string archives;
        for (int i = 0; i < repeats; ++i) {
          archives += (i == 0 ? "" : ",") + std::string(R"({"current":{"bytes":")") + sources.front() +
                      R"("},"prior":{"bytes":")" + *prior + R"("}})";
        }
        std::string forged = page_paper({sources.back()}, *prior);
        const std::string empty = R"("archives":[]})";
        forged.replace(forged.rfind(empty), empty.size(), R"("archives":[)" + archives + "]}");
        reset_peak();
        const double before = resident_mib();
        const auto start = std::chrono::steady_clock::now();
        auto parts = paper_parts_from_page(acme, forged);
        auto saved = parts ? save_trade_paper(folder, "debtors", "Acme Trading", "2026-02-28", *parts, token)
                           : Result<SavedTradePaper>(fail(parts.error()));
        if (saved) token = saved->token;
        std::printf("  forged save, %6d repeated archive entries in %8zu bytes: %s in %.2f s, peak %.1f MiB "
                    "(%.1f MiB resident before)\n",
                    repeats, forged.size(),
                    saved ? ("saved " + std::to_string(fs::file_size(trade_paper_path(folder, "debtors")) / 1024) + " KiB")
                                .c_str()
                          : saved.error().c_str(),
                    seconds_since(start), peak_mib(), before);
      }
    }
    let_go_held_sources();
    ::malloc_trim(0);
  }
  std::printf("after: %.1f MiB resident\n", resident_mib());
  fs::remove_all(root);
  return all ? 0 : 1;
}
