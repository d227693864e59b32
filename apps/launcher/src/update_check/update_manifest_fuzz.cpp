// Fuzzes the reading of the update manifest, which comes from the network.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update_check/update_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto state = ledvik::launcher::update_state_from_manifest(body);
  // An update is only ever announced with a page on the update site.
  if (state.update_available &&
      (!state.download_url || !state.download_url->starts_with(ledvik::launcher::update_site_prefix()) ||
       !state.latest_version)) {
    __builtin_trap();
  }
  if (!state.update_available && state.download_url) __builtin_trap();
  (void)ledvik::launcher::parse_release_version(body);
  return 0;
}
