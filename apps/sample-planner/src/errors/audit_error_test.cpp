/*
 * Pins the exact JSON text of command errors, member order and spacing included, since whole
 * strings are compared. One record is built from a list of issues, the other from a code and
 * message alone.
 */
#include "errors/audit_error.hpp"

#include <gtest/gtest.h>

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(AuditError, WritesCodeMessageAndIssuesInOrderWithANullField) {
  const std::vector<CommandIssue> issues = {
      field_issue("AUDIT_REQUIRED_VALUE_MISSING", "A nonblank history actor is required.", "history"),
      field_issue("AUDIT_SNAPSHOT_PREVIEW_TAMPERED", "The preview changed."),
      field_issue("AUDIT_RUN_ID_DUPLICATE", "Every finalised selection or revision requires a new run ID.",
                  "finalisationMetadata.runId"),
  };
  // The record takes its own code and message from the first issue, which is still listed, so that
  // pair appears twice. The second issue was made without a field and must show null rather than
  // lose the member.
  EXPECT_EQ(command_error_json(command_error_from_issues(issues)),
            R"({"code":"AUDIT_REQUIRED_VALUE_MISSING","message":"A nonblank history actor is required.","issues":[)"
            R"({"code":"AUDIT_REQUIRED_VALUE_MISSING","message":"A nonblank history actor is required.","field":"history"},)"
            R"({"code":"AUDIT_SNAPSHOT_PREVIEW_TAMPERED","message":"The preview changed.","field":null},)"
            R"({"code":"AUDIT_RUN_ID_DUPLICATE","message":"Every finalised selection or revision requires a new run ID.",)"
            R"("field":"finalisationMetadata.runId"}]})");
  // Without issues the member stays, as an empty array.
  EXPECT_EQ(command_error_json(audit_error("AUDIT_WORKBOOK_SCAN_FAILED", "The workbook is damaged.")),
            R"({"code":"AUDIT_WORKBOOK_SCAN_FAILED","message":"The workbook is damaged.","issues":[]})");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
