/*
 * Exercises check_expense_groups and its two public helpers on small papers built in memory. Group
 * rows come from row and group, and grouped joins them into a paper whose sides already match, so
 * a case fails only for the rule it breaks on purpose. refusal turns the result into an optional
 * error, which lets accepted and refused cases share one comparison. The table tests run named
 * cases under SCOPED_TRACE, while the later tests copy a valid paper and change one thing in each
 * copy.
 */
#include "paper/expense_groups.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);
const StatementKindDescriptor expenses = statement_kind_descriptor(StatementKind::operating_expenses);

using program_kit::CommandError;
const CommandError program_unsupported{std::string(expense_program_unsupported_code),
                                       std::string(expense_program_unsupported_message)};
const CommandError groups_invalid{std::string(expense_groups_invalid_code), std::string(expense_groups_invalid_message)};

// The amount is the same in every row, so rows differ only by id and account unless a test changes
// more.
SampleTransaction row(std::string id, std::string account) {
  SampleTransaction line;
  line.id = std::move(id);
  line.account = std::move(account);
  line.amount = "100.00";
  return line;
}

// A group whose paper's readings have these reading-reference versions (none: no provenance).
ExpensePaperGroup group(std::string id, std::vector<std::string> codes, std::vector<SampleTransaction> credits,
                        std::optional<std::vector<std::uint8_t>> reading_versions = std::nullopt) {
  // Debits stay empty here; a test that needs them adds them afterwards.
  ExpensePaperGroup g;
  g.group_id = id;
  g.name = "Group " + id;
  g.account_codes = std::move(codes);
  g.paper.credits = std::move(credits);
  // No value and an empty list are different cases: without a value the group has no provenance
  // and matches loosely, while an empty list gives provenance without readings, which is refused.
  if (reading_versions) {
    TrialBalanceProvenance provenance;
    for (const std::uint8_t version : *reading_versions) {
      TrialBalanceReading reading;
      reading.reading_reference.version = version;
      provenance.readings.push_back(reading);
    }
    g.paper.trial_balance_provenance = provenance;
  }
  return g;
}

// The groups with the top-level sides their papers combine to.
Paper grouped(std::vector<ExpensePaperGroup> groups) {
  Paper paper;
  // The sides are copied out before the groups are moved into the paper; after the move there
  // would be nothing left to read.
  for (const ExpensePaperGroup& g : groups) {
    paper.credits.insert(paper.credits.end(), g.paper.credits.begin(), g.paper.credits.end());
    paper.debits.insert(paper.debits.end(), g.paper.debits.begin(), g.paper.debits.end());
  }
  paper.expense_groups = std::move(groups);
  return paper;
}

// Leaves version and template_version at their defaults, which must be 2 and 1 for the "as built"
// case to pass.
ExpenseProgram program(std::string template_id, std::vector<std::string> applied, std::string section18a = "no") {
  ExpenseProgram p;
  p.template_id = std::move(template_id);
  p.applied_templates = std::move(applied);
  p.section18a = std::move(section18a);
  return p;
}

// No value means the paper was accepted. The default kind is operating expenses, so a test names a
// kind only when the kind is the point.
std::optional<CommandError> refusal(const Paper& paper, const StatementKindDescriptor& kind = expenses) {
  auto checked = check_expense_groups(paper, kind);
  if (checked) return std::nullopt;
  return checked.error();
}

TEST(ExpenseProgramme, SupportedTemplatesVersionsAndSection18a) {
  struct Case {
    std::string name;
    std::function<void(ExpenseProgram&)> change;
    bool accepted;
  };
  // Each change starts from a fresh "donations" programme with "donations" and "repairs" applied.
  // Some cases alter one member and others replace the whole programme.
  const std::vector<Case> cases = {
      {"as built", [](ExpenseProgram&) {}, true},
      {"custom among the applied", [](ExpenseProgram& p) { p = program("custom", {"custom", "donations"}); }, true},
      {"custom not among the applied", [](ExpenseProgram& p) { p = program("custom", {"donations"}); }, false},
      {"general", [](ExpenseProgram& p) { p = program("general", {"general"}, "unknown"); }, true},
      {"section 18A yes", [](ExpenseProgram& p) { p.section18a = "yes"; }, true},
      {"section 18A in capitals", [](ExpenseProgram& p) { p.section18a = "Yes"; }, false},
      {"version 1", [](ExpenseProgram& p) { p.version = 1; }, false},
      {"template version 2", [](ExpenseProgram& p) { p.template_version = 2; }, false},
      {"unknown template", [](ExpenseProgram& p) { p = program("charity", {"charity"}); }, false},
      {"unknown applied template", [](ExpenseProgram& p) { p.applied_templates.push_back("charity"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paper paper;
    paper.expense_program = program("donations", {"donations", "repairs"});
    c.change(*paper.expense_program);
    EXPECT_EQ(refusal(paper), c.accepted ? std::nullopt : std::optional(program_unsupported));
  }
}

TEST(ExpenseGroups, OnlyTheOperatingExpensesPaperHoldsAProgrammeOrGroups) {
  Paper with_program;
  with_program.expense_program = program("donations", {"donations"});
  // The same kind gives two different codes: a programme on a revenue paper is unsupported, while
  // groups on one are invalid.
  EXPECT_EQ(refusal(with_program, revenue), program_unsupported);
  const Paper with_groups = grouped({group("a", {"6000"}, {row("c1", "6000")})});
  EXPECT_EQ(refusal(with_groups, revenue), groups_invalid);
  EXPECT_EQ(refusal(with_groups), std::nullopt);
}

TEST(ExpenseGroups, GroupRules) {
  struct Case {
    std::string name;
    Paper paper;
    bool accepted;
  };
  // The group is otherwise valid, so the template choice alone decides the outcome.
  const auto templated = [](std::string id, std::uint32_t version) {
    ExpensePaperGroup g = group("a", {"6000"}, {row("c1", "6000")});
    g.procedure_template = core::ExpenseTemplateChoice{std::move(id), version};
    return grouped({g});
  };
  const auto without_name = [] {
    ExpensePaperGroup g = group("a", {"6000"}, {});
    g.name = "  ";
    return grouped({g});
  };
  // The inner group is consistent in itself, with empty sides throughout, so the refusal comes
  // from the outer group's paper holding groups at all.
  const auto nested = [] {
    ExpensePaperGroup g = group("a", {"6000"}, {});
    g.paper.expense_groups.push_back(group("inner", {"6100"}, {}));
    return grouped({g});
  };
  // A trailing {{3}} gives a group one reading of version 3, which means exact matching; groups
  // without it match loosely. Exact matching still ignores outer spaces, so "6000" and " 6000 "
  // clash, but it keeps the hyphen that sets "60-00" apart from "6000".
  const std::vector<Case> cases = {
      {"donations at version 2", templated("donations", 2), false},
      {"general at version 1", templated("general", 1), true},
      {"donations at version 1", templated("donations", 1), true},
      {"custom at version 2", templated("custom", 2), false},
      {"padded code clashes in exact mode",
       grouped({group("a", {"6000"}, {}, {{3}}), group("b", {" 6000 "}, {}, {{3}})}), false},
      {"60-00 and 6000 clash in loose mode", grouped({group("a", {"60-00"}, {}), group("b", {"6000"}, {})}), false},
      {"60-00 and 6000 apart in exact mode",
       grouped({group("a", {"60-00"}, {}, {{3}}), group("b", {"6000"}, {}, {{3}})}), true},
      {"one code twice in a group", grouped({group("a", {"6000", "6000"}, {})}), false},
      {"readings of versions 2 and 3", grouped({group("a", {"6000"}, {}, {{2, 3}})}), false},
      {"a reading of version 1", grouped({group("a", {"6000"}, {}, {{1}})}), false},
      {"provenance without readings", grouped({group("a", {"6000"}, {}, {{}})}), false},
      {"loose after exact", grouped({group("a", {"6000"}, {}, {{3}}), group("b", {"6100"}, {})}), false},
      {"loose by readings after loose by default", grouped({group("a", {"6000"}, {}), group("b", {"6100"}, {}, {{2}})}),
       true},
      {"blank group id", grouped({group(" ", {"6000"}, {})}), false},
      {"blank name", without_name(), false},
      {"the same group id twice", grouped({group("a", {"6000"}, {}), group("a", {"6100"}, {})}), false},
      {"no account codes", grouped({group("a", {}, {})}), false},
      {"a group paper with groups of its own", nested(), false},
      {"a row named by code and name", grouped({group("a", {"6000"}, {row("c1", "6000 Donations")})}), false},
      {"a row of another group's code", grouped({group("a", {"6000"}, {}), group("b", {"6100"}, {row("c1", "6000")})}),
       false},
      {"a row matched loosely", grouped({group("a", {"6000"}, {row("c1", "60 00")})}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(c.paper), c.accepted ? std::nullopt : std::optional(groups_invalid));
  }
}

TEST(ExpenseGroups, TheGroupsSidesInOrderAreThePapersSides) {
  const Paper together = grouped({group("a", {"6000"}, {row("c1", "6000"), row("c2", "6000")}),
                                  group("b", {"6100"}, {row("c3", "6100")})});
  EXPECT_EQ(refusal(together), std::nullopt);

  // The moved row takes code 6100 so that it belongs to group b. The ids still line up, and it is
  // the account that differs: 6100 in the group against 6000 in the paper's second row.
  Paper moved = together;  // c2 now in group b, the paper's sides not reordered: still c1 c2 c3
  moved.expense_groups[0].paper.credits.pop_back();
  moved.expense_groups[1].paper.credits.insert(moved.expense_groups[1].paper.credits.begin(), row("c2", "6100"));
  EXPECT_EQ(refusal(moved), groups_invalid);

  // The groups still hold three rows against two, so the comparison runs past the end of the
  // paper's side.
  Paper short_side = together;
  short_side.credits.pop_back();
  EXPECT_EQ(refusal(short_side), groups_invalid);

  // The three group rows all match, and the fourth row is left over.
  Paper extra_side = together;
  extra_side.credits.push_back(row("c4", "6000"));
  EXPECT_EQ(refusal(extra_side), groups_invalid);

  // Whole rows are compared, not just ids: a tick on the paper's copy alone is enough to break the
  // match.
  Paper changed_member = together;
  changed_member.credits[0].ticks.push_back("vouched");
  EXPECT_EQ(refusal(changed_member), groups_invalid);

  // The credits still agree, so this shows that debits are compared as well.
  Paper debit_missing = together;
  debit_missing.expense_groups[1].paper.debits.push_back(row("d1", "6100"));
  EXPECT_EQ(refusal(debit_missing), groups_invalid);

  Paper cutoff_differs = together;  // the cut-off sample is not compared
  cutoff_differs.cutoff.push_back(row("x1", "9999"));
  EXPECT_EQ(refusal(cutoff_differs), std::nullopt);
}

TEST(ExpenseGroups, RetiredGroupsAnswerOnlyForTheirOwnPapers) {
  Paper paper = grouped({group("a", {"6000"}, {row("c1", "6000")})});
  // Row c9 is also missing from the paper's own sides, which hold current groups' rows only.
  paper.retired_expense_groups.push_back(group("old", {"6000"}, {row("c9", "6000")}));  // overlaps group a
  EXPECT_EQ(refusal(paper), std::nullopt);

  // With no current groups the check ends early, so two retired groups may both claim 6000 and the
  // paper may have no rows.
  Paper all_retired;
  all_retired.retired_expense_groups.push_back(group("old", {"6000"}, {row("c9", "6000")}));
  all_retired.retired_expense_groups.push_back(group("older", {"6000"}, {}));
  EXPECT_EQ(refusal(all_retired), std::nullopt);

  // A retired group's own paper still passes the whole check.
  all_retired.retired_expense_groups[1].paper.expense_program = program("donations", {"donations"}, "Yes");
  // The error from the retired group's paper comes up unchanged, with the programme code rather
  // than the groups code.
  EXPECT_EQ(refusal(all_retired), program_unsupported);
  // The retired paper holds two current groups with the id "g", which fails when the check reaches
  // that paper.
  Paper inconsistent_retired;
  inconsistent_retired.retired_expense_groups.push_back(
      group("old", {"6000"}, {}));
  inconsistent_retired.retired_expense_groups[0].paper = grouped({group("g", {"6000"}, {}), group("g", {"6100"}, {})});
  EXPECT_EQ(refusal(inconsistent_retired), groups_invalid);
}

TEST(ExpenseTemplates, KnownTemplatesAndGroupMembership) {
  // For "custom" and "general" the version is not looked at, so 7 and even 0 pass; a catalogue
  // template such as "related-party" is known at version 1 but not at 2.
  EXPECT_TRUE(builtin_expense_template_known("custom", 7));
  EXPECT_TRUE(builtin_expense_template_known("general", 0));
  EXPECT_TRUE(builtin_expense_template_known("related-party", 1));
  EXPECT_FALSE(builtin_expense_template_known("related-party", 2));
  // Template ids are case-sensitive.
  EXPECT_FALSE(builtin_expense_template_known("Donations", 1));
  const std::vector<std::string> codes = {"60-00", "6100"};
  // The compact fold drops the hyphen from "60-00", so it equals "6000"; the plain fold keeps it,
  // and the same account no longer belongs.
  EXPECT_TRUE(account_belongs_to_group("6000", codes, text::MatchFold::Compact));
  EXPECT_FALSE(account_belongs_to_group("6000", codes, text::MatchFold::Plain));
  EXPECT_TRUE(account_belongs_to_group(" 6100\t", codes, text::MatchFold::Plain));
  // The whole text must match after folding, so a code followed by an account name is not a member
  // even in loose mode.
  EXPECT_FALSE(account_belongs_to_group("6100 Repairs", codes, text::MatchFold::Compact));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
