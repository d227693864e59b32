#pragma once
// Test-only: a test that runs only in a copy of the test program that
// another test starts with a variable set (the copy is a helper process: it
// holds a lock for its parent, say). In every other run it is not registered
// at all, so it is neither listed nor shown as skipped.
//
//   [[maybe_unused]] const bool helper = register_helper_process(
//       "LockHelper", "HoldsTheLock", "LEDVIK_LOCK_HELPER_FILE",
//       [](const char* file) { ... });
//
// The parent starts the copy with `--gtest_filter=LockHelper.HoldsTheLock`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace ledvik::platform::testing {

template <class Body>
class HelperProcessTest : public ::testing::Test {
 public:
  HelperProcessTest(Body body, std::string value) : body_(std::move(body)), value_(std::move(value)) {}
  void TestBody() override { body_(value_.c_str()); }

 private:
  Body body_;
  std::string value_;
};

// Call from a namespace-scope initializer; `body` gets the variable's value.
template <class Body>
bool register_helper_process(const char* suite, const char* name, const char* variable, Body body) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return false;
  ::testing::RegisterTest(suite, name, nullptr, nullptr, __FILE__, __LINE__,
                          [body, text = std::string(value)]() -> HelperProcessTest<Body>* {
                            return new HelperProcessTest<Body>(body, text);
                          });
  return true;
}

}  // namespace ledvik::platform::testing
