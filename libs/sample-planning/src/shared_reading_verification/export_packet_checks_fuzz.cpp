// Checks arbitrary bytes as an exported project and the sample packet beside
// it: the input is the project document, one NUL byte and the packet. Nothing
// may crash, the answer must not change when asked again, and an accepted
// packet names exactly the newest frozen selection's runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/shared_reading_verification/export_packet_checks.hpp"
#include "ledvik/sample_planning/shared_reading_verification/selection_evidence.hpp"

namespace srv = ledvik::sample_planning::shared_reading_verification;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  if (cut == std::string_view::npos) return 0;
  const auto project = ledvik::sample_planning::project::read_audit_project_from_text(input.substr(0, cut));
  if (!project) return 0;
  const std::string_view packet = input.substr(cut + 1);
  ledvik::sample_planning::native_trial_balance::AcceptanceRegistry registry;  // nothing accepted
  const auto first = srv::verify_export_packet(*project, packet, registry);
  const auto again = srv::verify_export_packet(*project, packet, registry);
  if (first.has_value() != again.has_value()) std::abort();
  if (!first && !(first.error() == again.error())) std::abort();
  if (!first) return 0;
  const auto ids = srv::intended_export_snapshot_ids(*project);
  const auto value = ledvik::json::read_strict_json_value(packet);
  const ledvik::json::Value* sides = value ? value->find("sides") : nullptr;
  if (!ids || sides == nullptr || sides->as_array() == nullptr || sides->as_array()->size() != ids->size()) std::abort();
  return 0;
}
