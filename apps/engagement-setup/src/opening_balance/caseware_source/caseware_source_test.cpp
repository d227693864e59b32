/*
 * Checks the CaseWare re-check by changing one thing at a time in a small trial balance that
 * agrees. Each case starts from a fresh fixture, replaces lines by their source row number, and
 * passes the rows read from it to verify_caseware_source with a context, a selection and header
 * cells. A change to an amount usually has to be carried into the group lines above it and the
 * profit line, or the case would be refused for another reason than the one it tests. Larger
 * layouts, such as moved groups and empty hierarchies, have their own builders.
 */
#include "opening_balance/caseware_source/caseware_source.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "opening_balance/caseware_source/caseware_fixtures.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace f = fixtures;

// The defaults are the set that agrees with the plain fixture, so a test names only the argument
// it changes.
bool verify(const f::Caseware& tb, const CasewarePrecisionContext& context = f::caseware_context(),
            const std::string& selection_json = f::kCasewareSelection,
            const std::vector<SourceCell>& header = f::caseware_header()) {
  return verify_caseware_source(context, f::selection(selection_json), header, tb.read());
}

// Only the first match is replaced. A text that is not found makes std::string::replace throw, so
// a case cannot pass by accident on unchanged JSON.
std::string with(std::string json, const std::string& from, const std::string& to) {
  json.replace(json.find(from), from.size(), to);
  return json;
}

TEST(CasewareSource, TheFixtureAgreesAndItsPreconditionsHold) {
  const f::Caseware tb;
  EXPECT_TRUE(verify(tb));
  CasewarePrecisionContext old_rules = f::caseware_context();
  // The rows stay as they were, so this refusal comes from the version number in the context
  // alone.
  old_rules.nested_display_subtotal_version = 2;
  EXPECT_FALSE(verify(tb, old_rules));
  EXPECT_FALSE(verify(tb, f::caseware_context(),
                      with(f::kCasewareSelection, R"("signedBalanceColumn":5)", R"("signedBalanceColumn":null)")));
  // A Rep column that states another date than the balance date.
  EXPECT_FALSE(verify(tb, f::caseware_context(),
                      with(f::kCasewareSelection, R"("reportDate":"2024-02-29")", R"("reportDate":"2024-03-31")")));
}

TEST(CasewareSource, TheProfitLineIsOneLineReadWithoutRegardToCase) {
  const struct {
    std::string caption;
    bool twice;
    bool agrees;
  } cases[] = {{"Net Income (Loss)", false, true},
               {"NET INCOME (LOSS)", false, true},
               {"Net  Income (Loss)", false, false},  // two spaces: an excluded line with an amount
               {"Net Income (Loss)", true, false}};    // two such lines: no profit line at all
  for (const auto& c : cases) {
    f::Caseware tb;
    // The amount is 350 for group 1 less 80 for group 2, which is 270. It stays right in all
    // cases, so only the caption and the number of such lines decide.
    tb.lines[16] = f::row(16, {f::text("A16", c.caption), f::number("E16", "270", "270.00")}, "null", c.caption,
                          "270", "excluded");
    if (c.twice) {
      tb.lines[17] = f::row(17, {f::text("A17", c.caption), f::number("E17", "270", "270.00")}, "null", c.caption,
                            "270", "excluded");
    }
    EXPECT_EQ(verify(tb), c.agrees) << c.caption << (c.twice ? " twice" : "");
  }
}

TEST(CasewareSource, RowsStoredOutOfSourceOrderAreRefused) {
  const f::Caseware tb;
  std::vector<SourceRow> rows = tb.read();
  // Pins the position before the swap: the rows start at source row 4 without a gap, so index 7 is
  // row 11. The swap leaves the contents of both rows alone and changes only their order.
  ASSERT_EQ(rows[7].source_row_number, 11u);
  std::swap(rows[7], rows[8]);  // row 12 before row 11
  EXPECT_FALSE(verify_caseware_source(f::caseware_context(), f::selection(f::kCasewareSelection),
                                      f::caseware_header(), rows));
}

TEST(CasewareSource, GroupCodesSetTheSections) {
  // Row 8 replaced by an unresolved bold line; what groups 1 and 1.1 must
  // then hold to reconcile shows where their sections end.
  const struct {
    std::string caption;
    std::string group1;
    std::string group11;
    bool agrees;
  } cases[] = {
      {"1234567 Assets", "150", "150", true},  // seven digits: no code, closes every section
      {"1234567 Assets", "350", "150", false},
      {"1..2 Assets", "150", "150", true},  // no code either
      {"1.2.3 Receivables", "350", "350", true},  // depth 3: inside 1.1
      {"1.2.3 Receivables", "350", "150", false},
  };
  for (const auto& c : cases) {
    f::Caseware tb;
    // The accounts above row 8 come to 150 and row 9 adds 200. A group that ends at row 8 must
    // therefore state 150, and one that runs on past it 350.
    tb.lines[4] = f::group_line(4, "1 Assets", c.group1, c.group1, c.group1 + ".00");
    tb.lines[5] = f::group_line(5, "1.1 Current assets", c.group11, c.group11, c.group11 + ".00");
    tb.lines[8] = f::group_line(8, c.caption, "null", "", "", "unresolved");
    EXPECT_EQ(verify(tb), c.agrees) << c.caption << " " << c.group1 << " " << c.group11;
  }
}

TEST(CasewareSource, ManualAndLateBoldLinesAreNoGroupLines) {
  // A bold line inside 1.1 that the user decided by hand is a detail row, so
  // 1.1 holds what lies below it; as a group line it would close 1 and 1.1.
  const std::string corrected =
      R"(,"confidence":"CONF","corrections":[{"revision":1,"reason":"Not a group","before":{"accountCode":null,)"
      R"("description":"3 Other","amount":null,"issues":[],"disposition":"unresolved"},"after":{"accountCode":null,)"
      R"("description":"3 Other","amount":null,"issues":[],"disposition":"excluded","confidence":"CONF"}}])";
  for (const auto& [confidence, agrees] : {std::pair{"manual", true}, std::pair{"high", false}}) {
    f::Caseware tb;
    // The 350 is right only if 1.1 runs past row 8 and takes in the 200 of row 9. With "high" the
    // bold line counts as group 3, 1.1 ends at 150 and the check refuses.
    tb.lines[5] = f::group_line(5, "1.1 Current assets", "350", "350", "350.00");
    std::string more = corrected;
    // The confidence stands both on the row and in the state after the correction, and the two are
    // filled alike. The loop ends because neither replacement contains CONF.
    for (std::size_t at; (at = more.find("CONF")) != std::string::npos;) more.replace(at, 4, confidence);
    tb.lines[8] = f::row(8, {f::bold_text("A8", "3 Other")}, "null", "3 Other", "null", "excluded", "[]", more);
    EXPECT_EQ(verify(tb), agrees) << confidence;
  }
  // Before the first data row a bold line is a preamble line, whatever it holds.
  f::Caseware off;
  // The wrong 999 shows whether row 4 is tested as a group. It is refused as a data row and
  // ignored once the data starts at row 5.
  off.lines[4] = f::group_line(4, "1 Assets", "999", "999", "999.00");
  EXPECT_FALSE(verify(off));
  EXPECT_TRUE(verify(off, f::caseware_context(), with(f::kCasewareSelection, R"("firstDataRow":4)", R"("firstDataRow":5)")));
  // After the profit line a bold caption is an ordinary line without figures.
  f::Caseware tb;
  tb.lines[17] = f::row(17, {f::bold_text("A17", "3 Memo")}, "null", "3 Memo", "null", "excluded");
  EXPECT_TRUE(verify(tb));
}

TEST(CasewareSource, AGroupThatReconcilesIsAnExcludedControl) {
  CasewarePrecisionContext retaining = f::caseware_context();
  // With this version set, an unset one cannot be the reason why retainedZero is refused; the
  // group's own reconciling is.
  retaining.retained_zero_version = 1;
  for (const auto& [disposition, agrees] :
       {std::pair{"excluded", true}, std::pair{"accepted", false}, std::pair{"retainedZero", false}}) {
    f::Caseware tb;
    tb.lines[11] = f::group_line(11, "2 Liabilities", "-80", "-80", "(80.00)", disposition);
    EXPECT_EQ(verify(tb, retaining), agrees) << disposition;
  }
}

// Group 2 and 2.1 show their subtotal; their cell's raw value is within a few
// units in the last place of the members' sum, so it reads as no amount.
f::Caseware displayed_subtotal(const std::string& signed_cell_12) {
  f::Caseware tb;
  // The members add up to -1234.567 + 0.005 = -1234.562. The raw value is 5e-13 away from that,
  // about two steps of a binary64 number of this size, and the shown text has two decimals.
  const std::string shown = R"(,"raw":-1234.5620000000005,"cellType":"n")";
  tb.lines[11] = f::row(11, {f::bold_text("A11", "2 Liabilities"), f::cell("E11", "(1,234.56)", shown)}, "null",
                        "2 Liabilities", "null", "excluded");
  // The inner group's signed cell comes from the caller, while the outer group keeps a good one,
  // so a refusal points to the cell in E12.
  tb.lines[12] = f::row(12, {f::bold_text("A12", "2.1 Creditors"), signed_cell_12}, "null", "2.1 Creditors", "null",
                        "excluded");
  tb.lines[13] = f::account_line(13, "2000 Trade creditors", "2000", "Trade creditors", "-1234.567");
  tb.lines[14] = f::account_line(14, "2100 Accruals", "2100", "Accruals", "0.005");
  // The profit line uses the exact sum of the accounts, 350 - 1234.562 = -884.562, and not the
  // rounded figure shown by the groups.
  tb.lines[16] = f::row(16, {f::text("A16", "Net Income (Loss)"), f::number("E16", "-884.562", "(884.56)")}, "null",
                        "Net Income (Loss)", "-884.562", "excluded");
  return tb;
}

// The extra properties are appended straight after the last one, so a non-empty text must begin
// with a comma.
std::string signed_shown(const std::string& formatted, const std::string& more = "") {
  return R"({"address":"E12","rowNumber":12,"columnNumber":5,"formatted":")" + formatted +
         R"(","raw":-1234.5620000000005,"cellType":"n")" + more + "}";
}

TEST(CasewareSource, TheDisplaySubtotalTest) {
  // Parentheses and a minus sign both count as negative. The text must be the raw value rounded to
  // two decimals, so one cent off is refused even though it looks close. A formula over cells of
  // the sheet is accepted with a cached value, but not without one, and a reference into another
  // workbook is refused.
  const struct {
    std::string cell;
    bool agrees;
  } cases[] = {
      {signed_shown("(1,234.56)", R"(,"hasCachedValue":true)"), true},
      {signed_shown("-1,234.56", R"(,"hasCachedValue":true)"), true},
      {signed_shown("(1,234.6)", R"(,"hasCachedValue":true)"), false},   // one decimal
      {signed_shown("(1,23.56)", R"(,"hasCachedValue":true)"), false},   // bad grouping
      {signed_shown("(1,234.57)", R"(,"hasCachedValue":true)"), false},  // another value
      {signed_shown("(1,234.56)", R"x(,"formula":"SUM(E13:E14)","hasCachedValue":true)x"), true},
      {signed_shown("(1,234.56)", R"x(,"formula":"SUM(E13:E14)","hasCachedValue":false)x"), false},
      {signed_shown("(1,234.56)", R"x(,"formula":"[Book2]Sheet1!A1","hasCachedValue":true)x"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(verify(displayed_subtotal(c.cell)), c.agrees) << c.cell;
}

// Group 1.3 printed inside group 2, its account counting for group 1.
f::Caseware moved_group(const std::string& group2) {
  f::Caseware tb;
  // Group 1 counts 1.3 although it is printed further down: 350 + 30 = 380.
  tb.lines[4] = f::group_line(4, "1 Assets", "380", "380", "380.00");
  // As printed, group 2 would hold -80 + 30 = -50. With the 30 counted for group 1 it holds -80,
  // so the figure passed in tells the two readings apart.
  tb.lines[11] = f::group_line(11, "2 Liabilities", group2, group2, group2);
  tb.lines[14] = f::group_line(14, "1.3 Intangibles", "30", "30", "30.00");
  tb.lines[15] = f::account_line(15, "1300 Software", "1300", "Software", "30");
  // The extra group pushes the profit line from row 16 to row 17, and its amount becomes 380 - 80
  // = 300.
  tb.lines[17] = f::row(17, {f::text("A17", "Net Income (Loss)"), f::number("E17", "300", "300.00")}, "null",
                        "Net Income (Loss)", "300", "excluded");
  // Row 16 held the profit line in the fixture. It has to be overwritten, or there would be two
  // such lines and so no profit line.
  tb.lines[16] = f::note_line(16, "Annotation");
  return tb;
}

TEST(CasewareSource, ADisplayMoveCountsAGroupForItsOwner) {
  EXPECT_TRUE(verify(moved_group("-80")));
  // Group 2 reconciles only without the move, so no membership is moved at
  // all and group 1 lacks the 30.
  EXPECT_FALSE(verify(moved_group("-50")));
}

TEST(CasewareSource, ReportingColumnsAreComparedWhenStated) {
  const f::Caseware tb;
  // The stated list has to give the columns in order, so {6, 5} is refused. An empty list states
  // nothing and is accepted.
  EXPECT_TRUE(verify(tb, f::caseware_context({5, 6})));
  EXPECT_FALSE(verify(tb, f::caseware_context({6, 5})));
  EXPECT_TRUE(verify(tb, f::caseware_context({})));
  for (const auto& [heading, reporting] : {std::pair{"Report", false}, std::pair{"Rep.", false},
                                           std::pair{"Rep 3/24", true}}) {
    std::vector<SourceCell> header = f::caseware_header();
    // Index 6 is column 7. Each heading is tried with column 7 in the list and without it, and
    // exactly one of the two must agree, which shows how the heading was read.
    header[6].formatted = heading;
    EXPECT_EQ(verify(tb, f::caseware_context({5, 6, 7}), f::kCasewareSelection, header), reporting) << heading;
    EXPECT_EQ(verify(tb, f::caseware_context({5, 6}), f::kCasewareSelection, header), !reporting) << heading;
  }
}

// 1.2 and 1.2.1 have no accounts and show zero in both reporting columns;
// 1.1 (with 1.1.1 and 1.1.2) and 1.3 prove the codes above them.
f::Caseware empty_hierarchy() {
  f::Caseware tb;
  // The fixture is emptied first so that none of its lines are left between the new ones. The new
  // sums are 100 + 50 = 150 for 1.1, 150 + 0 + 200 = 350 for group 1, and 350 - 80 = 270 for the
  // profit.
  tb.lines.clear();
  tb.lines[4] = f::group_line(4, "1 Assets", "350", "350", "350.00");
  tb.lines[5] = f::group_line(5, "1.1 Current assets", "150", "150", "150.00");
  tb.lines[6] = f::group_line(6, "1.1.1 Cash", "100", "100", "100.00");
  tb.lines[7] = f::account_line(7, "1000 Bank", "1000", "Bank", "100");
  tb.lines[8] = f::group_line(8, "1.1.2 Receivables", "50", "50", "50.00");
  tb.lines[9] = f::account_line(9, "1100 Debtors", "1100", "Debtors", "50");
  tb.lines[10] = f::group_line(10, "1.2 Other assets", "0", "0", "0.00");
  tb.lines[11] = f::group_line(11, "1.2.1 Deposits", "0", "0", "0.00");
  tb.lines[12] = f::group_line(12, "1.3 Fixed assets", "200", "200", "200.00");
  tb.lines[13] = f::account_line(13, "1500 Equipment", "1500", "Equipment", "200");
  tb.lines[14] = f::group_line(14, "2 Liabilities", "-80", "-80", "(80.00)");
  tb.lines[15] = f::account_line(15, "2000 Trade creditors", "2000", "Trade creditors", "-80");
  tb.lines[16] = f::row(16, {f::text("A16", "Net Income (Loss)"), f::number("E16", "270", "270.00")}, "null",
                        "Net Income (Loss)", "270", "excluded");
  return tb;
}

TEST(CasewareSource, AnEmptyHierarchyNeedsTwoReportingColumns) {
  EXPECT_TRUE(verify(empty_hierarchy(), f::caseware_context({5, 6})));
  std::vector<SourceCell> one_column = f::caseware_header();
  // Index 5 is column 6, which no longer counts as a reporting column under this heading. The
  // context lists column 5 alone to match, so the refusal is due to having one column and not to a
  // wrong list.
  one_column[5].formatted = "Prior";
  EXPECT_FALSE(verify(empty_hierarchy(), f::caseware_context({5}), f::kCasewareSelection, one_column));
  // A deeper line that does not show zero spoils the proof.
  f::Caseware spoiled = empty_hierarchy();
  // The signed column still shows zero and the stored amount is 0; only the 4.00 in the second
  // reporting column breaks the proof.
  spoiled.lines[11] = f::row(11, {f::bold_text("A11", "1.2.1 Deposits"), f::number("E11", "0", "0.00"),
                                  f::number("F11", "4", "4.00")},
                             "null", "1.2.1 Deposits", "0", "excluded");
  EXPECT_FALSE(verify(spoiled));
}

TEST(CasewareSource, AcceptedRowsSplitTheirCombinedText) {
  // A code may be digits, or letters followed by a number, which then belongs to the code: AUD 123
  // and not AUD. Three capitals pass as a code here, while TOTAL is refused and a single word
  // leaves nothing to split.
  const struct {
    std::string caption;
    std::string code;
    std::string description;
    bool agrees;
  } cases[] = {
      {"1500 Equipment", "1500", "Equipment", true},
      {"1500 Equipment", "1500 Equipment", "", false},
      {"1500 Equipment", "1500", "Plant", false},
      {"AUD 123 Audit fees", "AUD 123", "Audit fees", true},
      {"AUD 123 Audit fees", "AUD", "123 Audit fees", false},
      {"ABC Consulting", "ABC", "Consulting", true},
      {"TOTAL Assets", "TOTAL", "Assets", false},
      {"Equipment", "Equipment", "", false},
  };
  for (const auto& c : cases) {
    f::Caseware tb;
    // The amount stays 200, so the group sums hold and only the split of the text is judged.
    tb.lines[9] = f::account_line(9, c.caption, c.code, c.description, "200");
    EXPECT_EQ(verify(tb), c.agrees) << c.caption << " as " << c.code;
  }
  // A code of four or more capitals stands under a dotted group when another
  // accepted code begins with its letters and a digit.
  for (const auto& [other, agrees] : {std::pair{"CA100", true}, std::pair{"1100", false}}) {
    // CA100 starts with the first two letters of CASH and then a digit, which supports CASH as a
    // code; 1100 gives no such support.
    f::Caseware tb;
    tb.lines[7] = f::account_line(7, std::string(other) + " Debtors", other, "Debtors", "50");
    tb.lines[9] = f::account_line(9, "CASH Equipment", "CASH", "Equipment", "200");
    EXPECT_EQ(verify(tb), agrees) << other;
  }
  f::Caseware wrong_amount;
  // The stored amount is still 200, so the sums reconcile. The refusal comes from comparing it
  // with the 201 in the cell.
  wrong_amount.lines[9] = f::row(9, {f::text("A9", "1500 Equipment"), f::number("E9", "201", "201")}, "1500",
                                 "Equipment", "200", "accepted");
  EXPECT_FALSE(verify(wrong_amount));
}

TEST(CasewareSource, ReportMetadataCarriesNoFigures) {
  const std::string blank_as_zero =
      with(f::kCasewareSelection, R"("blankAsZero":false)", R"("blankAsZero":true)");
  EXPECT_TRUE(verify(f::Caseware{}));
  EXPECT_FALSE(verify(f::Caseware{}, f::caseware_context(), blank_as_zero));  // a signed value of zero
  f::Caseware figure;
  // The figure stands in column 6, not in the signed column, and still keeps the line from passing
  // as report metadata.
  figure.lines[14] = f::row(14, {f::text("A14", "Printed 01/03/2024 10:15"), f::number("F14", "500", "500.00")},
                            "null", "Printed", "null", "excluded");
  EXPECT_FALSE(verify(figure));
  // The repeated header passes with blank as zero too: it repeats the header texts.
  f::Caseware no_notes;
  // Without these two lines no row is left whose blank signed cell would be read as zero. The gap
  // in the row numbers does no harm, since rows need only be in order.
  no_notes.lines.erase(14);
  no_notes.lines.erase(15);
  EXPECT_TRUE(verify(no_notes, f::caseware_context(), blank_as_zero));
}

TEST(CasewareSource, RowsAfterTheProfitLineHoldNoFigures) {
  f::Caseware tb;
  tb.lines[17] = f::note_line(17, "Prepared by the engagement partner");
  EXPECT_TRUE(verify(tb));
  // Column 3 is neither the signed column nor a reporting one, yet a figure there is enough to
  // refuse a row below the profit line.
  tb.lines[17] = f::row(17, {f::text("A17", "Check"), f::number("C17", "1", "1")}, "null", "Check", "null",
                        "excluded");
  EXPECT_FALSE(verify(tb));
}

TEST(CasewareSource, AReasonedCorrectionAgreesAlone) {
  // An excluded row with an amount needs a correction with a reason. The state after the
  // correction repeats the stored row, so only the reason differs between the two calls, and one
  // made of spaces counts as none.
  const auto misposted = [](const std::string& reason) {
    return f::row(10, {f::text("A10", "Misposted line"), f::number("E10", "5", "5")}, "null", "Misposted line", "5",
                  "excluded", "[]",
                  R"(,"corrections":[{"revision":1,"reason":")" + reason +
                      R"(","before":{"accountCode":null,"description":"Misposted line","amount":"5","issues":[],)"
                      R"("disposition":"unresolved"},"after":{"accountCode":null,"description":"Misposted line",)"
                      R"("amount":"5","issues":[],"disposition":"excluded"}}])");
  };
  f::Caseware tb;
  tb.lines[10] = misposted("Misposted");
  EXPECT_TRUE(verify(tb));
  tb.lines[10] = misposted("  ");
  EXPECT_FALSE(verify(tb));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
