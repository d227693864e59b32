// Reads arbitrary bytes as the workspace file: the strict reader, the
// workspace record, then its checks. Nothing may crash; a workspace that
// passes is written and read back equal, and checking it again changes
// nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "storage/workspace.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik;
  using namespace ledvik::fuel_register;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::read_strict_json_value(text);
  if (!value) return 0;
  auto workspace = records::read_record<DieselWorkspace>(*value);
  if (!workspace) return 0;
  auto checked = validate_workspace(std::move(*workspace));
  if (!checked) return 0;
  auto back = records::read_record<DieselWorkspace>(records::record_to_value(checked->workspace));
  if (!back || !(*back == checked->workspace)) std::abort();
  auto again = validate_workspace(*back);
  if (!again || again->changed || !(again->workspace == checked->workspace)) std::abort();
  return 0;
}
