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

#include <ostream>
#include <string>

#include "ledvik/platform/shell/command_bridge.hpp"
#include "testing/answer_printing.hpp"
#include "testing/document_arguments.hpp"
#include "testing/planner_calls.hpp"

namespace ledvik::sample_planner::testing {

inline platform::BridgeAnswer send_call(std::string name, std::string args = "{}") {
  DocumentArguments filled(args);
  platform::BridgeAnswer answer = call_planner(std::move(name), filled.text);
  if (!answer.ok) answer.json = filled.as_written(answer.json);
  return answer;
}

}  // namespace ledvik::sample_planner::testing
