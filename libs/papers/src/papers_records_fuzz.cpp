// Arbitrary bytes through the readers of the small records other programs
// and users may write into the papers root and the shared settings folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/papers/client/current_client.hpp"
#include "ledvik/papers/root/papers_root.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (auto setting = ledvik::papers::read_papers_root_preference(input)) {
    // What reads back is written in the one form and reads back the same.
    auto text = ledvik::papers::papers_root_preference_text(*setting);
    if (!text) std::abort();
    auto again = ledvik::papers::read_papers_root_preference(*text);
    if (!again || !(*again == *setting)) std::abort();
  }

  if (auto client = ledvik::papers::read_current_client(input)) {
    auto text = ledvik::records::to_pretty_text(*client);
    if (!text) std::abort();
    auto again = ledvik::papers::read_current_client(*text);
    if (!again || !(*again == *client)) std::abort();
  }
  return 0;
}
