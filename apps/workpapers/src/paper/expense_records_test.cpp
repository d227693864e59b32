// The expense programme and expense group records as a paper holds them:
// what is read, what is written back and what is refused, and how the save
// judges a programme that reads but is not supported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paper/expense_groups.hpp"
#include "paper/paper_document.hpp"
#include "paper/testing/record_checks.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using record_checks::expect_refused;
using record_checks::expect_written;
using record_checks::read_both;
using record_checks::Refusal;

// A group paper with only the members a paper must have, as the writer puts it.
const std::string kGroupPaper = [] {
  // Just the reference and title are set, so the other members come out as a default Paper writes
  // them. The dereference needs that writing to succeed, and it runs before any test starts.
  Paper paper;
  paper.reference = "700";
  paper.title = "Operating Expenses";
  return *paper_reply_text(paper);
}();

// Both arguments are pasted in as raw JSON. before_id lands right after the opening brace and must
// bring its own trailing comma, while after_paper follows the paper and must start with a comma.
// With both empty the result is the form the writer gives.
std::string group_text(std::string_view before_id = {}, std::string_view after_paper = {}) {
  return "{" + std::string(before_id) + R"("groupId":"g1","name":"Repairs","accountCodes":["6000"],"paper":)" +
         kGroupPaper + std::string(after_paper) + "}";
}

// Built during static initialisation from kGroupPaper, so it has to stay below that definition;
// above it, group_text would read a string not yet constructed.
const std::string kWritten = group_text();

// A null template choice is written as if it were absent, and members given in another order come
// back in the record's own order.
TEST(ExpensePaperGroupRecord, TemplateChoiceOnlyWhenPresentAndFirst) {
  // The trailing comma lets this text slot in ahead of groupId.
  const std::string chosen = R"("procedureTemplate":{"templateId":"repairs","templateVersion":1},)";
  struct Case {
    std::string text;
    std::string written;
  };
  // Each case pairs a text to read with the text its record must write. The last one is the array
  // form, where the template choice holds the first place and needs an explicit null when there is
  // none.
  const std::vector<Case> cases = {
      {kWritten, kWritten},
      {group_text(R"("procedureTemplate":null,)"), kWritten},
      {group_text(R"("extra":[1,{"a":2}],)", R"(,"later":true)"), kWritten},  // a group's unknown keys dropped
      {group_text(chosen), group_text(chosen)},
      {R"({"accountCodes":["6000"],"paper":)" + kGroupPaper +
           R"(,"name":"Repairs","groupId":"g1","procedureTemplate":{"templateVersion":1,"templateId":"repairs"}})",
       group_text(chosen)},
      {R"([null,"g1","Repairs",["6000"],)" + kGroupPaper + "]", kWritten},
  };
  for (const Case& c : cases) expect_written<ExpensePaperGroup>(c.text, c.written);

  // The helper hands back the record it read, so the members themselves can be checked as well as
  // the text.
  const ExpensePaperGroup group = expect_written<ExpensePaperGroup>(group_text(chosen), group_text(chosen));
  // Stops the test here when the choice is empty, because the next line dereferences it.
  ASSERT_TRUE(group.procedure_template);
  EXPECT_EQ(group.procedure_template->template_id, "repairs");
  EXPECT_EQ(group.paper.title, "Operating Expenses");
}

// The group drops unknown keys, but the template choice inside it refuses them. The paper has no
// default: without it the object form names the missing field, and the array form reports 4 values
// against 5.
TEST(ExpensePaperGroupRecord, Refusals) {
  const std::vector<Refusal> cases = {
      {group_text(R"("procedureTemplate":{"templateId":"repairs","templateVersion":1,"note":""},)"),
       "unknown field `note`, expected `templateId` or `templateVersion`"},
      {R"([null,"g1","Repairs",["6000"]])",
       "invalid length 4, expected struct ExpensePaperGroup with 5 elements"},
      {R"({"groupId":"g1","name":"Repairs","accountCodes":["6000"]})", "missing field `paper`"},
      {R"({"groupId":"g1","name":"Repairs","accountCodes":"6000","paper":)" + kGroupPaper + "}",
       R"(invalid type: string "6000", expected a sequence)"},
  };
  for (const Refusal& c : cases) expect_refused<ExpensePaperGroup>(c.text, c.message);
}

TEST(ExpenseProgramRecord, AdditionsOnlyWhenNotEmpty) {
  // Left without its closing brace so that each case can append members before closing it.
  const std::string base =
      R"({"version":2,"templateId":"donations","templateVersion":1,"appliedTemplates":["general","donations"],)"
      R"("section18a":"unknown","section18aReason":"")";
  // The object form, which is what the writer gives even when the addition was read from an array.
  const std::string addition =
      R"({"packageId":"expense-template-donations","packageVersion":"1","procedureIds":["d1","d2"]})";
  struct Case {
    std::string text;
    std::string written;
  };
  // Additions left out and additions given as an empty list both write no key. The array form may
  // stop after six of its seven values, because the additions at the end have a default.
  const std::vector<Case> cases = {
      {base + "}", base + "}"},
      {base + R"(,"additions":[]})", base + "}"},
      {base + R"(,"additions":[)" + addition + "]}", base + R"(,"additions":[)" + addition + "]}"},
      {base + R"(,"additions":[["expense-template-donations","1",["d1","d2"]]]})",
       base + R"(,"additions":[)" + addition + "]}"},
      // Any section 18A text and any versions read; the save judges them.
      {R"([7,"x",2,[],"maybe","why"])",
       R"({"version":7,"templateId":"x","templateVersion":2,"appliedTemplates":[],"section18a":"maybe",)"
       R"("section18aReason":"why"})"},
  };
  for (const Case& c : cases) expect_written<ExpenseProgram>(c.text, c.written);

  // Five values stop short of the section 18A reason, which has no default, so the length is
  // refused. The addition inside the list counts its own elements, 2 against 3, and -2 does not
  // fit an unsigned version.
  const std::vector<Refusal> refusals = {
      {R"([2,"general",1,[],"no"])", "invalid length 5, expected struct ExpenseProgram with 7 elements"},
      {base + R"(,"additions":[["p","1"]]})",
       "invalid length 2, expected struct ExpenseProcedureAddition with 3 elements"},
      {R"({"version":-2,"templateId":"general","templateVersion":1,"appliedTemplates":[],"section18a":"no",)"
       R"("section18aReason":""})",
       "invalid value: integer `-2`, expected u32"},
  };
  for (const Refusal& c : refusals) expect_refused<ExpenseProgram>(c.text, c.message);
}

// A programme that reads is still judged by the save's checks.
TEST(ExpenseProgramRecord, ReadButUnsupportedProgrammes) {
  // The check takes the statement kind apart from the paper, so one programme can be tried on two
  // kinds.
  const auto expenses = statement_kind_descriptor(StatementKind::operating_expenses);
  const auto revenue = statement_kind_descriptor(StatementKind::revenue);
  const auto programme = [](std::string id, std::uint32_t template_version, std::vector<std::string> applied,
                            std::string section18a) {
    // Members not set here, such as the version and the section 18A reason, keep their defaults,
    // so the cases differ in just the four arguments and the kind.
    ExpenseProgram p;
    p.template_id = std::move(id);
    p.template_version = template_version;
    p.applied_templates = std::move(applied);
    p.section18a = std::move(section18a);
    return p;
  };
  struct Case {
    std::string name;
    ExpenseProgram program;
    StatementKindDescriptor kind;
    bool accepted;
  };
  // The first three cases share a general programme with general applied and carry one oddity
  // each: "maybe", template version 2, or the revenue kind. The last three vary how the template
  // and the applied list go together.
  const std::vector<Case> cases = {
      {"section 18A maybe", programme("general", 1, {"general"}, "maybe"), expenses, false},
      {"template version 2", programme("general", 2, {"general"}, "no"), expenses, false},
      {"a programme on revenue", programme("general", 1, {"general"}, "no"), revenue, false},
      {"custom with only custom", programme("custom", 1, {"custom"}, "unknown"), expenses, true},
      {"general with only donations", programme("general", 1, {"donations"}, "yes"), expenses, false},
      {"donations with general and donations", programme("donations", 1, {"general", "donations"}, "yes"), expenses,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paper paper;
    paper.expense_program = c.program;
    // Read back from its own writing first: what the save receives.
    auto read = read_both<Paper>(*paper_reply_text(paper));
    ASSERT_TRUE(read);
    auto checked = check_expense_groups(*read, c.kind);
    EXPECT_EQ(checked.has_value(), c.accepted);
    // The refused cases share one code and one message, so the answer does not tell which part of
    // the programme was at fault.
    if (!c.accepted) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().code, expense_program_unsupported_code);
      EXPECT_EQ(checked.error().message, expense_program_unsupported_message);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
