// Time of solving the implicit rate of a 600-period monthly stream beside 202
// plain present-value sums of the same flows (the most evaluations the solver
// makes: two bounds and 200 midpoints), each sum carrying its growth factor
// from one exponent to the next at the solved rate, one run each in one
// process. Each run is repeated `--rounds` times (default 5) so that the
// time is well above the clock's grain; the ratio is solver / sums.
//
//   implicit_rate_bench [--rounds N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/rates/lease_rates.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using ledvik::Decimal;
using ledvik::lease::StreamEntry;

[[noreturn]] void die(const char* what, const std::string& why) {
  std::fprintf(stderr, "%s failed: %s\n", what, why.c_str());
  std::exit(1);
}

// The plain sum: sum of amount / (1 + r)^t, the factor carried forward.
Decimal plain_present_value(const std::vector<StreamEntry>& stream, const Decimal& rate) {
  const Decimal base = *Decimal(1).rounded_add(rate);
  Decimal factor(1);
  std::uint32_t exponent = 0;
  Decimal total;
  for (const StreamEntry& entry : stream) {
    while (exponent < entry.period) {
      factor = *factor.rounded_mul(base);
      ++exponent;
    }
    total = *total.rounded_add(*entry.amount.checked_div(factor));
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
  }
  const auto stream = ledvik::lease::level_payment_stream(*Decimal::parse("5000.00"), 1, 601);
  auto price = ledvik::lease::stream_value(stream, *Decimal::parse("0.0095"));
  if (!price) die("pricing", price.error());
  const Decimal cash_price = price->round_dp(2, ledvik::RoundingMode::HalfEven);

  Decimal solved;
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    auto rate = ledvik::lease::solve_implicit_rate(cash_price, stream);
    if (!rate) die("solver", rate.error());
    solved = *rate;
  }
  const double solver_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  Decimal check;
  start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    for (int k = 0; k < 202; ++k) check = plain_present_value(stream, solved);
  }
  const double sums_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  std::printf("rounds %d, 600 flows, cash price %s, solved rate %s\n", rounds, cash_price.to_text().c_str(),
              solved.to_text().c_str());
  std::printf("implicit-rate solver:     %9.2f ms (%.2f ms per solve)\n", solver_ms, solver_ms / rounds);
  std::printf("202 plain present values: %9.2f ms (%.2f ms per 202 sums; value %s)\n", sums_ms, sums_ms / rounds,
              check.round_dp(2, ledvik::RoundingMode::HalfEven).to_text().c_str());
  std::printf("ratio solver / 202 sums: %.2f (one solve costs as much as %.1f plain sums)\n", solver_ms / sums_ms,
              202 * solver_ms / sums_ms);
  return 0;
}
