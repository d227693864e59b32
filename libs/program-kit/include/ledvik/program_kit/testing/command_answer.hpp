#pragma once
// For tests of a program's dispatcher: one call made through it, waited for
// until its one answer, and the checks every failure record must pass.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::program_kit::test_support {

struct Answer {
  bool handled = false;
  bool ok = false;
  std::string json;  // the reply, or the refusal (a record or a quoted text)
};

// Calls `name` through `dispatch` (a bool(platform::CommandCall&)) and waits
// for the answer; an unhandled name gives an Answer that is not handled.
template <class Dispatch>
Answer call_and_wait(Dispatch&& dispatch, const std::string& name, const std::string& args = "{}") {
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto future = promise->get_future();
  platform::CommandCall call{name, args, platform::Responder([promise](platform::BridgeAnswer a) {
                               promise->set_value(std::move(a));
                             })};
  if (!dispatch(call)) return {};
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << name << " gave no answer";
    return {true, false, ""};
  }
  platform::BridgeAnswer answer = future.get();
  return {true, answer.ok, answer.json};
}

// The code of the command error record a failure carries: exactly
// {code, message}, code first, both texts.
inline std::string failure_code(const Answer& answer) {
  EXPECT_TRUE(answer.handled);
  EXPECT_FALSE(answer.ok) << answer.json;
  auto value = json::read_strict_json_value(answer.json);
  if (!value || !value->is_object()) {
    ADD_FAILURE() << "not a record: " << answer.json;
    return {};
  }
  EXPECT_EQ(value->as_object()->size(), 2u) << answer.json;
  EXPECT_EQ(answer.json.rfind("{\"code\":", 0), 0u) << answer.json;
  const json::Value* code = value->find("code");
  const json::Value* message = value->find("message");
  EXPECT_TRUE(message != nullptr && message->as_text() != nullptr) << answer.json;
  if (code == nullptr || code->as_text() == nullptr) {
    ADD_FAILURE() << "no text code: " << answer.json;
    return {};
  }
  return *code->as_text();
}

}  // namespace ledvik::program_kit::test_support
