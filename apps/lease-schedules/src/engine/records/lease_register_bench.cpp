// Reading and writing a lease register of sealed leases (2,000 of 600 rows
// by default), one run each: the register read from its text against the
// core strict reader alone on the same text, and the register written (its
// value built and printed pretty) against the core pretty printer alone on
// the same value. Prints the file size, both ratios and the peak resident
// memory of the run.
//
//   build/bin/lease_register_bench [leases] [rows]

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/records/lease_register.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "testing/lease_register_fixture.hpp"

namespace {

template <class Work>
double seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ledvik;
  using namespace ledvik::lease;
  const auto leases = static_cast<std::uint32_t>(argc > 1 ? std::atoi(argv[1]) : 2000);
  const auto rows = static_cast<std::uint32_t>(argc > 2 ? std::atoi(argv[2]) : 600);

  LeasePortfolio portfolio;
  portfolio.leases.reserve(leases);
  const LeaseRecord one = testing::sealed_lease("lease-1767225600000", "company-1", rows);
  for (std::uint32_t i = 0; i < leases; ++i) {
    LeaseRecord copy = one;
    copy.id = "lease-" + std::to_string(1767225600000ULL + i);
    copy.company_id = i % 2 == 0 ? "company-1" : "company-2";
    portfolio.leases.push_back(std::move(copy));
  }

  // Each phase frees what it built before the next: the register is let go
  // once written, and the one read back is compared lease by lease with the
  // lease it was copied from.
  std::string text;
  const double write = seconds([&] { text = *json::to_pretty_text(lease_register_to_value(portfolio)); });
  double print = 0;
  bool same_text = false;
  {
    const json::Value value = lease_register_to_value(portfolio);
    portfolio = LeasePortfolio{};
    std::string printed;
    print = seconds([&] { printed = *json::to_pretty_text(value); });
    same_text = printed == text;
  }
  double read = 0;
  bool equal = false;
  {
    Result<LeasePortfolio> back = fail("not read");
    const double took = seconds([&] { back = read_lease_portfolio_json(text); });
    read = took;
    equal = bool(back) && back->leases.size() == leases;
    for (std::uint32_t i = 0; equal && i < leases; ++i) {
      LeaseRecord expected = one;
      expected.id = "lease-" + std::to_string(1767225600000ULL + i);
      expected.company_id = i % 2 == 0 ? "company-1" : "company-2";
      equal = back->leases[i] == expected;
    }
  }
  bool parsed_ok = false;
  const double parse = seconds([&] { parsed_ok = bool(json::read_strict_json_value(text)); });

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("leases %u of %u rows, file %zu bytes (%.1f MiB), read back equal: %s, same text: %s\n", leases, rows,
              text.size(), static_cast<double>(text.size()) / (1024.0 * 1024.0), equal ? "yes" : "NO",
              same_text ? "yes" : "NO");
  std::printf("register read (read_lease_portfolio_json)   %.3f s\n", read);
  std::printf("strict reader alone (read_strict_json_value) %.3f s (ratio read/strict %.2f)\n", parse, read / parse);
  std::printf("register write (to value + pretty print)      %.3f s\n", write);
  std::printf("pretty printer alone (to_pretty_text)         %.3f s (ratio write/print %.2f)\n", print, write / print);
  std::printf("peak resident memory                          %ld MiB\n", usage.ru_maxrss / 1024);
  return equal && parsed_ok && same_text ? 0 : 1;
}
