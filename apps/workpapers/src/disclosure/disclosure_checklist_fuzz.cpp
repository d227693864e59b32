// Fuzzes a firm's checklist file: whatever the bytes, the check gives a count
// of 1 to 2,500 or one refusal ending "Nothing was installed."; the loader
// agrees with it (the same count, or an unknown kind for a file the check
// passed), and the preview's fingerprint is the digest of the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "disclosure/checklist_records.hpp"
#include "disclosure/local_checklist.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace d = ledvik::workpapers::disclosure;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto count = d::validate_disclosure_checklist_file(bytes);
  auto list = d::load_checklist_requirements(bytes);
  if (!list && !list.error().ends_with(" Nothing was installed.")) __builtin_trap();
  if (!count) {
    if (!count.error().ends_with(" Nothing was installed.")) __builtin_trap();
    if (list) __builtin_trap();
    return 0;
  }
  if (*count < 1 || *count > d::max_checklist_items) __builtin_trap();
  if (list && list->size() != *count) __builtin_trap();
  if (!list && !list.error().starts_with("A requirement uses an unknown kind (")) __builtin_trap();
  auto preview = d::preview_disclosure_checklist(bytes);
  if (!preview || preview->count != *count || preview->sha256 != ledvik::core::source_sha256_hex(bytes).value()) {
    __builtin_trap();
  }
  return 0;
}
