// Benchmark (one run, not a test): file_paper_trial_balance on a verified
// version 3 reading of 100,000 lines whose source workbook states an account
// type on every row, against load_trial_balance_reading of the same packet
// text alone, in the same run. Each figure is the median of five rounds.
//
//   build/bin/trial_balance_availability_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_papers/trial_balance_availability.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"  // the xlsx workbook writer

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The packet and the workbook are both sized by this, so they describe the same accounts: codes
// run from 100000 to 199999, all distinct.
constexpr int kLines = 100000;

std::string reading_text(const fs::path& source) {
  std::string lines;
  for (int i = 0; i < kLines; ++i) {
    if (i != 0) lines += ',';
    // The balance follows the same formula as the workbook's Closing column in main: for i = 1000
    // both give 23.25, since 1000 % 977 is 23.
    lines += R"({"accountCode":")" + std::to_string(100000 + i) + R"(","accountName":"Account )" + std::to_string(i) +
             R"(","balance":")" + std::to_string(i % 977) + R"(.25"})";
  }
  // The evidence must agree with the workbook main writes: sheet TB, headings on row 1, codes in
  // column 1, names in column 2 and the closing balance in column 3. Moving a workbook column
  // means changing it here too.
  return R"({"version":3,"valueSemantics":"selectedSourceValues","clientName":"Acme Trading","yearEnd":"2026-02-28",)"
         R"("sourcePath":")" + source.string() + R"(","sheetName":"TB","skippedRows":[],"lines":[)" + lines + R"(],)"
         R"("measureEvidence":{"version":1,"selection":{"sourceFingerprint":")" + std::string(64, 'a') +
         R"(","sheetName":"TB","currentMeasureId":"v1:TB:1:3","currentRole":"closing","currentDate":"2026-02-28",)"
         R"("periodStart":null,"priorMeasureId":null,"priorDate":null,"scopeConfirmed":true},)"
         R"("headerRow":1,"codeColumn":1,"nameColumn":2,"current":{"id":"v1:TB:1:3","columns":[3],"representation":"signed",)"
         R"("role":"closing","asOf":"2026-02-28","interval":null,"relativePrior":false,)"
         R"("headings":[{"row":1,"column":3,"text":"Closing","nativeDate":null}],"inferredParentScope":false,"conflicts":[]},"prior":null},)"
         R"("origin":{"projectId":"p1","accountId":"a1","destination":"revenue","basis":"movement","scopeAccountCodes":[],)"
         R"("acceptedImportFingerprint":")" + std::string(64, 'b') + R"(","actor":"AB","recordedAt":"2026-03-10T09:00:00Z"}})";
}

template <class F>
double median_ms(F&& run) {
  std::vector<double> rounds;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    run();
    rounds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[2];
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / "trial_balance_availability_bench";
  // Clears what an interrupted earlier run may have left behind.
  fs::remove_all(root);
  const fs::path folder = *papers::engagement_folder(root, "Acme Trading", "2026-02-28");
  // This also creates root, which the workbook below is written into.
  fs::create_directories(folder);

  std::vector<std::vector<std::string>> rows{{"Code", "Account name", "Closing", "Account type"}};
  for (int i = 0; i < kLines; ++i) {
    rows.push_back({std::to_string(100000 + i), "Account " + std::to_string(i), "n:" + std::to_string(i % 977) + ".25",
                    i % 3 == 0 ? "Asset" : i % 3 == 1 ? "Liability" : "Expense"});
  }
  const fs::path book = root / "tb.xlsx";
  {
    const auto bytes = sample_planning::ledger_reading::testing::xlsx_workbook(
        {sample_planning::ledger_reading::testing::TestSheet{"TB", "", rows, std::nullopt}});
    // The stream is a temporary that closes at the end of the statement, so the whole workbook is
    // on disk before anything reads it.
    std::ofstream(book, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  auto reading = core::read_trial_balance_reading_from_text(reading_text(book));
  // The comma expression has the value 1, so a failure prints its reason and exits with status 1.
  if (!reading) return std::fprintf(stderr, "reading: %s\n", reading.error().c_str()), 1;
  auto packet = import::build_trial_balance_packet(*reading);
  if (!packet) return std::fprintf(stderr, "packet: %s\n", std::string(import::fault_message(packet.error())).c_str()), 1;
  std::string text;
  if (!core::write_trial_balance_packet_json(*packet, text)) return 1;
  std::ofstream(folder / "trial-balance.v1.json", std::ios::binary) << text;

  std::size_t verified = 0;
  std::size_t typed = 0;
  std::size_t lines = 0;
  // Each verified read adds one, so the printed count should be 5; a lower count means the time
  // includes refused reads.
  const double alone = median_ms([&] { verified += import::load_trial_balance_reading(text) ? 1 : 0; });
  const double whole = median_ms([&] {
    auto answer = file_paper_trial_balance(root, "Acme Trading", "2026-02-28");
    // A failed answer leaves both counts alone. If every round fails they stay 0 and the exit
    // status reports it.
    if (!answer) return;
    lines = answer->lines.size();
    typed = answer->account_types.size();
  });
  fs::remove_all(root);
  std::printf("reading: %d lines, %zu bytes of packet; %zu verified reads\n", kLines, text.size(), verified);
  std::printf("load_trial_balance_reading alone:   %.1f ms\n", alone);
  std::printf("file_paper_trial_balance with types: %.1f ms (%.2fx the reading alone); %zu lines, %zu typed\n", whole,
              whole / alone, lines, typed);
  // Success means that every line came back and each had a type. The timings do not affect the
  // exit status.
  return lines == static_cast<std::size_t>(kLines) && typed == lines ? 0 : 1;
}
