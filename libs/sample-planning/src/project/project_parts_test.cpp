/*
 * Pins the JSON form of project details, history events and method drafts: key order, which empty
 * members are written, and the exact refusal texts. Expected output is spelled out as literal
 * JSON, and accepted input goes through the readers in both object and array form. Details and
 * drafts are read by all three routes, text, parsed value and ipc, which must agree. The small
 * builders at the top of each group supply valid records that the tests then vary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/project/details.hpp"
#include "ledvik/sample_planning/project/history_event.hpp"
#include "ledvik/sample_planning/project/method_draft.hpp"
#include "plan/testing/record_tables.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;
using testing::expect_refusals;
using testing::expect_round_trip;
using testing::Refusal;

// The values are matched to members by position: source description, account or cycle, objective,
// completeness description, purpose. A new member in the struct shifts them.
AuditProjectDetails details(std::optional<std::string> purpose = std::nullopt) {
  return {"GL 2025", "Revenue", "Occurrence", std::nullopt, std::move(purpose)};
}

// Dereferences the parse result without a check, so pass valid RFC 3339 text only.
records::UtcInstant at(std::string_view text) { return *records::parse_rfc3339(text); }

// The two optional members differ: an empty completeness description is written as null, while an
// empty purpose has no key at all.
TEST(ProjectDetails, WritesPurposeOnlyWhenPresentAndCompletenessAlways) {
  expect_round_trip(details(), R"({"glSourceDescription":"GL 2025","accountOrCycle":"Revenue",)"
                               R"("auditObjective":"Occurrence","completenessPopulationDescription":null})");
  AuditProjectDetails full = details("ppe");
  full.completeness_population_description = "All invoices";
  expect_round_trip(full, R"({"glSourceDescription":"GL 2025","accountOrCycle":"Revenue",)"
                          R"("auditObjective":"Occurrence","completenessPopulationDescription":"All invoices",)"
                          R"("purpose":"ppe"})");
  // The fingerprint form leaves `purpose` out, so two purposes give one form.
  r::TextBuffer a, b;
  ASSERT_TRUE(serialize_audit_project_details(a, details("ppe")));
  ASSERT_TRUE(serialize_audit_project_details(b, details("revenue")));
  EXPECT_EQ(a.bytes(), b.bytes());
  // Also ties the fingerprint form to the ordinary compact text of details that have no purpose,
  // so a change to one that misses the other is caught.
  EXPECT_EQ(a.bytes(), *r::to_compact_text(details()));
}

// In the object form a missing key and a null both read as empty for the two optional members, and
// the unknown key "note" is skipped with its nested value. In the array form the purpose may be
// left off the end, but the completeness value needs its place, even as null.
TEST(ProjectDetails, ReadsAnyKeyOrderNullsUnknownKeysAndTheArrayForm) {
  struct Case {
    const char* input;
    AuditProjectDetails expected;
  };
  AuditProjectDetails blank = details();
  // Blank text must come through unchanged; reading neither trims nor refuses it.
  blank.gl_source_description = "   ";
  const Case cases[] = {
      {R"({"auditObjective":"Occurrence","accountOrCycle":"Revenue","glSourceDescription":"GL 2025"})", details()},
      {R"({"glSourceDescription":"GL 2025","accountOrCycle":"Revenue","auditObjective":"Occurrence",)"
       R"("purpose":null,"completenessPopulationDescription":null,"note":{"x":[1]}})",
       details()},
      {R"(["GL 2025","Revenue","Occurrence",null])", details()},
      {R"(["GL 2025","Revenue","Occurrence",null,"ppe"])", details("ppe")},
      {R"({"glSourceDescription":"   ","accountOrCycle":"Revenue","auditObjective":"Occurrence"})", blank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto value = json::read_strict_json_value(c.input);
    ASSERT_TRUE(value);
    // All three results are made before the loop starts. The trace above names the input, not
    // which of the readers failed.
    for (const auto& read : {read_audit_project_details_from_text(c.input),
                             read_audit_project_details_from_value(*value),
                             read_audit_project_details_from_ipc(*value)}) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(*read, c.expected);
    }
  }
}

// Unlike the optional members, the objective may be neither missing nor null. Three array values
// are too few although five are named in the message, because only the last one may be left off.
TEST(ProjectDetails, RefusesMissingWrongAndShortInput) {
  const Refusal cases[] = {
      {"missing objective", R"({"glSourceDescription":"g","accountOrCycle":"a"})", "missing field `auditObjective`",
       "}"},
      {"number for text", R"({"glSourceDescription":"g","accountOrCycle":5,"auditObjective":"o"})",
       "invalid type: integer `5`, expected a string", "5"},
      {"three strings", R"(["g","a","o"])",
       "invalid length 3, expected struct AuditProjectDetails with 5 elements", "]"},
      {"a string", R"("g")", "invalid type: string \"g\", expected struct AuditProjectDetails", "\"g\""},
      {"null objective", R"({"glSourceDescription":"g","accountOrCycle":"a","auditObjective":null})",
       "invalid type: null, expected a string", "null"},
  };
  expect_refusals<AuditProjectDetails>(cases);
  auto repeated = read_audit_project_details_from_text(R"({"accountOrCycle":"a","accountOrCycle":"b"})");
  ASSERT_FALSE(repeated);
  // Column 38 is the closing quote of the second key: the brace is column 1, the first key takes 2
  // to 17, the colon 18, "a" 19 to 21, the comma 22 and the repeated key 23 to 38. The refusal
  // comes before the second value is read.
  EXPECT_EQ(repeated.error(), "duplicate field `accountOrCycle` at line 1 column 38");
}

// A project's first event: sequence 1, revision 1, and neither a row number nor a run. The tests
// use it as the event with all optional members empty.
ProjectHistoryEvent created_event() {
  return {1, HistoryEventKind::Created, at("2025-03-01T09:30:00Z"), "Ana", 1, std::string(project_created_note),
          std::nullopt, std::nullopt};
}

// Unlike the purpose of the details, an empty row number or run is written as null.
TEST(HistoryEvents, WriteEveryMemberWithNullsAndUtcTimes) {
  expect_round_trip(created_event(),
                    R"({"sequence":1,"kind":"created","at":"2025-03-01T09:30:00Z","actor":"Ana","projectRevision":1,)"
                    R"("note":"Sample Planner project created; no conclusion on underlying financial statement )"
                    R"(assertions is implied.","rowNumber":null,"runId":null})");
  // The row number is 4294967295, the largest value 32 unsigned bits can hold, so any narrower or
  // signed handling would show.
  ProjectHistoryEvent row{4, HistoryEventKind::RowExcluded, at("2025-02-28T09:30:00.120Z"), "Ben", 2, "Duplicate",
                          4294967295u, std::nullopt};
  expect_round_trip(row, R"({"sequence":4,"kind":"row_excluded","at":"2025-02-28T09:30:00.120Z","actor":"Ben",)"
                         R"("projectRevision":2,"note":"Duplicate","rowNumber":4294967295,"runId":null})");
  struct TimeCase {
    const char* read;
    const char* written;
  };
  // Offsets are converted to UTC: 11:30 at +02:00 becomes 09:30Z, and 09:30 at -01:00 becomes
  // 10:30Z. Fractions are written with three, six or nine digits as needed, so .25 becomes .250,
  // and whole seconds have no fraction.
  const TimeCase times[] = {
      {"2025-02-28T11:30:00+02:00", "2025-02-28T09:30:00Z"},
      {"2025-03-01T11:30:00+02:00", "2025-03-01T09:30:00Z"},
      {"2025-03-01T09:30:00.25Z", "2025-03-01T09:30:00.250Z"},
      {"2025-02-28T09:30:00.000001Z", "2025-02-28T09:30:00.000001Z"},
      {"2025-02-28T09:30:00.000000001-01:00", "2025-02-28T10:30:00.000000001Z"},
  };
  for (const TimeCase& t : times) {
    SCOPED_TRACE(t.read);
    // The array form lets the time be dropped in as the third value without spelling out the keys.
    const std::string input = std::string(R"([1,"created",")") + t.read + R"(","Ana",1,"n",null,null])";
    auto event = read_project_history_event_from_text(input);
    ASSERT_TRUE(event) << event.error();
    const std::string written = *r::to_compact_text(*event);
    // Looks for the key together with the quoted time, so extra digits or a different ending would
    // not match.
    EXPECT_NE(written.find(std::string("\"at\":\"") + t.written + "\""), std::string::npos) << written;
  }
}

TEST(HistoryEvents, ReadKindsExactlyAndRefuseOtherWords) {
  const std::string all =
      "one of `created`, `details_updated`, `import_accepted`, `import_replaced`, `mapping_changed`, "
      "`row_excluded`, `row_restored`, `population_built`, `risk_or_plan_updated`, `method_draft_saved`, "
      "`preview_created`, `selection_finalised`, `reopened`, `export_generated`, `purpose_chosen`, "
      "`trial_balance_reconciled`, `trial_balance_exception_accepted`";
  // One word differs from a kind only in its capital, the other is "reopened" cut short; neither
  // may be accepted as close enough.
  for (const char* word : {"Created", "reopen"}) {
    SCOPED_TRACE(word);
    auto kind = history_event_kind_from_str(word);
    ASSERT_FALSE(kind);
    EXPECT_EQ(kind.error(), std::string("unknown variant `") + word + "`, expected " + all);
  }
  // Goes through the kinds by number and back through their names, which fails if two kinds share
  // a name. The bound names the last kind, so one added after it needs the bound moved to be
  // covered.
  for (std::uint8_t i = 0; i <= static_cast<std::uint8_t>(HistoryEventKind::TrialBalanceExceptionAccepted); ++i) {
    const auto kind = static_cast<HistoryEventKind>(i);
    EXPECT_EQ(*history_event_kind_from_str(history_event_kind_name(kind)), kind);
  }
  // A kind may also be given as an object with the name as its key and null as its value. The same
  // input shows that a blank actor, an empty note and missing rowNumber and runId are accepted
  // when reading.
  auto wrapped = read_project_history_event_from_text(
      R"({"sequence":2,"kind":{"reopened":null},"at":"2025-03-01T09:30:00Z","actor":" ","projectRevision":2,"note":""})");
  ASSERT_TRUE(wrapped) << wrapped.error();
  EXPECT_EQ(wrapped->kind, HistoryEventKind::Reopened);
  EXPECT_EQ(wrapped->row_number, std::nullopt);
  EXPECT_EQ(wrapped->run_id, std::nullopt);
}

TEST(HistoryEvents, RefuseOutOfRangeMissingAndShortInput) {
  // Left without its closing brace so that a case can add more members before ending the object.
  const std::string head = R"({"sequence":1,"kind":"created","at":"2025-03-01T09:30:00Z","actor":"A","projectRevision":1,"note":"n")";
  // 4294967296 is one above the largest row number allowed. The inputs with a single member are
  // refused for that member's value, although other required members are missing too: the value is
  // read first, and missing fields are noticed only at the end of the object.
  const Refusal cases[] = {
      {"row number too large", head + R"(,"rowNumber":4294967296})",
       "invalid value: integer `4294967296`, expected u32", "4294967296"},
      {"negative sequence", R"({"sequence":-1})", "invalid value: integer `-1`, expected u32", "-1"},
      {"fractional revision", R"({"projectRevision":1.0})", "invalid type: floating point `1.0`, expected u32", "1.0"},
      {"no note", R"({"sequence":1,"kind":"created","at":"2025-03-01T09:30:00Z","actor":"A","projectRevision":1})",
       "missing field `note`", "}"},
      {"seven values", R"([1,"created","2025-03-01T09:30:00Z","A",1,"n",null])",
       "invalid length 7, expected struct ProjectHistoryEvent with 8 elements", "]"},
      {"a number", "7", "invalid type: integer `7`, expected struct ProjectHistoryEvent", "7"},
  };
  expect_refusals<ProjectHistoryEvent>(cases);
  auto bad_time = read_project_history_event_from_text(head + R"(,"at":"yesterday"})");
  ASSERT_FALSE(bad_time);
}

// The event is read back through the list codec, so equality covers every member and the final
// search checks the layout alone.
TEST(HistoryEvents, WriteTheListIndentedAndEmptyAsBrackets) {
  EXPECT_EQ(*write_project_history_event_json({}), "[]");
  const std::string pretty = *write_project_history_event_json({created_event()});
  auto back = r::read_from_text(history_codec, pretty);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, std::vector<ProjectHistoryEvent>{created_event()});
  // Four spaces: two for the event inside the list and two more for its members.
  EXPECT_NE(pretty.find("\n    \"sequence\": 1,\n"), std::string::npos) << pretty;
}

// The risk and plan parts are written once from a default draft and pasted into each input, so
// this test does not depend on their own fields. What it checks is the order and handling of the
// three members around them.
TEST(MethodDrafts, WriteInDeclarationOrderWhateverOrderTheyWereRead) {
  MethodDraft draft;
  draft.version = 2;  // any version reads; the validation refuses it
  const std::string risk = *r::to_compact_text(draft.risk_config);
  const std::string plan = *r::to_compact_text(draft.sampling_plan);
  const std::string compact = R"({"version":2,"riskConfig":)" + risk + R"(,"samplingPlan":)" + plan + "}";
  expect_round_trip(draft, compact);
  // Puts the plan first and adds an unknown key; the output must still be in the order version,
  // riskConfig, samplingPlan.
  const std::string shuffled = R"({"samplingPlan":)" + plan + R"(,"version":2,"extra":[],"riskConfig":)" + risk + "}";
  // The array form has no keys, so its values must stand in declaration order.
  const std::string as_array = "[2," + risk + "," + plan + "]";
  for (const std::string& input : {shuffled, as_array}) {
    SCOPED_TRACE(input);
    // Dereferenced below without a check, so each input built here has to be valid JSON.
    const auto value = json::read_strict_json_value(input);
    for (const auto& read : {read_method_draft_from_text(input), read_method_draft_from_value(*value),
                             read_method_draft_from_ipc(*value)}) {
      ASSERT_TRUE(read) << read.error();
      // Drafts are compared by their written text, compact and then pretty, so the two styles are
      // both checked against the original.
      EXPECT_EQ(*r::to_compact_text(*read), compact);
      EXPECT_EQ(*r::to_pretty_text(*read), *r::to_pretty_text(draft));
    }
  }
  // Both refusals stand at the input's last byte.
  const std::string no_plan = R"({"version":1,"riskConfig":)" + risk + "}";
  const std::string two_values = "[1," + risk + "]";
  // Unlike the details, a draft has no member that may be left off: two array values are refused,
  // and so is an object without a plan.
  const Refusal cases[] = {
      {"no plan", no_plan, "missing field `samplingPlan`", no_plan},
      {"two values", two_values, "invalid length 2, expected struct MethodDraft with 3 elements", two_values},
      {"a boolean", "true", "invalid type: boolean `true`, expected struct MethodDraft", "true"},
  };
  expect_refusals<MethodDraft>(cases);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
