// GCC 12 warns, wrongly, about a JSON value moved into the codec below.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "ledvik/program_kit/arguments.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/shell/application.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "ledvik/program_kit/command_task.hpp"

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;

// Decodes path (required text), digest (optional text), anchor (required u32)
// in that order, and reports what came out.
std::string decode_as(std::string_view args_json, Payload payload, Reading reading) {
  ArgumentReader args("preview_source_window", args_json, payload, reading);
  auto path = args.required("path", r::text);
  auto digest = args.optional("sourceDigest", r::text);
  auto anchor = args.required("anchor", r::u32);
  if (!args.ok()) {
    EXPECT_FALSE(path && digest && anchor);
    return "refused: " + args.error();
  }
  return *path + "|" + (*digest ? **digest : std::string("none")) + "|" + std::to_string(*anchor);
}

// The same decoding read whole and read member by member: both readings give
// the same values and the same refusals, word for word.
std::string decode(std::string_view args_json, Payload payload = Payload::Json) {
  const std::string whole = decode_as(args_json, payload, Reading::Whole);
  EXPECT_EQ(decode_as(args_json, payload, Reading::ByMember), whole) << args_json;
  return whole;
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

// A value refused below its key is named by the path to the member its
// reader placed the refusal at, read whole or member by member alike; a
// refusal at the key's own value, or placed nowhere, names the key alone.
TEST(ArgumentReaderTest, ARefusedValueNamesTheMemberBelowItsKey) {
  struct Case {
    std::string args;
    std::string path;  // the member named
  };
  const Case cases[] = {
      {R"({"n":1,"details":{"materiality":{"overall":"abc","performance":"5"}}})", "details.materiality.overall"},
      {R"({"details":{"materiality":{"overall":"1","performance":"7 5"}}})", "details.materiality.performance"},
      {"{\"details\":{\n  \"lines\": {\"amounts\": [\"1\", \"2\", \"x\"]}}}", "details.lines.amounts[2]"},
      {R"({"details":{"a b":{"c`d":"x"}}})", "details[\"a b\"][\"c\\u0060d\"]"},
      {R"({"details":"x"})", "details"},
      {R"({"details":{"materiality":7}})", "details.materiality"},
      {R"({"details":{"materiality":{"overall":null}}})", "details.materiality.overall"},
  };
  // Maps of maps of lists of decimals: every member below the key is a path step.
  const auto codec = r::text_map(r::text_map(r::list(r::decimal_text)));
  const auto flat = r::text_map(r::text_map(r::decimal_text));
  for (const Case& c : cases) {
    for (const Reading reading : {Reading::Whole, Reading::ByMember}) {
      SCOPED_TRACE(c.args + (reading == Reading::Whole ? " (whole)" : " (by member)"));
      ArgumentReader args("update", c.args, Payload::Json, reading);
      if (c.path.find("lines") != std::string::npos) {
        EXPECT_FALSE(args.required("details", codec));
      } else {
        EXPECT_FALSE(args.required("details", flat));
      }
      const std::string prefix = "invalid args `" + c.path + "` for command `update`: ";
      EXPECT_EQ(args.error().substr(0, prefix.size()), prefix) << args.error();
      EXPECT_NE(args.error().find(" at line "), std::string::npos) << args.error();
    }
  }
  // A reason with no place names the key alone.
  ArgumentReader plain("update", R"({"details":{"materiality":{"overall":"abc"}}})");
  {
    const records::detail::ReadingScope unplaced(records::Reading::Plain);
    EXPECT_FALSE(plain.required("details", flat));
  }
  EXPECT_EQ(plain.error(),
            "invalid args `details` for command `update`: invalid value: string \"abc\", expected a Decimal type "
            "representing a fixed-point number");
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

struct FileAndLimit {
  std::vector<std::uint8_t> bytes;
  std::optional<std::uint32_t> row_limit;
};
constexpr auto record_schema(records::For<FileAndLimit>) {
  return r::schema<FileAndLimit>("struct FileAndLimit", r::Unknown::Ignore,
                                 r::required("bytes", &FileAndLimit::bytes, r::list(r::u8)),
                                 r::optional("rowLimit", &FileAndLimit::row_limit, r::u32, r::Absent::WriteNull));
}

// Raw bytes sent for one named argument: that argument is the bytes exactly
// (every value 0 to 255, a NUL among them), the others are read from the
// arguments beside them, and a fault in those is refused as in any call.
TEST(ReadArgumentsTest, RawBytesSentForANamedArgumentAreThatArgument) {
  std::string raw;
  for (int b = 255; b >= 0; --b) raw.push_back(static_cast<char>(b));
  const auto call_with = [&](std::string args, std::string key) {
    platform::CommandCall call{"read_import_workbook", std::move(args), platform::Responder([](platform::BridgeAnswer) {}),
                               std::make_shared<const std::string>(raw)};
    call.bytes_key = std::move(key);
    return call;
  };
  auto read = read_arguments<FileAndLimit>(call_with(R"({"rowLimit":12})", "bytes"));
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(std::string(read->bytes.begin(), read->bytes.end()), raw);
  EXPECT_EQ(read->row_limit, std::optional<std::uint32_t>(12));

  auto refused = read_arguments<FileAndLimit>(call_with(R"({"rowLimit":"twelve"})", "bytes"));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text.find("rowLimit"), std::string::npos) << refused.error().text;
  // Bytes sent for another name leave `bytes` to be named in the arguments.
  auto missing = read_arguments<FileAndLimit>(call_with(R"({"rowLimit":1})", "file"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "command read_import_workbook missing required key bytes");

  // The reader by member gives the same bytes.
  const platform::CommandCall call = call_with(R"({"rowLimit":3})", "bytes");
  ArgumentReader reader("read_import_workbook", call, Reading::ByMember);
  auto bytes = reader.required_bytes("bytes");
  ASSERT_TRUE(bytes) << reader.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), raw);
  EXPECT_EQ(reader.optional("rowLimit", r::u32), std::optional<std::optional<std::uint32_t>>(3u));

  // As a command's task holds the call: the record and a reader of the
  // arguments' text that is given the raw bytes read the same.
  TaskCall task{"read_import_workbook", R"({"rowLimit":4})", Payload::Json, call.responder,
                RawBytesArgument{"bytes", call.body}};
  auto from_task = read_arguments<FileAndLimit>(task);
  ASSERT_TRUE(from_task) << from_task.error().text;
  EXPECT_EQ(std::string(from_task->bytes.begin(), from_task->bytes.end()), raw);
  EXPECT_EQ(from_task->row_limit, std::optional<std::uint32_t>(4));
  task.raw.reset();
  auto without = read_arguments<FileAndLimit>(task);
  ASSERT_FALSE(without);
  EXPECT_EQ(without.error().text, "command read_import_workbook missing required key bytes");
  ArgumentReader given("read_import_workbook", task.args_json, Payload::Json, Reading::ByMember);
  given.take_raw_bytes("bytes", call.body);
  auto given_bytes = given.required_bytes("bytes");
  ASSERT_TRUE(given_bytes) << given.error();
  EXPECT_EQ(std::string(given_bytes->begin(), given_bytes->end()), raw);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;

// A list of bytes read straight from its text, beside the same list read as
// a value by the list codec (how every list was read before): the same bytes,
// or the same refusal word for word, position included.
TEST(ArgumentReaderTest, BytesAreReadFromTheirTextAsTheListCodecReadsThem) {
  std::string huge = "[";
  std::vector<std::uint8_t> huge_bytes;
  for (int i = 0; i < 300000; ++i) {
    huge += std::to_string(i % 256) + (i % 1000 == 999 ? ",\n" : ",");
    huge_bytes.push_back(static_cast<std::uint8_t>(i % 256));
  }
  struct Case {
    std::string args;
    std::vector<std::uint8_t> bytes;  // when read
    std::string refusal;              // when refused
  };
  const std::string prefix = "invalid args `bytes` for command `save`: ";
  // An element refused is named by its place in the list.
  const auto at = [](std::size_t i) { return "invalid args `bytes[" + std::to_string(i) + "]` for command `save`: "; };
  const Case cases[] = {
      {R"({"bytes":[0,1,127,128,255]})", {0, 1, 127, 128, 255}, ""},
      {R"({"bytes":[]})", {}, ""},
      {"{ \"name\" : \"a,b\" ,\n \"bytes\" :\t[ 7 ,\r\n 8 ] }", {7, 8}, ""},
      {R"({"other":[256],"bytes":[9]})", {9}, ""},
      {R"({"bytes":[1,256]})", {}, at(1) + "invalid value: integer `256`, expected u8 at line 1 column 15"},
      {R"({"bytes":[-1]})", {}, at(0) + "invalid value: integer `-1`, expected u8 at line 1 column 12"},
      {R"({"bytes":[1.0]})", {}, at(0) + "invalid type: floating point `1.0`, expected u8 at line 1 column 13"},
      {R"({"bytes":[1e2]})", {}, at(0) + "invalid type: floating point `100.0`, expected u8 at line 1 column 13"},
      {R"({"bytes":[-0]})", {}, at(0) + "invalid type: floating point `-0.0`, expected u8 at line 1 column 12"},
      {R"({"bytes":[18446744073709551616]})", {}, ""},
      {R"({"bytes":["1"]})", {}, at(0) + "invalid type: string \"1\", expected u8 at line 1 column 13"},
      {R"({"bytes":[1,[2]]})", {}, at(1) + "invalid type: sequence, expected u8 at line 1 column 15"},
      {R"({"bytes":[{"a":1}]})", {}, at(0) + "invalid type: map, expected u8 at line 1 column 17"},
      {R"({"bytes":[null]})", {}, at(0) + "invalid type: null, expected u8 at line 1 column 14"},
      {R"({"bytes":[true]})", {}, at(0) + "invalid type: boolean `true`, expected u8 at line 1 column 14"},
      {R"({"bytes":"AQI="})", {}, prefix + "invalid type: string \"AQI=\", expected a sequence at line 1 column 15"},
      {R"({"bytes":{"0":1}})", {}, prefix + "invalid type: map, expected a sequence at line 1 column 16"},
      {R"({"bytes":null})", {}, prefix + "invalid type: null, expected a sequence at line 1 column 13"},
      {R"({"bytes":7})", {}, prefix + "invalid type: integer `7`, expected a sequence at line 1 column 10"},
      {R"({"name":"x"})", {}, "command save missing required key bytes"},
      {R"([1,2])", {}, "command save missing required key bytes"},
      {R"({"bytes":[1,2,]})", {}, prefix + "trailing comma at line 1 column 15"},
      {R"({"bytes":[1],"bytes":[2]})", {}, prefix + "Duplicate JSON object key is not supported at line 1 column 20"},
      {"{\"bytes\":" + huge + "255]}", {}, ""},
      {"{\"bytes\":" + huge + "256]}", {},
       at(300000) + "invalid value: integer `256`, expected u8 at line 301 column 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.substr(0, 60));
    ArgumentReader text_reader("save", c.args, Payload::Json, Reading::ByMember);
    const auto bytes = text_reader.required_bytes("bytes");
    ArgumentReader value_reader("save", c.args, Payload::Json, Reading::Whole);
    const auto listed = value_reader.required("bytes", r::list(r::u8));
    EXPECT_EQ(bytes.has_value(), listed.has_value());
    EXPECT_EQ(text_reader.error(), value_reader.error());
    if (bytes && listed) {
      EXPECT_EQ(*bytes, *listed);
    }
    if (c.args.find("18446744073709551616") != std::string::npos) {
      // A whole number too large for 64 bits is a float to the reader.
      EXPECT_EQ(text_reader.error(),
                at(0) + "invalid type: floating point `18446744073709551616.0`, expected u8 at line 1 column 30");
      continue;
    }
    if (c.args.size() > 1000) {
      if (c.refusal.empty()) {
        std::vector<std::uint8_t> expected = huge_bytes;
        expected.push_back(255);
        ASSERT_TRUE(bytes) << text_reader.error();
        EXPECT_EQ(*bytes, expected);
      } else {
        EXPECT_EQ(text_reader.error(), c.refusal);
      }
      continue;
    }
    if (c.refusal.empty()) {
      ASSERT_TRUE(bytes) << text_reader.error();
      EXPECT_EQ(*bytes, c.bytes);
    } else {
      EXPECT_FALSE(bytes);
      EXPECT_EQ(text_reader.error(), c.refusal);
    }
  }
}

// The list under `bytes` read from its text and read as a value by the list
// codec: the same bytes, or the same refusal word for word.
void expect_bytes_as_the_list_codec_reads_them(const std::string& args) {
  ArgumentReader text_reader("save", args, Payload::Json, Reading::ByMember);
  const auto bytes = text_reader.required_bytes("bytes");
  ArgumentReader value_reader("save", args, Payload::Json, Reading::Whole);
  const auto listed = value_reader.required("bytes", r::list(r::u8));
  ASSERT_EQ(bytes.has_value(), listed.has_value()) << text_reader.error() << " / " << value_reader.error();
  EXPECT_EQ(text_reader.error(), value_reader.error());
  if (bytes) {
    EXPECT_EQ(*bytes, *listed);
  }
}

// The one-pass reading of plain integers hands over to the reader at the
// first element of another form: the bytes and every refusal (its words and
// position) are the list codec's, wherever in the list that element stands.
TEST(ArgumentReaderTest, BytesReadInOnePassHandOverToTheReaderAtAnyOtherForm) {
  std::string run;
  for (int i = 0; i < 5000; ++i) run += std::to_string((i * 7) % 256) + (i % 100 == 99 ? " ,\r\n\t" : ",");
  const std::string lists[] = {
      "[0]", "[255 ]", "[ 3 , 4 ]", "[\n9\n]", "[10,200,99]",
      "[1,300]", "[1,1000]", "[1,2550]", "[2,2.5]", "[4,4e0]", "[5,-1]", "[6,-0]", "[7,0.0]",
      "[1,\"2\"]", "[1,[2]]", "[1,null]", "[1,false]", "[1,{}]", "[1,00]", "[1,01]",
      "[" + run + "1]", "[" + run + "256]", "[" + run + "1.5]", "[" + run + "\n  -3]",
  };
  for (const std::string& list : lists) {
    const std::string args = "{\"name\":\"x\",\n\"bytes\":" + list + "}";
    SCOPED_TRACE(list.substr(0, 40) + "..." + list.substr(list.size() > 10 ? list.size() - 10 : 0));
    expect_bytes_as_the_list_codec_reads_them(args);
  }
  // The good ones are read; each bad one is refused.
  for (const std::string_view good : {"[0]", "[255 ]", "[ 3 , 4 ]", "[10,200,99]"}) {
    const std::string args = "{\"bytes\":" + std::string(good) + "}";  // the reader refers to it
    ArgumentReader reader("save", args, Payload::Json, Reading::ByMember);
    EXPECT_TRUE(reader.required_bytes("bytes")) << good << ": " << reader.error();
  }
  for (const std::string_view bad : {"[1,300]", "[1,1000]", "[2,2.5]", "[1,01]"}) {
    const std::string args = "{\"bytes\":" + std::string(bad) + "}";  // the reader refers to it
    ArgumentReader reader("save", args, Payload::Json, Reading::ByMember);
    EXPECT_FALSE(reader.required_bytes("bytes")) << bad;
    EXPECT_FALSE(reader.error().empty()) << bad;
  }
}

// Whether the page holding `at` is resident.
bool page_resident(const char* at) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(at) / page * page;
  unsigned char resident = 0;
  EXPECT_EQ(::mincore(reinterpret_cast<void*>(start), page, &resident), 0);
  return (resident & 1) != 0;
}

// A list of bytes read from a text its caller gives up reads as the same
// list read from a text kept: the same bytes, or the refusal word for word
// (its line and column counted from the text's start), wherever the list
// holds line feeds and wherever its bad element stands, past the pages given
// back. Read past, a long single-line list's pages go back to the system.
TEST(ArgumentReaderTest, BytesReadFromATextGivenUpAreThoseOfTheTextKept) {
  // About 12 MiB of text: several stretches of pages given back.
  const auto run = [](std::size_t count, std::size_t line_every) {
    std::string out;
    out.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
      out += std::to_string((i * 31) % 256);
      out += line_every != 0 && i % line_every == line_every - 1 ? ",\n" : ",";
    }
    return out;
  };
  const std::string plain = run(3'200'000, 0);
  const std::string lined = run(3'200'000, 700'000);  // a line feed in some stretches, not in others
  struct Case {
    const char* what;
    std::string list;
  };
  const Case cases[] = {
      {"one line", "[" + plain + "7]"},
      {"some line feeds", "[" + lined + "7]"},
      {"a bad element at the end of one line", "[" + plain + "256]"},
      {"a bad element after line feeds", "[" + lined + "\n 1.5]"},
      {"a bad element on the first stretch", "[1,2,-1," + plain + "7]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kept_text = "{\"name\":\"x\",\n\"bytes\":" + c.list + "}";
    std::string given_text = kept_text;
    ArgumentReader kept("save", kept_text, Payload::Json, Reading::ByMember);
    const auto kept_bytes = kept.required_bytes("bytes");
    ArgumentReader given("save", given_text, Payload::Json, Reading::ByMember);
    given.give_up_text_as_read();
    const auto given_bytes = given.required_bytes("bytes");
    EXPECT_EQ(given.error(), kept.error());
    EXPECT_TRUE(given_bytes == kept_bytes);  // the same bytes, or none for both
  }
  // Past its first stretch, a single-line list's text is no longer resident
  // when given up, and stays so when kept.
  const std::string kept_text = "{\"bytes\":[" + plain + "7]}";
  std::string given_text = kept_text;
  const std::size_t inside = std::size_t{1} << 20;
  ASSERT_TRUE(page_resident(given_text.data() + inside));
  ArgumentReader given("save", given_text, Payload::Json, Reading::ByMember);
  given.give_up_text_as_read();
  ASSERT_TRUE(given.required_bytes("bytes"));
  EXPECT_FALSE(page_resident(given_text.data() + inside));
  ArgumentReader kept("save", kept_text, Payload::Json, Reading::ByMember);
  ASSERT_TRUE(kept.required_bytes("bytes"));
  EXPECT_TRUE(page_resident(kept_text.data() + inside));
}

// Every value from 0 to 1000 and every spacing the one-pass reading passes
// over, at the list's start, after a long run and as its last element: the
// bytes, or the refusal word for word, are the list codec's.
TEST(ArgumentReaderTest, BytesAtEveryValueAndSpacingAreTheListCodecs) {
  std::string run;
  for (int i = 0; i < 600; ++i) run += std::to_string((i * 53) % 256) + ",";
  std::vector<std::string> elements;
  for (int value = 0; value <= 1000; ++value) elements.push_back(std::to_string(value));
  for (const char* more : {"0 ", " 0", "255\n", "\t7\r\n", "1 ,2", "1, 2", "1 , 2 ", "0,0", "9,99,199,249,250,255"}) {
    elements.emplace_back(more);
  }
  const auto at = [](std::size_t i) { return "invalid args `bytes[" + std::to_string(i) + "]` for command `save`: "; };
  for (const std::string& element : elements) {
    for (const std::string& list : {"[" + element + "]", "[" + run + element + "]", "[" + element + "," + run + "1]",
                                    "[ " + run + element + " ]"}) {
      const std::string args = "{\"bytes\":" + list + ",\"name\":\"x\"}";
      const std::string shown = list.size() > 24 ? list.substr(0, 12) + "..." + list.substr(list.size() - 12) : list;
      SCOPED_TRACE(element + " in " + shown);
      expect_bytes_as_the_list_codec_reads_them(args);
    }
  }
  // Past 255, in words and place.
  const struct {
    std::string args;
    std::string refusal;
  } known[] = {
      {R"({"bytes":[256]})", at(0) + "invalid value: integer `256`, expected u8 at line 1 column 13"},
      {R"({"bytes":[25,1000]})", at(1) + "invalid value: integer `1000`, expected u8 at line 1 column 17"},
      {"{\"bytes\":[1,\n 2 , 999 ]}", at(2) + "invalid value: integer `999`, expected u8 at line 2 column 8"},
  };
  for (const auto& k : known) {
    ArgumentReader reader("save", k.args, Payload::Json, Reading::ByMember);
    EXPECT_FALSE(reader.required_bytes("bytes")) << k.args;
    EXPECT_EQ(reader.error(), k.refusal);
  }
}

// A call whose arguments the shell checked with the whole request is read from
// the shell's places: the same values and the same refusals, word for word
// and position for position, as a reader that checks the text itself.
TEST(ArgumentReaderTest, ArgumentsTheShellCheckedReadAsTheirOwnText) {
  std::string run;
  for (int i = 0; i < 5000; ++i) run += std::to_string((i * 7) % 256) + (i % 100 == 99 ? " ,\r\n\t" : ",");
  const std::string args_texts[] = {
      R"({"path":"/a","bytes":[1,2,3],"anchor":4})",
      "{ \"anchor\" : 7 ,\n \"bytes\" :\t[ " + run + "9 ] , \"path\":\"/p\" }",
      "{\"bytes\":[" + run + "256],\"path\":\"/a\"}",
      "{\n\"path\":\"/a\",\n\"bytes\":[1,\n2.5]}",
      R"({"path":7,"bytes":[1]})",
      R"({"path":"/a\u0000.csv","bytes":[1]})",
      R"({"bytes":"AQI="})",
      R"({"b\u0079tes":[5],"path":"/q"})",
      R"({"path":"/a"})",
      R"([1,2])",
      R"("text")",
      R"({})",
  };
  const auto read = [](ArgumentReader& reader) {
    auto path = reader.required("path", path_text);
    auto bytes = reader.required_bytes("bytes");
    auto anchor = reader.optional("anchor", r::u32);
    if (!reader.ok()) return "refused: " + reader.error() + (reader.path_refused() ? " (path)" : "");
    std::string out = *path + "|" + std::to_string(bytes->size()) + "|";
    for (const std::uint8_t b : *bytes) out += std::to_string(b) + ",";
    return out + "|" + (*anchor ? std::to_string(**anchor) : "none");
  };
  for (const std::string& args : args_texts) {
    SCOPED_TRACE(args.substr(0, 60));
    const std::string body = R"({"name":"save","args":)" + args + "}";
    auto request = platform::parse_command_request(body);
    ASSERT_TRUE(request.has_value()) << request.error();
    ASSERT_NE(request->checked_args, nullptr);
    platform::CommandCall call{"save", request->args_json, platform::Responder([](platform::BridgeAnswer) {}),
                               nullptr, request->checked_args};
    ArgumentReader from_call("save", call, Reading::ByMember);
    ArgumentReader from_text("save", args, Payload::Json, Reading::ByMember);
    EXPECT_EQ(read(from_call), read(from_text));
  }
  // Places that do not belong to the text (it changed since) are not used.
  const std::string body = R"({"name":"save","args":{"path":"/a","bytes":[1]}})";
  auto request = platform::parse_command_request(body);
  ASSERT_TRUE(request.has_value());
  platform::CommandCall call{"save", R"({"path":"/b","bytes":[1,2,3],"x":0})",
                             platform::Responder([](platform::BridgeAnswer) {}), nullptr, request->checked_args};
  ArgumentReader changed("save", call, Reading::ByMember);
  EXPECT_EQ(read(changed), "/b|3|1,2,3,|none");
}

// Arguments whose lists of bytes the window read as the call arrived (their
// text given back) read as the same call read whole: by member, the list
// taken as bytes; by member, the list read by another codec; and whole.
TEST(ArgumentReaderTest, ArgumentsWithListsReadAsTheCallArrivedReadAsTheirOwnText) {
  std::string run;
  for (int i = 0; i < 30000; ++i) run += std::to_string((i * 7 + i / 5) % 256) + ",";
  struct Case {
    std::string args;
    std::size_t kept;  // the lists read as the call arrived
  };
  const Case cases[] = {
      {"{\"path\":\"/a\",\"bytes\":[" + run + "9],\"anchor\":4}", 1},
      {"{\"bytes\":[" + run + "9],\"path\":\"/a\",\"anchor\":4.5}", 1},
      {"{\"bytes\":[" + run + "9],\"path\":7}", 1},
      {"{\"bytes\":[" + run + "256],\"path\":\"/a\"}", 0},
      {"{\n\"path\":\"/a\",\n\"bytes\":[" + run + "9]}", 1},
      {"{\"path\":\"/a\",\"bytes\":[" + run + "9],\"other\":[1]}", 2},
  };
  const auto read = [](ArgumentReader& reader, bool as_bytes) {
    auto path = reader.required("path", path_text);
    std::string listed;
    if (as_bytes) {
      auto bytes = reader.required_bytes("bytes");
      if (bytes) {
        for (const std::uint8_t b : *bytes) listed += std::to_string(b) + ",";
      }
    } else {
      auto bytes = reader.required("bytes", r::text);
      if (bytes) listed = *bytes;
    }
    auto anchor = reader.optional("anchor", r::u32);
    if (!reader.ok()) return "refused: " + reader.error();
    return *path + "|" + listed + "|" + (*anchor ? std::to_string(**anchor) : "none");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.substr(0, 40));
    const std::string body = R"({"name":"save","args":)" + c.args + "}";
    for (const auto& [reading, as_bytes] : {std::pair{Reading::ByMember, true}, std::pair{Reading::ByMember, false},
                                           std::pair{Reading::Whole, true}}) {
      // As the window reads the call: its lists read as it arrives.
      std::string arrived;
      arrived.reserve(body.size());
      platform::ListPreReader lists(body.size(), 8192);
      for (std::size_t at = 0; at < body.size(); at += 1001) {
        arrived.append(body, at, 1001);
        lists.feed(arrived.data(), arrived.size());
      }
      auto early = platform::parse_command_request_in_place(std::move(arrived), std::move(lists).take(arrived.data()));
      ASSERT_TRUE(early.has_value()) << early.error();
      const auto& kept = early->checked_args->kept;
      EXPECT_EQ(kept ? kept->size() : 0, c.kept);
      platform::CommandCall early_call{"save", std::move(early->args_json),
                                       platform::Responder([](platform::BridgeAnswer) {}), nullptr,
                                       early->checked_args};
      ArgumentReader from_early("save", early_call, reading);
      from_early.give_up_text_as_read();
      // As the same call read whole once it has come.
      auto whole = platform::parse_command_request_in_place(std::string(body));
      ASSERT_TRUE(whole.has_value());
      platform::CommandCall whole_call{"save", std::move(whole->args_json),
                                       platform::Responder([](platform::BridgeAnswer) {}), nullptr,
                                       whole->checked_args};
      ArgumentReader from_whole("save", whole_call, reading);
      EXPECT_EQ(read(from_early, as_bytes), read(from_whole, as_bytes));
    }
  }
}

// An optional list: missing or null gives none; refusals as for a required one;
// keys before and after it are read from where they stand.
TEST(ArgumentReaderTest, OptionalBytesAndTheKeysAroundThem) {
  struct Case {
    std::string args;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"path":"a","jsonBytes":[1,2],"anchor":3})", "a|1,2|3"},
      {R"({"path":"a","jsonBytes":null,"anchor":3})", "a|none|3"},
      {R"({"path":"a","anchor":3})", "a|none|3"},
      {"{\"path\":\"a\",\n\"jsonBytes\":[1,\n2],\n\"anchor\":\"x\"}",
       "refused: invalid args `anchor` for command `export`: invalid type: string \"x\", expected u32 at line 4 "
       "column 12"},
      {R"({"path":"a","jsonBytes":[300],"anchor":"x"})",
       "refused: invalid args `jsonBytes[0]` for command `export`: invalid value: integer `300`, expected u8 at line 1 "
       "column 28"},
      {R"({"jsonBytes":[1],"anchor":3})", "refused: command export missing required key path"},
  };
  for (const Case& c : cases) {
    for (const Reading reading : {Reading::Whole, Reading::ByMember}) {
      SCOPED_TRACE(c.args + (reading == Reading::Whole ? " (whole)" : " (by member)"));
      ArgumentReader args("export", c.args, Payload::Json, reading);
      auto path = args.required("path", r::text);
      auto bytes = args.optional_bytes("jsonBytes");
      auto anchor = args.required("anchor", r::u32);
      std::string out;
      if (!args.ok()) {
        out = "refused: " + args.error();
      } else {
        std::string listed = "none";
        if (*bytes) {
          listed.clear();
          for (std::uint8_t b : **bytes) listed += (listed.empty() ? "" : ",") + std::to_string(b);
        }
        out = *path + "|" + listed + "|" + std::to_string(*anchor);
      }
      EXPECT_EQ(out, c.expected);
    }
  }
  ArgumentReader raw("export", "", Payload::Bytes, Reading::ByMember);
  EXPECT_FALSE(raw.optional_bytes("jsonBytes"));
  EXPECT_EQ(raw.error(), "command export expected a value for key jsonBytes but the IPC call used a bytes payload");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

// A member's JSON text: its own text read by member, its compact text read
// whole; the refusals are the reader's, in order with the other members.
TEST(ArgumentReader, AMemberAsItsText) {
  struct Case {
    std::string_view args;
    std::string by_member;
    std::string whole;
  };
  const std::vector<Case> cases = {
      {R"({"kind":"a","doc":{ "b" : [1, 2.50], "a":null }})", R"({ "b" : [1, 2.50], "a":null })",
       R"({"a":null,"b":[1,2.5]})"},
      {R"({"kind":"a","doc":7})", "7", "7"},
      {R"({"kind":"a"})", "refused: command c missing required key doc", "refused: command c missing required key doc"},
      {R"({"doc":{}})", "refused: command c missing required key kind", "refused: command c missing required key kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    for (const Reading reading : {Reading::ByMember, Reading::Whole}) {
      ArgumentReader reader("c", c.args, Payload::Json, reading);
      auto kind = reader.required("kind", r::text);
      auto doc = reader.required_text("doc");
      const std::string got = reader.ok() ? *doc : "refused: " + reader.error();
      EXPECT_EQ(got, reading == Reading::ByMember ? c.by_member : c.whole);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
