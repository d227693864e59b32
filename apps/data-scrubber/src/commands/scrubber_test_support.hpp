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

inline std::string quoted(const std::string& text) { return platform::json_quote(text); }

// A call whose argument `key` goes as raw bytes beside `args`, as the page sends a file.
inline Answer call_with_bytes(const std::string& name, const std::string& args, const std::string& key,
                              std::string bytes) {
  Answer answer =
      program_kit::test_support::call_with_bytes_and_wait(dispatch_scrubber_command, name, args, key, std::move(bytes));
  EXPECT_TRUE(answer.handled) << name;
  return answer;
}

// vault_seal with the plaintext sent raw; the sealed file comes back as raw bytes.
inline Answer seal(const std::string& passphrase, std::string plaintext) {
  return call_with_bytes("vault_seal", "{\"passphrase\":" + quoted(passphrase) + "}", "plaintext",
                         std::move(plaintext));
}

// The sealed file's text of a seal that must succeed.
inline std::string sealed_text(const std::string& passphrase, std::string plaintext) {
  const Answer answer = seal(passphrase, std::move(plaintext));
  EXPECT_TRUE(answer.ok) << answer.json;
  return answer.bytes;
}

// vault_open with the sealed file sent raw; the text comes back as raw bytes.
inline Answer open(const std::string& passphrase, std::string vault) {
  return call_with_bytes("vault_open", "{\"passphrase\":" + quoted(passphrase) + "}", "vaultJson", std::move(vault));
}

// The text of an open that must succeed.
inline std::string opened_text(const std::string& passphrase, std::string vault) {
  const Answer answer = open(passphrase, std::move(vault));
  EXPECT_TRUE(answer.ok) << answer.json;
  return answer.bytes;
}

// The text an answer carries (a reply or a refusal), or a marker when it is none.
inline std::string text_of(const Answer& answer) {
  auto value = json::read_strict_json_value(answer.json);
  if (!value || value->as_text() == nullptr) return "not a text: " + answer.json;
  return *value->as_text();
}

// The refusal text of a call that must fail.
inline std::string refusal(const std::string& name, const std::string& args) {
  const Answer answer = call(name, args);
  EXPECT_FALSE(answer.ok) << name << " " << args;
  return text_of(answer);
}

// The refusal text of an open that must fail.
inline std::string open_refusal(const std::string& passphrase, std::string vault) {
  const Answer answer = open(passphrase, std::move(vault));
  EXPECT_FALSE(answer.ok) << answer.json;
  return text_of(answer);
}

// The reply text of a call that must succeed.
inline std::string reply_text(const std::string& name, const std::string& args) {
  const Answer answer = call(name, args);
  EXPECT_TRUE(answer.ok) << name << " " << answer.json;
  return text_of(answer);
}

}  // namespace ledvik::data_scrubber::test_support
