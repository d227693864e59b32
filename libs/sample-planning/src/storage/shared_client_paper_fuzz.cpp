// Feeds arbitrary bytes to the shared client paper's recognition, to the
// materiality reader over every member of a paper that parses, and to the
// engagement made from a paper: none may crash, a read amount is never
// negative, a refusal always carries the reader's code, and only a shared
// client paper ever becomes an engagement, sealed and within its own rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"
#include "ledvik/sample_planning/storage/shared_client_paper.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik;  // NOLINT: the readers under test
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool shared = sample_planning::storage::is_shared_client_paper(bytes);
  auto created = sample_planning::storage::engagement_from_shared_client_paper(bytes);
  if (created) {
    if (!shared || created->fingerprint.size() != 64) std::abort();
    if (!sample_planning::storage::validate_engagement_details(created->details).empty()) std::abort();
  } else if (created.error().code.empty()) {
    std::abort();
  }
  auto value = json::read_strict_json_value(bytes);
  if (!value) {
    if (shared) std::abort();
    return 0;
  }
  const json::Object* object = value->as_object();
  if (object == nullptr) return 0;
  for (const auto& member : *object) {
    auto amount = sample_planning::storage::read_shared_materiality(member.second);
    if (amount) {
      if (*amount < Decimal()) std::abort();
    } else if (amount.error().code != "AUDIT_ENGAGEMENT_SHARED_MATERIALITY_INVALID") {
      std::abort();
    }
  }
  return 0;
}
