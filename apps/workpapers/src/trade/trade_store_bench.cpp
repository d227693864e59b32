// Benchmark (one run, not a test): the trade paper save and the MUS draw
// against the plain work they cannot avoid, in the same run.
//
//   save_trade_paper (first save, with its read-back) of a debtors paper
//   holding one retained source of 52,428,800 bytes (50 MiB), sent as the
//   page sends it (compact JSON text), then its reply written; baseline: one
//   SHA-256 and one strict JSON read of the saved file alone. Each runs in a
//   child process of its own, whose peak resident size is reported.
//   The 512 MiB encoded bound is checked on the same paper: a source of
//   zero bytes (one digit each) and one of CSV text fit, one of binary
//   bytes (0 to 255 in turn) does not, and one byte over 50 MiB is refused
//   as damaged.
//
//   draw_trade_sample of 100,000 units (the request read, checked, planned
//   and drawn); baseline: select_mus_with alone on the same plan and units.
//
//   build/bin/trade_store_bench
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/mus/engine.hpp"
#include "shared_files/shared_files.hpp"
#include "trade/trade_paper.hpp"
#include "trade/trade_sample.hpp"
#include "trade/trade_store.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;
namespace fs = std::filesystem;
namespace mus = sample_planning::mus;

// The seconds one run of `work` takes; a failed run ends the benchmark.
template <class Work>
double seconds_of(Work work) {
  const auto start = std::chrono::steady_clock::now();
  if (!work()) {
    std::fprintf(stderr, "a run failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peak resident size in MiB of a child process that ran `work`, and
// the seconds it took; a failed run ends the benchmark.
template <class Work>
std::pair<double, double> in_child(Work work) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    const double seconds = seconds_of(work);
    std::printf("    (%.1f ms)\n", seconds * 1000);
    std::fflush(stdout);
    std::_Exit(0);
  }
  int status = 0;
  rusage usage{};
  const auto start = std::chrono::steady_clock::now();
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a child run failed\n");
    std::exit(1);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// A debtors paper whose one retained source holds `content`, as the compact
// JSON text the page sends.
std::string paper_with_source(const std::string& content, std::size_t extra_zeros = 0) {
  const std::string digest = core::source_sha256_hex(content).value();
  json::Object source{{"bytes", json::Array{}},
                      {"sha256", digest},
                      {"fileName", "age-analysis.csv"},
                      {"report", json::Object{{"records", json::Array{}}, {"source_sha256", digest}}}};
  json::Object paper{{"schema", "ledvik.tradePaper.v2"}, {"kind", "debtors"}, {"client", "Acme Trading"},
                     {"yearEnd", "2025-02-28"}, {"scope", json::Object{}}, {"work", json::Object{}},
                     {"lead", json::Object{}}, {"liabilities", json::Object{{"rows", json::Array{}}}},
                     {"history", json::Array{}},
                     {"comparison", json::Object{{"prior", nullptr}, {"assumptions", json::Object{}},
                                                 {"reviews", json::Object{}}, {"archives", json::Array{}}}}};
  paper.emplace("source", std::move(source));
  const std::string outline = json::to_compact_text(json::Value(std::move(paper))).value();
  std::string list = "[";
  list.reserve(content.size() * 4 + 2);
  for (unsigned char c : content) {
    list += std::to_string(static_cast<unsigned>(c));
    list += ',';
  }
  for (std::size_t i = 0; i < extra_zeros; ++i) list += "0,";
  if (list.size() > 1) list.pop_back();
  list += ']';
  const std::size_t at = outline.find("\"bytes\":[]");
  return outline.substr(0, at) + "\"bytes\":" + list + outline.substr(at + 10);
}

TradePaperParts read_paper(std::string text) { return paper_parts(read_trade_paper_text(std::move(text)).value()).value(); }

void save_bench(const fs::path& root) {
  const fs::path folder = root / "engagements" / "Acme-Trading-2025-02-28";
  fs::create_directories(folder);
  const std::string zeros(retained_source_byte_limit, '\0');

  {
    // One byte over the source bound: damaged, whatever else the paper holds.
    const TradePaperParts over_paper = read_paper(paper_with_source(zeros, 1));
    const auto over = validate_trade_paper(over_paper, "debtors", "Acme Trading", "2025-02-28");
    std::printf("retained source of %llu bytes: %s\n",
                static_cast<unsigned long long>(retained_source_byte_limit + 1),
                over ? "ACCEPTED (wrong)" : over.error().c_str());
  }

  const std::string sent = paper_with_source(zeros);
  const fs::path path = trade_paper_path(folder, "debtors");
  std::printf("trade paper of %zu bytes as sent (limit %llu), one source of %llu zero bytes\n", sent.size(),
              static_cast<unsigned long long>(trade_paper_size_limit),
              static_cast<unsigned long long>(retained_source_byte_limit));
  std::printf("  save_trade_paper, first save with read-back, and its reply:\n");
  const auto [save, save_peak] = in_child([&] {
    auto saved = save_trade_paper(folder, "debtors", "Acme Trading", "2025-02-28", read_paper(sent), std::nullopt);
    if (!saved) std::fprintf(stderr, "%s\n", saved.error().c_str());
    return saved && saved_trade_paper_reply({"debtors", "Acme Trading", "2025-02-28"}, std::move(*saved), ReadBack::saved).has_value();
  });
  std::printf("  read + SHA-256 + strict JSON read of the file (baseline):\n");
  const auto [baseline, baseline_peak] = in_child([&] {
    auto bytes = read_file_capped(path, trade_paper_read_limit);
    return bytes && core::source_sha256_hex(*bytes) && json::read_strict_json_value(*bytes);
  });
  std::printf("  the saved file: %llu bytes\n", static_cast<unsigned long long>(fs::file_size(path)));
  std::printf("  baseline: %.1f ms, peak %.0f MiB\n", baseline * 1000, baseline_peak);
  std::printf("  save: %.1f ms (%.2f x baseline), peak %.0f MiB\n", save * 1000, save / baseline, save_peak);

  // The same source of text bytes: two or three digits each.
  std::string text;
  const std::string line = "Debtor 0001,2025-02-28,12500.00,0.00,0.00\r\n";
  while (text.size() + line.size() <= retained_source_byte_limit) text += line;
  text.resize(retained_source_byte_limit, ' ');
  fs::remove(path);
  const std::string csv_sent = paper_with_source(text);
  const auto [text_save, text_peak] = in_child([&] {
    auto saved = save_trade_paper(folder, "debtors", "Acme Trading", "2025-02-28", read_paper(csv_sent), std::nullopt);
    std::printf("  the source as CSV text: %s\n", saved ? "saved" : saved.error().c_str());
    return true;
  });
  std::printf("  the CSV paper's file: %llu bytes, %.1f ms, peak %.0f MiB\n",
              static_cast<unsigned long long>(fs::exists(path) ? fs::file_size(path) : 0), text_save * 1000,
              text_peak);
  // Saved again over that file: the version on disk read, its backup kept.
  const std::string token = core::source_sha256_hex(read_file_capped(path, trade_paper_read_limit).value()).value();
  const auto [again, again_peak] = in_child([&] {
    auto saved = save_trade_paper(folder, "debtors", "Acme Trading", "2025-02-28", read_paper(csv_sent), token);
    if (!saved) std::fprintf(stderr, "%s\n", saved.error().c_str());
    return saved && saved_trade_paper_reply({"debtors", "Acme Trading", "2025-02-28"}, std::move(*saved), ReadBack::saved).has_value();
  });
  const auto [csv_baseline, csv_baseline_peak] = in_child([&] {
    auto bytes = read_file_capped(path, trade_paper_read_limit);
    return bytes && core::source_sha256_hex(*bytes) && json::read_strict_json_value(*bytes);
  });
  std::printf("  the CSV paper's baseline: %.1f ms, peak %.0f MiB\n", csv_baseline * 1000, csv_baseline_peak);
  std::printf("  the CSV paper saved again over it (backup kept) with its reply: %.1f ms (%.2f x its baseline), "
              "peak %.0f MiB\n",
              again * 1000, again / csv_baseline, again_peak);

  // And as a workbook's bytes would be: every value 0 to 255 in turn.
  std::string binary(retained_source_byte_limit, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i % 256);
  fs::remove(path);
  const auto [binary_save, binary_peak] = in_child([&] {
    auto saved = save_trade_paper(folder, "debtors", "Acme Trading", "2025-02-28",
                                  read_paper(paper_with_source(binary)), std::nullopt);
    std::printf("  the source as binary bytes: %s\n", saved ? "saved" : saved.error().c_str());
    return true;
  });
  std::printf("  the binary paper: %.1f ms, peak %.0f MiB\n", binary_save * 1000, binary_peak);
}

void sample_bench() {
  constexpr std::size_t count = 100'000;
  std::vector<std::string> ids;
  json::Array units;
  std::vector<mus::MusUnit> engine_units;
  for (std::size_t i = 0; i < count; ++i) ids.push_back("party-" + std::to_string(i));
  Decimal total;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string amount = std::to_string(1000 + (i * 7919) % 90000) + "." + std::to_string(10 + i % 90);
    units.push_back(json::Object{{"unitId", ids[i]}, {"amount", amount}});
    const Decimal value = Decimal::parse(amount).value();
    engine_units.push_back({ids[i], value});
    total = total.checked_add(value).value();
  }
  const std::string seed(64, 'c');
  json::Object request{{"units", std::move(units)},
                       {"specificMateriality", "1320000"},
                       {"judgements", json::Array{json::Object{{"assertion", "existence_and_occurrence"},
                                                               {"rmm", "high"},
                                                               {"assuranceObtained", "none"}}}},
                       {"seed", seed}};
  const json::Value value(std::move(request));
  std::size_t hits = 0;
  const double drawn = seconds_of([&] {
    auto out = draw_trade_sample(value);
    if (out) hits = out->find("selection")->find("hits")->as_array()->size();
    return bool(out);
  });
  const mus::MusPlan plan = mus::plan_mus(Decimal(1'320'000), total,
                                          std::vector<mus::AssertionJudgement>{{mus::Assertion::ExistenceAndOccurrence,
                                                                                mus::RiskGrade::High,
                                                                                mus::AssuranceLevel::None}},
                                          mus::default_risk_factor_policy())
                                .value();
  const double alone = seconds_of([&] {
    return bool(mus::select_mus_with(plan, engine_units, seed, mus::MusSelectionRule::MinimumOne));
  });
  std::printf("trade_sample of %zu units, %zu hits\n", count, hits);
  std::printf("  select_mus_with alone (baseline): %.1f ms\n", alone * 1000);
  std::printf("  draw_trade_sample (read, check, plan, draw, records): %.1f ms (%.2f x baseline)\n", drawn * 1000,
              drawn / alone);
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("ledvik-trade-store-bench-" + std::to_string(::getpid()));
  sample_bench();
  save_bench(root);
  fs::remove_all(root);
  return 0;
}
