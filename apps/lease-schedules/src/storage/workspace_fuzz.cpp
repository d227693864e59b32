// Reads arbitrary bytes as the workspace file. Nothing may crash; a
// workspace that reads is written as the file holds it, and that text reads
// back equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/workspace.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::lease;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto workspace = read_workspace_state(text);
  if (!workspace) return 0;
  auto written = workspace_state_text(*workspace);
  if (!written) std::abort();
  auto back = read_workspace_state(*written);
  if (!back || !(*back == *workspace)) std::abort();
  return 0;
}
