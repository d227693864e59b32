// Reads arbitrary bytes as an engagement document, as a stored file with an
// evidence store, as an account list and as an engagement sent back from the
// page. What decodes must decode again from its own canonical text to the same
// text and fingerprint; the evidence-store route, where it applies, must give
// what copying the lists back gives, and so must the one-pass reading of the
// text wherever it answers (the full reading's retention check passing too);
// and a command result sent straight back
// must restore the same canonical text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/stored_evidence/stored_evidence.hpp"

namespace {
namespace e = ledvik::sample_planning::engagement;
using ledvik::sample_planning::ValidationIssue;

std::vector<ValidationIssue> sound(const ledvik::sample_planning::project::AuditProject&) { return {}; }

void check_decoded(const e::Engagement& engagement) {
  const auto canonical = e::engagement_canonical_text(engagement);
  if (!canonical) std::abort();
  const auto again = e::decode_engagement_document(*canonical, sound);
  if (!again || *e::engagement_canonical_text(*again) != *canonical) std::abort();
  e::ProjectEvidenceCache cache;
  const auto reply = e::engagement_result_to_value(engagement, cache);
  if (!reply) std::abort();
  const auto back = e::read_engagement_argument(*reply, cache);
  if (!back || *e::engagement_canonical_text(*back) != *canonical) std::abort();
}

void check_stored(std::string_view text) {
  const auto one_pass = e::decode_engagement_stored_text(text, sound);
  auto parsed = ledvik::json::read_strict_json_value(text);
  if (!parsed) {
    if (one_pass) std::abort();
    return;
  }
  const bool retained = ledvik::import::check_stored_import_retention(*parsed).has_value();
  auto store = ledvik::sample_planning::read_evidence_store_ref(*parsed);
  if (!store) {
    if (one_pass) std::abort();
    return;
  }
  const auto routed = e::decode_engagement_with_evidence_store(*parsed, *store, sound);
  const bool restored = ledvik::sample_planning::restore_stored_evidence(*parsed, *store).has_value();
  std::optional<e::Engagement> copied;
  if (restored) {
    if (auto decoded = e::decode_engagement_value(std::move(*parsed), sound)) copied = std::move(decoded).value();
  }
  if (one_pass && (!retained || !copied ||
                   *e::engagement_canonical_text(*one_pass) != *e::engagement_canonical_text(*copied))) {
    std::abort();
  }
  if (!restored) return;
  if (routed && (!copied || *e::engagement_canonical_text(*routed) != *e::engagement_canonical_text(*copied))) {
    std::abort();
  }
  if (routed) check_decoded(*routed);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto decoded = e::decode_engagement_document(text, sound)) check_decoded(*decoded);
  check_stored(text);
  (void)e::read_engagement_account_from_text(text);
  if (auto value = ledvik::json::read_strict_json_value(text)) (void)e::read_engagement_argument(std::move(*value));
  return 0;
}
