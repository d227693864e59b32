/*
 * Tests the UTF-8 check against a table of byte sequences, and the environment lookups against a
 * variable set for the length of a scope. The lookup tests reuse one variable name, so each state
 * lives in its own block and ends before the next begins. They pin down how unset, empty, valid
 * and ill-formed values differ between the existence check, the text lookup and the snapshot.
 */
#include "ledvik/platform/environment/environment.hpp"

#include <gtest/gtest.h>

#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::ScopedVariable;

TEST(Utf8Validation, AcceptsWellFormedAndRefusesEveryMalformedKind) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  // Several rows sit right beside a limit: after the lead F4 a second byte of 8F is accepted and
  // 90 refused, and after E0 the second byte 80 lies below the lowest one allowed, A0.
  const Case cases[] = {
      {"empty", "", true},
      {"ascii", "C:/Users/acme", true},
      {"two-byte", "Caf\xC3\xA9", true},
      {"three-byte", "\xE2\x82\xAC", true},
      {"four-byte", "\xF0\x9F\x93\x81", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"lone continuation", "\x80", false},
      {"latin-1 byte", "Caf\xE9", false},
      {"overlong two-byte", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"overlong four-byte", "\xF0\x80\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"truncated at end", "ab\xE2\x82", false},
      {"bad continuation", "\xE2\x28\xA1", false},
      {"invalid lead", "\xFF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

TEST(EnvironmentText, DistinguishesUnsetEmptyTextAndInvalidBytes) {
  const std::string name = "LEDVIK_PLATFORM_TEST_VALUE";
  {
    ScopedVariable unset(name, std::nullopt);
    EXPECT_FALSE(env_exists(name));
    EXPECT_EQ(env_text(name), std::nullopt);
  }
  {
    ScopedVariable empty(name, "");
    EXPECT_TRUE(env_exists(name));
    EXPECT_EQ(env_text(name), std::optional<std::string>(""));
  }
  {
    ScopedVariable text(name, "  Acme \xC3\xA9  ");
    EXPECT_EQ(env_text(name), std::optional<std::string>("  Acme \xC3\xA9  "));  // untrimmed
  }
  {
    ScopedVariable invalid(name, "Acme\xFF");
    EXPECT_TRUE(env_exists(name));
    EXPECT_EQ(env_text(name), std::nullopt);
    // The snapshot keeps the raw bytes: it is for handing on, not for reading as text.
    EXPECT_EQ(environment_snapshot().at(name), "Acme\xFF");
  }
}

TEST(EnvironmentText, NamesThatCannotBeVariablesAreNeverSet) {
  // The plain name is set, so a lookup that cut its argument at '=' or NUL would find "x" and fail
  // the test.
  ScopedVariable path("LEDVIK_PLATFORM_TEST_VALUE", "x");
  // The name has 26 characters; the length of 27 takes the embedded NUL into the view, which a
  // view built from the bare literal would drop.
  for (std::string_view name :
       {std::string_view(""), std::string_view("LEDVIK_PLATFORM_TEST_VALUE=x"),
        std::string_view("LEDVIK_PLATFORM_TEST_VALUE\0", 27)}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_FALSE(env_exists(name));
    EXPECT_EQ(env_text(name), std::nullopt);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
