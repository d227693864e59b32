/*
 * Tests the facts that a page grid request adds to a workbook's JSON text: its format, its byte
 * sizes and an estimate of each sheet's rows. Fixture workbooks are read and pieces of the answer
 * compared as literal text, so the order of members and the form of numbers count too. Two helpers
 * cut the answer at its facts, which lets the cells of two files be compared apart from their
 * sizes. The row estimate is also tested alone, on plain lists of row numbers.
 */
#include "ledvik/import/workbook/page_grid.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/import/testing/workbook_fixtures.hpp"

namespace ledvik::import::workbook {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::workbook_fixture;

// The span only views the text, so the text must outlive the read; the string literals passed here
// do.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Without facts the search gives npos and the whole answer comes back. With them the answer's
// closing brace is cut off as well, since it stands after the facts.
std::string grid_part(const std::string& answer) { return answer.substr(0, answer.find(R"(,"facts":)")); }

// Runs to the end of the answer, so expected texts end with the brace of the whole object too. An
// answer without facts gives an empty string, which a test below relies on.
std::string facts_part(const std::string& answer) {
  const auto at = answer.find(R"("facts":)");
  return at == std::string::npos ? std::string() : answer.substr(at);
}

TEST(PageGridFacts, TheRowEstimateStopsAtTheFirstGapOfMoreThanTwoThousandRows) {
  struct Case {
    std::vector<std::uint32_t> rows;
    std::uint32_t estimate;
  };
  // The step from row 40 to row 2045 is 2,005 rows, so the block at 2045 to 2050 must not raise
  // the estimate above 40.
  std::vector<std::uint32_t> gapped;
  for (std::uint32_t r = 1; r <= 40; ++r) gapped.push_back(r);
  for (std::uint32_t r = 2045; r <= 2050; ++r) gapped.push_back(r);
  for (const Case& c : std::vector<Case>{
           {{}, 0},
           {gapped, 40},
           {{5, 2005, 4005}, 4005},   // steps of exactly 2,000 rows go on
           {{5, 2006}, 5},
           {{3007, 7, 5, 7, 1}, 7},   // any order, repeats allowed
       }) {
    EXPECT_EQ(estimated_last_row(c.rows), c.estimate) << ::testing::PrintToString(c.rows);
  }
}

TEST(PageGridFacts, SheetsGiveTheirPartTheirDeclaredSizeAndTheirRowEstimate) {
  auto answer = read_workbook_page_grid(workbook_fixture("preflight_gapped.xlsx"), PageGridRequest{});
  ASSERT_TRUE(answer) << answer.error();
  // Sizes as `unzip -l` lists them; openpyxl keeps its texts inline, so
  // there is no shared-strings part.
  EXPECT_EQ(facts_part(*answer),
            R"("facts":{"format":"xlsx","sharedStringsBytes":0,"xmlBytes":26987,"sheets":[)"
            R"({"name":"Register","part":"xl/worksheets/sheet1.xml","hidden":false,"partBytes":10345,"rowEstimate":40},)"
            R"({"name":"Notes","part":"xl/worksheets/sheet2.xml","hidden":true,"partBytes":534,"rowEstimate":1},)"
            R"({"name":"Blank","part":"xl/worksheets/sheet3.xml","hidden":false,"partBytes":460,"rowEstimate":1}]}})");
  // Without a limit every row is given, the stray block too.
  EXPECT_NE(answer->find(R"({"row":2050,"column":4,"text":"2050","number":2050.0})"), std::string::npos);

  auto saved = read_workbook_page_grid(workbook_fixture("preflight_gapped_libreoffice.xlsx"), PageGridRequest{});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_NE(saved->find(R"("facts":{"format":"xlsx","sharedStringsBytes":4380,"xmlBytes":32180,"sheets":[)"
                        R"({"name":"Register","part":"xl/worksheets/sheet1.xml","hidden":false,"partBytes":15085,"rowEstimate":40},)"
                        R"({"name":"Notes","part":"xl/worksheets/sheet2.xml","hidden":true,"partBytes":1933,)"),
            std::string::npos)
      << facts_part(*saved);
}

TEST(PageGridFacts, AnXlsAndAnXlsxOfOneRegisterGiveTheSameFirstRows) {
  // The first member lists sheets to leave out, here none; the second is the row limit, which ends
  // each sheet's cells at row 25.
  const PageGridRequest first_25{{}, 25};
  auto xls = read_workbook_page_grid(workbook_fixture("preflight_register.xls"), first_25);
  auto xlsx = read_workbook_page_grid(workbook_fixture("preflight_register.xlsx"), first_25);
  ASSERT_TRUE(xls) << xls.error();
  ASSERT_TRUE(xlsx) << xlsx.error();
  EXPECT_EQ(grid_part(*xls), grid_part(*xlsx));
  EXPECT_NE(xlsx->find(R"({"row":25,"column":5,"text":"240","number":240.0})"), std::string::npos) << *xlsx;
  EXPECT_NE(xlsx->find(R"({"row":2,"column":3,"text":"2020-02-02","number":43863.0})"), std::string::npos) << *xlsx;
  EXPECT_EQ(xlsx->find(R"({"row":26,)"), std::string::npos);
  // The xls has no package: no parts, no sizes, and rows counted within the limit.
  EXPECT_EQ(facts_part(*xls),
            R"("facts":{"format":"xls","sharedStringsBytes":0,"xmlBytes":0,"sheets":[)"
            R"({"name":"Computers","part":"","hidden":false,"partBytes":0,"rowEstimate":25},)"
            R"({"name":"Summary","part":"","hidden":false,"partBytes":0,"rowEstimate":1}]}})");
  // The xlsx estimate is 60 although the limit is 25: here the limit cuts the cells but not the
  // estimate, unlike the xls above, whose estimate is 25.
  EXPECT_NE(facts_part(*xlsx).find(R"({"name":"Computers","part":"xl/worksheets/sheet1.xml","hidden":false,"partBytes":14297,"rowEstimate":60})"),
            std::string::npos)
      << facts_part(*xlsx);
}

TEST(PageGridFacts, ALeftOutSheetKeepsItsFactsButGivesNoCells) {
  auto answer = read_workbook_page_grid(workbook_fixture("preflight_register.xlsx"), PageGridRequest{{"Summary"}, {}});
  ASSERT_TRUE(answer) << answer.error();
  // The name must be matched together with the cells member after it, because the facts still hold
  // the name, followed there by the part.
  EXPECT_EQ(answer->find(R"("name":"Summary","cells")"), std::string::npos) << *answer;
  EXPECT_NE(answer->find(R"({"sheets":[{"name":"Computers","cells":[)"), std::string::npos);
  // With no row limit the sheet that stays is given down to its row 60.
  EXPECT_NE(answer->find(R"({"row":60,"column":1,"text":"FA059","number":null})"), std::string::npos);
  EXPECT_NE(facts_part(*answer).find(R"({"name":"Summary","part":"xl/worksheets/sheet2.xml")"), std::string::npos);
  // The loan book's reading stays as it was: every sheet, no facts.
  auto plain = read_workbook_page_grid(workbook_fixture("preflight_register.xlsx"));
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(facts_part(*plain), "");
  EXPECT_NE(plain->find(R"({"name":"Summary","cells":[{"row":1,"column":1,"text":"Total","number":null})"), std::string::npos);
}

TEST(PageGridFacts, ARefusalIsTheReadersSentence) {
  auto answer = read_workbook_page_grid(as_bytes("not a workbook"), PageGridRequest{{}, 25});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), workbook_refusal_message(WorkbookRefusal::unsupported));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import::workbook
