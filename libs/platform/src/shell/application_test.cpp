#include "ledvik/platform/shell/application.hpp"

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/core/json/written.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <algorithm>
#include <stdexcept>

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(RequestGuard, OnlyExactHostOriginAndKeyPass) {
  const RequestGuard guard{"127.0.0.1:4100", "http://127.0.0.1:4100", std::string(64, 'a')};
  const std::string key(64, 'a');
  struct Case {
    const char* label;
    std::string host, origin, key;
    GuardVerdict verdict;
  };
  const Case cases[] = {
      {"all right", "127.0.0.1:4100", "http://127.0.0.1:4100", key, GuardVerdict::Allowed},
      {"rebound name", "evil.example:4100", "http://127.0.0.1:4100", key, GuardVerdict::WrongHost},
      {"localhost", "localhost:4100", "http://127.0.0.1:4100", key, GuardVerdict::WrongHost},
      {"no port", "127.0.0.1", "http://127.0.0.1:4100", key, GuardVerdict::WrongHost},
      {"other origin", "127.0.0.1:4100", "http://evil.example", key, GuardVerdict::WrongOrigin},
      {"no origin", "127.0.0.1:4100", "", key, GuardVerdict::WrongOrigin},
      {"origin prefix", "127.0.0.1:4100", "http://127.0.0.1:41000", key, GuardVerdict::WrongOrigin},
      {"no key", "127.0.0.1:4100", "http://127.0.0.1:4100", "", GuardVerdict::WrongKey},
      {"short key", "127.0.0.1:4100", "http://127.0.0.1:4100", key.substr(1), GuardVerdict::WrongKey},
      {"long key", "127.0.0.1:4100", "http://127.0.0.1:4100", key + "a", GuardVerdict::WrongKey},
      {"one byte off", "127.0.0.1:4100", "http://127.0.0.1:4100", std::string(63, 'a') + "b",
       GuardVerdict::WrongKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(check_command_request(guard, c.host, c.origin, c.key), c.verdict);
  }
}

TEST(BrowserArguments, SandboxOffOnlyForRootAndHeadlessOnlyWhenAsked) {
  BrowserLaunch launch;
  launch.page_url = "http://127.0.0.1:4100/";
  launch.profile_folder = "/home/u/.local/share/Ledvik/p/browser-profile-0";
  launch.width = 1280;
  launch.height = 860;
  auto has = [](const std::vector<std::string>& args, const std::string& a) {
    return std::find(args.begin(), args.end(), a) != args.end();
  };
  auto plain = browser_arguments(launch);
  EXPECT_TRUE(has(plain, "--user-data-dir=/home/u/.local/share/Ledvik/p/browser-profile-0"));
  EXPECT_TRUE(has(plain, "--window-size=1280,860"));
  EXPECT_TRUE(has(plain, "--remote-debugging-pipe"));
  // The page itself is the app window's page: never a blank page navigated
  // away from, which shows a tab strip and an address bar.
  EXPECT_TRUE(has(plain, "--app=http://127.0.0.1:4100/"));
  for (const std::string& a : plain) EXPECT_EQ(a.find("about:blank"), std::string::npos);
  EXPECT_FALSE(has(plain, "--no-sandbox"));
  EXPECT_FALSE(has(plain, "--test-type"));
  EXPECT_FALSE(has(plain, "--headless=new"));
  EXPECT_FALSE(has(plain, "--start-maximized"));
  for (const std::string& a : plain) EXPECT_EQ(a.find("remote-debugging-port"), std::string::npos);

  launch.as_root = true;
  launch.headless = true;
  launch.maximized = true;
  auto root = browser_arguments(launch);
  EXPECT_TRUE(has(root, "--no-sandbox"));
  // No warning bar about the sandbox flag.
  EXPECT_TRUE(has(root, "--test-type"));
  EXPECT_TRUE(has(root, "--headless=new"));
  EXPECT_TRUE(has(root, "--start-maximized"));
}

TEST(BridgeScript, BindsToTheOriginAndQuotesItsTexts) {
  std::string script = bridge_script("http://127.0.0.1:4100", "00ff", "Title \"x\" </script>");
  EXPECT_NE(script.find(R"(window.location.origin !== "http://127.0.0.1:4100")"), std::string::npos);
  EXPECT_NE(script.find(R"(const key = "00ff";)"), std::string::npos);
  EXPECT_NE(script.find(R"(const title = "Title \"x\" </script>";)"), std::string::npos);
  EXPECT_NE(script.find("writable: false, configurable: false"), std::string::npos);
}

// A program's extra arguments: a feature list joins the shell's one
// --disable-features switch (Chromium reads one), anything else is added.
TEST(BrowserArguments, ProgramArgumentsJoinTheShells) {
  BrowserLaunch launch;
  launch.extra_arguments = "--disable-features=msWebOOUI,msAutofill --lang=en-ZA";
  auto args = browser_arguments(launch);
  std::vector<std::string> features;
  for (const std::string& a : args) {
    if (a.starts_with("--disable-features=")) features.push_back(a);
  }
  EXPECT_EQ(features, (std::vector<std::string>{"--disable-features=Translate,msWebOOUI,msAutofill"}));
  EXPECT_NE(std::find(args.begin(), args.end(), "--lang=en-ZA"), args.end());
}

TEST(BridgeScript, PluginScriptsOnlyWhenRegistered) {
  const std::string none = bridge_script("http://127.0.0.1:4100", "00ff", "T");
  EXPECT_EQ(none, bridge_script("http://127.0.0.1:4100", "00ff", "T", BridgePlugins{}));
  EXPECT_EQ(none.find("window.confirm"), std::string::npos);
  EXPECT_EQ(none.find("plugin:shell|open"), std::string::npos);
  const std::string both = bridge_script("http://127.0.0.1:4100", "00ff", "T", {true, true});
  EXPECT_NE(both.find("window.confirm = (message) => invoke('plugin:dialog|confirm'"), std::string::npos);
  EXPECT_NE(both.find("window.alert = (message) => { invoke('plugin:dialog|message'"), std::string::npos);
  EXPECT_NE(both.find("link.target !== '_blank'"), std::string::npos);
  EXPECT_NE(both.find("invoke('plugin:shell|open', { path: href })"), std::string::npos);
}

// Only web, mail and phone addresses are opened; nothing is started for another.
TEST(ShellOpen, RefusesOtherSchemesAndBadArguments) {
  for (const char* args : {R"({"path":"file:///etc/passwd"})", R"x({"path":"javascript:alert(1)"})x",
                           R"({"path":"/bin/sh"})", R"({"path":7})", R"({})", "[1]", R"({"path":"a","path":"b"})"}) {
    SCOPED_TRACE(args);
    EXPECT_FALSE(run_shell_open_command(args));
  }
  EXPECT_EQ(std::vector<std::string_view>(std::begin(shell_open_schemes), std::end(shell_open_schemes)),
            (std::vector<std::string_view>{"http", "https", "mailto", "tel"}));
}

// A named port is taken only as a plain port number; anything else leaves
// the slot's preferred port.
TEST(PreferredPort, ANamedPortComesFirst) {
  const int preferred = preferred_port("com.ledvik.papersuite.ledgertidy", 2);
  const std::vector<std::pair<std::optional<std::string_view>, int>> cases = {
      {std::nullopt, preferred}, {"", preferred},      {"41234", 41234},   {"1", 1},
      {"65535", 65535},          {"65536", preferred}, {"0", preferred},   {"-5", preferred},
      {"4123x", preferred},      {" 4123", preferred}, {"000080", preferred},
  };
  for (const auto& [named, port] : cases) {
    SCOPED_TRACE(named ? std::string(*named) : "(none)");
    EXPECT_EQ(first_window_port("com.ledvik.papersuite.ledgertidy", 2, named), port);
  }
}

TEST(PreferredPort, StablePerProgramAndDistinctPerSlot) {
  const int a0 = preferred_port("com.ledvik.papersuite.ledgertidy", 0);
  EXPECT_EQ(a0, preferred_port("com.ledvik.papersuite.ledgertidy", 0));
  EXPECT_NE(a0, preferred_port("com.ledvik.papersuite.ledgertidy", 1));
  EXPECT_NE(a0, preferred_port("com.ledvik.papersuite.sampleplanner", 0));
  for (int slot = 0; slot < 16; ++slot) {
    int p = preferred_port("com.ledvik.papersuite.ledgertidy", slot);
    EXPECT_GE(p, 1024);
    EXPECT_LT(p, 65536);
  }
}

TEST(ConfigThread, RunsOnALargeStackAndReportsFailure) {
  auto built = build_config_on_large_stack(
      [] {
        // Something a small default stack might not hold.
        volatile char big[4 * 1024 * 1024];
        big[0] = 1;
        big[sizeof big - 1] = 2;
        AppConfig c;
        c.product_name = big[0] == 1 ? "built" : "?";
        return c;
      },
      "app-context");
  ASSERT_TRUE(built);
  EXPECT_EQ(built->product_name, "built");

  auto failed = build_config_on_large_stack(
      []() -> AppConfig { throw std::runtime_error("table broken"); }, "app-context");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ConfigThreadFailure::Failed);
  EXPECT_EQ(failed.error().message, "table broken");
}

// A writer's vouch, made here by hand so that the table can show what the
// window does with it; no writer of the program vouches for text it did not
// write.
struct HandVouch : json::VouchingWriter {
  static json::JsonText of(std::string text) { return vouch(std::move(text)); }
};

// The answer as the responder delivers it to the window.
BridgeAnswer delivered(json::JsonText text, bool reject = false) {
  BridgeAnswer got;
  const Responder responder([&got](BridgeAnswer a) { got = std::move(a); });
  if (reject) {
    responder.reject(std::move(text).take());
  } else {
    responder.resolve(std::move(text));
  }
  return got;
}

// An answer whose very text its writer vouched for goes out unread (so that
// even a malformed one, which no writer makes, would); every other answer is
// read strictly as before: a plain text, a vouched text changed or copied
// since, a rejection. Long answers go in pieces by the same plan either way.
TEST(AnswerBody, OnlyAnAnswersOwnVouchedTextGoesOutUnread) {
  const std::string not_json = R"({"ok":false,"error":"The program gave an answer that is not JSON."})";
  std::string long_list = "[0";
  for (int i = 0; i < 100; ++i) long_list += ",1";
  long_list += "]";
  const std::string long_broken = long_list + ",";
  const auto grown = [](BridgeAnswer a) {
    a.json += ' ';
    return a;
  };
  const auto copied = [](BridgeAnswer a) {
    const BridgeAnswer copy = a;
    return copy;
  };
  struct {
    const char* name;
    BridgeAnswer answer;
    std::string lead;
    std::string body;
  } cases[] = {
      {"a vouched text", delivered(HandVouch::of("[1,2]")), "", R"({"ok":true,"value":[1,2]})"},
      {"a plain text", delivered(std::string("[1,2]")), "", R"({"ok":true,"value":[1,2]})"},
      {"a plain malformed text", delivered(std::string(long_broken)), "", not_json},
      {"a plain text with a repeated name", delivered(std::string(R"({"a":1,"a":2})")), "", not_json},
      {"a vouched text, unread", delivered(HandVouch::of(std::string(long_broken).substr(0, 60))), "",
       R"({"ok":true,"value":)" + long_broken.substr(0, 60) + "}"},
      {"a vouched text grown since", grown(delivered(HandVouch::of(std::string(long_broken)))), "", not_json},
      {"a copy of a vouched text", copied(delivered(HandVouch::of(std::string(long_broken)))), "", not_json},
      {"a text made plain by a writer", delivered(json::JsonText(std::move(HandVouch::of(long_broken)).take())), "",
       not_json},
      {"a rejection", delivered(std::string(long_broken), true), "", not_json},
      {"a long vouched text", delivered(HandVouch::of(std::string(long_list))), answer_piece_plan(long_list, 64) + "\n",
       long_list},
      {"a long plain text", delivered(std::string(long_list)), answer_piece_plan(long_list, 64) + "\n", long_list},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AnswerBody body = answer_body(std::move(c.answer), 64);
    EXPECT_EQ(body.lead, c.lead);
    EXPECT_EQ(body.body, c.body);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(CommandRequest, ReadsNameAndArgumentsOrRefuses) {
  struct Case {
    std::string body;
    const char* name;   // when read
    const char* args;   // when read
    const char* error = nullptr;  // when refused
  };
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::string long_list = "[";
  for (int i = 0; i < 200000; ++i) long_list += std::to_string(i % 256) + ",";
  long_list += "0]";
  const Case cases[] = {
      {R"({"name":"launch_target","args":{"a":[1,"x"]}})", "launch_target", R"({"a":[1,"x"]})"},
      {R"({"name":"launch_target"})", "launch_target", "{}"},
      {R"({"args":{},"name":"x","extra":1})", "x", "{}"},
      {R"({"name":"x","args":"raw text"})", "x", R"("raw text")"},
      // The arguments go on as the request's own text: digits, kinds, spacing.
      {R"({"name":"x","args":{"n":12345678901234567890123,"f":1.0,"e":1E400}})", nullptr, nullptr,
       "A command request is not JSON: number out of range at line 1 column 65"},
      {R"({"name":"x","args":{"n":12345678901234567890123,"f":1.0,"m":-0}})", "x",
       R"({"n":12345678901234567890123,"f":1.0,"m":-0})"},
      {"{ \"args\" :\t{ \"b\" : [ 1 , 2 ] , \"q\":\"}\\\"]\" } , \"name\":\"x\" }", "x",
       "{ \"b\" : [ 1 , 2 ] , \"q\":\"}\\\"]\" }"},
      {R"({"name":"x","args": 12345678901234567890123 })", "x", "12345678901234567890123"},
      {R"({"args":[],"name":"x"})", "x", "[]"},
      // A scalar last in the object ends at the closing brace.
      {R"({"name":"","args":1})", "", "1"},
      {R"({"name":"x","args":true})", "x", "true"},
      {R"({"name":"x","args":-2.5e3 })", "x", "-2.5e3"},
      {"{\"args\" : 1, \"name\" : \"\"} \r", "", "1"},
      {"{\"n\\u0061me\":\"a\\\"b\",\n\"args\":{\"bytes\":[1,2]}}", "a\"b", R"({"bytes":[1,2]})"},
      {R"({"name":"x","args":{"bytes":)" + long_list + "}}", "x", nullptr},
      // A repeated key is refused, never last-wins: in the envelope or the arguments.
      {R"({"name":"x","name":"open_source_workbook"})", nullptr, nullptr,
       "A command request is not JSON: Duplicate JSON object key is not supported at line 1 column 18"},
      {R"({"n\u0061me":"x","name":"open_source_workbook"})", nullptr, nullptr,
       "A command request is not JSON: Duplicate JSON object key is not supported at line 1 column 23"},
      {R"({"name":"x","args":{"path":"/a","path":"/etc/passwd"}})", nullptr, nullptr,
       "A command request is not JSON: Duplicate JSON object key is not supported at line 1 column 38"},
      {R"({"name":"x","args":{},"args":{"path":"/etc/passwd"}})", nullptr, nullptr,
       "A command request is not JSON: Duplicate JSON object key is not supported at line 1 column 28"},
      {R"({"name":"x","args":{"bytes":[1,2,{"a":1,"a":2}]}})", nullptr, nullptr,
       "A command request is not JSON: Duplicate JSON object key is not supported at line 1 column 43"},
      {R"({"name":7})", nullptr, nullptr, "A command request names its command as text."},
      {R"({"name":null,"args":{}})", nullptr, nullptr, "A command request names its command as text."},
      {R"({"name":["x"]})", nullptr, nullptr, "A command request names its command as text."},
      {R"({"args":{}})", nullptr, nullptr, "A command request names its command as text."},
      {R"(["launch_target"])", nullptr, nullptr, "A command request is a JSON object {name, args}."},
      {R"("launch_target")", nullptr, nullptr, "A command request is a JSON object {name, args}."},
      {R"({"name":"x")", nullptr, nullptr,
       "A command request is not JSON: EOF while parsing an object at line 1 column 11"},
      {R"({"name":"x","args":{"bytes":[1,2,]}})", nullptr, nullptr,
       "A command request is not JSON: trailing comma at line 1 column 34"},
      {R"({"name":"x","args":{"bytes":[1,2]}} x)", nullptr, nullptr,
       "A command request is not JSON: trailing characters at line 1 column 37"},
      {"{\"name\":\"x\xff\"}", nullptr, nullptr,
       "A command request is not JSON: invalid unicode code point at line 1 column 11"},
      {"", nullptr, nullptr, "A command request is not JSON: EOF while parsing a value at line 1 column 0"},
      // Nesting beyond the reader's limit is refused, however deep.
      {R"({"name":"x","args":)" + deep + "}", nullptr, nullptr,
       "A command request is not JSON: recursion limit exceeded at line 1 column 146"},
      {R"({"name":"x","args":)" + std::string(126, '[') + std::string(126, ']') + "}", "x", nullptr},
      {R"({"name":"x","args":)" + std::string(127, '[') + std::string(127, ']') + "}", nullptr, nullptr,
       "A command request is not JSON: recursion limit exceeded at line 1 column 146"},
  };
  for (const Case& c : cases) {
    // Read from a view of the body, and in the body's own buffer: the same.
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE(c.body.substr(0, 120) + (in_place ? " (in place)" : ""));
      auto r = in_place ? parse_command_request_in_place(std::string(c.body)) : parse_command_request(c.body);
      if (c.error != nullptr) {
        ASSERT_FALSE(r.has_value()) << r->name;
        EXPECT_EQ(r.error(), c.error);
        continue;
      }
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(r->name, c.name);
      // Where the case gives none, the arguments are the body's own text of them.
      const std::string args = c.args != nullptr ? std::string(c.args) : c.body.substr(19, c.body.size() - 20);
      EXPECT_EQ(r->args_json, args);
    }
  }
}

// A file travels as a long list of numbers; a fault anywhere in such a list,
// after a long run of plain elements too, is refused in the strict reader's
// words and place, and a list of any borderline numbers it accepts is handed
// on as the body's own text.
TEST(CommandRequest, ByteListsAreJudgedAsTheStrictReaderJudgesThem) {
  std::string run;
  for (int i = 0; i < 20000; ++i) run += std::to_string((i * 31) % 256) + (i % 4000 == 3999 ? ",\n" : ",");
  const std::string tails[] = {"7]", "256]", "01]", "-0]", "1e2]", "1.0]", "1.]", "1,]", "1,,2]", "1 ]", "1}",
                               "1", "1,", "[2],3]", "{\"a\":1,\"a\":2}]", "\"\\uD800\"]", std::string(400, '9') + "]"};
  for (const std::string& tail : tails) {
    for (const std::string& list : {"[" + tail, "[" + run + tail}) {
      const std::string body = R"({"name":"x","args":{"bytes":)" + list + R"(,"jsonBytes":[)" + run + "0]}}";
      SCOPED_TRACE(tail + (list.size() > tail.size() + 1 ? " after a run" : ""));
      const auto whole = json::read_strict_json_value(body);
      for (const bool in_place : {false, true}) {
        auto r = in_place ? parse_command_request_in_place(std::string(body)) : parse_command_request(body);
        ASSERT_EQ(r.has_value(), whole.has_value()) << (r ? std::string() : r.error());
        if (!whole) {
          EXPECT_EQ(r.error(), "A command request is not JSON: " + whole.error());
        } else {
          EXPECT_EQ(r->args_json, body.substr(19, body.size() - 20));
        }
      }
    }
  }
}

// The pass that checks the request also takes its arguments apart: the places
// handed on are those a reading of the arguments' own text finds.
TEST(CommandRequest, HandsOnTheArgumentsMembersItFoundWhileChecking) {
  std::string long_list = "[";
  for (int i = 0; i < 50000; ++i) long_list += std::to_string(i % 256) + (i % 500 == 0 ? ",\n" : ",");
  long_list += "0]";
  const std::string bodies[] = {
      R"({"name":"x","args":{"a":[1,"x"],"b":{"c":{"d":1}},"e":null}})",
      "{ \"args\" :\t{ \"b\" : [ 1 , 2 ] ,\r\n \"q\":\"}\\\"]\" } , \"name\":\"x\" }",
      "{\"n\\u0061me\":\"x\",\n\"\\u0061rgs\":{\"by\\u0074es\":[1,2],\n \"p\" : \"/a\"}}",
      R"({"name":"x","args":{"bytes":)" + long_list + R"(,"project":{"k":[{"a":1}]}}})",
      R"({"name":"x","args":{}})",
      R"({"name":"x","args":[{"a":1}]})",
      R"({"name":"x","args":"text"})",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 80));
    auto r = parse_command_request(body);
    ASSERT_TRUE(r.has_value()) << r.error();
    // Read in place, the arguments are the same text in the body's buffer,
    // with the same places.
    std::string given = body;
    const char* buffer = given.data();
    auto moved = parse_command_request_in_place(std::move(given));
    ASSERT_TRUE(moved.has_value()) << moved.error();
    EXPECT_EQ(moved->name, r->name);
    EXPECT_EQ(moved->args_json, r->args_json);
    EXPECT_EQ(moved->args_json.data(), buffer);
    ASSERT_NE(moved->checked_args, nullptr);
    ASSERT_NE(r->checked_args, nullptr);
    ASSERT_EQ(moved->checked_args->members.size(), r->checked_args->members.size());
    for (std::size_t i = 0; i < r->checked_args->members.size(); ++i) {
      EXPECT_EQ(moved->checked_args->members[i].value_offset, r->checked_args->members[i].value_offset);
      EXPECT_EQ(moved->checked_args->members[i].value_size, r->checked_args->members[i].value_size);
    }
    const CheckedArguments& checked = *r->checked_args;
    EXPECT_EQ(checked.text_size, r->args_json.size());
    EXPECT_EQ(checked.object, r->args_json.front() == '{');
    const auto own = json::object_members(r->args_json);
    ASSERT_EQ(checked.members.size(), own.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
      EXPECT_EQ(checked.members[i].name, own[i].name);
      EXPECT_EQ(checked.members[i].name_offset, own[i].name_offset);
      EXPECT_EQ(std::string_view(r->args_json).substr(checked.members[i].value_offset, checked.members[i].value_size),
                own[i].value);
    }
  }
  // No arguments: nothing checked to hand on.
  auto bare = parse_command_request(R"({"name":"x"})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->checked_args, nullptr);
}

// Every answer reaches the page as strict JSON inside its envelope; one that
// is not (too deep, repeated names, trailing text, a bare word) is turned into
// the program's own error rather than handed on.
TEST(AnswerEnvelope, PassesStrictJsonAndTurnsTheRestIntoAnError) {
  const std::string not_json = R"({"ok":false,"error":"The program gave an answer that is not JSON."})";
  std::string long_list = "[";
  for (int i = 0; i < 200000; ++i) long_list += std::to_string(i % 256) + ",";
  long_list += "0]";
  struct Case {
    BridgeAnswer answer;
    std::string envelope;
  };
  const Case cases[] = {
      {{true, "null"}, R"({"ok":true,"value":null})"},
      {{true, R"({"a":[1,2.5,"x"]})"}, R"({"ok":true,"value":{"a":[1,2.5,"x"]}})"},
      {{false, R"("Nothing was saved.")"}, R"({"ok":false,"error":"Nothing was saved."})"},
      {{true, long_list}, R"({"ok":true,"value":)" + long_list + "}"},
      {{true, std::string(512, '[') + std::string(512, ']')},
       R"({"ok":true,"value":)" + std::string(512, '[') + std::string(512, ']') + "}"},
      {{true, std::string(513, '[') + std::string(513, ']')}, not_json},
      {{true, R"({"a":1,"a":2})"}, not_json},
      {{true, R"([{"k":[]},{"k":[],"k":1}])"}, not_json},
      {{false, R"({"code":"x"} {})"}, not_json},
      {{true, long_list.substr(0, long_list.size() - 1) + ",]"}, not_json},
      {{true, "NaN"}, not_json},
      {{true, ""}, not_json},
      {{true, "\"\xff\""}, not_json},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.json.substr(0, 60));
    EXPECT_EQ(answer_envelope(c.answer), c.envelope);
  }
}

// A large answer whose buffer has room for the envelope becomes the body in
// that same buffer: the program never holds it twice.
TEST(AnswerEnvelope, TakesTheAnswersOwnBufferWhenItHasRoom) {
  std::string json = "[0";
  for (int i = 0; i < 1 << 18; ++i) json += ",1";
  json += "]";
  json.reserve(json.size() + 64);
  const char* buffer = json.data();
  const std::string expected = R"({"ok":true,"value":)" + json + "}";
  const std::string body = answer_envelope(BridgeAnswer{true, std::move(json)});
  EXPECT_EQ(body, expected);
  EXPECT_EQ(body.data(), buffer);
}

// The plan's parts, read as the page reads them; a part of the wrong kind
// fails the test.
const json::Array& parts_of(const json::Value& node) {
  static const json::Array none;
  const json::Array* parts = node.as_array();
  if (parts == nullptr || parts->empty()) {
    ADD_FAILURE() << "a plan's node is a list";
    return none;
  }
  return *parts;
}
std::size_t offset_of(const json::Array& parts, std::size_t at) {
  const std::uint64_t* n = at < parts.size() ? parts[at].as_unsigned() : nullptr;
  if (n == nullptr) {
    ADD_FAILURE() << "a plan's part " << at << " is a number";
    return 0;
  }
  return static_cast<std::size_t>(*n);
}

// The text a plan stands for, put back together from its pieces, each piece
// checked against the limit on the way.
std::string rebuilt(const json::Value& node, std::string_view text, std::size_t limit) {
  const json::Array& parts = parts_of(node);
  if (parts.empty()) return {};
  const auto piece = [&](const json::Array& span) {
    const std::size_t start = offset_of(span, 1);
    const std::size_t end = offset_of(span, 2);
    const std::string_view got = text.substr(start, end - start);
    const bool scalar = got.empty() || (got.front() != '{' && got.front() != '[');
    EXPECT_TRUE(got.size() <= limit || scalar) << got.size() << " bytes read whole";
    return std::string(got);
  };
  const std::size_t kind = offset_of(parts, 0);
  if (kind == 0) return piece(parts);
  std::string out = kind == 1 ? "{" : "[";
  bool first = true;
  const json::Array& items = parts.size() > 1 ? parts_of(parts[1]) : parts;
  for (const json::Value& item : items) {
    if (!first) out += ',';
    first = false;
    const json::Array& in = parts_of(item);
    if (in.empty()) continue;
    if (offset_of(in, 0) == 0) {
      out += piece(in);
    } else if (kind == 1 && in.size() == 3 && in[1].as_text() != nullptr) {
      out += json_quote(*in[1].as_text()) + ":" + rebuilt(in[2], text, limit);
    } else if (kind == 2 && in.size() == 2) {
      out += rebuilt(in[1], text, limit);
    } else {
      ADD_FAILURE() << "an item of the wrong form";
    }
  }
  return out + (kind == 1 ? "}" : "]");
}

// Every plan puts the very text back, in order, reading no container longer
// than the limit as one piece.
TEST(AnswerPieces, APlanPutsTheTextBackFromPiecesWithinTheLimit) {
  std::string rows = "[";
  for (int i = 0; i < 40; ++i) rows += (i ? "," : "") + std::string(R"({"i":)") + std::to_string(i) + R"(,"t":"r\u00e9\"x"})";
  rows += "]";
  const std::string long_text = "\"" + std::string(300, 'z') + "\"";
  struct Case {
    std::string text;
    std::size_t limit;
  };
  const std::vector<Case> cases = {
      {"1", 2},
      {"[]", 2},
      {"{}", 2},
      {rows, 16},
      {rows, 64},
      {rows, 1 << 20},
      {R"({"a":)" + rows + R"(,"b":{"c":)" + rows + R"(,"d":[[],{}]},"e":null})", 100},
      {R"({"__proto__":)" + rows + R"(,"1":true,"a\"b":)" + rows + "}", 80},
      {"[" + long_text + "," + long_text + ",[" + long_text + "]]", 50},
      {R"({"x":)" + long_text + R"(,"y":[1,2,3],"z":"é😀"})", 40},
      {"[[[[" + rows + "]]]]", 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40) + " / " + std::to_string(c.limit));
    ASSERT_TRUE(json::scan_strict_json(c.text));
    const std::string plan = answer_piece_plan(c.text, c.limit);
    EXPECT_EQ(plan.find('\n'), std::string::npos);
    auto node = json::read_strict_json_value(plan);
    ASSERT_TRUE(node) << plan;
    EXPECT_EQ(rebuilt(*node, c.text, c.limit), c.text) << plan;
  }
  // White space between the tokens is passed over, never split into a piece.
  const std::string spaced = "{ \"a\" : [ 1 , 2 ,\n 3 ] ,\t\"b\" : { \"c\" : \"" + std::string(30, 'q') + "\" } }";
  auto node = json::read_strict_json_value(answer_piece_plan(spaced, 12));
  ASSERT_TRUE(node);
  const auto again = json::read_strict_json_value(rebuilt(*node, spaced, 12));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *json::read_strict_json_value(spaced));
}

// The page reads a plan in exactly this form: each case's plan, byte for
// byte (empty containers padded past the limit, a member long only for its
// name, a short value under a long member, runs broken by the limit, and
// runs, items and containers exactly as long as the limit).
TEST(AnswerPieces, APlanIsWrittenInExactlyThePagesForm) {
  struct Case {
    std::string_view text;
    std::size_t limit;
    std::string_view plan;
  };
  const Case cases[] = {
      {R"({"a":[1,2,3],"b":"xyz","c":{"d":[true,false,null]}})", 12,
       R"([1,[[0,1,12],[0,13,22],[1,"c",[1,[[1,"d",[2,[[0,33,43],[0,44,48]]]]]]]]])"},
      {R"([{ }, [ ],"a long text here",{},[1,[2,[3]]]])", 2,
       R"([2,[[1,[1,[]]],[1,[2,[]]],[1,[0,10,28]],[0,29,31],[1,[2,[[0,33,34],[1,[2,[[0,36,37],[1,[2,[[0,39,40]]]]]]]]]]]])"},
      {R"({"a long member name":1,"b":[10,20,30,40],"c\"q":"x"})", 14,
       R"([1,[[1,"a long member name",[0,22,23]],[1,"b",[0,28,41]],[0,42,52]]])"},
      {" [ 1 , 22 , 333 , 4444 , 55555 ] ", 9, "[2,[[0,3,9],[0,12,15],[0,18,22],[0,25,30]]]"},
      {R"("a text longer than the limit")", 4, "[0,0,30]"},
      {" [1,2] ", 64, "[0,1,6]"},
      // A run, an item and a container exactly as long as the limit are each one piece.
      {"[11,22,33,44]", 8, "[2,[[0,1,9],[0,10,12]]]"},
      {"[[1,2,3],[4,5,6]]", 7, "[2,[[0,1,8],[0,9,16]]]"},
      {R"({"ab":"xy","c":1})", 9, R"([1,[[0,1,10],[0,11,16]]])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(json::scan_strict_json(c.text));
    EXPECT_EQ(answer_piece_plan(c.text, c.limit), c.plan);
  }
}

// Texts whose plans the feed must make exactly as the planner does over the
// whole text: long and short containers, members long for their values,
// escapes and multi-byte characters, white space, empty containers padded
// past the limit, words and a lone long text.
std::vector<std::pair<std::string, std::size_t>> planned_texts() {
  std::string rows = "[";
  for (int i = 0; i < 40; ++i) {
    rows += (i ? "," : "") + std::string(R"({"i":)") + std::to_string(i) + R"(,"t":"r\u00e9\"x\\","é😀":[true,null]})";
  }
  rows += "]";
  const std::string long_text = "\"" + std::string(300, 'z') + "\\\\\"";
  return {
      {"1", 2},
      {"123456", 2},
      {"[]", 2},
      {" [ ] ", 2},
      {"{ }", 1},
      {rows, 16},
      {rows, 64},
      {rows, 1 << 20},
      {R"({"a":)" + rows + R"(,"b":{"c":)" + rows + R"(,"d":[[],{}]},"e":null})", 100},
      {R"({"__proto__":)" + rows + R"(,"1":true,"a\"b":)" + rows + "}", 80},
      {"[" + long_text + "," + long_text + ",[" + long_text + "]]", 50},
      {R"({"x":)" + long_text + R"(,"y":[1,2,3],"z":"é😀"})", 40},
      {"[[[[" + rows + "]]]]", 120},
      {R"({"a long member name":1,"b":[10,20,30,40],"c\"q":"x"})", 14},
      {"{ \"a\" : [ 1 , 2 ,\n 3 ] ,\t\"b\" : { \"c\" : \"" + std::string(30, 'q') + "\" } }\n", 12},
      {R"([{ }, [ ],"a long text here",{},[1,[2,[3]]]])", 2},
      {"\"" + std::string(90, 'y') + "\"", 10},
  };
}

// The feed's plan is the planner's, whatever the pieces the text comes in:
// one, byte by byte, cut inside texts, escapes, names and multi-byte
// characters.
TEST(AnswerPieces, AFeedMakesThePlannersPlanFromPiecesCutAnywhere) {
  for (const auto& [text, limit] : planned_texts()) {
    ASSERT_TRUE(json::scan_strict_json(text)) << text;
    const std::string expected = answer_piece_plan(text, limit);
    for (std::size_t cut : {text.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64}}) {
      SCOPED_TRACE(text.substr(0, 40) + " / " + std::to_string(limit) + " / pieces of " + std::to_string(cut));
      PiecePlanFeed feed(limit);
      for (std::size_t at = 0; at < text.size(); at += cut) feed.text(std::string_view(text).substr(at, cut));
      EXPECT_EQ(feed.plan(), expected);
    }
  }
}

// A writer may give a value's length in place of its bytes where a value
// starts: each element of a long list, and a long text, so given.
TEST(AnswerPieces, AFeedTakesAWholeValuesLengthInPlaceOfItsBytes) {
  std::vector<std::string> elements;
  for (int i = 0; i < 30; ++i) elements.push_back(R"({"n":)" + std::to_string(i * 7919) + R"(,"t":"a\"é"})");
  elements.push_back("\"" + std::string(120, 'w') + "\"");  // a text longer than the limit
  elements.push_back("[1,2]");
  std::string list = "[";
  for (std::size_t i = 0; i < elements.size(); ++i) list += (i ? "," : "") + elements[i];
  list += "]";
  const std::string before = R"({"id":"s-1","rows":)";
  const std::string after = R"(,"tail":{"k":[]}})";
  for (std::size_t limit : {std::size_t{24}, std::size_t{60}, std::size_t{100}, std::size_t{4096}}) {
    SCOPED_TRACE(limit);
    PiecePlanFeed feed(limit);
    feed.text(before);
    feed.text("[");
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i != 0) feed.text(",");
      feed.whole(elements[i].size());
    }
    feed.text("]");
    feed.text(after);
    EXPECT_EQ(feed.plan(), answer_piece_plan(before + list + after, limit));
  }
}

// A text written as it is sent, by the pieces it is asked for; the writing
// may stop at one of them, or come out longer than it said.
class TestWriting : public AnswerWriting {
 public:
  TestWriting(std::string text, std::size_t piece, int fails_at = -1, std::uint64_t said = 0)
      : text_(std::move(text)), piece_(piece), fails_at_(fails_at), said_(said != 0 ? said : text_.size()) {}
  [[nodiscard]] std::uint64_t size() const noexcept override { return said_; }
  void outline(PiecePlanFeed& plan) const override { plan.text(text_); }
  bool next(std::string& out, std::size_t) override {
    if (asked_++ == fails_at_) return false;
    const std::string_view piece = std::string_view(text_).substr(at_, piece_);
    out.append(piece);
    at_ += piece.size();
    return true;
  }
  [[nodiscard]] int asked() const noexcept { return asked_; }

 private:
  std::string text_;
  std::size_t piece_;
  int fails_at_;
  std::uint64_t said_;
  std::size_t at_ = 0;
  int asked_ = 0;
};

BridgeAnswer written_answer(std::shared_ptr<AnswerWriting> writing) {
  BridgeAnswer answer{true, {}};
  answer.writing = std::move(writing);
  return answer;
}

// Past the limit, a written answer goes as the plan of its text and then the
// text, written piece by piece; within it, the envelope of its text, as a
// held answer's. A writing that stops, or that writes other than the length
// it said, is never an answer's success.
TEST(AnswerPieces, AWrittenAnswerIsSentAsTheSameBytesAsTheHeldText) {
  std::string long_list = "[\"é😀\"";
  for (int i = 0; i < 100; ++i) long_list += ",1";
  long_list += "]";
  const std::string stopped = R"({"ok":false,"error":)" + json_quote(step_stopped_message) + "}";
  struct Case {
    const char* name;
    std::string text;
    std::size_t piece;
    int fails_at;
    std::uint64_t said;
    std::string lead;  // the pieced body's plan line; empty for an envelope
    std::string body;  // the envelope, or the pieces written
    bool whole;        // every piece written
  };
  const Case cases[] = {
      {"short, in one piece", "[1,2]", 64, -1, 0, "", R"({"ok":true,"value":[1,2]})", true},
      {"short, in pieces", "[1,\"é\"]", 1, -1, 0, "", R"({"ok":true,"value":[1,"é"]})", true},
      {"short, stopped", "[1,2]", 2, 1, 0, "", stopped, false},
      {"short, longer than said", "[1,2,3]", 2, -1, 5, "", stopped, false},
      {"long, in one piece", long_list, 4096, -1, 0, answer_piece_plan(long_list, 64) + "\n", long_list, true},
      {"long, in pieces cut in a character", long_list, 3, -1, 0, answer_piece_plan(long_list, 64) + "\n", long_list,
       true},
      {"long, stopped at a later piece", long_list, 50, 2, 0, answer_piece_plan(long_list, 64) + "\n",
       long_list.substr(0, 100), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto writing = std::make_shared<TestWriting>(c.text, c.piece, c.fails_at, c.said);
    AnswerBody body = answer_body(written_answer(writing), 64);
    EXPECT_EQ(body.lead, c.lead);
    if (c.lead.empty()) {
      EXPECT_EQ(body.content_type, "application/json");
      EXPECT_EQ(body.rest, nullptr);
      EXPECT_EQ(body.body, c.body);
      continue;
    }
    EXPECT_EQ(body.content_type, pieced_answer_type);
    EXPECT_EQ(body.body, "");
    ASSERT_NE(body.rest, nullptr);
    EXPECT_EQ(writing->asked(), 0);  // nothing written before it is sent
    std::string sent;
    bool whole = true;
    while (sent.size() < body.rest->size()) {
      std::string piece;
      if (!body.rest->next(piece, 16) || piece.empty()) {
        whole = false;
        break;
      }
      sent += piece;
    }
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(sent, c.body);
  }
  // As the envelope of a held answer.
  EXPECT_EQ(answer_envelope(written_answer(std::make_shared<TestWriting>(long_list, 7))),
            R"({"ok":true,"value":)" + long_list + "}");
}

// An answer made of held pieces is sent as their text, whole or in pieces,
// whatever the sizes asked for and wherever the pieces end.
TEST(AnswerPieces, AnAnswerFromPiecesIsSentAsTheirText) {
  std::vector<std::string> pieces = {R"({"sheets":[)", "", R"({"a":"é😀"})", std::string(",") + std::string(90, ' ') + "{}", "]}"};
  std::string whole;
  for (const std::string& p : pieces) whole += p;
  EXPECT_EQ(answer_envelope(written_answer(answer_from_pieces(pieces))), R"({"ok":true,"value":)" + whole + "}");
  for (const std::size_t about : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
    SCOPED_TRACE(about);
    AnswerBody body = answer_body(written_answer(answer_from_pieces(pieces)), 64);
    EXPECT_EQ(body.lead, answer_piece_plan(whole, 64) + "\n");
    ASSERT_NE(body.rest, nullptr);
    ASSERT_EQ(body.rest->size(), whole.size());
    std::string sent;
    while (sent.size() < whole.size()) {
      std::string piece;
      ASSERT_TRUE(body.rest->next(piece, about));
      ASSERT_FALSE(piece.empty());
      sent += piece;
    }
    EXPECT_EQ(sent, whole);
  }
}

// However high the window's limit, no piece the page reads is longer than
// the piece limit, for a held answer as for one written as it is sent: the
// plan is the one made at that limit.
TEST(AnswerPieces, APieceIsNoLongerThanThePieceLimitUnderAHigherWindowLimit) {
  std::string text = "{\"rows\":[\"" + std::string(90, 'r') + "\"";
  while (text.size() < 2 * answer_plan_piece_limit + 1000) text += ",\"" + std::string(90, 'r') + "\"";
  text += "],\"tail\":1}";
  const std::string plan = answer_piece_plan(text, answer_plan_piece_limit) + "\n";
  for (const bool written : {false, true}) {
    SCOPED_TRACE(written ? "written as it is sent" : "held");
    BridgeAnswer answer = written ? written_answer(std::make_shared<TestWriting>(text, 1 << 20))
                                  : BridgeAnswer{true, text};
    const AnswerBody body = answer_body(std::move(answer), text.size() - 1);
    EXPECT_EQ(body.content_type, pieced_answer_type);
    EXPECT_EQ(body.lead, plan);
  }
  // The window's own limit, where it is lower, still bounds the pieces.
  EXPECT_EQ(answer_body(BridgeAnswer{true, text}, 4096).lead, answer_piece_plan(text, 4096) + "\n");
}

// Only a successful answer past the limit goes in pieces; the text follows
// the plan's line unchanged.
TEST(AnswerPieces, ABodyIsPiecedOnlyForALongAnswerThatIsJson) {
  std::string long_list = "[0";
  for (int i = 0; i < 100; ++i) long_list += ",1";
  long_list += "]";
  const AnswerBody small = answer_body(BridgeAnswer{true, "[1,2]"}, 64);
  EXPECT_EQ(small.content_type, "application/json");
  EXPECT_EQ(small.lead, "");
  EXPECT_EQ(small.body, R"({"ok":true,"value":[1,2]})");
  // The plan leads; the text stays in the answer's own buffer, unmoved.
  std::string answer = long_list;
  const char* buffer = answer.data();
  const AnswerBody big = answer_body(BridgeAnswer{true, std::move(answer)}, 64);
  EXPECT_EQ(big.content_type, pieced_answer_type);
  EXPECT_EQ(big.lead + big.body, answer_piece_plan(long_list, 64) + "\n" + long_list);
  EXPECT_EQ(big.body, long_list);
  EXPECT_EQ(big.body.data(), buffer);
  const AnswerBody failed = answer_body(BridgeAnswer{false, json_quote(std::string(200, 'e'))}, 64);
  EXPECT_EQ(failed.content_type, "application/json");
  EXPECT_EQ(failed.lead, "");
  EXPECT_EQ(failed.body, R"({"ok":false,"error":")" + std::string(200, 'e') + R"("})");
  const AnswerBody broken = answer_body(BridgeAnswer{true, long_list + ","}, 64);
  EXPECT_EQ(broken.content_type, "application/json");
  EXPECT_EQ(broken.lead, "");
  EXPECT_EQ(broken.body, R"({"ok":false,"error":"The program gave an answer that is not JSON."})");
}

// The trailer naming an answer's value and its runs leads, then the bytes,
// in their own buffer; an answer whose runs do not add up to its bytes,
// or whose places are no places, is refused as not JSON.
TEST(BytesAnswer, BytesGoFirstAndTheTrailerNamesTheirPlaces) {
  std::string bytes = std::string("\0\xff", 2) + "abc" + std::string(100, 'z');
  const char* buffer = bytes.data();
  BridgeAnswer answer{true, R"({"name":"a.pdf","bytes":null})"};
  answer.bytes = std::move(bytes);
  answer.runs = {{R"(["bytes"])", 2}, {"[]", 103}};
  const AnswerBody body = answer_body(std::move(answer), 64);
  const std::string trailer = R"({"value":{"name":"a.pdf","bytes":null},"runs":[[["bytes"],2],[[],103]]})";
  EXPECT_EQ(body.content_type, std::string(bytes_answer_type) + "; trailer=" + std::to_string(trailer.size()));
  EXPECT_EQ(body.lead, trailer);
  EXPECT_EQ(body.body, std::string("\0\xff", 2) + "abc" + std::string(100, 'z'));
  EXPECT_EQ(body.body.data(), buffer);

  struct Case {
    const char* label;
    std::string json;
    std::vector<ByteRun> runs;
  };
  const std::vector<Case> refused = {
      {"runs longer than the bytes", "null", {{"[]", 6}}},
      {"runs shorter than the bytes", "null", {{"[]", 4}}},
      {"a place that is no list", "null", {{R"("bytes")", 5}}},
      {"a place with a negative index", "[null]", {{"[-1]", 5}}},
      {"a value that is not JSON", "{", {{"[]", 5}}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.label);
    BridgeAnswer broken{true, c.json};
    broken.bytes = "12345";
    broken.runs = c.runs;
    const AnswerBody out = answer_body(std::move(broken), 64);
    EXPECT_EQ(out.content_type, "application/json");
    EXPECT_EQ(out.body, R"({"ok":false,"error":"The program gave an answer that is not JSON."})");
  }
}

// The arguments are taken off the payload's end and the bytes stay where
// they are; a header or arguments that do not hold are refused, the payload
// left as it came.
TEST(BytesArgumentsHeader, ArgumentsComeOffTheEndAndTheBytesStay) {
  std::string body = std::string("\x01\x02\x00", 3) + R"({"rowLimit":4})";
  const char* buffer = body.data();
  auto split = split_bytes_arguments(body, "14 by%74es");
  ASSERT_TRUE(split) << split.error();
  EXPECT_EQ(split->args_json, R"({"rowLimit":4})");
  EXPECT_EQ(split->key, "bytes");
  EXPECT_EQ(body, std::string("\x01\x02\x00", 3));
  EXPECT_EQ(body.data(), buffer);

  struct Case {
    const char* label;
    std::string body;
    std::string header;
  };
  const std::vector<Case> refused = {
      {"no name", "abc{}", "2"},
      {"an empty name", "abc{}", "2 "},
      {"a length with a sign", "abc{}", "+2 bytes"},
      {"a length with a leading zero", "abc{}", "02 bytes"},
      {"a length past the payload", "{}", "3 bytes"},
      {"a length past the limit", std::string(bytes_arguments_limit + 2, ' '),
       std::to_string(bytes_arguments_limit + 1) + " bytes"},
      {"arguments that are a list", "abc[1]", "3 bytes"},
      {"arguments that are not JSON", "abc{\"a\":", "5 bytes"},
      {"a repeated member", R"(abc{"a":1,"a":2})", "13 bytes"},
      {"a malformed escape in the name", "abc{}", "2 b%zz"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.label);
    std::string kept = c.body;
    EXPECT_FALSE(split_bytes_arguments(kept, c.header));
    EXPECT_EQ(kept, c.body);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
