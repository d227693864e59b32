#pragma once
// For the scrubber's dispatcher tests: a call through the real dispatcher,
// its answer as a value or a text, and argument texts built safely.

#include <gtest/gtest.h>

#include <string>

#include "commands/command_table.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"

namespace ledvik::data_scrubber::test_support {

using program_kit::test_support::Answer;

inline Answer call(const std::string& name, const std::string& args = "{}") {
  Answer answer = program_kit::test_support::call_and_wait(dispatch_scrubber_command, name, args);
  EXPECT_TRUE(answer.handled) << name;
  return answer;
}

// The text an answer carries (a reply or a refusal), or a marker when it is none.
inline std::string text_of(const Answer& answer) {
  auto value = json::read_strict_json_value(answer.json);
  if (!value || value->as_text() == nullptr) return "not a text: " + answer.json;
  return *value->as_text();
}

inline std::string quoted(const std::string& text) { return platform::json_quote(text); }

// The refusal text of a call that must fail.
inline std::string refusal(const std::string& name, const std::string& args) {
  const Answer answer = call(name, args);
  EXPECT_FALSE(answer.ok) << name << " " << args;
  return text_of(answer);
}

// The reply text of a call that must succeed.
inline std::string reply_text(const std::string& name, const std::string& args) {
  const Answer answer = call(name, args);
  EXPECT_TRUE(answer.ok) << name << " " << answer.json;
  return text_of(answer);
}

}  // namespace ledvik::data_scrubber::test_support
