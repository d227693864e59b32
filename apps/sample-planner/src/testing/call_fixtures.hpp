#pragma once
// Calling a planner command through the real dispatcher in a test and
// waiting for its one answer.
//
//   BridgeAnswer answer = send_call("scan_audit_workbook_path", R"({"path":"/w.xlsx"})");
//   EXPECT_EQ(answer, (BridgeAnswer{false, R"({"code":...,"issues":[]})"}));
//
// `"project":{}` and `"engagement":{}` are filled with the smallest documents
// (document_arguments.hpp); a refusal's column is moved back to the text as
// written.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "commands/dispatch.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "testing/document_arguments.hpp"

namespace ledvik::platform {
// Shows an answer readably in a failed expectation.
inline void PrintTo(const BridgeAnswer& answer, std::ostream* out) {
  *out << (answer.ok ? "resolved " : "rejected ") << answer.json;
}
}  // namespace ledvik::platform

namespace ledvik::sample_planner::testing {

// A call whose one answer the test can wait for.
struct CapturedCall {
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::optional<platform::BridgeAnswer>> answer =
      std::make_shared<std::optional<platform::BridgeAnswer>>();

  [[nodiscard]] platform::CommandCall call(std::string name, std::string args_json = "{}") const {
    auto m = mutex;
    auto a = answer;
    return {std::move(name), std::move(args_json), platform::Responder([m, a](platform::BridgeAnswer got) {
              std::lock_guard lock(*m);
              *a = std::move(got);
            })};
  }
  [[nodiscard]] std::optional<platform::BridgeAnswer> get() const {
    std::lock_guard lock(*mutex);
    return *answer;
  }
  [[nodiscard]] platform::BridgeAnswer wait() const {
    EXPECT_TRUE(platform::testing::eventually([&] { return get().has_value(); }));
    return get().value_or(platform::BridgeAnswer{});
  }
};

inline platform::BridgeAnswer send_call(std::string name, std::string args = "{}") {
  DocumentArguments filled(args);
  CapturedCall captured;
  platform::CommandCall call = captured.call(std::move(name), filled.text);
  EXPECT_TRUE(dispatch_planner_command(call));
  platform::BridgeAnswer answer = captured.wait();
  if (!answer.ok) answer.json = filled.as_written(answer.json);
  return answer;
}

}  // namespace ledvik::sample_planner::testing
