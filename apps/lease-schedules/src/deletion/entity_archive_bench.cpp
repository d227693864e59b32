// Building the archive of one entity with many sealed leases (500 of 120
// periods by default), one run, against joining the same field texts with
// commas and CR LF alone. Prints the archive size, both times and the ratio.
//
//   build/bin/entity_archive_bench [leases] [periods]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "deletion/archived_deletion.hpp"
#include "testing/lease_register_fixture.hpp"

namespace {

template <class Work>
double seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// The archive's lines cut at CR LF and its fields at commas (quoted fields
// are cut too: the baseline only needs texts of the same sizes).
std::vector<std::vector<std::string>> fields_of(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find("\r\n", from);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    std::size_t at = from;
    while (true) {
      const std::size_t comma = text.find(',', at);
      if (comma == std::string::npos || comma >= end) {
        fields.emplace_back(text, at, end - at);
        break;
      }
      fields.emplace_back(text, at, comma - at);
      at = comma + 1;
    }
    lines.push_back(std::move(fields));
    from = end + 2;
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ledvik::lease;
  const auto leases = static_cast<std::uint32_t>(argc > 1 ? std::atoi(argv[1]) : 500);
  const auto periods = static_cast<std::uint32_t>(argc > 2 ? std::atoi(argv[2]) : 120);
  CompanyProfile entity;
  entity.id = "company-1";
  entity.name = "Acme Holdings";
  LeasePortfolio portfolio;
  const LeaseRecord one = testing::sealed_lease("lease-1767225600000", "company-1", periods);
  for (std::uint32_t i = 0; i < leases; ++i) {
    LeaseRecord copy = one;
    copy.id = "lease-" + std::to_string(1767225600000ULL + i);
    portfolio.leases.push_back(std::move(copy));
  }
  std::string archive;
  const double build = seconds([&] { archive = build_entity_archive_csv(entity, portfolio); });
  const auto lines = fields_of(archive);
  std::string joined;
  const double join = seconds([&] {
    for (std::size_t l = 0; l < lines.size(); ++l) {
      if (l != 0) joined += "\r\n";
      for (std::size_t f = 0; f < lines[l].size(); ++f) {
        if (f != 0) joined += ',';
        joined += lines[l][f];
      }
    }
  });
  std::printf("archive: %u leases of %u periods, %zu bytes, %zu lines\n", leases, periods, archive.size(), lines.size());
  std::printf("build %.3f s, join alone %.3f s, ratio %.1f (same text: %s)\n", build, join, build / join,
              joined == archive ? "yes" : "no");
  return joined == archive ? 0 : 1;
}
