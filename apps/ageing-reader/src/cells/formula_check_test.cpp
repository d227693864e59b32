/*
 * Tests the formula check together with the formula parser and the A1 reference functions. Most
 * checks build a small Sheet of saved values and formulas, run verify over it and compare the
 * issues or the verified values. The parser cases call parse_formula directly and look at its
 * refusal message. Several cases sit on both sides of a limit, so a limit moved by one step shows
 * up here.
 */
#include "cells/formula_check.hpp"

#include <gtest/gtest.h>

#include "engine/money.hpp"
#include "formulas/formula.hpp"

namespace ledvik::ageing {

// Issues print as their code and fields in failure messages.
inline void PrintTo(const Issue& issue, std::ostream* out) {
  *out << issue.code;
  for (const auto& [k, v] : issue.fields) *out << " " << k << "=" << v;
}

namespace {
namespace LEDVIK_UNITY_ID {

using S = std::string;

// A sheet built cell by cell: saved values and formulas.
struct Sheet {
  Rows rows;
  std::vector<std::pair<CellAddress, std::string>> formulas;

  // Grows the sheet just far enough to hold the cell and leaves the gaps empty. The reference must
  // parse, as the optional is read without a check.
  void set(const char* ref, CellValue value) {
    const CellAddress a = *parse_reference(ref);
    if (rows.size() < a.row) rows.resize(a.row);
    Row& row = rows[a.row - 1];
    if (row.size() < a.column) row.resize(a.column);
    row[a.column - 1] = std::move(value);
  }
  // Leaving out the saved value stores an empty cell, which the check reports as a missing cache.
  // Formulas are checked in the order of these calls, and the expected issue lists rely on that.
  void formula(const char* ref, const char* text, CellValue saved = {}) {
    set(ref, std::move(saved));
    formulas.emplace_back(*parse_reference(ref), text);
  }
  // The view keeps a pointer to the values, so both are built here and live until the check
  // returns.
  FormulaCheck verify() const {
    const ValueView values(rows);
    FormulaView view(values);
    for (const auto& [address, text] : formulas) view.add_formula(address, text);
    return verify_formulas(values, view, [](const CellValue& v) { return money(v); });
  }
};

// Whole numbers carry no rounding bound, so a sum built from them has to match its saved value
// exactly.
WholeNumber whole(long n) { return WholeNumber{ExactDecimal::from_integer(n)}; }

TEST(FormulaCheck, ProvesASumOfDoublesAndKeepsItsExactValue) {
  Sheet sheet;
  sheet.set("A1", 0.1);
  sheet.set("A2", 0.2);
  sheet.formula("A3", "=A1+A2", 0.1 + 0.2);  // saved 0.30000000000000004
  const FormulaCheck check = sheet.verify();
  EXPECT_TRUE(check.issues.empty());
  ASSERT_EQ(check.verified.count(*parse_reference("A3")), 1U);
  const ExactDecimal& value = check.verified.at(*parse_reference("A3"));
  // The sum is made of the decimals 0.1 and 0.2, not of their binary neighbours, which is why it
  // comes out as a plain 0.3.
  EXPECT_EQ(plain_text(value), "0.3");
  // Difference 4E-17 within a tolerance of about 1.5E-16: the bounds of 0.1,
  // 0.2, the sum 0.3 and the saved double.
  const ExactDecimal tolerance = rounding_bound(0.1) + rounding_bound(0.2) + rounding_bound(0.3) +
                                 rounding_bound(0.1 + 0.2);
  // Comparing the first 24 characters pins seven significant digits of the tolerance and leaves
  // its long tail out of the test.
  EXPECT_EQ(plain_text(tolerance).substr(0, 24), "0.0000000000000001526556");
}

TEST(FormulaCheck, RaisesOneIssuePerCellThatCannotBeProven) {
  struct Case {
    const char* name;
    std::function<void(Sheet&)> build;
    std::vector<Issue> issues;
  };
  const Case cases[] = {
      {"a stale saved total",
       [](Sheet& s) {
         // B2 holds 13 and the eight cells below it hold 11 each: 13 + 88 = 101, against a saved
         // 100.
         for (int r = 2; r <= 10; ++r) s.set(("B" + std::to_string(r)).c_str(), whole(r == 2 ? 13 : 11));
         s.formula("B11", "=SUM(B2:B10)", whole(100));
       },
       {{"FORMULA_CACHE_STALE", {{"cell", "B11"}, {"cached", "100"}, {"calculated", "101"}}}}},
      {"another sheet",
       [](Sheet& s) { s.formula("A1", "=Sheet2!A1", whole(1)); },
       {{"FORMULA_UNVERIFIED", {{"cell", "A1"}, {"message", "External, cross-sheet or unsupported expression"}}}}},
      {"a function it does not know",
       [](Sheet& s) {
         // The saved 1.23 is the right rounding of 1.234, yet the cell stays unverified because
         // the function itself is refused.
         s.set("A1", 1.234);
         s.formula("B1", "=ROUND(A1,2)", 1.23);
       },
       {{"FORMULA_UNVERIFIED", {{"cell", "B1"}, {"message", "Unsupported formula function or operator"}}}}},
      {"an empty denominator",
       [](Sheet& s) {
         // B1 is not set, so it reads as zero and the division is refused. The expected value
         // fails first, so the saved error text is not parsed.
         s.set("A1", whole(5));
         s.formula("C1", "=A1/B1", S("#DIV/0!"));
       },
       {{"FORMULA_UNVERIFIED", {{"cell", "C1"}, {"message", "Uncertain or zero denominator"}}}}},
      {"a cycle",
       [](Sheet& s) {
         // Checking A1 also works out A2, whose failure is remembered; both cells therefore report
         // the same message.
         s.formula("A1", "=A2", whole(0));
         s.formula("A2", "=A1", whole(0));
       },
       {{"FORMULA_UNVERIFIED", {{"cell", "A1"}, {"message", "Cycle or formula depth limit"}}},
        {"FORMULA_UNVERIFIED", {{"cell", "A2"}, {"message", "Cycle or formula depth limit"}}}}},
      {"no saved value",
       [](Sheet& s) {
         s.set("A1", whole(2));
         s.formula("A2", "=A1*3");
       },
       {{"FORMULA_CACHE_MISSING", {{"cell", "A2"}}}}},
      {"a saved error value",
       [](Sheet& s) {
         // The formula computes to 6, but the saved text cannot be read as an amount. The message
         // is the amount parser's own, unlike the next case, where the calculator words it.
         s.set("A1", whole(2));
         s.formula("A2", "=A1*3", S("#VALUE"));
       },
       {{"FORMULA_UNVERIFIED", {{"cell", "A2"}, {"message", "Unrecognized amount"}}}}},
      {"a text in a referenced cell",
       [](Sheet& s) {
         s.set("A1", S("n/a"));
         s.formula("A2", "=A1+1", whole(1));
       },
       {{"FORMULA_UNVERIFIED", {{"cell", "A2"}, {"message", "Non-numeric referenced cell"}}}}},
      {"a wide rounding doubt",
       [](Sheet& s) {
         s.set("A1", 1e15);  // a unit in the last place of 0.125, twice, and the saved one
         // The computed value is 1 above the saved one, more than the bound of 0.375, and is still
         // reported as uncertain rather than stale.
         s.formula("A2", "=A1+1", 1e15);
       },
       {{"FORMULA_ROUNDING_UNCERTAIN", {{"cell", "A2"}, {"bound", "0.375"}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet sheet;
    c.build(sheet);
    // Whole lists are compared, so an additional issue or a changed order fails the case too.
    EXPECT_EQ(sheet.verify().issues, c.issues);
  }
}

TEST(FormulaCheck, UsesTheComputedValueWhenNoneWasSaved) {
  Sheet sheet;
  sheet.set("A1", whole(2));
  sheet.formula("A2", "=A1*3");
  // A3 must build on the computed 6 of A2. If the missing saved value were read as an empty cell,
  // the result would be 0.5 and the saved 6.5 would be stale.
  sheet.formula("A3", "=A2+0.5", S("6.5"));
  const FormulaCheck check = sheet.verify();
  EXPECT_EQ(plain_text(check.verified.at(*parse_reference("A2"))), "6");
  EXPECT_EQ(plain_text(check.verified.at(*parse_reference("A3"))), "6.5");
}

TEST(FormulaCheck, StopsAReferenceChainDeeperThanOneHundred) {
  // Row r refers to row r + 1; the last formula refers to a value cell.
  const auto chain = [](int references) {
    Sheet sheet;
    for (int r = 1; r <= references; ++r) {
      const std::string text = "=A" + std::to_string(r + 1);
      sheet.formula(("A" + std::to_string(r)).c_str(), "", whole(7));
      sheet.formulas.back().second = text;
    }
    // The value cell ends the chain. With 100 references A101 is read at depth 100, which is still
    // allowed; with 101, A102 would be read at depth 101 and fails.
    sheet.set(("A" + std::to_string(references + 1)).c_str(), whole(7));
    return sheet.verify();
  };
  const FormulaCheck within = chain(100);
  EXPECT_TRUE(within.issues.empty());
  const FormulaCheck beyond = chain(101);
  ASSERT_FALSE(beyond.issues.empty());
  // A1 is checked first and starts the longest path, so the first issue belongs to it.
  EXPECT_EQ(beyond.issues.front(),
            (Issue{"FORMULA_UNVERIFIED", {{"cell", "A1"}, {"message", "Cycle or formula depth limit"}}}));
}

TEST(FormulaParser, ReadsArithmeticAndRefusesEverythingElse) {
  struct Case {
    std::string text;
    const char* refusal;  // nullptr: parses
  };
  // The limits are tested in pairs: 10,002 characters in all are refused and 10,001 pass, while 64
  // nested brackets are refused and 63 pass.
  const Case cases[] = {
      {"=1+2*3-(4/5)", nullptr},
      {"=-A1+ +$B$2", nullptr},
      {"=sum(A1:B2, 3, A1 : A2)", nullptr},
      {"=SUM()", nullptr},
      {"=1.5E3*A1", nullptr},
      {"=A1^2", "Unsupported formula function or operator"},
      {"=A1&B1", "Unsupported formula function or operator"},
      {"=A1>1", "Unsupported formula function or operator"},
      {"=IF(A1,1,2)", "Unsupported formula function or operator"},
      {"=TRUE", "Unsupported formula function or operator"},
      {"=ABCD1", "Unsupported reference"},
      {"=A0", "Unsupported reference"},
      {"=A10000000", "Unsupported reference"},
      {"=[1]Sheet1!A1", "External, cross-sheet or unsupported expression"},
      {"=\"text\"", "External, cross-sheet or unsupported expression"},
      {"=A1;B1", "External, cross-sheet or unsupported expression"},
      {"=1+", "Formula could not be parsed"},
      {"=(1", "Formula could not be parsed"},
      {"=1 2", "Formula could not be parsed"},
      {"=" + std::string(10'001, '1'), "Formula length limit"},
      {"=1" + std::string(9'999, ' '), nullptr},
      {"=" + std::string(64, '(') + "1" + std::string(64, ')'), "Formula nesting limit"},
      {"=" + std::string(63, '(') + "1" + std::string(63, ')'), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto formula = parse_formula(c.text);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(formula.has_value()) << formula.error();
    } else {
      // This has to stop the test, because error() may be read only when there is no formula.
      ASSERT_FALSE(formula.has_value());
      EXPECT_EQ(formula.error(), c.refusal);
    }
  }
  std::string many = "=1";
  for (int i = 0; i < 1000; ++i) many += "+1";  // 2,001 nodes
  ASSERT_FALSE(parse_formula(many).has_value());
  EXPECT_EQ(parse_formula(many).error(), "Formula node limit");
  // Dropping the last "+1" removes two nodes, which leaves 1,999 and parses.
  EXPECT_TRUE(parse_formula(many.substr(0, many.size() - 2)).has_value());
}

TEST(FormulaParser, EvaluatesExactlyAndBoundsItsRanges) {
  Sheet sheet;
  sheet.set("A1", whole(10));
  sheet.set("B1", S("R 1,000.50"));
  // (10 + 1000.50) * 2 = 2021, and 1010.50 / 4 = 252.625, which leaves 1768.375.
  sheet.formula("C1", "=(A1 + B1) * 2 - SUM(A1:B1) / 4", *ExactDecimal::parse("1768.375"));
  // The range spans 100,001 cells and is refused for its size, although only A1 in it holds a
  // value.
  sheet.formula("D1", "=SUM(A1:A100001)", whole(10));
  sheet.formula("E1", "=A1:B1+1", whole(10));
  sheet.formula("F1", "=1/3", S("0.3333333333333333"));
  // The saved 0.33 is about 0.0033 away from a third, far beyond the tolerance, so this one is
  // stale.
  sheet.formula("G1", "=1/3", S("0.33"));
  const FormulaCheck check = sheet.verify();
  ASSERT_EQ(check.verified.count(*parse_reference("C1")), 1U);
  EXPECT_EQ(plain_text(check.verified.at(*parse_reference("C1"))), "1768.375");
  // 1/3 in the 100-digit context is within a double's doubt of the saved 16 digits.
  ASSERT_EQ(check.verified.count(*parse_reference("F1")), 1U);
  EXPECT_EQ(check.verified.at(*parse_reference("F1")).digit_count(), 100);
  // Guards the indexing below; the exact count is checked at the end.
  ASSERT_GE(check.issues.size(), 3U);
  EXPECT_EQ(check.issues[0].code, "FORMULA_UNVERIFIED");
  EXPECT_EQ(check.issues[0].field("message"), "Formula range limit");
  EXPECT_EQ(check.issues[1].field("message"), "Invalid arithmetic");
  EXPECT_EQ(check.issues[2].code, "FORMULA_CACHE_STALE");
  EXPECT_EQ(check.issues[2].field("cell"), "G1");
  EXPECT_EQ(check.issues.size(), 3U);
}

TEST(SheetCells, NameCellsInA1Form) {
  for (const char* ref : {"A1", "Z9", "AA10", "XFD1048576", "ZZZ9999999"}) {
    SCOPED_TRACE(ref);
    EXPECT_EQ(coordinate(*parse_reference(ref)), ref);
  }
  EXPECT_EQ(coordinate(*parse_reference("$b$12")), "B12");
  // Among these are four letters, eight digits, row zero, a doubled "$" and a letter after the
  // row.
  for (const char* bad : {"", "1", "A", "AAAA1", "A0", "A$", "$$A1", "A1B", "A10000000"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_reference(bad).has_value());
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
