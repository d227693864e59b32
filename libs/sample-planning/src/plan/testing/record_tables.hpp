#pragma once
// Table checks shared by the tests of the plan and MUS records: a record
// written in every form and sink and read back by every reader, and faulty
// inputs refused in the text and value readers' exact words.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::sample_planning::testing {

namespace r = ledvik::records;
namespace json = ledvik::json;

// Every way of writing gives the same bytes, and every reader gives the
// record back, which writes the same bytes again.
template <class T>
inline void expect_round_trip(const T& record, const std::string& compact) {
  auto written = r::to_compact_text(record);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, compact);
  EXPECT_EQ(*r::compact_text_buffer(record), compact);
  EXPECT_EQ(*r::compact_length(record), compact.size());
  EXPECT_EQ(*r::compact_digest(record), *ledvik::core::source_sha256_hex(compact));
  auto pretty = r::to_pretty_text(record);
  ASSERT_TRUE(pretty);
  const json::Value value = r::record_to_value(record);
  const ledvik::Result<T> reads[] = {
      r::read_record_from_text<T>(compact),
      r::read_record_from_text<T>(*pretty),
      r::read_record_from_value<T>(value),
      r::read_record_from_value<T>(*json::read_strict_json_value(*pretty)),
      r::read_record<T>(*json::read_strict_json_value(*pretty)),
  };
  for (const auto& read : reads) {
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, record);
    EXPECT_EQ(*r::to_compact_text(*read), compact);
  }
}

// Reading the same faulty input from text and from its parsed value. The
// text reader adds where it stopped: the last byte of `where`, the first
// place that text stands in the input.
struct Refusal {
  const char* what;
  std::string input;
  std::string message;            // from a value, and from text unless below
  std::string where;
  std::string text_message = {};  // the text reader's own words, where they differ
  bool is_value = true;           // false: the text never becomes a value
};

template <class T>
inline void expect_refusals(std::span<const Refusal> cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.input);
    const std::size_t found = c.input.find(c.where);
    ASSERT_NE(found, std::string::npos) << c.where;
    const std::string position = " at line 1 column " + std::to_string(found + c.where.size());
    auto text = r::read_record_from_text<T>(c.input);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), (c.text_message.empty() ? c.message : c.text_message) + position);
    if (!c.is_value) continue;
    auto parsed = json::read_strict_json_value(c.input);
    ASSERT_TRUE(parsed) << parsed.error();
    auto value = r::read_record_from_value<T>(*parsed);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), c.message);
  }
}

}  // namespace ledvik::sample_planning::testing
