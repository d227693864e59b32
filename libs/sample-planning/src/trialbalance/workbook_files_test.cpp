// Client trial balances saved by other programs, read end to end: opened as
// source workbooks, their measures found and confirmed, their rows read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "trialbalance/testing/reading_cases.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

std::string fixture(const std::string& name) {
  return std::string(LEDVIK_SOURCE_DIR) + "/libs/sample-planning/src/trialbalance/testdata/" + name;
}

// Each entry in lines is code, name, current and prior amount joined by bars, with "-" as the last
// field when no prior column was chosen. policy says whether the reading must carry a blank
// balance policy.
struct FileCase {
  std::string file;
  testing::Choice choice;
  bool policy;
  std::vector<std::string> lines;
};

TEST(TrialBalanceWorkbooks, SavedByOpenpyxlAndLibreOffice) {
  const std::vector<FileCase> cases = {
      {"openpyxl_tb.xlsx", testing::Choice{}, true,
       {"1000|Bank|12500.55|-", "1100|Trade debtors|4300|-", "2000|Trade creditors|-3100.25|-", "4000|Sales|-48000|-",
        "5000|Cost of sales|29000|-", "6000|Bank charges|299.7|-", "1200|Dormant account|0|-"}},
      {"libreoffice_tb.xlsx", testing::with_prior(3, 4), false,
       {"1000|Bank USD|18234.5|15000", "2000|Loan|-8234.5|-5000", "3000|Capital|-10000|-10000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The first open only serves to find the name of the first sheet, which the load below needs.
    // The sheet list is checked before front() because front() on an empty list is undefined.
    auto opened = workbook::open_source_workbook(fixture(c.file));
    ASSERT_TRUE(opened) << opened.error().text();
    ASSERT_FALSE(opened->book.sheets().empty());
    auto sheet = workbook::load_source_workbook(fixture(c.file), opened->book.sheets().front().name());
    ASSERT_TRUE(sheet) << sheet.error().text();
    const auto selection = testing::select_measures(*sheet, testing::kYearEnd, c.choice);
    // The same year end goes to the selection and to the reading, so the confirmed measures and
    // the rows read refer to one date.
    const auto reading = read_trial_balance_workbook(*sheet, selection, testing::kYearEnd, true, true);
    ASSERT_TRUE(reading) << reading.error();
    std::vector<std::string> lines;
    for (const auto& line : reading->lines) lines.push_back(testing::describe_line(line));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(reading->measure_evidence.blank_balance_policy.has_value(), c.policy);
    // Ties the evidence to the workbook it was taken from: the selection must carry the
    // fingerprint of the sheet just loaded.
    EXPECT_EQ(reading->measure_evidence.selection.source_fingerprint.hex, sheet->workbook_fingerprint);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
