// Time of the schedule preview of a 600-period custom schedule beside the
// expansion of the same schedule alone, one run each in one process. Each
// run repeats its step `--rounds` times (default 50) so that the time is
// well above the clock's grain; the ratio is preview / expansion.
//
//   preview_schedule_bench [--rounds N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/preview_commands.hpp"
#include "engine/schedule/payment_expansion.hpp"

namespace {

using Clock = std::chrono::steady_clock;

template <class Step>
double timed(int rounds, Step step) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) step();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ledvik::lease;
  int rounds = 50;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
  }
  LeaseInput input;
  input.contract.lease_number = "B-600";
  input.contract.start_date = "2026-01-01";
  input.contract.contract_end_date = "2075-12-31";  // 600 months
  input.contract.asset_value = 5000000;
  input.financial.payment_interval = PaymentInterval::Monthly;
  input.financial.payment_frequency = PaymentTiming::Arrears;
  input.financial.borrowing_rate_percent = 11.25;
  input.financial.payment_amount = *ledvik::Decimal::parse("12500.00");
  input.financial.rate_source = RateSource::IncrementalBorrowing;
  CustomSchedule custom;
  for (std::uint32_t p = 1; p <= 600; ++p) {
    custom.entries.push_back({p, *ledvik::Decimal::parse(std::to_string(12000 + p) + ".25"), std::nullopt});
  }
  input.financial.payment_schedule = custom;

  WorkspaceState workspace;
  workspace.active_company_id = "c1";
  CompanyProfile company;
  company.id = "c1";
  company.name = "Bench";
  workspace.companies.push_back(company);
  CompanyState state(workspace);

  std::size_t flows = 0;
  const double expansion = timed(rounds, [&] {
    auto expanded = expand_payment_schedule(input, false);
    if (!expanded) {
      std::fprintf(stderr, "expansion failed: %s\n", expanded.error().c_str());
      std::exit(1);
    }
    flows = expanded->size();
  });
  std::size_t bytes = 0;
  const double preview = timed(rounds, [&] {
    auto answer = preview_schedule(state, input);
    if (!answer) {
      std::fprintf(stderr, "preview failed: %s\n", answer.error().c_str());
      std::exit(1);
    }
    bytes = answer->size();
  });
  std::printf("flows %zu, preview answer %zu bytes, %d rounds\n", flows, bytes, rounds);
  std::printf("expand_payment_schedule: %.3f ms per run\n", expansion / rounds);
  std::printf("preview_schedule:        %.3f ms per run\n", preview / rounds);
  std::printf("ratio preview / expansion: %.2f\n", preview / expansion);
  return 0;
}
