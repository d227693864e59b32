// The snapshots the import screens build (checked in by the page's own test
// from small fixture workbooks): the save's checks accept every one, and
// refuse each once a cell of its selected amount column's heading is changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "opening_balance/source/snapshot_records.hpp"
#include "opening_balance/source/snapshot_validation.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

json::Value page_snapshots() {
  const fs::path file = fs::path(LEDVIK_SOURCE_DIR) / "apps/engagement-setup/src/opening_balance/source/fixtures/page_snapshots.json";
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto value = json::read_strict_json_value(text.str());
  EXPECT_TRUE(value) << file;
  return value ? *value : json::Value();
}

std::string text_of(const json::Value& entry, std::string_view name) {
  const json::Value* member = entry.find(name);
  return member && member->as_text() ? *member->as_text() : std::string();
}

// The heading cell of the first selected amount column, renamed so that it no longer names a balance.
template <class Snapshot>
bool rename_amount_heading(Snapshot& snapshot) {
  const ImportSelection& s = snapshot.selection;
  const auto column = s.signed_balance_column ? s.signed_balance_column : s.debit_column;
  for (SourceCell& cell : snapshot.header_cells) {
    if (column && cell.column_number == *column) {
      cell.formatted = "Budget 2024";
      cell.raw = json::Value(std::string("Budget 2024"));
      return true;
    }
  }
  return false;
}

template <class Snapshot>
bool valid(const Snapshot& snapshot, const std::string& date, const std::string& role) {
  const bool prior = role == "priorAuditedClosing";
  const char* status = prior ? "audited" : "unaudited";
  const char* provider = prior ? "caseware" : "client";
  if constexpr (std::is_same_v<Snapshot, PriorSource>) {
    return validate_source_snapshot(snapshot, date, role, status, provider, true);
  } else {
    return validate_review_draft(snapshot, date, role, status, provider, true);
  }
}

template <class Snapshot>
void check(const json::Value& entry) {
  const std::string name = text_of(entry, "name");
  auto read = records::read_record<Snapshot>(*entry.find("snapshot"));
  ASSERT_TRUE(read) << name << ": " << read.error();
  const std::string date = text_of(entry, "balanceDate");
  const std::string role = text_of(entry, "role");
  EXPECT_TRUE(valid(*read, date, role)) << name;
  Snapshot changed = *read;
  ASSERT_TRUE(rename_amount_heading(changed)) << name;
  EXPECT_FALSE(valid(changed, date, role)) << name << " with its heading changed";
}

TEST(PageSnapshots, TheSaveAcceptsEverySnapshotThePageBuilds) {
  const json::Value all = page_snapshots();
  ASSERT_TRUE(all.as_array());
  ASSERT_FALSE(all.as_array()->empty());
  for (const json::Value& entry : *all.as_array()) {
    if (text_of(entry, "kind") == "source") {
      check<PriorSource>(entry);
    } else {
      check<PriorReviewDraft>(entry);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
