// Fuzzes the gathering of a byte payload sent in parts. Any run of parts,
// well formed or not, in any order, keeps the bytes held by unfinished
// uploads within the limit, and gives a payload only whole: exactly its
// total, exactly the bytes its parts carried in order.
//
// The input is lines, each a part: a command letter, the part's header, a
// tab, and the part's bytes. A digit after the command letter moves the
// clock on by that many seconds first, so that idle uploads go too.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "shell/upload_parts.hpp"

namespace {

using ledvik::platform::PartPlace;
using ledvik::platform::UploadParts;

constexpr std::size_t held_limit = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  UploadParts parts({.held = held_limit, .uploads = 3, .idle = std::chrono::seconds(5)});
  auto now = UploadParts::Clock::time_point{};
  // What each upload has carried so far, for the payload it must give.
  std::map<std::string, std::string> carried;
  while (!in.empty()) {
    const std::size_t end = in.find('\n');
    std::string_view line = in.substr(0, end);
    in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
    if (line.size() < 2) continue;
    const std::string command(1, line.front());
    line.remove_prefix(1);
    if (line.front() >= '0' && line.front() <= '9') {
      now += std::chrono::seconds(line.front() - '0');
      line.remove_prefix(1);
    }
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view header = line.substr(0, tab);
    const std::string_view bytes = line.substr(tab + 1);
    const auto place = ledvik::platform::read_part_place(header);
    if (!place) continue;
    // Read strictly: the header is exactly the form its fields give.
    if (place->upload + ' ' + std::to_string(place->offset) + ' ' + std::to_string(place->total) != header) {
      __builtin_trap();
    }
    if (place->offset == 0) carried[place->upload].clear();
    auto taken = parts.take(command, *place, std::string(bytes), now);
    if (parts.held_bytes() > held_limit) __builtin_trap();
    if (!taken) {
      carried.erase(place->upload);
      continue;
    }
    carried[place->upload] += bytes;
    if (!taken->has_value()) continue;
    if ((*taken)->size() != place->total || **taken != carried[place->upload]) __builtin_trap();
    carried.erase(place->upload);
  }
  return 0;
}
