#pragma once
// The working papers a sample can be handed to, and the packet file each one
// reads from the engagement folder ("audit-sample.v1.json" for revenue,
// "audit-sample.<destination>.v1.json" for the others). The workbook beside
// a packet has the same name with ".xlsx" for ".json".
//
//   if (auto file = sample_packet_file_name("ppe")) folder / *file;   // audit-sample.ppe.v1.json

#include <optional>
#include <span>
#include <string_view>

namespace ledvik::sample_planning::sample_transfer {

struct SampleDestination {
  std::string_view destination;  // as the page and a project's purpose name it
  std::string_view packet_file;
};

// Revenue, PPE, operating expenses, cost of sales, finance cost, operating
// gains, investment income, other income, cash and bank.
[[nodiscard]] std::span<const SampleDestination> sample_destinations();

// The packet file of a destination compared exactly (no trimming, case
// sensitive); nothing for any other text.
[[nodiscard]] std::optional<std::string_view> sample_packet_file_name(std::string_view destination);

}  // namespace ledvik::sample_planning::sample_transfer
