#pragma once
// For tests of a program's dispatcher: one call made through it, waited for
// until its one answer, and the checks every failure record must pass.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"
#include "ledvik/platform/shell/application.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/not_available.hpp"

namespace ledvik::program_kit::test_support {

struct Answer {
  bool handled = false;
  bool ok = false;
  std::string json;  // the reply, or the refusal (a record or a quoted text)
  // The raw bytes a reply carries, and where each run stands in it.
  std::string bytes = {};
  std::vector<platform::ByteRun> runs = {};
};

// Calls `name` with raw bytes sent for the argument `key` beside the named
// arguments `args`, as the page's bytesArguments sends them, and waits.
template <class Dispatch>
Answer call_with_bytes_and_wait(Dispatch&& dispatch, const std::string& name, const std::string& args,
                                const std::string& key, std::string bytes) {
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto future = promise->get_future();
  platform::CommandCall call{name, args, platform::Responder([promise](platform::BridgeAnswer a) {
                               promise->set_value(std::move(a));
                             }),
                             std::make_shared<const std::string>(std::move(bytes))};
  call.bytes_key = key;
  if (!dispatch(call)) return {};
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << name << " gave no answer";
    return {true, false, ""};
  }
  platform::BridgeAnswer answer = future.get();
  platform::write_answer_whole(answer);
  return {true, answer.ok, answer.json, std::move(answer.bytes), std::move(answer.runs)};
}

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
  platform::write_answer_whole(answer);  // an answer written as it is sent, as the page gets it
  return {true, answer.ok, answer.json, std::move(answer.bytes), std::move(answer.runs)};
}

// Calls `name` as the program's window does: through the window's gate
// (the configuration's permissions and capability) and the bridge, to the
// program's handler, and waits for the one answer. A name the handler does
// not take gets the shell's own refusal; a shell command the window is
// granted is answered "shell command reached".
inline Answer call_through_window(const platform::AppConfig& config, platform::CommandHandler handler,
                                  std::string name, std::string args = "{}") {
  platform::CommandGate gate(config.permissions, config.capability, config.window.label);
  platform::CommandBridge bridge(gate, std::move(handler),
                                 [](platform::CommandCall& c) { c.responder.reject_text("shell command reached"); });
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto future = promise->get_future();
  bridge.invoke(std::move(name), std::move(args), nullptr,
                [promise](platform::BridgeAnswer a) { promise->set_value(std::move(a)); });
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return {true, false, ""};
  }
  platform::BridgeAnswer answer = future.get();
  return {true, answer.ok, answer.json, std::move(answer.bytes), std::move(answer.runs)};
}

// Whether an answer is the kit's not-available one, in any form a
// dispatcher sends it (the record, with or without its issues, or its
// sentence as a text): a row whose body is built never answers it.
inline bool is_not_available(std::string_view json) {
  return json.find(not_available_error().message) != std::string_view::npos;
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

// The reply as a value (the answer must be a success).
inline json::Value reply_value(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.json;
  auto value = json::read_strict_json_value(answer.json);
  EXPECT_TRUE(value) << answer.json;
  return value ? std::move(value).value() : json::Value();
}

// The text member `key` of a reply's value; nothing when it is missing or not a text.
inline std::optional<std::string> member_text(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  if (member == nullptr || member->as_text() == nullptr) return std::nullopt;
  return *member->as_text();
}

// Runs the checks in a child process of their own: one that adopts a client
// (the launch override lasts as long as the process), forks, or limits
// itself. The child re-runs only this test, so no worker thread exists yet.
inline void in_fresh_process(void (*checks)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        checks();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace ledvik::program_kit::test_support
