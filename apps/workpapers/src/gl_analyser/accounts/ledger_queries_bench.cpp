// Benchmark (one run, not a test) of the GL analyser's account and search
// commands through the real dispatcher on a cleaned ledger of 300,000
// postings, each step in a fresh child process on a warm ledger:
//   - gl_analyser_account on a 100,000-posting account that holds a
//     10,000-posting batch, against gl_analyser_accounts on the same ledger;
//   - gl_analyser_search for "1500" and for "rent", against one plain pass
//     over the analysed postings (lower-casing and searching each posting's
//     joined texts, as a search for one word must at least do), and against
//     gl_analyser_open on the unchanged file (every command re-reads and
//     hashes the file first).
// Wall time and the step's resident peak above its start.
//
//   build/bin/ledger_queries_bench
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "gl_analyser/commands/bench_fixtures.hpp"

namespace {

using namespace ledvik;
using sample_planning::testing::Measure;
using sample_planning::testing::measure;
using workpapers::bench::call;
using workpapers::bench::report;

constexpr std::size_t kPostings = 300000;
constexpr std::size_t kAccount = 100000;
constexpr std::size_t kBatch = 10000;
const std::string& kClient = workpapers::bench::client_members;

std::string record(std::size_t n, std::string_view code, std::string_view name, const std::string& amount,
                   const std::string& reference, std::string_view description, std::string_view source) {
  const std::string day = std::to_string(10 + n % 18);
  return R"({"accountCode":")" + std::string(code) + R"(","accountName":")" + std::string(name) +
         R"(","signedAmount":")" + amount + R"(","date":"2024-)" + (n % 12 < 9 ? "0" : "") +
         std::to_string(n % 12 + 1) + "-" + day + R"(","reference":")" + reference + R"(","description":")" +
         std::string(description) + " " + std::to_string(n) + R"(","sourceType":")" + std::string(source) +
         R"(","sourceRowIdentity":{"sheetName":"GL","originalRowNumber":)" + std::to_string(n + 2) + "}}";
}

// Account 4000: a batch of 10,000 postings under one reference (alternating
// debits and credits of varied amounts), then 90,000 credits each paired
// with a debtor's debit. The other postings pair expenses with creditors;
// every fifth is rent and every 97th is for 1,500.00.
std::string ledger_bytes() {
  std::string out = R"({"version":"ledvik-gl-interchange-v2-dates","records":[)";
  std::size_t n = 0;
  const auto add = [&](std::string text) {
    if (n++ != 0) out += ',';
    out += text;
  };
  for (std::size_t b = 0; b < kBatch; ++b) {
    const std::string amount = std::to_string(100 + b * 7 % 9000) + ".25";
    add(record(n, "4000", "Sales", b % 2 == 0 ? amount : "-" + amount, "BATCH-1", "Batch line", "SJ"));
  }
  for (std::size_t s = 0; s < kAccount - kBatch; ++s) {
    const std::string amount = std::to_string(10 + s % 50000) + ".00";
    const std::string reference = "INV-" + std::to_string(s);
    add(record(n, "4000", "Sales", "-" + amount, reference, "Sale", s % 50 == 0 ? "GJ" : "SJ"));
    add(record(n, "1100", "Debtors", amount, reference, "Sale", "SJ"));
  }
  for (std::size_t pair = 0; n < kPostings; ++pair) {
    const std::string amount = pair % 97 == 0 ? std::string("1500.00") : std::to_string(10 + pair % 40000) + ".50";
    const std::string reference = "PAY-" + std::to_string(pair);
    const std::string_view description = pair % 5 == 0 ? "Office rent" : "Supplies";
    add(record(n, std::to_string(5000 + pair % 40), "Expense", amount, reference, description, "PJ"));
    if (n < kPostings) add(record(n, "2000", "Creditors", "-" + amount, reference, description, "PJ"));
  }
  return out + R"(],"summary":{"balanced":true}})";
}

std::string state_of(const platform::BridgeAnswer& a) {
  if (!a.ok) return "failed: " + a.json.substr(0, 80);
  const std::size_t total = a.json.find("\"total\":");
  return total == std::string::npos ? std::to_string(a.json.size()) + " bytes"
                                    : a.json.substr(total, a.json.find(',', total) - total);
}

}  // namespace

int main() {
  const workpapers::bench::BenchLedger ledger_file("ledger-queries-bench", ledger_bytes());
  const std::filesystem::path& file = ledger_file.file();
  std::printf("GL analyser queries, %zu postings (account 4000: %zu, a batch of %zu in it), %.1f MiB of JSON\n",
              kPostings, kAccount, kBatch, static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0));
  const auto warm = [] { (void)call("gl_analyser_open", "{" + kClient + "}"); };
  const auto command = [](std::string name, std::string args) {
    return [name, args] { return state_of(call(name, "{" + kClient + args + "}")); };
  };
  const auto search = [&](const char* query) {
    return command("gl_analyser_search", std::string(R"(,"query":")") + query + R"(","page":1,"pageSize":50)");
  };

  const Measure account = measure(warm, command("gl_analyser_account", R"(,"accountCode":"4000")"));
  const Measure accounts = measure(warm, command("gl_analyser_accounts", ""));
  const Measure amount = measure(warm, search("1500"));
  const Measure word = measure(warm, search("rent"));
  const Measure reopen = measure(warm, command("gl_analyser_open", ""));
  std::shared_ptr<const workpapers::AnalysedLedger> ledger;
  const Measure pass = measure([&] { ledger = workpapers::load_cleaned_ledger(file).value(); }, [&] {
    std::size_t found = 0;
    for (const workpapers::AnalysedPosting& p : ledger->postings) {
      std::string joined = p.reference + " " + p.description + " " + p.account_code + " " + p.account_name;
      std::transform(joined.begin(), joined.end(), joined.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
      found += joined.find("rent") != std::string::npos ? 1 : 0;
    }
    return "\"found\":" + std::to_string(found);
  });

  std::printf("gl_analyser_account against gl_analyser_accounts (warm ledger):\n");
  report("gl_analyser_account 4000 (100,000 postings, 10,000 in a batch)", account);
  report("baseline: gl_analyser_accounts", accounts);
  std::printf("  ratio %.2f x the account list's time\n", account.seconds / accounts.seconds);
  std::printf("gl_analyser_search against one pass over the postings (warm ledger):\n");
  report("gl_analyser_search \"1500\"", amount);
  report("gl_analyser_search \"rent\"", word);
  report("baseline: one pass, lower-cased joined texts holding \"rent\"", pass);
  report("baseline: gl_analyser_open again (the re-read and hash alone)", reopen);
  std::printf("  ratios %.2f x and %.2f x the pass's time; %.2f x and %.2f x the pass and the re-read together\n",
              amount.seconds / pass.seconds, word.seconds / pass.seconds,
              amount.seconds / (pass.seconds + reopen.seconds), word.seconds / (pass.seconds + reopen.seconds));
  return 0;
}
