// Benchmark (one run, not a test) of the GL analyser's ledger commands
// through the real dispatcher, each step in a fresh child process:
//   - gl_analyser_open on a cleaned ledger of 300,000 postings, first read,
//     against the strict JSON reader reading the same bytes alone;
//   - the same command again on the unchanged file (kept decoded file and
//     ledger), against reading and hashing the file alone;
//   - gl_analyser_transaction for a posting in a 20,000-posting batch,
//     against one in a two-posting transaction, on the same warm ledger.
// Wall time and the step's resident peak above its start.
//
//   build/bin/gl_analyser_bench
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "gl_analyser/commands/bench_fixtures.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace {

using namespace ledvik;
using sample_planning::testing::Measure;
using workpapers::bench::call;
using workpapers::bench::report;
using sample_planning::testing::measure;

constexpr std::size_t kPostings = 300000;
constexpr std::size_t kBatch = 20000;
const std::string& kClient = workpapers::bench::client_members;

platform::BridgeAnswer open_ledger() { return call("gl_analyser_open", "{" + kClient + "}"); }

std::string record(std::size_t n, std::string_view code, std::string_view name, std::string amount,
                   std::string_view reference) {
  const std::string day = std::to_string(10 + n % 18);
  return R"({"accountCode":")" + std::string(code) + R"(","accountName":")" + std::string(name) +
         R"(","signedAmount":")" + amount + R"(","date":"2024-)" + (n % 12 < 9 ? "0" : "") +
         std::to_string(n % 12 + 1) + "-" + day + R"(","reference":")" + std::string(reference) +
         R"(","description":"Posting )" + std::to_string(n) + R"(","sourceType":"GJ","sourceRowIdentity":{)"
         R"("sheetName":"GL","originalRowNumber":)" + std::to_string(n + 2) + "}}";
}

// A batch of 20,000 postings under one reference (alternating debits and
// credits of varied amounts), then pairs that balance under their own references.
std::string ledger_bytes() {
  std::string out = R"({"version":"ledvik-gl-interchange-v2-dates","records":[)";
  for (std::size_t n = 0; n < kPostings; ++n) {
    if (n != 0) out += ',';
    if (n < kBatch) {
      const std::string amount = std::to_string(100 + n * 7 % 9000) + ".25";
      out += record(n, n % 2 == 0 ? "1000" : "4000", n % 2 == 0 ? "Bank" : "Sales",
                    n % 2 == 0 ? amount : "-" + amount, "BATCH-1");
    } else {
      const std::size_t pair = (n - kBatch) / 2;
      const std::string amount = std::to_string(10 + pair % 50000) + ".00";
      const bool debit = (n - kBatch) % 2 == 0;
      out += record(n, debit ? std::to_string(5000 + pair % 40) : "2000", debit ? "Expense" : "Creditors",
                    debit ? amount : "-" + amount, "INV-" + std::to_string(pair));
    }
  }
  return out + R"(],"summary":{"balanced":true}})";
}

}  // namespace

int main() {
  const workpapers::bench::BenchLedger ledger("gl-analyser-bench", ledger_bytes());
  const std::filesystem::path& file = ledger.file();
  std::printf("GL analyser, %zu postings (a batch of %zu), %.1f MiB of JSON\n", kPostings, kBatch,
              static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0));
  std::string bytes;
  const auto load_bytes = [&] { bytes = platform::read_regular_file(file, 1ull << 31).value(); };
  const auto state_of = [](const platform::BridgeAnswer& a) {
    return a.ok ? a.json.substr(0, 20) : std::string("failed: ") + a.json.substr(0, 60);
  };

  const Measure cold = measure([] {}, [&] { (void)open_ledger(); }, [] { return std::string(); });
  const Measure parse = measure(load_bytes, [&] { (void)json::read_strict_json_value(bytes); },
                                [] { return std::string(); });
  std::string last;
  const Measure warm = measure([&] { (void)open_ledger(); }, [&] { last = state_of(open_ledger()); },
                               [&] { return last; });
  const Measure read_hash = measure([] {}, [&] {
    auto b = platform::read_regular_file(file, 1ull << 31).value();
    (void)core::source_sha256_hex(b);
  }, [] { return std::string(); });
  const Measure hash = measure(load_bytes, [&] { (void)core::source_sha256_hex(bytes); }, [] { return std::string(); });

  constexpr int kCalls = 5;
  const auto transaction = [&](std::string id) {
    return [id, &last, state_of] {
      for (int n = 0; n < kCalls; ++n) {
        last = state_of(call("gl_analyser_transaction", "{" + kClient + R"(,"postingId":")" + id + "\"}"));
      }
    };
  };
  const Measure in_batch = measure([&] { (void)open_ledger(); }, transaction("p0"), [&] { return last; });
  const Measure in_pair = measure([&] { (void)open_ledger(); }, transaction("p150000"), [&] { return last; });

  std::printf("gl_analyser_open (first read):\n");
  report("gl_analyser_open, 300,000 postings", cold);
  report("baseline: read_strict_json_value of the same bytes", parse);
  std::printf("  ratio %.2f x the strict reader's time, %.2f x its peak\n", cold.seconds / parse.seconds,
              cold.peak_mib / (parse.peak_mib > 0 ? parse.peak_mib : 1));
  std::printf("gl_analyser_open again, file unchanged:\n");
  report("warm reopen", warm);
  report("baseline: SHA-256 of the bytes in memory", hash);
  report("baseline: reading the file and hashing it", read_hash);
  std::printf("  ratio %.2f x hashing alone, %.2f x reading and hashing\n", warm.seconds / hash.seconds,
              warm.seconds / read_hash.seconds);
  std::printf("gl_analyser_transaction, warm ledger, per call (mean of %d):\n", kCalls);
  Measure batch_call = in_batch;
  batch_call.seconds /= kCalls;
  Measure pair_call = in_pair;
  pair_call.seconds /= kCalls;
  report("a posting in the 20,000-posting batch", batch_call);
  report("baseline: a posting in a two-posting transaction", pair_call);
  std::printf("  ratio %.2f x the pair's time\n", batch_call.seconds / pair_call.seconds);
  return 0;
}
