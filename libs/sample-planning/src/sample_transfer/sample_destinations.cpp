/*
 * Pairs nine fixed destination names with the packet file of each, and offers the table whole or
 * by lookup. It is a compile-time constant, so the views handed out stay valid for the life of the
 * program.
 */
#include "ledvik/sample_planning/sample_transfer/sample_destinations.hpp"

#include <array>

namespace ledvik::sample_planning::sample_transfer {

namespace {

constexpr std::array<SampleDestination, 9> destinations{{
    {"revenue", "audit-sample.v1.json"},
    {"ppe", "audit-sample.ppe.v1.json"},
    {"operating-expenses", "audit-sample.operating-expenses.v1.json"},
    {"cost-of-sales", "audit-sample.cost-of-sales.v1.json"},
    {"finance-cost", "audit-sample.finance-cost.v1.json"},
    {"operating-gains", "audit-sample.operating-gains.v1.json"},
    {"investment-income", "audit-sample.investment-income.v1.json"},
    {"other-income", "audit-sample.other-income.v1.json"},
    {"cash-and-bank", "audit-sample.cash-and-bank.v1.json"},
}};

}  // namespace

std::span<const SampleDestination> sample_destinations() { return destinations; }

// Names are compared exactly, so `Revenue` does not match `revenue`; an unknown name gives
// `nullopt`, not a default file.
std::optional<std::string_view> sample_packet_file_name(std::string_view destination) {
  for (const SampleDestination& known : destinations) {
    if (known.destination == destination) return known.packet_file;
  }
  return std::nullopt;
}

}  // namespace ledvik::sample_planning::sample_transfer
