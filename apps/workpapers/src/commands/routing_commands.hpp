#pragma once
// The three routing commands' answers, as JSON text. None can fail: they read
// only the environment, the launch hand-off and the current statement kind.

#include <string>

namespace ledvik::workpapers {

// The tool route as a JSON text, or null.
[[nodiscard]] std::string tool_route_answer();

// The first that applies: the tool route, the balance kind, the trade kind,
// else the current statement kind's name. Never null.
[[nodiscard]] std::string statement_kind_answer();

// {"kind": trade kind or null, "client": launch client or null,
//  "yearEnd": launch year end or null}.
[[nodiscard]] std::string trade_kind_answer();

}  // namespace ledvik::workpapers
