#pragma once
// Calling planner commands through the real dispatcher in tests, with
// arguments built from records and projects sent as the page sends them
// (their evidence lists detached into the cache, counts in their place).
//
//   auto answer = call_planner("preview_audit_selection",
//                              arguments({{"project", page_project(p)}, {"actor", json_text("Ana")}}));
//   EXPECT_TRUE(answer.ok) << answer.json;

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_records/result_records.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"

namespace ledvik::sample_planner::testing {

// The call's one answer; a command the planner does not know, or no answer
// within two minutes, is a rejection naming that.
inline platform::BridgeAnswer call_planner(std::string name, std::string args_json) {
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto answer = promise->get_future();
  platform::CommandCall call{std::move(name), std::move(args_json),
                             platform::Responder([promise](platform::BridgeAnswer got) {
                               promise->set_value(std::move(got));
                             })};
  if (!dispatch_planner_command(call)) return {false, "\"not a planner command\""};
  if (answer.wait_for(std::chrono::minutes(2)) != std::future_status::ready) return {false, "\"no answer\""};
  return answer.get();
}

// A JSON string.
inline std::string json_text(std::string_view text) {
  json::TextWriter out(json::TextStyle::Compact);
  out.text(text);
  return std::move(out).finish().value();
}

// An argument object from keys and their JSON texts, in the order given.
inline std::string arguments(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out += ',';
    out += json_text(key) + ":" + value;
  }
  return out + "}";
}

// The project as the page holds it after a reply.
inline std::string page_project(const sample_planning::project::AuditProject& project) {
  auto reply = project_command_result(sample_planning::project::ProjectResponse{project, {}, {}});
  return json::to_compact_text(reply.value().project).value();
}

inline json::Value parsed(const std::string& text) { return json::read_strict_json_value(text).value(); }

// The member at a path of keys and array positions, or null when there is none.
inline const json::Value* at(const json::Value& value, std::initializer_list<std::string_view> path) {
  const json::Value* here = &value;
  for (std::string_view step : path) {
    if (here == nullptr) return nullptr;
    if (const json::Array* array = here->as_array()) {
      const std::size_t index = std::stoul(std::string(step));
      here = index < array->size() ? &(*array)[index] : nullptr;
    } else {
      here = here->find(step);
    }
  }
  return here;
}

// The member at the path, or a null value when there is none.
inline const json::Value& member(const json::Value& value, std::initializer_list<std::string_view> path) {
  static const json::Value none;
  const json::Value* found = at(value, path);
  return found != nullptr ? *found : none;
}

inline std::optional<bool> bool_at(const json::Value& value, std::initializer_list<std::string_view> path) {
  const bool* b = member(value, path).as_bool();
  return b != nullptr ? std::optional<bool>(*b) : std::nullopt;
}

inline std::optional<std::uint64_t> unsigned_at(const json::Value& value, std::initializer_list<std::string_view> path) {
  const std::uint64_t* u = member(value, path).as_unsigned();
  return u != nullptr ? std::optional<std::uint64_t>(*u) : std::nullopt;
}

inline std::string text_at(const json::Value& value, std::initializer_list<std::string_view> path) {
  const json::Value* found = at(value, path);
  return found != nullptr && found->as_text() != nullptr ? *found->as_text() : std::string("<none>");
}

inline std::size_t size_at(const json::Value& value, std::initializer_list<std::string_view> path) {
  const json::Value* found = at(value, path);
  return found != nullptr && found->as_array() != nullptr ? found->as_array()->size() : 0;
}

}  // namespace ledvik::sample_planner::testing
