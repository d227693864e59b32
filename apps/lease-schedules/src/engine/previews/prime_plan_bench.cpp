// Time of planning dated changes of entity prime on one long follower,
// beside compiling the same lease as many times as there are changes: the
// plan compiles the working copy once per change, so the ratio shows what
// the derivations and checks add; the compiles of the lease holding every
// planned change show what its recorded events cost. One run of each in one
// process.
//
//   prime_plan_bench [--changes N]   (default 24, one every 9 months)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compile/lease_compilation.hpp"
#include "engine/previews/modification_previews.hpp"
#include "ledvik/core/date/date.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using ledvik::Decimal;
using namespace ledvik::lease;

[[noreturn]] void die(const char* what, const std::string& why) {
  std::fprintf(stderr, "%s failed: %s\n", what, why.c_str());
  std::exit(1);
}

// 240 monthly payments in arrears at 10.5 %, following prime at +0.5.
LeaseRecord follower() {
  const ledvik::Date start = *ledvik::Date::from_ymd(2026, 3, 1);
  LeaseRecord lease;
  lease.id = "lease-bench";
  lease.follow_entity_prime = true;
  lease.prime_spread_percent = 0.5;
  LeaseInput& input = lease.input;
  input.contract.lease_number = "P-240";
  input.contract.provider = "Lessor";
  input.contract.start_date = start.to_iso();
  input.contract.contract_end_date = start.add_months(240)->add_days(-1)->to_iso();
  input.financial.payment_frequency = PaymentTiming::Arrears;
  input.financial.payment_interval = PaymentInterval::Monthly;
  input.financial.payment_amount = Decimal::from_cents(1000000);
  input.financial.borrowing_rate_percent = 10.5;
  input.financial.rate_source = RateSource::IncrementalBorrowing;
  return lease;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 24;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--changes") == 0) count = std::atoi(argv[i + 1]);
  }
  const LeaseRecord lease = follower();
  const ledvik::Date start = *ledvik::Date::from_ymd(2026, 3, 1);
  std::vector<EntityPrimeChange> changes;
  for (int i = 0; i < count; ++i) {
    changes.push_back({start.add_months(6 + 9 * i)->to_iso(), 10.0 + 0.25 * (i % 5)});
  }

  const auto plan_start = Clock::now();
  auto plan = plan_entity_prime_change(lease, 2, changes, std::nullopt);
  const double plan_s = std::chrono::duration<double>(Clock::now() - plan_start).count();
  if (!plan) die("plan", plan.error());

  std::size_t rows = 0;
  const auto compile_start = Clock::now();
  for (int i = 0; i < count; ++i) {
    auto compiled = compile_lease_input(lease.input, 2);
    if (!compiled) die("compile", compiled.error());
    rows += compiled->result.amortization.size();
  }
  const double compile_s = std::chrono::duration<double>(Clock::now() - compile_start).count();

  // The same compiles of the lease with every planned change recorded: the
  // share of the plan that is the recorded events' remeasurements.
  LeaseInput planned = lease.input;
  planned.modifications = plan->modifications;
  const auto planned_start = Clock::now();
  for (int i = 0; i < count; ++i) {
    auto compiled = compile_lease_input(planned, 2);
    if (!compiled) die("compile planned", compiled.error());
  }
  const double planned_s = std::chrono::duration<double>(Clock::now() - planned_start).count();

  std::printf("changes %d, planned %zu, skipped %zu\n", count, plan->modifications.size(), plan->skipped_dates.size());
  std::printf("plan_entity_prime_change: %.4f s\n", plan_s);
  std::printf("%d compiles (%zu rows):    %.4f s\n", count, rows, compile_s);
  std::printf("%d compiles, all planned:  %.4f s\n", count, planned_s);
  std::printf("ratio plan / compiles: %.2f\n", plan_s / compile_s);
  return 0;
}
