#pragma once
// Checks shared by the reconciliation and section-scope record tests: one
// round trip through every writer and reader, and a refusal read both from
// text and from the text's parsed value.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/round_trip.hpp"

namespace ledvik::sample_planning::testing {

// The record writes `compact`, every sink and reader agrees with it, and the
// parsed-value form lists the same members in key byte order.
template <class T>
void expect_round_trip(const T& record, std::string_view compact) {
  const auto written = records::to_compact_text(record);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, compact);
  EXPECT_EQ(records::round_trip_fault(record), std::nullopt);
  const auto read = records::read_record_from_text<T>(compact);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*records::to_compact_text(*read), compact);
  EXPECT_EQ(*records::compact_length(*read), compact.size());
  // The value keeps its keys in byte order: text made from it is the
  // compact text's value, written back from the map.
  const auto value = json::read_strict_json_value(compact);
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(*json::to_compact_text(records::record_to_value(record)),
            *json::to_compact_text(*value));
}

// " at line 1 column N", N the column of the last byte of the first
// `marker` in a one-line `input`.
inline std::string at_end_of(std::string_view input, std::string_view marker) {
  const std::size_t at = input.find(marker);
  EXPECT_NE(at, std::string_view::npos) << marker;
  return " at line 1 column " + std::to_string(at + marker.size());
}

// The record an optional reader gave; a failure when it gave none.
template <class T>
Result<T> present(Result<std::optional<T>> read) {
  if (!read) return fail(std::move(read).error());
  if (!*read) return fail(std::string("no record"));
  return std::move(**read);
}

struct Refusal {
  std::string_view name;
  std::string input;
  std::string from_text;   // the text reader's message, position included
  std::string from_value;  // the value reader's message; empty: as from_text
                           // without its position (or none: text only)
  bool text_only = false;  // a fault the parsed value cannot hold
};

// Each input is refused with its messages by the text reader and, read first
// into a value, by the value reader.
template <class Result>
void expect_refusals(
    std::span<const Refusal> cases,
    const std::function<Result(std::string_view)>& from_text,
    const std::function<Result(const json::Value&)>& from_value) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text_read = from_text(c.input);
    ASSERT_FALSE(text_read) << c.input;
    EXPECT_EQ(text_read.error(), c.from_text);
    if (c.text_only) continue;
    const auto value = json::read_strict_json_value(c.input);
    ASSERT_TRUE(value) << value.error();
    const auto value_read = from_value(*value);
    ASSERT_FALSE(value_read);
    std::string want = c.from_value;
    if (want.empty()) {
      want = c.from_text;
      if (const auto at = want.rfind(" at line "); at != std::string::npos) want.erase(at);
    }
    EXPECT_EQ(value_read.error(), want);
  }
}

}  // namespace ledvik::sample_planning::testing
