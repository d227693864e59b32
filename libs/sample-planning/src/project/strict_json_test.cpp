/*
 * Checks the strict JSON stream reader through real files: the wording and position of parse
 * errors, the digest, the size limit and failed reads. Most cases go through one helper that
 * writes the text to a temporary folder and reads it back. The last test covers the backup check,
 * which takes text or an error and needs no file.
 */
#include "ledvik/sample_planning/project/strict_json.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

using platform::testing::TempFolder;
using platform::testing::write_text;

// The result owns its bytes, so it outlives the temporary folder removed on return. The default
// limit is 1 MiB.
Result<StrictStreamReading, StreamReadFailure> read_file(const std::string& text, std::uint64_t limit = 1 << 20) {
  TempFolder folder;
  write_text(folder / "doc.json", text);
  DigestingReader reader(::open((folder / "doc.json").c_str(), O_RDONLY | O_CLOEXEC));
  return read_strict_json_value(reader, limit);
}

TEST(StrictJsonStream, RefusesWithTheReadersWordsAndThePosition) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {R"({"a":1,"\u0061":1})", "Duplicate JSON object key is not supported at line 1 column 15"},
      {R"({"a":1,"a":1})", "Duplicate JSON object key is not supported at line 1 column 10"},
      {"{\"accounts\":[{},{},\n  {\"project\":{\"projectId\":\"p\",\"projectId\":\"p\"}}]}",
       "Duplicate JSON object key is not supported at line 2 column 41"},
      {std::string(128, '[') + std::string(128, ']'), "recursion limit exceeded at line 1 column 128"},
      {"1e400", "number out of range at line 1 column 5"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto read = read_file(c.text);
    ASSERT_TRUE(read);
    ASSERT_FALSE(read->value);
    EXPECT_EQ(json_error_text(read->value.error()), c.error);
    // The digest covers the bytes read, so it is present even though the parse failed.
    EXPECT_EQ(read->sha256, *core::source_sha256_hex(c.text));
  }
}

TEST(StrictJsonStream, ReadsTheValueAndDigestsTheSameBytes) {
  struct Case {
    std::string text;
    std::string compact;  // the value written again: members in key order
  };
  // 18446744073709551615 is the largest unsigned 64-bit integer and keeps its digits; one more is
  // held as a floating-point number and written in exponent form.
  const Case cases[] = {
      {R"( {"b":1,"a":2} )", R"({"a":2,"b":1})"},
      {R"([{"b":1},{"b":1}])", R"([{"b":1},{"b":1}])"},
      {R"({"y":{"b":1},"x":{"b":1}})", R"({"x":{"b":1},"y":{"b":1}})"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {std::string(127, '[') + std::string(127, ']'), std::string(127, '[') + std::string(127, ']')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto read = read_file(c.text);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->value) << read->value.error();
    json::TextWriter out(json::TextStyle::Compact);
    out.value(*read->value);
    EXPECT_EQ(*std::move(out).finish(), c.compact);
    EXPECT_EQ(read->bytes, c.text);
    EXPECT_EQ(read->sha256, *core::source_sha256_hex(c.text));
  }
  auto big = read_file("18446744073709551616");
  ASSERT_TRUE(big && big->value);
  EXPECT_TRUE(big->value->as_float() != nullptr);
}

TEST(StrictJsonStream, RefusesAFileOverItsLimitWithoutReadingOn) {
  // The text has 7 bytes. With limit 6 the reader asks for 7, gets them and refuses; with limit 7
  // it asks for 8, gets 7, and the next read finds the end.
  auto over = read_file("[1,2,3]", 6);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), (StreamReadFailure{0, 6}));
  auto at = read_file("[1,2,3]", 7);
  ASSERT_TRUE(at);
  EXPECT_TRUE(at->value);
  DigestingReader closed(-1);
  auto unreadable = read_strict_json_value(closed, 10);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().error_number, EBADF);
}

TEST(StrictJsonStream, ABackupShowsASignedBoundaryOnlyWhenReadable) {
  EXPECT_FALSE(backup_has_signed_source_boundary(Result<std::string>(fail("unreadable"))));
  EXPECT_FALSE(backup_has_signed_source_boundary(Result<std::string>(std::string(R"({"schemaVersion":8})"))));
  // The marker is found in plain text too: the next input is not JSON and still counts.
  EXPECT_TRUE(backup_has_signed_source_boundary(Result<std::string>(std::string(R"({"schemaVersion": 9})"))));
  EXPECT_TRUE(backup_has_signed_source_boundary(Result<std::string>(std::string("x signedSourcePopulation x"))));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
