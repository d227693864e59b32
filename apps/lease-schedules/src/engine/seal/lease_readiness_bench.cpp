// Time of judging the readiness of a register of sealed long leases, beside
// writing their results as compact text alone: what the four fingerprints,
// the payload texts and the verification cost over the bare serialisation
// of the same results. Each lease runs 600 monthly periods and is sealed
// before the clock starts. One run of each in one process; the ratio is
// readiness / writing.
//
//   lease_readiness_bench [--leases N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/records/lease_result.hpp"
#include "engine/seal/result_readiness.hpp"
#include "engine/seal/result_sealing.hpp"
#include "ledvik/core/date/date.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using ledvik::Decimal;
using namespace ledvik::lease;

// Prints the failed step and its reason to stderr, then leaves with status 1. Since it never
// returns, main can use a value straight after testing it and needs no further branch.
[[noreturn]] void die(const char* what, const std::string& why) {
  std::fprintf(stderr, "%s failed: %s\n", what, why.c_str());
  std::exit(1);
}

// The index goes into both the lease number and the payment, so no two leases share an input:
// lease 0 pays 1,000,000 cents, or 10,000.00, and lease 7 pays 10,000.07.
LeaseInput bench_lease(int i) {
  const ledvik::Date start = *ledvik::Date::from_ymd(2026, 3, 1);
  LeaseInput input;
  input.contract.lease_number = "R-" + std::to_string(i);
  input.contract.provider = "Lessor";
  input.contract.start_date = start.to_iso();
  // The end date is inclusive, hence the step back of one day: 1 March 2026 plus 600 months is 1
  // March 2076, and the lease ends on 29 February 2076.
  input.contract.contract_end_date = start.add_months(600)->add_days(-1)->to_iso();
  input.financial.payment_frequency = PaymentTiming::Arrears;
  input.financial.payment_interval = PaymentInterval::Monthly;
  input.financial.payment_amount = Decimal::from_cents(1000000 + i);
  input.financial.borrowing_rate_percent = 10.5;
  input.financial.rate_source = RateSource::IncrementalBorrowing;
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  int leases = 2000;
  // Stopping at i + 1 < argc guarantees that a value follows the flag; a flag given last is
  // ignored and the default of 2000 stays. If the flag is repeated, the last value wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--leases") == 0) leases = std::atoi(argv[i + 1]);
  }
  // One context serves both sealing and judging. A different company, month or framework at
  // judging time would end in another verdict and stop the run below.
  const LeaseCalculationContext context{"company-1780000000000", 2, AccountingFramework::FullIfrs};
  std::vector<LeaseRecord> register_leases;
  register_leases.reserve(static_cast<std::size_t>(leases));
  std::size_t rows = 0;
  for (int i = 0; i < leases; ++i) {
    LeaseRecord lease;
    lease.id = "lease-" + std::to_string(1780000000000LL + i);
    lease.company_id = context.company_id;
    auto sealed = seal_lease_result(lease.id, bench_lease(i), context);
    if (!sealed) die("seal", sealed.error());
    lease.input = std::move(sealed->input);
    // The rows are counted before the next line moves the result out, as a moved-from vector no
    // longer holds a dependable size.
    rows += sealed->result.amortization.size();
    lease.result = std::move(sealed->result);
    lease.result_provenance = std::move(sealed->provenance);
    register_leases.push_back(std::move(lease));
  }

  std::size_t verified = 0;
  const auto readiness_start = Clock::now();
  for (const LeaseRecord& lease : register_leases) {
    // An early verdict would skip the costly fingerprints, so the time means something only if
    // every lease gets to the last check. Counting here lets that be tested once the clock has
    // stopped.
    if (lease_result_readiness(lease, context).code == ReadinessCode::VerifiedCurrent) ++verified;
  }
  const double readiness_s = std::chrono::duration<double>(Clock::now() - readiness_start).count();
  if (verified != register_leases.size()) die("readiness", std::to_string(verified) + " verified");

  std::size_t bytes = 0;
  const auto write_start = Clock::now();
  for (const LeaseRecord& lease : register_leases) {
    // A new buffer for each lease keeps its construction and release inside the measured time.
    ledvik::records::TextBuffer out;
    auto written = write_lease_calculation_result_json(out, *lease.result);
    if (!written) die("write", written.error());
    bytes += out.bytes().size();
  }
  const double write_s = std::chrono::duration<double>(Clock::now() - write_start).count();

  std::printf("leases %d, rows %zu, result text %.1f MB\n", leases, rows, static_cast<double>(bytes) / 1e6);
  std::printf("lease_result_readiness:      %.3f s (%.2f ms per lease)\n", readiness_s,
              readiness_s * 1e3 / static_cast<double>(leases));
  std::printf("result as compact text:      %.3f s (%.2f ms per lease)\n", write_s,
              write_s * 1e3 / static_cast<double>(leases));
  std::printf("ratio readiness / writing: %.1f\n", readiness_s / write_s);
  return 0;
}
