// A client's trial-balance sheet holds whatever its author typed: reading it
// must refuse or read any cells, never crash, and a reading it returns must
// be complete (lines, no skipped rows) and compare with a ledger without
// failing on amounts in range.
//
// Input: a first byte of flags, then rows split by '\n' and cells by '\t',
// each cell in the test sheets' notation ("#12.5" a number, "=F|v" a
// formula, "@2025-02-28" a date, "!TRUE" a value, other text as typed).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"
#include "trialbalance/testing/sheet_fixture.hpp"

namespace tb = ledvik::sample_planning::trialbalance;

namespace {

std::vector<tb::testing::Cells> split_rows(std::string_view text) {
  std::vector<tb::testing::Cells> rows;
  tb::testing::Cells row;
  std::string cell;
  for (char c : text) {
    if (c == '\t' || c == '\n') {
      row.push_back(cell);
      cell.clear();
      if (c == '\n') {
        rows.push_back(std::move(row));
        row.clear();
        if (rows.size() >= 200) return rows;
      }
    } else if (cell.size() < 256) {
      cell.push_back(c);
    }
  }
  row.push_back(cell);
  rows.push_back(std::move(row));
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto rows = split_rows(text);
  for (auto& row : rows) {
    if (row.size() > 16) row.resize(16);
  }
  const auto sheet = tb::testing::make_sheet(rows);
  const std::string year_end = "2025-02-28";
  const auto measures = tb::testing::sheet_measures(sheet, year_end);
  tb::testing::Choice choice;
  if (!measures.measures.empty()) choice.column = measures.measures[(flags >> 4) % measures.measures.size()].columns.front();
  if ((flags & 0x04) != 0 && measures.measures.size() > 1) choice.prior_column = measures.measures.back().columns.front();
  if ((flags & 0x08) != 0) {
    choice.role = "movementFromBalances";
    choice.period_start = "2024-03-01";
  }
  const auto selection = tb::testing::select_measures(sheet, year_end, choice);
  const auto reading =
      tb::read_trial_balance_workbook(sheet, selection, year_end, (flags & 0x01) != 0, (flags & 0x02) != 0);
  if (!reading) {
    if (reading.error().empty()) std::abort();
    return 0;
  }
  if (reading->lines.empty() || !reading->skipped_rows.empty()) std::abort();

  // The ledger the reading is compared with: the same accounts, half moved.
  std::vector<tb::LedgerAccountSummary> ledger;
  for (std::size_t i = 0; i < reading->lines.size(); i += 2) {
    const auto& line = reading->lines[i];
    ledger.push_back({line.code, line.name, 1, "0", "0", ledvik::decimal_text(line.current), "0"});
  }
  const auto basis = (flags & 0x40) != 0 ? tb::ComparisonBasis::OpeningPlusMovement : tb::ComparisonBasis::Movement;
  const auto report = tb::compare_trial_balance_accounts(ledger, reading->lines, {}, basis, (flags & 0x02) != 0);
  if (report) {
    // Every ledger account is reported (an empty selection), and nothing reconciles without one.
    if (report->accounts.size() > ledger.size() || (report->reconciles && report->accounts.empty())) std::abort();
  } else if (report.error() != tb::kAmountsOutOfRange) {
    std::abort();
  }
  return 0;
}
