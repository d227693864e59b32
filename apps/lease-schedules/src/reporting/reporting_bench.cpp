// The portfolio snapshot and the audit pack of 1 000 sealed leases of 60
// monthly periods, beside the projections alone and beside libxlsxwriter
// writing the pack's schedule and journal cells unstyled, one run each in one
// process. Prints the times and the ratios snapshot / projections and
// pack / plain cells.
//
//   reporting_bench [--leases N]

#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/seal/lease_fingerprints.hpp"
#include "engine/seal/result_readiness.hpp"
#include "engine/seal/result_sealing.hpp"
#include "ledvik/platform/xlsx/memory_workbook.hpp"
#include "reporting/projections.hpp"
#include "reporting/snapshot.hpp"
#include "reporting/workbook.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace ledvik::lease;

// The step runs once and the elapsed time comes back in fractional milliseconds. Whatever the step
// produces has to leave through its captures, because its return value is dropped.
template <class Step>
double timed(Step step) {
  const auto start = Clock::now();
  step();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The schedule and journal cells of the pack, with no style, page setup or merge.
std::size_t plain_cells(const std::vector<LeaseRecord>& leases) {
  ledvik::platform::xlsx::MemoryFile file("ledvik-reporting-bench");
  // The book is built on the file's path, so the file is declared first and, by reverse
  // destruction, outlives the book.
  ledvik::platform::xlsx::Book book(file.path());
  lxw_worksheet* all = workbook_add_worksheet(book.get(), "Consolidated");
  // This row runs on through the whole portfolio, while the row of each lease's own sheet starts
  // again at 30.
  lxw_row_t consolidated = 5;
  int n = 0;
  for (const LeaseRecord& lease : leases) {
    // The running number keeps sheet names unique whatever the lease numbers are: L1, L2 and so
    // on.
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), ("L" + std::to_string(++n)).c_str());
    lxw_row_t row = 30;
    for (const AmortizationRow& r : lease.result->amortization) {
      for (lxw_worksheet* s : {all, sheet}) {
        const lxw_row_t at = s == all ? consolidated : row;
        // The shared sheet has the lease number in column 0, so the other cells move one to the
        // right: numbers fill columns 3 to 10 there and 2 to 9 on the lease's own sheet.
        const lxw_col_t from = s == all ? 1 : 0;
        if (s == all) worksheet_write_string(s, at, 0, lease.input.contract.lease_number.c_str(), nullptr);
        worksheet_write_string(s, at, from, r.period_label.c_str(), nullptr);
        worksheet_write_string(s, at, from + 1, "2026-01-01", nullptr);
        const double values[] = {r.opening_balance.to_double(),   r.payment.to_double(),
                                 r.interest_expense.to_double(),  r.capital_repayment.to_double(),
                                 r.closing_balance.to_double(),   r.rou_depreciation.to_double(),
                                 r.rou_carrying_amount.to_double(), 0};
        for (int c = 0; c < 8; ++c) worksheet_write_number(s, at, static_cast<lxw_col_t>(from + 2 + c), values[c], nullptr);
      }
      ++consolidated;
      ++row;
    }
    // Journal lines go only to the lease's own sheet and carry on below its schedule. After 60
    // schedule rows, 30 to 89, the first journal line lands on row 90.
    for (const JournalEntry& journal : lease.result->journals) {
      for (const JournalLine& line : journal.lines) {
        worksheet_write_string(sheet, row, 0, journal.title.c_str(), nullptr);
        worksheet_write_string(sheet, row, 2, line.account.c_str(), nullptr);
        worksheet_write_number(sheet, row, 3, line.debit.to_double(), nullptr);
        worksheet_write_number(sheet, row, 4, line.credit.to_double(), nullptr);
        worksheet_write_string(sheet, row, 5, line.narration.c_str(), nullptr);
        ++row;
      }
    }
  }
  // The workbook has to be closed before its contents are read, since libxlsxwriter assembles the
  // file on close. A size of 0 in the printout means that the close or the read failed.
  if (!book.close()) return 0;
  return file.contents().value_or(std::string()).size();
}

}  // namespace

int main(int argc, char** argv) {
  int count = 1000;
  // The bound leaves room for a value after the option, so a trailing --leases is ignored. If the
  // option is repeated, the last one wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--leases") == 0) count = std::atoi(argv[i + 1]);
  }
  CompanyProfile company;
  company.id = "company-1";
  company.name = "Bench";
  // The month has to match the reporting date below, or the snapshot builder refuses the request.
  company.financial_year_end_month = 2;
  std::vector<LeaseRecord> leases;
  for (int i = 0; i < count; ++i) {
    LeaseInput input;
    input.contract.lease_number = "B-" + std::to_string(i);
    input.contract.provider = "Lessor";
    input.contract.start_date = "2022-03-01";
    input.contract.contract_end_date = "2027-02-28";  // 60 months
    input.financial.payment_interval = PaymentInterval::Monthly;
    input.financial.payment_frequency = PaymentTiming::Arrears;
    // Rates repeat after 100 leases, running from 10.50 to 11.49 percent.
    input.financial.borrowing_rate_percent = 10.5 + 0.01 * (i % 100);
    input.financial.payment_amount = *ledvik::Decimal::parse(std::to_string(10000 + i) + ".25");
    input.financial.rate_source = RateSource::IncrementalBorrowing;
    const std::string id = "lease-" + std::to_string(i);
    auto sealed = seal_lease_result(id, input, lease_calculation_context(company));
    if (!sealed) {
      std::fprintf(stderr, "%s\n", sealed.error().c_str());
      return 1;
    }
    LeaseRecord lease;
    lease.id = id;
    // The builder selects leases by this id, so a record without it would drop out of the
    // snapshot.
    lease.company_id = company.id;
    // Input, result and provenance all come from the same seal, so they belong together.
    lease.input = sealed->input;
    lease.result = sealed->result;
    lease.result_provenance = sealed->provenance;
    lease.updated_at = "2026-03-01";
    leases.push_back(std::move(lease));
  }
  // These are the dates the builder derives from the year end 2027-02-28: prior year end
  // 2026-02-28 and period start one day later. Both timings therefore project the same period.
  const ledvik::Date pye = *parse_iso_date_field("2026-02-28");
  const ledvik::Date start = *parse_iso_date_field("2026-03-01");
  const ledvik::Date rd = *parse_iso_date_field("2027-02-28");

  std::size_t projected = 0;
  const double projections = timed([&] {
    for (const LeaseRecord& lease : leases) {
      // This counts calls that return without an error. An outcome holding a
      // ReportingControlFailure counts as well, so the figure can differ from the included count.
      if (auto p = project_capitalised_lease_for_reporting(lease, pye, start, rd)) ++projected;
    }
  });
  std::optional<PortfolioReportingSnapshot> snapshot;
  const double snapshot_ms = timed([&] {
    // The default readiness check runs for each lease in here, so the ratio to the projections
    // includes its cost.
    auto gated = require_unblocked_portfolio_snapshot(leases, company, rd);
    if (gated) snapshot = std::move(*gated);
  });
  // The audit pack reads the snapshot through the optional, so a refusal ends the run here.
  if (!snapshot) return 1;
  std::size_t pack_bytes = 0;
  const double pack_ms = timed([&] {
    auto bytes = build_audit_pack_workbook(*snapshot, leases, std::nullopt);
    if (bytes) pack_bytes = bytes->size();
  });
  std::size_t plain_bytes = 0;
  const double plain_ms = timed([&] { plain_bytes = plain_cells(leases); });
  std::printf("leases %d (%zu projected, %u included)\n", count, projected, snapshot->included_count);
  std::printf("projections alone   %10.1f ms\n", projections);
  std::printf("snapshot (gated)    %10.1f ms   ratio to projections %.2f\n", snapshot_ms, snapshot_ms / projections);
  std::printf("audit pack          %10.1f ms   %zu bytes\n", pack_ms, pack_bytes);
  std::printf("plain cells         %10.1f ms   %zu bytes   pack ratio %.2f\n", plain_ms, plain_bytes, pack_ms / plain_ms);
  return 0;
}
