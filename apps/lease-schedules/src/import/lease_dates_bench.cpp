// Time of refusing a lease whose start date lies 124,000 years back
// ("-122026-01-01" to "2026-12-31"), the paths that meet it: the payment
// expansion, the calculation, the input preparation of every save and
// preview, and one take-on import row. Each is run `--rounds` times (default
// 10,000) and its mean per call printed; each must refuse, with the range
// message, or the bench fails.
//
//   lease_dates_bench [--rounds N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/compile/lease_compilation.hpp"
#include "engine/schedule/payment_expansion.hpp"
#include "import/lease_import.hpp"
#include "input/lease_input_preparation.hpp"

namespace {

template <class Work>
bool time_refusal(const char* name, int rounds, const std::string& expected, Work&& work) {
  std::string message;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    auto answer = work();
    if (answer) {
      std::fprintf(stderr, "%s: not refused\n", name);
      return false;
    }
    message = answer.error();
  }
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  if (message != expected) {
    std::fprintf(stderr, "%s: refused with \"%s\"\n", name, message.c_str());
    return false;
  }
  std::printf("%-22s %9.3f us per call  \"%s\"\n", name, took.count() / rounds, message.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ledvik::lease;
  int rounds = 10000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
  }
  LeaseInput input;
  input.contract.start_date = " -122026-01-01";
  input.contract.contract_end_date = "2026-12-31";
  input.financial.payment_interval = PaymentInterval::Monthly;
  input.financial.payment_frequency = PaymentTiming::Advance;
  input.financial.payment_amount = *ledvik::Decimal::parse("1000.00");
  const std::string message = "Start date must be between 1900-01-01 and 2199-12-31.";

  ImportRow row = {{"lease_number", "F-1"},         {"provider", "Lessor"},
                   {"start_date", "-122026-01-01"}, {"end_date", "2026-12-31"},
                   {"import_date", "2026-04-01"},   {"liability_at_import", "90000"},
                   {"roua_at_import", "90000"},     {"interest_rate", "10"}};

  bool ok = time_refusal("payment expansion", rounds, message, [&] { return expand_payment_schedule(input, false); });
  ok = time_refusal("calculation", rounds, message, [&] { return compile_lease_input(input, 2); }) && ok;
  ok = time_refusal("input preparation", rounds, message, [&] { return normalise_lease_input(input); }) && ok;
  ok = time_refusal("take-on import row", rounds, "Row 2: start_date must be between 1900-01-01 and 2199-12-31.",
                    [&] { return imported_row_input(row, 2, AccountingFramework::FullIfrs); }) &&
       ok;
  return ok ? 0 : 1;
}
