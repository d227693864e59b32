#pragma once
// Checks for the records a paper holds, read and written on their own: the
// record from JSON text by both readers (straight from the text and from its
// parsed value), its compact writing, and the readers' refusals.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::workpapers::record_checks {

// The record read both ways; both must agree on success and on the record.
template <class T>
Result<T> read_both(std::string_view text) {
  auto from_text = records::read_record_from_text<T>(text);
  auto parsed = json::read_strict_json_value(text);
  EXPECT_TRUE(parsed) << text;
  if (!parsed) return fail(parsed.error());
  auto from_value = records::read_record_from_value<T>(*parsed);
  EXPECT_EQ(bool(from_text), bool(from_value)) << text;
  if (from_text && from_value) {
    EXPECT_EQ(*from_text, *from_value) << text;
  }
  return from_value;
}

// Reads `text` and writes it back compactly: `written`, or `text` itself when empty.
template <class T>
T expect_written(std::string_view text, std::string_view written = {}) {
  SCOPED_TRACE(std::string(text));
  auto read = read_both<T>(text);
  EXPECT_TRUE(read) << (read ? "" : read.error());
  if (!read) return T{};
  EXPECT_EQ(*records::to_compact_text(*read), written.empty() ? text : written);
  return std::move(read).value();
}

// Both readers refuse; the value reader with exactly `message`, the text
// reader with `message` and its position.
template <class T>
void expect_refused(std::string_view text, std::string_view message) {
  SCOPED_TRACE(std::string(text));
  auto from_text = records::read_record_from_text<T>(text);
  ASSERT_FALSE(from_text);
  EXPECT_EQ(from_text.error().substr(0, message.size()), message) << from_text.error();
  EXPECT_NE(from_text.error().find(" at line 1 column "), std::string::npos) << from_text.error();
  auto parsed = json::read_strict_json_value(text);
  ASSERT_TRUE(parsed) << parsed.error();
  auto from_value = records::read_record_from_value<T>(*parsed);
  ASSERT_FALSE(from_value);
  EXPECT_EQ(from_value.error(), message);
}

struct Refusal {
  std::string text;
  std::string message;
};

// `text` with its first `from` put as `to`.
inline std::string replaced(std::string text, std::string_view from, std::string_view to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// `text` without the member `member` (and the comma that joined it).
inline std::string without(std::string text, std::string_view member) {
  const std::size_t at = text.find(member);
  if (at == std::string::npos) return text;
  std::size_t end = at + member.size();
  if (text[end] == ',') ++end;
  else if (at > 0 && text[at - 1] == ',') return text.erase(at - 1, end - at + 1);
  return text.erase(at, end - at);
}

}  // namespace ledvik::workpapers::record_checks
