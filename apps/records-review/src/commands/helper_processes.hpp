#pragma once
// For tests that need a second real process: a copy of this test program
// started on one registered helper (platform/testing/helper_process.hpp),
// with its standard input a pipe and a report pipe as its descriptor 3.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/process/child_process.hpp"

namespace ledvik::records_review::testing {

struct Helper {
  platform::ChildProcess child;
  int report = -1;  // this side of descriptor 3
};

inline Helper start_helper(const char* test, const char* variable, const std::string& value) {
  auto folder = platform::current_exe_dir();
  EXPECT_TRUE(folder);
  int report[2];
  EXPECT_EQ(::pipe2(report, O_CLOEXEC), 0);
  platform::ChildSpec spec;
  spec.program = (*folder / "records_review_app_tests").string();
  spec.args = {std::string("--gtest_filter=") + test};
  spec.extra_environment = {{variable, value}};
  spec.stdin_mode = platform::ChildStdio::Pipe;
  spec.extra_fds = {{3, report[1]}};
  auto child = platform::start_child(spec);
  ::close(report[1]);
  EXPECT_TRUE(child) << child.error();
  return {child ? std::move(*child) : platform::ChildProcess(), report[0]};
}

inline std::string read_report(Helper& helper) {
  auto text = platform::read_until_end(helper.report, 1 << 20);
  ::close(helper.report);
  helper.report = -1;
  EXPECT_TRUE(text);
  return text.value_or("");
}

inline void finish(Helper& helper) {
  helper.child.close_stdin();
  auto status = helper.child.wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, std::optional(0));
}

}  // namespace ledvik::records_review::testing
