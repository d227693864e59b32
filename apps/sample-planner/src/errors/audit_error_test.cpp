#include "errors/audit_error.hpp"

#include <gtest/gtest.h>

namespace ledvik::sample_planner {
namespace {

struct RewriteCase {
  const char* message;
  bool replaced;
};

TEST(AuditError, ReplacesAnyMessageMentioningParseFloatAndKeepsTheCode) {
  EXPECT_EQ(heading_advice.size(), 100u);
  EXPECT_NE(heading_advice.find("sheet\xE2\x80\x99s"), std::string_view::npos);
  const RewriteCase cases[] = {
      {"ParseFloatError { kind: Invalid }", true},
      {"xPARSEFLOATy", true},
      {"could not parsefloat here", true},
      {"pArSeFlOaT", true},
      {"parse float", false},
      {"parse_float", false},
      {"PARSE-FLOAT", false},
      {"", false},
      {"Population build worker failed: task panicked", false},
      // Only ASCII capitals are lowered: a non-ASCII look-alike is not the marker.
      {"parsef\xC5\x82oat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    for (const CommandError& e : {audit_error("AUDIT_IMPORT_FAILED", c.message), coded_error("AUDIT_IMPORT_FAILED", c.message)}) {
      EXPECT_EQ(e.code, "AUDIT_IMPORT_FAILED");
      EXPECT_EQ(e.message, c.replaced ? std::string(heading_advice) : std::string(c.message));
      EXPECT_TRUE(e.issues.empty());
    }
  }
}

TEST(AuditError, WritesCodeMessageAndIssuesInOrderWithANullField) {
  const std::vector<CommandIssue> issues = {
      field_issue("AUDIT_REQUIRED_VALUE_MISSING", "A nonblank history actor is required.", "history"),
      field_issue("AUDIT_SNAPSHOT_PREVIEW_TAMPERED", "The preview changed."),
      field_issue("AUDIT_RUN_ID_DUPLICATE", "Every finalised selection or revision requires a new run ID.",
                  "finalisationMetadata.runId"),
  };
  EXPECT_EQ(command_error_json(validation_error(issues)),
            R"({"code":"AUDIT_REQUIRED_VALUE_MISSING","message":"A nonblank history actor is required.","issues":[)"
            R"({"code":"AUDIT_REQUIRED_VALUE_MISSING","message":"A nonblank history actor is required.","field":"history"},)"
            R"({"code":"AUDIT_SNAPSHOT_PREVIEW_TAMPERED","message":"The preview changed.","field":null},)"
            R"({"code":"AUDIT_RUN_ID_DUPLICATE","message":"Every finalised selection or revision requires a new run ID.",)"
            R"("field":"finalisationMetadata.runId"}]})");
  EXPECT_EQ(command_error_json(audit_error("AUDIT_WORKBOOK_SCAN_FAILED", "The workbook is damaged.")),
            R"({"code":"AUDIT_WORKBOOK_SCAN_FAILED","message":"The workbook is damaged.","issues":[]})");
}

TEST(AuditError, HeadsAValidationErrorByItsFirstIssueOrTheStandIn) {
  struct Case {
    const char* label;
    std::vector<CommandIssue> issues;
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty list", {}, "AUDIT_PROJECT_ERROR", "The Sample Planner operation could not be completed."},
      {"first issue without a code", {field_issue("", "Half an issue."), field_issue("AUDIT_B", "B.")},
       "AUDIT_PROJECT_ERROR", "The Sample Planner operation could not be completed."},
      {"first issue without a message", {field_issue("AUDIT_A", "")}, "AUDIT_PROJECT_ERROR",
       "The Sample Planner operation could not be completed."},
      {"first issue heads", {field_issue("AUDIT_A", "A.", "status"), field_issue("AUDIT_B", "B.")}, "AUDIT_A", "A."},
      // Issue texts are never rewritten.
      {"parse float kept", {field_issue("AUDIT_A", "ParseFloatError")}, "AUDIT_A", "ParseFloatError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandError e = validation_error(c.issues);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.issues, c.issues);
  }
}

TEST(AuditError, MakesAnIssueErrorOfOneIssueUnchanged) {
  const CommandIssue issue = field_issue("AUDIT_PROJECT_NOT_FINALISED", "ParseFloat: only a finalised project can be reopened.", "status");
  const CommandError e = issue_error(issue);
  EXPECT_EQ(e.code, issue.code);
  EXPECT_EQ(e.message, issue.message);
  EXPECT_EQ(e.issues, std::vector<CommandIssue>{issue});
}

}  // namespace
}  // namespace ledvik::sample_planner
