#pragma once
// What a started audit program learns about the engagement it works for, and
// the test-session switch.
//
// The engagement set-up program starts an audit program with the client and
// the year end in LEDVIK_ENGAGEMENT_CLIENT and LEDVIK_ENGAGEMENT_YEAR_END.
// The started program reads them back with launch_engagement_client() and
// launch_engagement_year_end(), unless the user has adopted another client in
// this process since (set_launch_override), which then wins.
//
// The test-session switch: a delivered build never runs an isolated test
// session. While LEDVIK_TEST_SESSION_ROOT exists (whatever its value) the
// programs that validate it refuse to start, and storage code that asks
// test_session_root() refuses to touch the user's folders.
//
//   if (auto refusal = ledvik::core::validate_test_session().refusal()) {
//     std::cerr << "native test isolation refused before startup: " << *refusal;
//     return 101;
//   }

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ledvik/core/result.hpp"

namespace ledvik::core {

// ---- Environment names ---------------------------------------------------

inline constexpr std::string_view engagement_client_variable = "LEDVIK_ENGAGEMENT_CLIENT";
inline constexpr std::string_view engagement_year_end_variable = "LEDVIK_ENGAGEMENT_YEAR_END";
inline constexpr std::string_view test_session_root_variable = "LEDVIK_TEST_SESSION_ROOT";

// ---- Launch hand-off -----------------------------------------------------

// `text` without Unicode white space (the White_Space property) at either end.
// Text that is not valid UTF-8 comes back unchanged.
[[nodiscard]] std::string trim_unicode_whitespace(std::string_view text);

// The variable's value trimmed of white space at both ends; nullopt when the
// variable is unset, its value is not valid UTF-8, or nothing is left.
[[nodiscard]] std::optional<std::string> read_nonempty_env(std::string_view name);

struct LaunchPair {
  std::string client_name;
  std::string year_end;
  friend bool operator==(const LaunchPair&, const LaunchPair&) = default;
};

// The process-wide launch override, empty at start. The setter replaces it
// (stored as given: the adopting command trims); the getter copies it.
void set_launch_override(LaunchPair pair);
[[nodiscard]] std::optional<LaunchPair> launch_override();

// The client name this process works for: the override's (trimmed; none
// when that leaves nothing), else read_nonempty_env(LEDVIK_ENGAGEMENT_CLIENT).
// Never fails.
[[nodiscard]] std::optional<std::string> launch_engagement_client();
// The same for the year end; the text is not checked as a date.
[[nodiscard]] std::optional<std::string> launch_engagement_year_end();

// ---- Test-session switch -------------------------------------------------

inline constexpr std::string_view test_isolation_refused_message =
    "Requested test isolation requires a debug Windows native-test-isolation candidate build.";
inline constexpr std::string_view test_isolation_unvalidated_message =
    "Test isolation must be validated before storage access.";
inline constexpr std::string_view test_isolation_startup_refusal =
    "native test isolation refused before startup";

// The program a test session was made for.
enum class TestProgram { Tidy, Planner, Paper };

struct TestSession {
  std::filesystem::path root;
  TestProgram program = TestProgram::Tidy;
};

struct NoTestSession {};
struct TestIsolationRefused {
  std::string message;
};

// The once-per-process decision: no test session, a refusal, or a session
// (the last only in a test build, which this suite does not ship).
class TestIsolationState {
 public:
  using Outcome = std::variant<NoTestSession, TestIsolationRefused, TestSession>;
  explicit TestIsolationState(Outcome outcome) : outcome_(std::move(outcome)) {}

  [[nodiscard]] const Outcome& outcome() const { return outcome_; }
  [[nodiscard]] bool refused() const { return std::holds_alternative<TestIsolationRefused>(outcome_); }
  // The refusal's message, or nullopt when start-up may go on.
  [[nodiscard]] std::optional<std::string> refusal() const;

 private:
  Outcome outcome_;
};

// The delivered build's decision for an environment (name to value): a
// refusal when LEDVIK_TEST_SESSION_ROOT is among the names, whatever its
// value; otherwise no test session.
[[nodiscard]] TestIsolationState decide_test_session(
    const std::map<std::string, std::string>& environment);

// Computes the decision from this process's environment the first time it is
// called and keeps it; concurrent first callers wait for the one computation.
const TestIsolationState& validate_test_session();
// The kept decision (computing it if needed). Same as validate_test_session.
const TestIsolationState& test_isolation_state();

// For storage code: the test-session root, nullopt without a test session, or
// the refusal message. Before the decision is made in this process, the mere
// presence of LEDVIK_TEST_SESSION_ROOT refuses with
// test_isolation_unvalidated_message.
ledvik::Result<std::optional<std::filesystem::path>> test_session_root();

// The same rule for a given decision (nullptr: not yet made) and whether the
// variable exists; test_session_root() applies it to this process.
ledvik::Result<std::optional<std::filesystem::path>> test_session_root_for(
    const TestIsolationState* decision, bool variable_exists);

// The web-view data folder of a test session: root/webview/<program word>.
[[nodiscard]] std::filesystem::path test_session_webview_folder(const TestSession& session);

}  // namespace ledvik::core
