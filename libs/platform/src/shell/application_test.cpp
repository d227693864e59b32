#include "ledvik/platform/shell/application.hpp"

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <stdexcept>

namespace ledvik::platform {
namespace {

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

}  // namespace
}  // namespace ledvik::platform

namespace ledvik::platform {
namespace {

TEST(CommandRequest, ReadsNameAndArgumentsOrRefuses) {
  struct Case {
    std::string body;
    bool ok;
    const char* name;
    const char* args;
  };
  const Case cases[] = {
      {R"({"name":"launch_target","args":{"a":[1,"x"]}})", true, "launch_target", R"({"a":[1,"x"]})"},
      {R"({"name":"launch_target"})", true, "launch_target", "{}"},
      {R"({"args":{},"name":"x","extra":1})", true, "x", "{}"},
      {R"({"name":"x","args":"raw text"})", true, "x", R"("raw text")"},
      // The arguments go on as the request's own text: digits, kinds, spacing.
      {R"({"name":"x","args":{"n":12345678901234567890123,"f":1.0,"e":1E400}})", false, "", ""},
      {R"({"name":"x","args":{"n":12345678901234567890123,"f":1.0,"m":-0}})", true, "x",
       R"({"n":12345678901234567890123,"f":1.0,"m":-0})"},
      {"{ \"args\" :\t{ \"b\" : [ 1 , 2 ] , \"q\":\"}\\\"]\" } , \"name\":\"x\" }", true, "x",
       "{ \"b\" : [ 1 , 2 ] , \"q\":\"}\\\"]\" }"},
      {R"({"name":"x","args": 12345678901234567890123 })", true, "x", "12345678901234567890123"},
      {R"({"args":[],"name":"x"})", true, "x", "[]"},
      // A scalar last in the object ends at the closing brace.
      {R"({"name":"","args":1})", true, "", "1"},
      {R"({"name":"x","args":true})", true, "x", "true"},
      {R"({"name":"x","args":-2.5e3 })", true, "x", "-2.5e3"},
      {"{\"args\" : 1, \"name\" : \"\"} \r", true, "", "1"},
      // A repeated key is refused, never last-wins: in the envelope or the arguments.
      {R"({"name":"x","name":"open_source_workbook"})", false, "", ""},
      {R"({"n\u0061me":"x","name":"open_source_workbook"})", false, "", ""},
      {R"({"name":"x","args":{"path":"/a","path":"/etc/passwd"}})", false, "", ""},
      {R"({"name":"x","args":{},"args":{"path":"/etc/passwd"}})", false, "", ""},
      {R"({"name":7})", false, "", ""},
      {R"({"args":{}})", false, "", ""},
      {R"(["launch_target"])", false, "", ""},
      {R"({"name":"x")", false, "", ""},
      {"{\"name\":\"x\xff\"}", false, "", ""},
      {"", false, "", ""},
      // Nesting beyond the reader's limit is refused, however deep.
      {R"({"name":"x","args":)" + std::string(100000, '[') + std::string(100000, ']') + "}", false,
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 120));
    auto r = parse_command_request(c.body);
    ASSERT_EQ(r.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(r->name, c.name);
      EXPECT_EQ(r->args_json, c.args);
    }
  }
}

}  // namespace
}  // namespace ledvik::platform
