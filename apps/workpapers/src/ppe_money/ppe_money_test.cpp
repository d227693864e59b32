/*
 * Checks the amount rules at two levels: single texts against the typed form, then whole papers
 * against the order and scope of the paper check. Papers are built in memory with one bad figure
 * at a time, and the outcome is reduced to an optional error, so that acceptance and the exact
 * refusal are compared alike. The cases also pin down what is left unchecked, such as retired
 * groups and the PPE figures under another kind.
 */
#include "ppe_money/ppe_money.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// Revenue serves as the kind for which PPE figures are ignored; the PPE descriptor is the one that
// turns those checks on.
const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);
const StatementKindDescriptor expenses = statement_kind_descriptor(StatementKind::operating_expenses);
const StatementKindDescriptor ppe_kind = statement_kind_descriptor(StatementKind::ppe);

TEST(AmountText, TypedFormsAcceptedAndRefused) {
  // Covers the letter before, after and inside the sign or brackets, and the no-break space and
  // U+2212 forms that must be normalised before grouping and sign are read.
  const std::vector<std::string> valid = {
      "",          "0",         "1234567",       "1,234,567.89", "1 234 567", "R 1 000.50", "(1,000)",
      "-12.5",     "+3",        "R-100",         "-R100",        "(R100)",    "R(100)",     "1\u00A0234\u00A0567",
      "\u2212500", "  12.50  ", "r12",           "999"};
  // The grouping cases fail for different reasons: "12,34" has a short group, "1,0000" a long one,
  // ",100" an empty first one, and "1 000,000" mixes separators.
  const std::vector<std::string> invalid = {".5",    "12.",      "12.345", "1.2.3", "1,0000", "12,34", "1,000 000",
                                            "--5",   "5-",       "(5",     "R",     "1e5",    "12,5", 
                                            "(-5)",  "1,00,000", "abc",    ",100",  "1 000,000"};
  for (const std::string& text : valid) EXPECT_TRUE(amount_text_is_valid(text)) << '"' << text << '"';
  for (const std::string& text : invalid) EXPECT_FALSE(amount_text_is_valid(text)) << '"' << text << '"';
}

SampleTransaction line_with_difference(std::string difference) {
  SampleTransaction line;
  line.id = "line-1";
  line.difference = std::move(difference);
  return line;
}

program_kit::CommandError sample_invalid() {
  return {std::string(sample_amount_invalid_code), std::string(sample_amount_invalid_message)};
}
program_kit::CommandError ppe_invalid() {
  return {std::string(ppe_amount_invalid_code), std::string(ppe_amount_invalid_message)};
}

// Turns the result into an optional error, with none meaning accepted, so one comparison covers
// the code and the message together.
std::optional<program_kit::CommandError> refusal(const Paper& paper, const StatementKindDescriptor& kind) {
  auto checked = validate_ppe_sample_amounts(paper, kind);
  if (checked) return std::nullopt;
  return checked.error();
}

TEST(SampleAmounts, DifferencesMustBePlainDecimalsOnEverySide) {
  struct Case {
    std::string difference;
    bool accepted;
  };
  // "1,000.00", "R100" and "(5)" are good typed amounts yet refused here, because a sample
  // difference must also parse as a plain decimal. Blank differences are accepted.
  const std::vector<Case> cases = {{"1,000.00", false}, {"1000.00", true}, {"-1000.00", true}, {"   ", true},
                                   {"", true},          {"+5", true},      {"R100", false},    {"(5)", false},
                                   {"12.345", false},   {"x", false},      {" 7.5 ", true},    {"1 000", false}};
  for (const Case& c : cases) {
    // Pointers to members put the same bad line in each of the three lists in turn, on a fresh
    // paper, so a list dropped from the check would show.
    for (auto side : {&Paper::credits, &Paper::debits, &Paper::cutoff}) {
      Paper paper;
      (paper.*side).push_back(line_with_difference(c.difference));
      SCOPED_TRACE('"' + c.difference + '"');
      if (c.accepted) {
        EXPECT_EQ(refusal(paper, revenue), std::nullopt);
      } else {
        EXPECT_EQ(refusal(paper, revenue), sample_invalid());
      }
    }
  }
}

TEST(SampleAmounts, CurrentGroupPapersAreCheckedAndRetiredOnesAreNot) {
  Paper paper;
  ExpensePaperGroup group;
  group.paper.credits.push_back(line_with_difference("x"));
  // The bad group goes into the retired list first and must pass; adding the same group to the
  // current list must then fail, so the list alone makes the difference.
  paper.retired_expense_groups.push_back(group);
  EXPECT_EQ(refusal(paper, expenses), std::nullopt);
  paper.expense_groups.push_back(group);
  EXPECT_EQ(refusal(paper, expenses), sample_invalid());
}

TEST(PpeAmounts, LeadTotalAndBlockFiguresOnThePpePaperOnly) {
  Paper revenue_paper;
  revenue_paper.recon.lead_sheet_total = "abc";
  // The same unreadable lead total is accepted under revenue and refused under PPE, so the kind
  // passed in decides, not the paper's content.
  EXPECT_EQ(refusal(revenue_paper, revenue), std::nullopt);
  EXPECT_EQ(refusal(revenue_paper, ppe_kind), ppe_invalid());

  Paper no_block;
  EXPECT_EQ(refusal(no_block, ppe_kind), std::nullopt);  // an empty lead total, no PPE block

  // Builds a fresh paper whose checked figures are all acceptable, then applies one change, so a
  // refusal can come from that change alone.
  const auto with_block = [](auto change) {
    Paper paper;
    paper.ppe = PpePaperWork{};
    paper.ppe->ldg_carrying_amount = "R 1 000.50";
    paper.ppe->tb_depreciation = "(1,000)";
    paper.ppe->recalculated_depreciation = "";
    paper.ppe->reconciling_items.push_back({"r1", "Disposal", "-12.5"});
    // This text would fail if it were checked, so the unchanged block passing shows that
    // depreciation lines are left out.
    paper.ppe->depreciation_lines.push_back(line_with_difference("not an amount"));
    change(paper);
    return paper;
  };
  EXPECT_EQ(refusal(with_block([](Paper&) {}), ppe_kind), std::nullopt);  // depreciation lines are not checked
  EXPECT_EQ(refusal(with_block([](Paper& p) { p.ppe->ldg_carrying_amount = "12,5"; }), ppe_kind), ppe_invalid());
  EXPECT_EQ(refusal(with_block([](Paper& p) { p.ppe->tb_depreciation = "1.2.3"; }), ppe_kind), ppe_invalid());
  EXPECT_EQ(refusal(with_block([](Paper& p) { p.ppe->recalculated_depreciation = "R"; }), ppe_kind), ppe_invalid());
  EXPECT_EQ(refusal(with_block([](Paper& p) { p.ppe->reconciling_items[0].amount = "5-"; }), ppe_kind), ppe_invalid());
  EXPECT_EQ(refusal(with_block([](Paper& p) { p.recon.lead_sheet_total = ".5"; }), ppe_kind), ppe_invalid());
  // The sample differences come first.
  EXPECT_EQ(refusal(with_block([](Paper& p) {
                      // Both errors are present at once; the sample code must be the one returned.
                      p.recon.lead_sheet_total = ".5";
                      p.credits.push_back(line_with_difference("1,000.00"));
                    }),
                    ppe_kind),
            sample_invalid());
  // The same block on another kind is not looked at.
  EXPECT_EQ(refusal(with_block([](Paper& p) { p.ppe->tb_depreciation = "x"; }), revenue), std::nullopt);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
