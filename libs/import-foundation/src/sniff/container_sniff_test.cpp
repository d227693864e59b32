#include "ledvik/import/sniff/container_sniff.hpp"

#include <gtest/gtest.h>

#include "ledvik/import/testing/hostile_fixtures.hpp"

namespace ledvik::import {
namespace {

using testing::Bytes;

std::string describe(const Result<void, WorkbookRefusal>& result) {
  return result ? "accepted" : std::string(workbook_refusal_message(result.error()));
}

TEST(ContainerSniff, RecognisesAndRefusesContainers) {
  for (const auto& c : testing::container_cases()) {
    SCOPED_TRACE(c.name);
    auto verdict = sniff_workbook_container(c.bytes, SourceLimits{});
    if (c.refusal) {
      ASSERT_FALSE(verdict) << "accepted";
      EXPECT_EQ(verdict.error(), *c.refusal) << describe(verdict);
    } else {
      EXPECT_TRUE(verdict) << describe(verdict);
    }
  }
}

TEST(ContainerSniff, CountsInflatedBytesNotDeclaredSizes) {
  // A worksheet that claims 100 bytes but inflates to about 2 MB.
  auto entries = testing::xlsx_entries({testing::worksheet_xml(std::string(2'000'000, ' '))});
  entries.back().declared_size = 100;
  Bytes bomb = testing::build_zip(entries);
  SourceLimits limits;
  limits.max_expanded_bytes = 1'000'000;
  auto verdict = sniff_workbook_container(bomb, limits);
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error(), WorkbookRefusal::resource_limit);
}

TEST(ContainerSniff, TotalOfAllEntriesCountsAgainstTheLimit) {
  auto entries = testing::xlsx_entries({testing::worksheet_xml("")});
  entries.push_back({"docProps/big.bin", std::string(600'000, 'x')});
  entries.push_back({"docProps/big2.bin", std::string(600'000, 'y')});
  SourceLimits limits;
  limits.max_expanded_bytes = 1'000'000;
  auto verdict = sniff_workbook_container(testing::build_zip(entries), limits);
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error(), WorkbookRefusal::resource_limit);
}

TEST(ContainerSniff, MessagesAreTheFixedSentences) {
  EXPECT_EQ(workbook_refusal_message(WorkbookRefusal::malformed),
            "The workbook structure is damaged or incomplete. Re-export the source before importing.");
  EXPECT_EQ(workbook_refusal_message(WorkbookRefusal::encrypted),
            "This workbook is encrypted. Open it locally and export an unencrypted copy before importing.");
  EXPECT_EQ(static_cast<int>(WorkbookRefusal::duplicate_cell), 4);
  SourceLimits limits;
  EXPECT_EQ(limits.max_source_bytes, 52'428'800u);
  EXPECT_EQ(limits.max_expanded_bytes, 314'572'800u);
  EXPECT_EQ(limits.max_grid_cells, 8'000'000u);
  EXPECT_EQ(limits.max_rows, 300'000u);
  EXPECT_EQ(limits.max_columns, 512u);
}

}  // namespace
}  // namespace ledvik::import
