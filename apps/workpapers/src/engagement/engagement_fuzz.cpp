// Fuzzes the engagement.json reader: whatever the text, it answers the
// engagement or a refusal that says why, and an engagement it accepts is
// written (the stored value and the reply) so that it reads back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engagement/engagement.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace wp = ledvik::workpapers;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto engagement = wp::read_engagement_text(text, wp::engagement_forms);
  if (!engagement) {
    if (engagement.error().empty()) __builtin_trap();
    return 0;
  }
  auto stored = wp::engagement_from_value(wp::engagement_to_value(*engagement), wp::engagement_forms);
  if (!stored || *stored != *engagement) __builtin_trap();
  auto reply = wp::engagement_reply_text(*engagement);
  if (!reply) __builtin_trap();
  auto replied = wp::read_engagement_text(*reply, wp::engagement_forms);
  if (!replied || *replied != *engagement) __builtin_trap();
  return 0;
}
