// Benchmark (one run, not a test) of the paper's general-ledger commands,
// each step in a fresh child process:
//   - the tie of 40 paper accounts to a cleaned ledger of 300,000 records,
//     against read_cleaned_ledger_interchange of the same file alone;
//   - reading a 200,000-posting xlsx ledger into paper postings, against
//     opening it, suggesting its layout and mapping it alone (the same
//     bytes, in memory).
// Wall time and the step's resident peak above its start.
//
//   build/bin/paper_ledger_bench
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "ledvik/ledger_source/mapping/mapped_population.hpp"
#include "ledvik/ledger_source/suggest/source_layout.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/testing/step_measure.hpp"
#include "paper_ledger/general_ledger_reading.hpp"
#include "paper_ledger/ledger_tie.hpp"

namespace {

using namespace ledvik;
using sample_planning::testing::Measure;
using sample_planning::testing::measure;

constexpr std::size_t kRecords = 300000;
constexpr std::size_t kAccounts = 40;
constexpr std::size_t kPostings = 200000;

// The pair of remainders repeats after 120 numbers, so the ledger holds 120 distinct codes; 41
// gives "4001/2". The paper asks for the first 40, so a third of the records match (100,000, or
// 2,500 for an account) and the rest measure the cost of a failed lookup.
std::string account(std::size_t n) { return std::to_string(4000 + n % kAccounts) + "/" + std::to_string(n % 3); }

std::string ledger_json() {
  std::string out = R"({"version":"ledvik-gl-interchange-v2-dates","records":[)";
  for (std::size_t n = 0; n < kRecords; ++n) {
    if (n != 0) out += ',';
    // Even numbers are positive and odd ones negative: record 0 has 10.25 and record 1 has -11.25.
    const std::string amount = (n % 2 == 0 ? "" : "-") + std::to_string(10 + n % 9000) + ".25";
    out += R"({"accountCode":")" + account(n) + R"(","accountName":"Account )" + std::to_string(n % kAccounts) +
           R"(","signedAmount":")" + amount + R"(","date":"2024-06-)" + std::to_string(10 + n % 18) +
           R"(","reference":"INV-)" + std::to_string(n) + R"(","description":"Posting )" + std::to_string(n) + "\"}";
  }
  // The summary gives no totals, so the tie takes its ordinary notice.
  return out + R"(],"summary":{"balanced":true}})";
}

// Writes the text inside the cell, so the workbook needs no shared string table. The text is not
// escaped and must hold no XML markup characters. Column A with row 2 gives the reference "A2".
std::string cell(char column, std::size_t row, std::string_view text) {
  return std::string("<c r=\"") + column + std::to_string(row) + "\" t=\"inlineStr\"><is><t>" + std::string(text) +
         "</t></is></c>";
}

std::vector<std::uint8_t> ledger_xlsx() {
  std::string rows = "<row r=\"1\">" + cell('A', 1, "Date") + cell('B', 1, "Account code") +
                     cell('C', 1, "Account name") + cell('D', 1, "Description") + cell('E', 1, "Reference") +
                     cell('F', 1, "Debit") + cell('G', 1, "Credit") + "</row>";
  for (std::size_t n = 0; n < kPostings; ++n) {
    // Row 1 holds the headings and sheet rows count from 1, so posting 0 lands in row 2.
    const std::size_t r = n + 2;
    const std::string amount = std::to_string(10 + n % 9000) + ".25";
    // Even postings fill the debit column F and odd ones the credit column G, leaving the other
    // cell out. Halving the number gives two neighbouring postings one reference: 0 and 1 share
    // INV-0.
    rows += "<row r=\"" + std::to_string(r) + "\">" + cell('A', r, "2024-06-" + std::to_string(10 + n % 18)) +
            cell('B', r, std::to_string(4000 + n % kAccounts)) + cell('C', r, "Account " + std::to_string(n % kAccounts)) +
            cell('D', r, "Posting " + std::to_string(n)) + cell('E', r, "INV-" + std::to_string(n / 2)) +
            cell(n % 2 == 0 ? 'F' : 'G', r, amount) + "</row>";
  }
  return import::testing::build_zip(import::testing::xlsx_entries({import::testing::worksheet_xml(rows)}));
}

void report(const char* what, const Measure& m) {
  std::printf("  %-62s %9.1f ms %9.1f MiB  %s\n", what, m.seconds * 1000, m.peak_mib, m.note);
}

}  // namespace

int main() {
  // The process id keeps two runs at the same time out of each other's folder.
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("paper-ledger-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  const std::filesystem::path ledger = root / std::string(workpapers::cleaned_ledger_file_name);
  const std::filesystem::path workbook = root / "general-ledger.xlsx";
  {
    // The enclosing block frees both generated texts before the first step is measured; only the
    // files remain.
    const std::string json = ledger_json();
    const std::vector<std::uint8_t> xlsx = ledger_xlsx();
    std::FILE* out = std::fopen(ledger.c_str(), "wb");
    if (out == nullptr || std::fwrite(json.data(), 1, json.size(), out) != json.size()) return 1;
    // Closing flushes the buffered end of the file, which must be on disk before a step opens it
    // by path.
    std::fclose(out);
    out = std::fopen(workbook.c_str(), "wb");
    if (out == nullptr || std::fwrite(xlsx.data(), 1, xlsx.size(), out) != xlsx.size()) return 1;
    std::fclose(out);
    std::printf("Cleaned ledger: %zu records, %.1f MiB of JSON; xlsx ledger: %zu postings, %.1f MiB\n", kRecords,
                static_cast<double>(json.size()) / (1024.0 * 1024.0), kPostings,
                static_cast<double>(xlsx.size()) / (1024.0 * 1024.0));
  }

  std::vector<std::string> codes;
  // The first 40 numbers differ in their remainder by 40, so the codes are distinct and none is
  // dropped as a duplicate.
  for (std::size_t n = 0; n < kAccounts; ++n) codes.push_back(account(n));
  std::string note;
  const Measure tie = measure([] {}, [&] {
    const workpapers::LedgerTieResult result = workpapers::tie_paper_accounts(ledger, codes);
    // The step fills in the note itself, which is why it is handed over as a callable; a plain
    // string would be copied before the step had run.
    note = result.source + ", " + std::to_string(result.accounts.size()) + " accounts";
  }, [&] { return note; });
  // The tie reads the same file through the same reader, so the difference between the two
  // measures is the cost of matching and summing.
  const Measure read_alone = measure([] {}, [&] {
    auto read = workpapers::read_cleaned_ledger_interchange(ledger);
    note = read ? std::to_string(read->file->records.size()) + " records" : "refused";
  }, [&] { return note; });

  std::string bytes;
  // Loading is given as the preparation of the mapping step, so the baseline works on bytes
  // already in memory, whereas the step above opens the workbook by its path.
  const auto load = [&] { bytes = platform::read_regular_file(workbook, 1ull << 31).value(); };
  const Measure reading = measure([] {}, [&] {
    auto r = workpapers::read_paper_general_ledger(
        workpapers::LedgerInput{"2024-06-30", workbook.string(), std::nullopt, std::nullopt});
    note = r ? std::to_string(r->postings.size()) + " postings" : "refused: " + r.error().message;
  }, [&] { return note; });
  const Measure mapping = measure(load, [&] {
    // The view borrows the loaded bytes without copying them; they are declared outside the step
    // and outlive it.
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    auto source = ledger_source::read_source_bytes(view, "general-ledger.xlsx");
    if (!source) {
      note = "refused";
      return;
    }
    ledger_source::LayoutMapping layout = ledger_source::suggest_source_layout(*source);
    // Set after the suggestion so that it has the final word, and equal to the date given to the
    // paper's reading, so both steps map for the same year end.
    layout.year_end = "2024-06-30";
    const ledger_source::MappedPopulation population = ledger_source::read_mapped_population(*source, layout, {});
    note = std::to_string(population.summary.transactions) + " transactions";
  }, [&] { return note; });

  std::printf("reconcile_population_to_gl's tie, %zu paper accounts:\n", kAccounts);
  report("tie_paper_accounts, 300,000 records (first read)", tie);
  report("baseline: read_cleaned_ledger_interchange of the same file", read_alone);
  // A baseline peak of zero is replaced by 1 MiB to avoid dividing by zero; the printed ratio is
  // then simply the tie's own peak in MiB.
  std::printf("  ratio %.2f x the reader's time, %.2f x its peak\n", tie.seconds / read_alone.seconds,
              tie.peak_mib / (read_alone.peak_mib > 0 ? read_alone.peak_mib : 1));
  std::printf("read_paper_general_ledger, xlsx by path:\n");
  report("read_paper_general_ledger, 200,000 postings", reading);
  report("baseline: open, suggest the layout and map the bytes in memory", mapping);
  std::printf("  ratio %.2f x opening and mapping alone, %.2f x its peak\n", reading.seconds / mapping.seconds,
              reading.peak_mib / (mapping.peak_mib > 0 ? mapping.peak_mib : 1));
  // The folder goes last, since the steps open their files by path while they run.
  std::filesystem::remove_all(root);
  return 0;
}
