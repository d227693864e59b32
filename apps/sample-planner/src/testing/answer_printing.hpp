#pragma once
// Shows a command's answer readably in a failed expectation:
//
//   EXPECT_EQ(answer, (BridgeAnswer{true, "{}"}));  // prints "resolved {...}"

#include <ostream>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::platform {
inline void PrintTo(const BridgeAnswer& answer, std::ostream* out) {
  *out << (answer.ok ? "resolved " : "rejected ") << answer.json;
}
}  // namespace ledvik::platform
