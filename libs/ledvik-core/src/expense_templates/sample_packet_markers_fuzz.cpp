// Fuzzes the checks that read a sample packet's JSON before any file is
// touched: the grouped-packet partition, the evidence-marker walks and the
// signed-boundary text test.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/json/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ledvik::core::read_signed_source_boundary(text);
  auto value = ledvik::json::read_strict_json_value(text);
  if (!value) return 0;
  (void)ledvik::core::refuse_signed_source_artifacts(*value);
  (void)ledvik::core::refuse_legacy_alignment_artifacts(*value);
  (void)ledvik::core::check_expense_groups_packet(*value);
  (void)ledvik::core::read_expense_template_choice(*value);
  return 0;
}
