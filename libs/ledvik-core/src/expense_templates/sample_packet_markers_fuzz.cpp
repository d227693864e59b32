// Fuzzes the checks that read a sample packet's JSON before any file is
// touched: the grouped-packet partition, the evidence-marker walks and the
// signed-boundary text test. The watched scan of the text must judge it as the
// reader does and find what the walks of the value read find, and the one
// walk for both kinds what each walk finds alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ledvik::core::read_signed_source_boundary(text);
  ledvik::core::MarkerScanWatch watch;
  const auto scanned = ledvik::json::scan_strict_json(text, ledvik::json::ReadOptions{}, watch);
  auto value = ledvik::json::read_strict_json_value(text);
  if (scanned.has_value() != value.has_value()) std::abort();
  if (!value) return 0;
  const bool signed_refused = !ledvik::core::refuse_signed_source_artifacts(*value).has_value();
  const bool legacy_refused = !ledvik::core::refuse_legacy_alignment_artifacts(*value).has_value();
  const ledvik::core::EvidenceMembers found = ledvik::core::find_evidence_members(*value);
  if (watch.signed_found() != signed_refused || watch.legacy_found() != legacy_refused) std::abort();
  if (found.signed_found != signed_refused || found.legacy_found != legacy_refused) std::abort();
  (void)ledvik::core::check_expense_groups_packet(*value);
  (void)ledvik::core::read_expense_template_choice(*value);
  return 0;
}
