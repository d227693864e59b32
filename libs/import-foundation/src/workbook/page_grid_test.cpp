#include "ledvik/import/workbook/page_grid.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/testing/workbook_fixtures.hpp"

namespace ledvik::import::workbook {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::workbook_fixture;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PageGrid, AnXlsAndItsXlsxSaveGiveTheSameCells) {
  auto xls = read_workbook_page_grid(workbook_fixture("libreoffice_ledger.xls"));
  auto xlsx = read_workbook_page_grid(workbook_fixture("libreoffice_ledger.xlsx"));
  ASSERT_TRUE(xls) << xls.error();
  ASSERT_TRUE(xlsx) << xlsx.error();
  // The same cells, but for the one number LibreOffice wrote to the xlsx
  // with 15 significant digits where the xls keeps the whole double.
  auto same = [](std::string grid) {
    const std::string xls_form = R"("text":"2468.1949999999997","number":2468.1949999999997)";
    const auto at = grid.find(xls_form);
    if (at != std::string::npos) grid.replace(at, xls_form.size(), R"("text":"2468.195","number":2468.195)");
    return grid;
  };
  EXPECT_EQ(same(*xls), *xlsx);
  EXPECT_NE(xls->find(R"({"row":8,"column":5,"text":"0.0000001","number":1e-7})"), std::string::npos);
  // A date as YYYY-MM-DD with its serial, a number its stored text, a text
  // as written, a boolean as TRUE, a date with a time of day.
  for (const char* cell : {
           R"({"row":1,"column":1,"text":"Date","number":null})",
           R"({"row":2,"column":1,"text":"2024-03-31","number":45382.0})",
           R"({"row":2,"column":3,"text":"1234.56","number":1234.56})",
           R"({"row":2,"column":4,"text":"R&D <test>","number":null})",
           R"({"row":2,"column":5,"text":"TRUE","number":null})",
           R"({"row":3,"column":1,"text":"2024-01-01 13:30:00","number":45292.5625})",
       }) {
    SCOPED_TRACE(cell);
    EXPECT_NE(xls->find(cell), std::string::npos) << *xls;
  }
  EXPECT_TRUE(xls->starts_with(R"({"sheets":[{"name":")")) << *xls;
}

TEST(PageGrid, ACsvFileIsOneUnnamedSheetOfTextCells) {
  auto grid = read_csv_page_grid(as_bytes("\xEF\xBB\xBF" "Date,Amount,Note\r\n2024-03-31,\"1,234.50\",\r\n,7,\"a \"\"b\"\"\"\n"));
  ASSERT_TRUE(grid) << grid.error();
  EXPECT_EQ(*grid,
            R"({"sheets":[{"name":"","cells":[)"
            R"({"row":1,"column":1,"text":"Date","number":null},{"row":1,"column":2,"text":"Amount","number":null},)"
            R"({"row":1,"column":3,"text":"Note","number":null},{"row":2,"column":1,"text":"2024-03-31","number":null},)"
            R"({"row":2,"column":2,"text":"1,234.50","number":null},{"row":3,"column":2,"text":"7","number":null},)"
            R"({"row":3,"column":3,"text":"a \"b\"","number":null}]}]})");
}

TEST(PageGrid, RefusalsAreTheReadersOwnSentences) {
  auto csv = read_csv_page_grid(as_bytes("a,\"b\nc"));
  ASSERT_FALSE(csv);
  auto expected = read_literal_csv(as_bytes("a,\"b\nc"), SourceLimits{});
  ASSERT_FALSE(expected);
  EXPECT_EQ(csv.error(), csv_error_message(expected.error()));
  EXPECT_FALSE(csv.error().empty());

  auto book = read_workbook_page_grid(as_bytes("not a workbook"));
  ASSERT_FALSE(book);
  EXPECT_EQ(book.error(), workbook_refusal_message(WorkbookRefusal::unsupported));
}

TEST(PageGrid, EachSheetTellsWhetherItIsHiddenAndWhichRangesAreMerged) {
  auto grid = read_workbook_page_grid(workbook_fixture("openpyxl_ledger.xlsx"));
  ASSERT_TRUE(grid) << grid.error();
  EXPECT_NE(grid->find(R"("hidden":false,"merges":[{"firstRow":6,"firstColumn":1,"lastRow":6,"lastColumn":3}]})"),
            std::string::npos)
      << *grid;
  EXPECT_NE(grid->find(R"({"name":"Notes","cells":[{"row":1,"column":1,"text":"hidden sheet","number":null}],)"
                       R"("hidden":true,"merges":[]})"),
            std::string::npos)
      << *grid;
  EXPECT_NE(grid->find(R"({"row":2,"column":2,"text":"7","number":7.0}],"hidden":true,"merges":[]})"), std::string::npos)
      << "a very hidden sheet is hidden too: " << *grid;
}

struct CsvToRefusal {
  const char* name;
  std::string_view bytes;
  const char* cells;    // the sheet's cells as written
  const char* refusal;  // the refusal member as written
};

class CsvGridToRefusal : public ::testing::TestWithParam<CsvToRefusal> {};

TEST_P(CsvGridToRefusal, KeepsTheRecordsBeforeAMalformedRecordOnly) {
  const CsvToRefusal& c = GetParam();
  const std::string grid = read_csv_page_grid_to_refusal(as_bytes(c.bytes));
  EXPECT_TRUE(grid.starts_with(std::string(R"({"sheets":[{"name":"","cells":[)") + c.cells + R"(]}],"refusal":)" +
                               c.refusal))
      << grid;
  auto plain = read_csv_page_grid(as_bytes(c.bytes));
  if (plain) {
    EXPECT_EQ(grid, plain->substr(0, plain->size() - 1) + R"(,"refusal":null})");
  } else {
    auto value = json::read_strict_json_value(grid);
    ASSERT_TRUE(value) << grid;
    const json::Value* refusal = value->find("refusal");
    ASSERT_NE(refusal, nullptr);
    const json::Value* message = refusal->find("message");
    ASSERT_TRUE(message != nullptr && message->as_text() != nullptr) << grid;
    EXPECT_EQ(*message->as_text(), plain.error());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CsvGridToRefusal,
    ::testing::Values(
        CsvToRefusal{"whole", "a,b\n1,\n", R"({"row":1,"column":1,"text":"a","number":null},)"
                                              R"({"row":1,"column":2,"text":"b","number":null},)"
                                              R"({"row":2,"column":1,"text":"1","number":null})",
                     "null"},
        CsvToRefusal{"unclosed quote in record 3", "a,b\n1,2\n\"3,4\n",
                     R"({"row":1,"column":1,"text":"a","number":null},{"row":1,"column":2,"text":"b","number":null},)"
                     R"({"row":2,"column":1,"text":"1","number":null},{"row":2,"column":2,"text":"2","number":null})",
                     R"({"record":3,"message":"CSV quoting or record endings are malformed at record 3)"},
        CsvToRefusal{"semicolons", "a;b\n1;2\n", "", R"({"record":null,"message":"This stage supports)"}),
    [](const auto& c) {
      std::string name;
      for (char ch : std::string(c.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import::workbook
