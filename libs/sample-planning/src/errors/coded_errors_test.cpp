#include "ledvik/sample_planning/errors/coded_errors.hpp"

#include <gtest/gtest.h>

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

struct RewriteCase {
  const char* message;
  bool replaced;
};

TEST(CodedErrors, ReplacesAnyMessageMentioningParseFloatAndKeepsTheCode) {
  // The size counts UTF-8 bytes, not letters: the curly apostrophe looked for on the next line
  // takes three of them.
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
    // Both entry points must give the same result, one taking the message as an owned string and
    // the other as a view.
    for (const CommandError& e : {audit_error("AUDIT_IMPORT_FAILED", c.message), coded_error("AUDIT_IMPORT_FAILED", c.message)}) {
      EXPECT_EQ(e.code, "AUDIT_IMPORT_FAILED");
      EXPECT_EQ(e.message, c.replaced ? std::string(heading_advice) : std::string(c.message));
      EXPECT_TRUE(e.issues.empty());
    }
  }
}

TEST(CodedErrors, HeadsAValidationErrorByItsFirstIssueOrTheStandIn) {
  struct Case {
    const char* label;
    std::vector<ValidationIssue> issues;
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty list", {}, "AUDIT_PROJECT_ERROR", "The Sample Planner operation could not be completed."},
      {"first issue without a code", {field_error("", "Half an issue."), field_error("AUDIT_B", "B.")},
       "AUDIT_PROJECT_ERROR", "The Sample Planner operation could not be completed."},
      {"first issue without a message", {field_error("AUDIT_A", "")}, "AUDIT_PROJECT_ERROR",
       "The Sample Planner operation could not be completed."},
      {"first issue heads", {field_error("AUDIT_A", "A.", "status"), field_error("AUDIT_B", "B.")}, "AUDIT_A", "A."},
      // Issue texts are never rewritten.
      {"parse float kept", {field_error("AUDIT_A", "ParseFloatError")}, "AUDIT_A", "ParseFloatError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The list is const and so is copied into the call, which leaves c.issues whole for the
    // comparison below.
    const CommandError e = command_error_from_issues(c.issues);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.issues, c.issues);
  }
}

TEST(CodedErrors, MakesAnIssueErrorOfOneIssueUnchanged) {
  // The message holds the marker that audit_error would replace, so an issue error that went
  // through the rewrite would fail here.
  const ValidationIssue issue = field_error("AUDIT_PROJECT_NOT_FINALISED", "ParseFloat: only a finalised project can be reopened.", "status");
  const CommandError e = issue_error(issue);
  EXPECT_EQ(e.code, issue.code);
  EXPECT_EQ(e.message, issue.message);
  EXPECT_EQ(e.issues, std::vector<ValidationIssue>{issue});
}

TEST(CodedErrors, JoinsIssuesIntoOneMessage) {
  const std::vector<ValidationIssue> two = {field_error("A", "first", "status"), field_error("B", "second")};
  EXPECT_EQ(joined_issue_message(two), std::optional<std::string>("A: first; B: second"));
  EXPECT_EQ(joined_issue_message(std::vector<ValidationIssue>{field_error("A", "only")}),
            std::optional<std::string>("A: only"));
  // No issues gives no message at all rather than an empty one, so a caller can tell the two
  // apart.
  EXPECT_EQ(joined_issue_message({}), std::nullopt);
}

TEST(CodedErrors, BuildsRecordsThatOwnTheirTexts) {
  std::string code = "AUDIT_ENGAGEMENT";
  const ErrorRecord record = error_record(code + "_SAVE_CONFLICT", std::string_view("Changed on disk."));
  // Emptying the source string would show up in the record if it only pointed at the caller's
  // text.
  code.clear();
  EXPECT_EQ(record, (ErrorRecord{"AUDIT_ENGAGEMENT_SAVE_CONFLICT", "Changed on disk."}));
  const PublicationOutcome outcome = publication_outcome("reading-1", "staged", "Staged; retry publishing.");
  EXPECT_EQ(outcome, (PublicationOutcome{"reading-1", "staged", "Staged; retry publishing."}));
  EXPECT_EQ(field_error("A", "m").field, std::nullopt);
  EXPECT_EQ(field_error("A", "m", "sectionScope").field, std::optional<std::string>("sectionScope"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
