// GCC 12 warns, wrongly, about a JSON value moved into the codec below.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "ledvik/program_kit/arguments.hpp"

#include <gtest/gtest.h>

#include "ledvik/core/records/record.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::program_kit {
namespace {

namespace r = ledvik::records;

// Decodes path (required text), digest (optional text), anchor (required u32)
// in that order, and reports what came out.
std::string decode(std::string_view args_json, Payload payload = Payload::Json) {
  ArgumentReader args("preview_source_window", args_json, payload);
  auto path = args.required("path", r::text);
  auto digest = args.optional("sourceDigest", r::text);
  auto anchor = args.required("anchor", r::u32);
  if (!args.ok()) {
    EXPECT_FALSE(path && digest && anchor);
    return "refused: " + args.error();
  }
  return *path + "|" + (*digest ? **digest : std::string("none")) + "|" + std::to_string(*anchor);
}

TEST(ArgumentReaderTest, DecodesInOrderAndRefusesAtTheFirstFault) {
  struct Case {
    std::string_view args;
    Payload payload;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"path":"a.csv","sourceDigest":"ff","anchor":3})", Payload::Json, "a.csv|ff|3"},
      {R"({"anchor":3,"path":"a.csv","extra":[1]})", Payload::Json, "a.csv|none|3"},
      {R"({"path":"a.csv","sourceDigest":null,"anchor":0})", Payload::Json, "a.csv|none|0"},
      {R"({"anchor":3})", Payload::Json, "refused: command preview_source_window missing required key path"},
      {R"({"path":"a.csv"})", Payload::Json,
       "refused: command preview_source_window missing required key anchor"},
      {R"({"path":5,"anchor":-1})", Payload::Json,
       "refused: invalid args `path` for command `preview_source_window`: invalid type: integer `5`, "
       "expected a string at line 1 column 9"},
      {R"({"path":"a","sourceDigest":7,"anchor":-1})", Payload::Json,
       "refused: invalid args `sourceDigest` for command `preview_source_window`: invalid type: integer "
       "`7`, expected a string at line 1 column 28"},
      {R"({"path":"a","anchor":-1})", Payload::Json,
       "refused: invalid args `anchor` for command `preview_source_window`: invalid value: integer `-1`, "
       "expected u32 at line 1 column 23"},
      {R"([1,2])", Payload::Json, "refused: command preview_source_window missing required key path"},
      {R"({"path":"a","anchor":1})", Payload::Bytes,
       "refused: command preview_source_window expected a value for key path but the IPC call used a "
       "bytes payload"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.args, c.payload), c.expected) << c.args;
  }
}

// A codec that can take the parsed value is handed it, positions and all,
// and refuses with the same text as a codec reading a copy.
struct TakingU32 {
  using type = std::uint32_t;
  [[nodiscard]] Result<std::uint32_t> read(const json::Value&) const { return fail(std::string("read a copy")); }
  [[nodiscard]] Result<std::uint32_t> read_taking(json::Value v) const { return r::u32.read(v); }
};

TEST(ArgumentReaderTest, ACodecThatTakesItsValueIsHandedTheParsedValue) {
  constexpr std::string_view args = R"({"path":"a.csv","anchor":7,"other":"x"})";
  ArgumentReader taking("preview_source_window", args);
  ArgumentReader copying("preview_source_window", args);
  EXPECT_EQ(taking.required("anchor", TakingU32{}), std::optional<std::uint32_t>(7));
  const auto missing = taking.optional("sourceDigest", TakingU32{});
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  EXPECT_FALSE(taking.required("other", TakingU32{}));
  EXPECT_FALSE(copying.required("other", r::u32));
  EXPECT_EQ(taking.error(), copying.error());
  EXPECT_NE(taking.error().find("at line 1 column "), std::string::npos) << taking.error();
}

// A repeated key never lets the second value win.
TEST(ArgumentReaderTest, RepeatedKeyIsRefused) {
  const std::string out = decode(R"({"path":"a.csv","path":"b.csv","anchor":1})");
  EXPECT_EQ(out.rfind("refused: invalid args `path` for command `preview_source_window`: ", 0), 0u) << out;
  EXPECT_EQ(out.find("b.csv|"), std::string::npos);
}

// An optional key is refused too when the call carried raw bytes.
TEST(ArgumentReaderTest, BytesPayloadRefusesAnOptionalKey) {
  ArgumentReader args("save_sample", "", Payload::Bytes);
  auto digest = args.optional("sourceDigest", r::text);
  EXPECT_FALSE(digest.has_value());
  EXPECT_EQ(args.error(),
            "command save_sample expected a value for key sourceDigest but the IPC call used a bytes payload");
}

// A path argument holding a NUL character is refused and marked as a path
// refusal; a plain text may hold one, and a path refused for another reason,
// or after an earlier key failed, is no path refusal.
TEST(ArgumentReaderTest, APathHoldingANulCharacterIsAPathRefusal) {
  struct Case {
    std::string_view args;
    std::string expected;
    bool path_refused;
  };
  const Case cases[] = {
      {R"({"path":"/etc/passwd\u0000.csv","name":"a"})",
       "refused: invalid args `path` for command `open`: a path may not hold a NUL character", true},
      {R"({"path":"\u0000","name":"a"})",
       "refused: invalid args `path` for command `open`: a path may not hold a NUL character", true},
      {R"({"path":"gl.csv","name":"a","copy":"/tmp/out\u0000"})",
       "refused: invalid args `copy` for command `open`: a path may not hold a NUL character", true},
      {R"({"path":"gl.csv","name":"a\u0000b"})", "gl.csv|a\\0b|none", false},
      {R"({"path":"gl.csv\u0000","name":5})",
       "refused: invalid args `path` for command `open`: a path may not hold a NUL character", true},
      {R"({"path":7,"name":"a"})",
       "refused: invalid args `path` for command `open`: invalid type: integer `7`, expected a string at line 1 "
       "column 9",
       false},
      {R"({"path":"gl.csv","name":5,"copy":"x\u0000"})",
       "refused: invalid args `name` for command `open`: invalid type: integer `5`, expected a string at line 1 "
       "column 25",
       false},
      {R"({"path":"C:\\clients\\gl.csv","name":"a","copy":null})", "C:\\clients\\gl.csv|a|none", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ArgumentReader args("open", c.args);
    auto path = args.required("path", path_text);
    auto name = args.required("name", r::text);
    auto copy = args.optional("copy", path_text);
    std::string out;
    if (args.ok()) {
      std::string shown_name;
      for (char ch : *name) shown_name += ch == '\0' ? std::string("\\0") : std::string(1, ch);
      out = *path + "|" + shown_name + "|" + (*copy ? **copy : std::string("none"));
    } else {
      out = "refused: " + args.error();
    }
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(args.path_refused(), c.path_refused);
  }
}

struct DigestFirst {
  std::optional<std::string> digest;
  std::string path;
};
constexpr auto record_schema(r::For<DigestFirst>) {
  return r::schema<DigestFirst>("struct DigestFirst", r::Unknown::Ignore,
                                r::optional("sourceDigest", &DigestFirst::digest, r::text, r::Absent::WriteNull),
                                r::required("path", &DigestFirst::path, r::text));
}

// Decoding from the call itself: a call that carried raw bytes refuses the
// record's first member even when it is optional; the same text as JSON reads.
TEST(ReadArgumentsTest, ACallWithRawBytesIsRefusedAtItsFirstMember) {
  platform::CommandCall json_call{"save_sample", R"({"path":"a.csv"})", platform::Responder([](platform::BridgeAnswer) {})};
  auto read = read_arguments<DigestFirst>(json_call);
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->path, "a.csv");
  EXPECT_EQ(read->digest, std::nullopt);

  platform::CommandCall bytes_call{"save_sample", R"({"path":"a.csv"})", platform::Responder([](platform::BridgeAnswer) {}),
                                   std::make_shared<const std::string>("raw")};
  auto refused = read_arguments<DigestFirst>(bytes_call);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            "command save_sample expected a value for key sourceDigest but the IPC call used a bytes payload");
  // A command without arguments has no key to refuse.
  EXPECT_TRUE(read_arguments<NoArguments>(bytes_call));
}

}  // namespace
}  // namespace ledvik::program_kit
