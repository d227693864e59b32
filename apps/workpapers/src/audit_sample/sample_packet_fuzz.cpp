// Fuzzes the sample packet adoption in the operating-expenses and revenue
// windows: whatever the bytes, it answers a sample or a coded refusal with a
// sentence, and the same bytes adopted again give the same answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audit_sample/adoption.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::string_view kind : {std::string_view("revenue"), std::string_view("operating-expenses")}) {
    auto adopted = ledvik::workpapers::adopt_planner_sample(bytes, false, kind);
    auto again = ledvik::workpapers::adopt_planner_sample(bytes, false, kind);
    if (bool(adopted) != bool(again)) __builtin_trap();
    if (!adopted) {
      if (adopted.error().code.empty() || adopted.error().message.empty()) __builtin_trap();
      if (adopted.error() != again.error()) __builtin_trap();
      continue;
    }
    if (!(*adopted == *again)) __builtin_trap();
  }
  return 0;
}
