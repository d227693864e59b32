#pragma once
// Calling the planner's real dispatcher from a test and waiting for the one
// answer, as the page's bridge would.
//
//   BridgeAnswer answer = testing::call_planner("open_sample_working_paper", R"({"destination":"revenue",...})");
//   EXPECT_EQ(answer.json, R"({"code":...})");

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "commands/dispatch.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::sample_planner::testing {

// A refusal without issues as the page receives it (the texts need no escaping).
inline std::string error_json(std::string_view code, std::string_view message) {
  return std::string(R"({"code":")") + std::string(code) + R"(","message":")" + std::string(message) +
         R"(","issues":[]})";
}

// The call's answer, whole: resolved or rejected, with its JSON text.
inline platform::BridgeAnswer dispatch_and_wait(platform::CommandCall call,
                                                const std::shared_ptr<std::optional<platform::BridgeAnswer>>& answer,
                                                const std::shared_ptr<std::mutex>& mutex) {
  EXPECT_TRUE(dispatch_planner_command(call));
  auto get = [&] {
    std::lock_guard lock(*mutex);
    return *answer;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (!get().has_value() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(get().has_value()) << "the call was never answered";
  return get().value_or(platform::BridgeAnswer{});
}

// A call with JSON arguments, or with a raw byte body when `body` is given.
inline platform::BridgeAnswer call_planner(std::string name, std::string args_json = "{}",
                                           std::optional<std::string> body = std::nullopt) {
  auto mutex = std::make_shared<std::mutex>();
  auto answer = std::make_shared<std::optional<platform::BridgeAnswer>>();
  platform::CommandCall call{std::move(name), std::move(args_json), platform::Responder([mutex, answer](platform::BridgeAnswer got) {
                               std::lock_guard lock(*mutex);
                               *answer = std::move(got);
                             })};
  if (body) call.body = std::make_shared<const std::string>(std::move(*body));
  return dispatch_and_wait(std::move(call), answer, mutex);
}

}  // namespace ledvik::sample_planner::testing
