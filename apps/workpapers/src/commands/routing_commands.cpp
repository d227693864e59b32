/*
 * Builds the routing answers as JSON text at the moment of the call, quoting the values that are
 * there and writing null for optional ones that are not; this code keeps nothing between calls.
 */
#include "commands/routing_commands.hpp"

#include <optional>

#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {

namespace {

std::string text_or_null(const std::optional<std::string>& value) {
  // A missing value gives a bare null, while the text null would come out in quotes, so a reader
  // can tell them apart.
  return value ? platform::json_quote(*value) : std::string("null");
}

}  // namespace

std::string tool_route_answer() { return text_or_null(tool_route_from_env()); }

std::string statement_kind_answer() {
  if (auto route = tool_route_from_env()) return platform::json_quote(*route);
  if (auto balance = balance_kind_from_env()) return platform::json_quote(*balance);
  if (auto trade = trade_kind_from_env()) return platform::json_quote(*trade);
  return platform::json_quote(statement_kind_row(current_statement_kind()).name);
}

std::string trade_kind_answer() {
  return "{\"kind\":" + text_or_null(trade_kind_from_env()) + ",\"client\":" +
         text_or_null(core::launch_engagement_client()) + ",\"yearEnd\":" +
         text_or_null(core::launch_engagement_year_end()) + "}";
}

}  // namespace ledvik::workpapers
