// Feeds arbitrary bytes to the shared client paper's recognition and to the
// materiality reader over every member of a paper that parses: neither may
// crash, a read amount is never negative, and a refusal always carries the
// reader's code.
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
