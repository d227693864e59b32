// Time of expanding a 600-payment monthly lease with 60 dated contractual
// exceptions beside the level schedule of the same lease, one run each in
// one process. Each run expands its schedule `--rounds` times (default 200)
// so that the time is well above the clock's grain; the ratio is
// exceptions / level.
//
//   payment_expansion_bench [--rounds N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ledvik/core/date/date.hpp"
#include "engine/schedule/payment_expansion.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double run(const ledvik::lease::LeaseInput& input, int rounds, std::size_t& flows) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    auto expanded = ledvik::lease::expand_payment_schedule(input, false);
    if (!expanded) {
      std::fprintf(stderr, "expansion failed: %s\n", expanded.error().c_str());
      std::exit(1);
    }
    flows = expanded->size();
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ledvik::lease;
  int rounds = 200;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
  }
  LeaseInput level;
  level.contract.start_date = "2026-01-01";
  level.contract.contract_end_date = "2075-12-31";  // 600 months
  level.financial.payment_interval = PaymentInterval::Monthly;
  level.financial.payment_frequency = PaymentTiming::Advance;
  level.financial.payment_amount = *ledvik::Decimal::parse("12500.00");

  LeaseInput exceptions = level;
  LevelWithExceptionsSchedule schedule;
  const ledvik::Date start = *ledvik::Date::from_ymd(2026, 1, 1);
  for (int k = 0; k < 60; ++k) {
    const int number = 10 * k + 1;  // payments 1, 11, ..., 591 spread over the term
    schedule.exceptions.push_back(
        {0, *ledvik::Decimal::parse("13000.00"), start.add_months(number - 1)->to_iso()});
  }
  exceptions.financial.payment_schedule = schedule;

  std::size_t level_flows = 0;
  std::size_t exception_flows = 0;
  const double level_ms = run(level, rounds, level_flows);
  const double exception_ms = run(exceptions, rounds, exception_flows);
  std::printf("rounds %d\n", rounds);
  std::printf("level schedule:        %8.2f ms (%zu flows, %.1f us per expansion)\n", level_ms, level_flows,
              1000 * level_ms / rounds);
  std::printf("60 dated exceptions:   %8.2f ms (%zu flows, %.1f us per expansion)\n", exception_ms, exception_flows,
              1000 * exception_ms / rounds);
  std::printf("ratio exceptions / level: %.2f\n", exception_ms / level_ms);
  return 0;
}
