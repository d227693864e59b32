#pragma once
// Reading a small sheet end to end, for the tests of the reading and its totals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"
#include "trialbalance/testing/sheet_fixture.hpp"

namespace ledvik::sample_planning::trialbalance::testing {

inline const std::string kYearEnd = "2025-02-28";

struct ReadingCase {
  std::string name;
  std::vector<Cells> rows;
  // The refusal expected, or empty when the reading succeeds.
  std::string refusal;
  // With a successful reading: the lines as "code|name|current|prior|n" (n:
  // current not stated).
  std::vector<std::string> lines = {};
  Choice choice = {};
  bool evidence_flag = true;
  bool literal_codes = true;
};

inline std::string describe_line(const TrialBalanceAccountLine& line) {
  return line.code + "|" + line.name.value_or("-") + "|" + decimal_text(line.current) + "|" +
         (line.prior ? decimal_text(*line.prior) : "-") + (line.current_not_stated ? "|n" : "");
}

inline Result<TrialBalanceSheetReading> read_case(const ReadingCase& c) {
  const auto sheet = make_sheet(c.rows);
  return read_trial_balance_workbook(sheet, select_measures(sheet, kYearEnd, c.choice), kYearEnd,
                                     c.evidence_flag, c.literal_codes);
}

inline void check_reading_cases(const std::vector<ReadingCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reading = read_case(c);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(reading) << "read " << reading->lines.size() << " lines";
      EXPECT_EQ(reading.error(), c.refusal);
      continue;
    }
    ASSERT_TRUE(reading) << reading.error();
    std::vector<std::string> lines;
    for (const auto& line : reading->lines) lines.push_back(describe_line(line));
    EXPECT_EQ(lines, c.lines);
    EXPECT_TRUE(reading->skipped_rows.empty());
  }
}

}  // namespace ledvik::sample_planning::trialbalance::testing
