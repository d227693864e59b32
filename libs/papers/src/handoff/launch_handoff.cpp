/*
 * Turns what a launching program hands over into clean optional text, and settles once per process
 * whether a test session blocks storage. Client and year end come from the override pair if one is
 * set, otherwise from environment variables, and both routes pass through the same Unicode trim.
 * The test-session decision is made under a once flag and then published through an atomic, so
 * test_session_root can ask for it without triggering it. Until validate_test_session has run, the
 * mere presence of the variable makes that query fail.
 */
#include "ledvik/papers/handoff/launch_handoff.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "ledvik/platform/environment/environment.hpp"

namespace ledvik::core {

namespace {

// The Unicode White_Space property (a stable, closed list).
bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at `at` in valid UTF-8; sets `length`.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  // The lead byte gives the number of continuation bytes, and the shifted mask keeps only its
  // payload bits. For C3 A9, extra is 1 and the mask 0x1F, so 3 is shifted to 0xC0 and joined with
  // 0x29 to give U+00E9.
  std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t value = lead & (0x3F >> extra);
  for (std::size_t i = 1; i <= extra; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  length = extra + 1;
  return value;
}

// Start of the last code point that ends at `end` (exclusive) in valid UTF-8.
std::size_t last_start(std::string_view text, std::size_t end) {
  // Needs end > 0, since zero would wrap around. Continuation bytes have the form 10xxxxxx, so the
  // walk back stops at the first byte that is not one.
  std::size_t at = end - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

std::mutex& override_mutex() {
  static std::mutex m;
  return m;
}
std::optional<LaunchPair>& override_slot() {
  static std::optional<LaunchPair> slot;
  return slot;
}

std::once_flag& decision_once() {
  static std::once_flag flag;
  return flag;
}
// Set once under decision_once; read only after it.
const TestIsolationState* decided = nullptr;
// The pointer above is a plain variable, so a reader that skips call_once must see this flag true
// before touching it.
std::atomic<bool> decision_made{false};

}  // namespace

std::string trim_unicode_whitespace(std::string_view text) {
  // The decoder reads continuation bytes without bounds checks, so text that is not valid UTF-8 is
  // returned untrimmed instead of being decoded.
  if (!ledvik::platform::is_valid_utf8(text)) return std::string(text);
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length = 0;
    if (!is_unicode_whitespace(decode_at(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  // Stopping at begin keeps the two scans from crossing: text of blanks alone leaves begin == end
  // and yields an empty string.
  while (end > begin) {
    std::size_t start = last_start(text, end);
    std::size_t length = 0;
    if (!is_unicode_whitespace(decode_at(text, start, length))) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

std::optional<std::string> read_nonempty_env(std::string_view name) {
  std::optional<std::string> value = ledvik::platform::env_text(name);
  if (!value) return std::nullopt;
  std::string trimmed = trim_unicode_whitespace(*value);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

void set_launch_override(LaunchPair pair) {
  std::lock_guard lock(override_mutex());
  override_slot() = std::move(pair);
}

// Returns a copy made under the lock, so a later replacement cannot change what the caller holds.
std::optional<LaunchPair> launch_override() {
  std::lock_guard lock(override_mutex());
  return override_slot();
}

namespace {

// An adopted text trimmed; none when nothing is left.
std::optional<std::string> nonempty_trimmed(std::string_view text) {
  std::string trimmed = trim_unicode_whitespace(text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace

std::optional<std::string> launch_engagement_client() {
  // An override decides the answer even when its text is blank: the result is then none, without
  // falling back to the environment.
  if (auto pair = launch_override()) return nonempty_trimmed(pair->client_name);
  return read_nonempty_env(engagement_client_variable);
}

std::optional<std::string> launch_engagement_year_end() {
  if (auto pair = launch_override()) return nonempty_trimmed(pair->year_end);
  return read_nonempty_env(engagement_year_end_variable);
}

std::optional<std::string> TestIsolationState::refusal() const {
  if (const auto* refused_state = std::get_if<TestIsolationRefused>(&outcome_)) {
    return refused_state->message;
  }
  return std::nullopt;
}

TestIsolationState decide_test_session(const std::map<std::string, std::string>& environment) {
  // Only the key is looked up, so an empty value refuses as well. The outcome here is either a
  // refusal or no session.
  if (environment.find(std::string(test_session_root_variable)) != environment.end()) {
    return TestIsolationState(TestIsolationRefused{std::string(test_isolation_refused_message)});
  }
  return TestIsolationState(NoTestSession{});
}

const TestIsolationState& validate_test_session() {
  std::call_once(decision_once(), [] {
    // The static gives the state a lifetime up to program exit, which keeps the pointer and the
    // returned reference valid after the lambda ends.
    static const TestIsolationState state =
        decide_test_session(ledvik::platform::environment_snapshot());
    decided = &state;
    // Stored last: the release pairs with the acquire load in test_session_root, making the
    // pointer and the state behind it visible there.
    decision_made.store(true, std::memory_order_release);
  });
  return *decided;
}

const TestIsolationState& test_isolation_state() { return validate_test_session(); }

ledvik::Result<std::optional<std::filesystem::path>> test_session_root_for(
    const TestIsolationState* decision, bool variable_exists) {
  using Root = std::optional<std::filesystem::path>;
  // The variable counts only while no decision exists. Afterwards the recorded outcome alone
  // answers, whatever the environment now holds.
  if (decision == nullptr) {
    if (variable_exists) return ledvik::fail(std::string(test_isolation_unvalidated_message));
    return Root{};
  }
  const auto& outcome = decision->outcome();
  if (const auto* refused_state = std::get_if<TestIsolationRefused>(&outcome)) {
    return ledvik::fail(refused_state->message);
  }
  if (const auto* session = std::get_if<TestSession>(&outcome)) return Root{session->root};
  return Root{};
}

ledvik::Result<std::optional<std::filesystem::path>> test_session_root() {
  const TestIsolationState* decision =
      decision_made.load(std::memory_order_acquire) ? decided : nullptr;
  return test_session_root_for(decision,
                               ledvik::platform::env_exists(test_session_root_variable));
}

std::filesystem::path test_session_webview_folder(const TestSession& session) {
  const char* word = "Tidy";
  switch (session.program) {
    case TestProgram::Tidy: word = "Tidy"; break;
    case TestProgram::Planner: word = "Planner"; break;
    case TestProgram::Paper: word = "Paper"; break;
  }
  return session.root / "webview" / word;
}

}  // namespace ledvik::core
