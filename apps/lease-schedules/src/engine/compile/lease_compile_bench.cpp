// Time of compiling a portfolio of long monthly leases, beside a plain loop
// over the same periods that only rolls the liability (interest, capital
// and closing balance in core decimals): the share of the compile that is
// the period arithmetic itself. Leases run 120 to 600 periods; every third
// one carries a floating rate change and an index escalation. One run of
// each in one process; the ratio is compile / plain loop.
//
//   lease_compile_bench [--leases N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compile/lease_compilation.hpp"
#include "ledvik/core/date/date.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using ledvik::Decimal;
using namespace ledvik::lease;

[[noreturn]] void die(const char* what, const std::string& why) {
  std::fprintf(stderr, "%s failed: %s\n", what, why.c_str());
  std::exit(1);
}

Decimal cents_of(const Decimal& x) { return x.round_dp(2, ledvik::RoundingMode::HalfEven); }

LeaseInput bench_lease(int i) {
  const int periods = 120 + (i * 241) % 481;
  const ledvik::Date start = *ledvik::Date::from_ymd(2026, 3, 1);
  const ledvik::Date end = *start.add_months(periods)->add_days(-1);
  LeaseInput input;
  input.contract.lease_number = "B-" + std::to_string(i);
  input.contract.provider = "Lessor";
  input.contract.start_date = start.to_iso();
  input.contract.contract_end_date = end.to_iso();
  input.financial.payment_frequency = PaymentTiming::Arrears;
  input.financial.payment_interval = PaymentInterval::Monthly;
  input.financial.payment_amount = Decimal::from_cents(1000000 + i);
  input.financial.borrowing_rate_percent = 10.5;
  input.financial.rate_source = RateSource::IncrementalBorrowing;
  if (i % 3 == 0) {
    LeaseModification rate;
    rate.modification_type = ModificationType::FloatingRateChange;
    rate.effective_from_period = static_cast<std::uint32_t>(periods / 3);
    rate.new_payment_amount = Decimal::from_cents(1050000);
    rate.new_borrowing_rate_percent = 11.75;
    LeaseModification index = rate;
    index.modification_type = ModificationType::CpiIndexEscalation;
    index.effective_from_period = static_cast<std::uint32_t>(2 * periods / 3);
    index.new_payment_amount = Decimal::from_cents(1100000);
    index.new_borrowing_rate_percent.reset();
    input.modifications = {rate, index};
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  int leases = 2000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--leases") == 0) leases = std::atoi(argv[i + 1]);
  }
  std::vector<LeaseInput> inputs;
  inputs.reserve(static_cast<std::size_t>(leases));
  for (int i = 0; i < leases; ++i) inputs.push_back(bench_lease(i));

  // The compile.
  std::size_t rows = 0;
  std::vector<std::vector<AmortizationRow>> schedules;
  schedules.reserve(inputs.size());
  const auto compile_start = Clock::now();
  for (const LeaseInput& input : inputs) {
    auto compiled = compile_lease_input(input, 2);
    if (!compiled) die("compile", compiled.error());
    rows += compiled->result.amortization.size();
    schedules.push_back(std::move(compiled->result.amortization));
  }
  const double compile_s = std::chrono::duration<double>(Clock::now() - compile_start).count();

  // The plain loop over the same periods: opening, payment and a monthly
  // 10.5 %, interest, capital and closing balance.
  const Decimal rate = *Decimal::parse("0.00875");
  Decimal check;
  const auto loop_start = Clock::now();
  for (std::size_t l = 0; l < schedules.size(); ++l) {
    Decimal opening = schedules[l].front().opening_balance;
    for (const AmortizationRow& row : schedules[l]) {
      const Decimal interest = cents_of(*opening.checked_mul(rate));
      const Decimal capital = cents_of(*row.payment.checked_sub(interest));
      Decimal closing = cents_of(*opening.checked_sub(capital));
      if (closing.is_negative()) closing = Decimal{};
      opening = closing;
      check = *check.rounded_add(interest);
    }
  }
  const double loop_s = std::chrono::duration<double>(Clock::now() - loop_start).count();

  std::printf("leases %d, rows %zu (a third with two events)\n", leases, rows);
  std::printf("compile_lease_input: %.3f s (%.1f us per row)\n", compile_s, compile_s * 1e6 / static_cast<double>(rows));
  std::printf("plain period loop:   %.3f s (%.3f us per row; interest %s)\n", loop_s,
              loop_s * 1e6 / static_cast<double>(rows), check.to_text().c_str());
  std::printf("ratio compile / loop: %.1f\n", compile_s / loop_s);
  return 0;
}
