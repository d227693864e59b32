#include "ledvik/papers/handoff/launch_handoff.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

using ScopedEnv = platform::testing::ScopedVariable;

TEST(LaunchHandoff, ReadNonemptyEnvTrimsUnicodeWhiteSpace) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"  Acme  ", "Acme"},
      {"Acme", "Acme"},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
      {"\t\r\nAcme Holdings\n", "Acme Holdings"},
      // No-break space, ideographic space and line separator are white space.
      {"\u00a0\u3000Acme\u2028", "Acme"},
      // A zero-width space is not white space, and inner blanks stay.
      {"\u200bAcme  Ltd", "\u200bAcme  Ltd"},
      {"Caf\u00e9 ", "Caf\u00e9"},
      // Not valid UTF-8: absent.
      {std::string("Acme\xff"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    ScopedEnv env("LEDVIK_TEST_HANDOFF_VALUE", c.value);
    EXPECT_EQ(read_nonempty_env("LEDVIK_TEST_HANDOFF_VALUE"), c.expected);
  }
}

void overrides_win_over_the_environment();
void decision_is_kept_once_made();

// The override and the test-session decision are kept once per process and
// never cleared: the tests of them run in a fresh process of this test
// binary, where both start empty whichever tests ran before.
using platform::testing::in_fresh_process;

TEST(LaunchHandoff, OverrideWinsOverEnvironmentUntilReplaced) {
  in_fresh_process([] {
    ASSERT_EQ(launch_override(), std::nullopt);
    overrides_win_over_the_environment();
  });
}

void overrides_win_over_the_environment() {
  ScopedEnv client("LEDVIK_ENGAGEMENT_CLIENT", "  Launched Ltd ");
  ScopedEnv year("LEDVIK_ENGAGEMENT_YEAR_END", std::nullopt);
  EXPECT_EQ(launch_engagement_client(), "Launched Ltd");
  EXPECT_EQ(launch_engagement_year_end(), std::nullopt);
  set_launch_override({"Adopted (Pty) Ltd", "2025-02-28"});
  EXPECT_EQ(launch_engagement_client(), "Adopted (Pty) Ltd");
  EXPECT_EQ(launch_engagement_year_end(), "2025-02-28");
  // The year end is handed on as text, never checked as a date.
  set_launch_override({"Other", "not a date"});
  EXPECT_EQ(launch_engagement_client(), "Other");
  EXPECT_EQ(launch_engagement_year_end(), "not a date");
  // An adopted blank client is no client, and the environment's does not come back.
  set_launch_override({" Padded ", "\t"});
  EXPECT_EQ(launch_engagement_client(), "Padded");
  EXPECT_EQ(launch_engagement_year_end(), std::nullopt);
  set_launch_override({"", ""});
  EXPECT_EQ(launch_engagement_client(), std::nullopt);
}

TEST(TestIsolation, DecisionRefusesWheneverTheVariableExists) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> environment;
    bool refused;
  };
  const Case cases[] = {
      {"empty value", {{"LEDVIK_TEST_SESSION_ROOT", ""}}, true},
      {"a folder", {{"HOME", "/h"}, {"LEDVIK_TEST_SESSION_ROOT", "/tmp/session"}}, true},
      {"absent", {{"HOME", "/h"}}, false},
      {"other letter case", {{"ledvik_test_session_root", "/x"}}, false},
      {"longer name", {{"LEDVIK_TEST_SESSION_ROOT_X", "/x"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestIsolationState state = decide_test_session(c.environment);
    EXPECT_EQ(state.refused(), c.refused);
    if (c.refused) {
      EXPECT_EQ(state.refusal(), std::string(test_isolation_refused_message));
    } else {
      EXPECT_TRUE(std::holds_alternative<NoTestSession>(state.outcome()));
    }
  }
}

TEST(TestIsolation, StorageRootFollowsTheDecision) {
  // Not yet decided: the variable alone refuses storage access.
  auto undecided = test_session_root_for(nullptr, true);
  ASSERT_FALSE(undecided);
  EXPECT_EQ(undecided.error(), test_isolation_unvalidated_message);
  auto free_run = test_session_root_for(nullptr, false);
  ASSERT_TRUE(free_run);
  EXPECT_FALSE(free_run->has_value());

  TestIsolationState refused(TestIsolationRefused{"refused here"});
  auto r = test_session_root_for(&refused, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "refused here");

  TestIsolationState none(NoTestSession{});
  auto n = test_session_root_for(&none, true);
  ASSERT_TRUE(n);
  EXPECT_FALSE(n->has_value());

  TestIsolationState session(TestSession{"/tmp/root", TestProgram::Planner});
  auto s = test_session_root_for(&session, true);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->value(), std::filesystem::path("/tmp/root"));
  EXPECT_EQ(test_session_webview_folder({"/tmp/root", TestProgram::Planner}),
            std::filesystem::path("/tmp/root/webview/Planner"));
}

TEST(TestIsolation, ProcessDecisionIsKeptOnceMade) { in_fresh_process(decision_is_kept_once_made); }

void decision_is_kept_once_made() {
  ScopedEnv var("LEDVIK_TEST_SESSION_ROOT", "");
  const TestIsolationState& first = validate_test_session();
  EXPECT_TRUE(first.refused());
  {
    // Removing the variable afterwards changes nothing: the decision stands.
    ScopedEnv gone("LEDVIK_TEST_SESSION_ROOT", std::nullopt);
    EXPECT_EQ(&test_isolation_state(), &first);
    auto root = test_session_root();
    ASSERT_FALSE(root);
    EXPECT_EQ(root.error(), test_isolation_refused_message);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core
