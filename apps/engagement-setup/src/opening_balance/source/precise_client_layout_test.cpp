/*
 * Runs check_precise_client_layout on small client exports written as JSON text and turned into
 * records by the fixtures. Builders write one row of a given kind, with cell values and stored
 * values passed separately where a case needs them to disagree. Most tests hold a table of cases,
 * each with a name shown on failure and the expected answer. Within a table the selection usually
 * stays fixed while the rows change; the last test does the reverse.
 */
#include "opening_balance/source/precise_client_layout.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "opening_balance/source/layout_fixtures.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace f = fixtures;

// A client export: code in A, name in B, the signed balance in C, headed on row 4.
const std::string kClient = R"({"role":"clientOpeningComparatives","provider":"client",
  "sheetName":"TB","balanceDate":"2024-02-28","reportDate":null,"headerRow":4,"firstDataRow":5,
  "codeColumn":1,"descriptionColumn":2,"combinedColumn":null,"signedBalanceColumn":3,
  "debitColumn":null,"creditColumn":null,"blankAsZero":false,"dashAsZero":false,"confirmed":true})";

// Built on first use and then shared by the tests. The headings stand on row 4, the selection's
// header row, and stop at column C, which leaves column 5 unheaded for the last test.
const std::vector<SourceCell>& header() {
  static const auto cells =
      f::cells({f::text("A4", "Account"), f::text("B4", "Description"), f::text("C4", "Balance")});
  return cells;
}

// `number` becomes both the raw and the shown cell value, `amount` the stored one. Two different
// texts make the row contradict its cell, as 12.345 against 12.35.
std::string account(int n, const std::string& code, const std::string& name, const std::string& number,
                    const std::string& amount) {
  const std::string r = std::to_string(n);
  return f::row(n, {f::text("A" + r, code), f::text("B" + r, name), f::number("C" + r, number, number)}, code,
                name, amount, "accepted");
}

// An uncoded row excluded with one issue; `number` empty for no amount cell.
std::string uncoded(int n, const std::string& name, const std::string& number, const std::string& issue,
                    const std::string& disposition = "excluded") {
  const std::string r = std::to_string(n);
  std::vector<std::string> cells;
  // An empty name leaves out the B cell and stores an empty description; the check reads a missing
  // cell as empty text, so the two still agree.
  if (!name.empty()) cells.push_back(f::text("B" + r, name));
  if (!number.empty()) cells.push_back(f::number("C" + r, number, number));
  return f::row(n, cells, "null", name, "null", disposition, "[\"" + issue + "\"]");
}

// Without `number` the row holds a code and a name alone, the shape the check demands of an empty
// parent; passing even "0" adds an amount cell.
std::string parent(int n, const std::string& code, const std::string& name, const std::string& number = "") {
  const std::string r = std::to_string(n);
  std::vector<std::string> cells = {f::text("A" + r, code), f::text("B" + r, name)};
  if (!number.empty()) cells.push_back(f::number("C" + r, number, number));
  return f::row(n, cells, code, name, "null", "excluded", R"(["CORROBORATED_EMPTY_PARENT"])");
}

constexpr const char* kSummary = "CORROBORATED_REPEATED_PROFIT_SUMMARY";

// Row 2 lies above the first data row, 5. Its code cell reads "Printed" while the stored code is
// null, so without the policy the comparison with the cells refuses it. With a policy the row is
// skipped before that comparison; a default BlankPolicy is enough, since the check asks only
// whether one is present.
TEST(PreciseClientLayout, PreambleRowsNeedTheBlankPolicy) {
  const std::vector<std::string> rows = {
      f::row(2, {f::text("A2", "Printed"), f::number("C2", "2024", "2024")}, "null", "", "null", "excluded",
             R"(["PREAMBLE_NUMERIC"])"),
      account(5, "1000", "Bank", "100.5", "100.5")};
  ImportSelection selection = f::selection(kClient);
  EXPECT_FALSE(check_precise_client_layout(selection, header(), f::rows(rows)));
  selection.recognized_blank_policy = BlankPolicy{};
  EXPECT_TRUE(check_precise_client_layout(selection, header(), f::rows(rows)));
}

// The accepted rows above must add up to the summary: 100.5 - 20.25 = 80.25. In the unresolved
// case the summary shows 100.5, the total of the one accepted row, so the refusal comes from the
// unresolved row and not from a wrong amount. In the last case the rows are neighbours in the list
// but jump from sheet row 8 to 10.
TEST(PreciseClientLayout, RepeatedProfitSummaries) {
  const std::string bank = account(5, "1000", "Bank", "100.5", "100.5");
  const std::string loan = account(6, "2000", "Loan", "-20.25", "-20.25");
  const struct {
    const char* name;
    std::vector<std::string> rows;
    bool passes;
  } cases[] = {
      {"net profit equal to the rows above",
       {bank, loan, uncoded(7, "Net profit", "80.25", kSummary), uncoded(8, "", "0", kSummary),
        uncoded(9, "Net profit", "80.25", kSummary)},
       true},
      {"nett loss in capitals",
       {account(5, "1000", "Bank", "-3", "-3"), uncoded(6, "NETT LOSS", "-3", kSummary),
        uncoded(7, "", "0", kSummary), uncoded(8, "Nett loss", "-3", kSummary)},
       true},
      {"another amount",
       {bank, loan, uncoded(7, "Net profit", "80.26", kSummary), uncoded(8, "", "0", kSummary),
        uncoded(9, "Net profit", "80.26", kSummary)},
       false},
      {"the middle row not zero",
       {bank, loan, uncoded(7, "Net profit", "80.25", kSummary), uncoded(8, "", "1", kSummary),
        uncoded(9, "Net profit", "80.25", kSummary)},
       false},
      {"an unresolved row above",
       {bank, f::row(6, {f::text("B6", "Loan"), f::number("C6", "-20.25", "-20.25")}, "null", "Loan", "null",
                     "unresolved"),
        uncoded(7, "Net profit", "100.5", kSummary), uncoded(8, "", "0", kSummary),
        uncoded(9, "Net profit", "100.5", kSummary)},
       false},
      {"Net  Profit with two spaces",
       {bank, loan, uncoded(7, "Net  Profit", "80.25", kSummary), uncoded(8, "", "0", kSummary),
        uncoded(9, "Net  Profit", "80.25", kSummary)},
       false},
      {"rows not consecutive",
       {bank, loan, uncoded(7, "Net profit", "80.25", kSummary), uncoded(8, "", "0", kSummary),
        uncoded(10, "Net profit", "80.25", kSummary)},
       false},
  };
  const ImportSelection selection = f::selection(kClient);
  for (const auto& c : cases) {
    EXPECT_EQ(check_precise_client_layout(selection, header(), f::rows(c.rows)), c.passes) << c.name;
  }
}

// The children of 4100/000 must begin with "4100/" and stand further down. The plain "4100" is
// refused for lacking "/000" although 4100/010 follows it.
TEST(PreciseClientLayout, EmptyParents) {
  const struct {
    const char* name;
    std::vector<std::string> rows;
    bool passes;
  } cases[] = {
      {"4100/000 with 4100/010",
       {parent(5, "4100/000", "Sales"), account(6, "4100/010", "Retail sales", "-50", "-50")}, true},
      {"4100/000 with only 4200/010",
       {parent(5, "4100/000", "Sales"), account(6, "4200/010", "Retail sales", "-50", "-50")}, false},
      {"4100/000 with a number",
       {parent(5, "4100/000", "Sales", "0"), account(6, "4100/010", "Retail sales", "-50", "-50")}, false},
      {"the child before the parent",
       {account(5, "4100/010", "Retail sales", "-50", "-50"), parent(6, "4100/000", "Sales")}, false},
      {"a parent code without /000",
       {parent(5, "4100", "Sales"), account(6, "4100/010", "Retail sales", "-50", "-50")}, false},
  };
  const ImportSelection selection = f::selection(kClient);
  for (const auto& c : cases) {
    EXPECT_EQ(check_precise_client_layout(selection, header(), f::rows(c.rows)), c.passes) << c.name;
  }
}

TEST(PreciseClientLayout, RowsAgreeWithTheirCells) {
  // The reason is not blank and the "after" disposition equals the row's own, so the check takes
  // the hand decision before it would compare code 1001 with the cell's 1000.
  const std::string edited_correction =
      R"(,"corrections":[{"revision":1,"reason":"Code changed in the ledger","before":{"accountCode":"1000",)"
      R"("description":"Bank","amount":"12.5","issues":[],"disposition":"accepted"},"after":{"accountCode":"1001",)"
      R"("description":"Bank","amount":"12.5","issues":[],"disposition":"accepted"}}])";
  const auto edited = [](const std::string& more) {
    return f::row(5, {f::text("A5", "1000"), f::text("B5", "Bank"), f::number("C5", "12.5", "12.50")}, "1001",
                  "Bank", "12.5", "accepted", "[]", more);
  };
  // In the description case, 20 is the exact length of the replaced member, so the stored text
  // becomes "Cash" while cell B5 still reads "Bank". Parentheses around an amount read as a minus
  // sign. In the last case the cells agree, so the refusal comes from the disposition alone.
  const struct {
    const char* name;
    std::string row;
    bool passes;
  } cases[] = {
      {"all decimals stored", account(5, "1000", "Bank", "12.345", "12.345"), true},
      {"fewer decimals stored", account(5, "1000", "Bank", "12.345", "12.35"), false},
      {"twelve decimals from text",
       f::row(5, {f::text("A5", "1000"), f::text("B5", "Bank"), f::text("C5", "(0.000000000001)")}, "1000",
              "Bank", "-0.000000000001", "accepted"),
       true},
      {"another description", account(5, "1000", "Bank", "1", "1").replace(
                                  account(5, "1000", "Bank", "1", "1").find(R"("description":"Bank")"),
                                  20, R"("description":"Cash")"),
       false},
      {"an edited code without a correction", edited(""), false},
      {"an edited code with a reasoned correction", edited(edited_correction), true},
      {"an unknown disposition", f::row(5, {f::text("A5", "1000")}, "1000", "", "null", "retainedZero"), false},
  };
  const ImportSelection selection = f::selection(kClient);
  for (const auto& c : cases) {
    EXPECT_EQ(check_precise_client_layout(selection, header(), f::rows({c.row})), c.passes) << c.name;
  }
  // A name-only row takes its code from the identity.
  ImportSelection named = selection;
  // There is no A5 cell, so the code read from the column is empty. The identity supplies
  // PETTY-CASH for row 5; under the plain selection the same row contradicts its stored code.
  named.name_only_identity = NameIdentity{1, "sourceNameOnly", "stableNameOnlyV1", "", {{5, "Petty cash", "PETTY-CASH"}}};
  const auto name_only = f::rows({f::row(5, {f::text("B5", "Petty cash"), f::number("C5", "3", "3")}, "PETTY-CASH",
                                         "Petty cash", "3", "accepted")});
  EXPECT_TRUE(check_precise_client_layout(named, header(), name_only));
  EXPECT_FALSE(check_precise_client_layout(selection, header(), name_only));
}

// The single row agrees with its cells throughout, so a refusal in the table comes from the
// changed selection. In the closing check both rows agree with their cells, and it is the order 6
// before 5 that is refused.
TEST(PreciseClientLayout, LayoutAsAWhole) {
  using Change = std::function<void(ImportSelection&)>;
  const struct {
    const char* name;
    Change change;
    bool passes;
  } cases[] = {
      {"as exported", [](ImportSelection&) {}, true},
      {"a combined column", [](ImportSelection& s) { s.combined_column = 4; }, false},
      {"dashes read as zero", [](ImportSelection& s) { s.dash_as_zero = true; }, false},
      {"another provider", [](ImportSelection& s) { s.provider = "caseware"; }, false},
      {"no signed column",
       [](ImportSelection& s) {
         s.signed_balance_column.reset();
         s.debit_column = 3;
         s.credit_column = 4;
       },
       false},
      {"an unheaded signed column", [](ImportSelection& s) { s.signed_balance_column = 5; }, false},
  };
  const auto rows = f::rows({account(5, "1000", "Bank", "1", "1")});
  for (const auto& c : cases) {
    ImportSelection selection = f::selection(kClient);
    c.change(selection);
    EXPECT_EQ(check_precise_client_layout(selection, header(), rows), c.passes) << c.name;
  }
  // Rows must be stored in ascending order.
  EXPECT_FALSE(check_precise_client_layout(
      f::selection(kClient), header(),
      f::rows({account(6, "1000", "Bank", "1", "1"), account(5, "2000", "Loan", "1", "1")})));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
