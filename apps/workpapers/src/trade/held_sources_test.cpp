// The columns a held source's records cross in, against the page's reading
// of them: the file below holds the records and their columns as this
// program writes them, and the page's tests read the columns back into the
// same records (columns.test.ts). Run with LEDVIK_WRITE_GENERATED=1 to write
// the file anew.

#include "trade/held_sources.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

json::Value parse(std::string_view text) { return json::read_strict_json_value(text).value(); }

// The records of a saved paper's current source, and records of every odd
// shape: members missing or in other orders, nested lists (empty and of
// lists), mixed scalars, numbers of each kind and empty objects.
json::Array records() {
  const fs::path fixture = fs::path(LEDVIK_SOURCE_DIR) / "tests/browser/fixtures/workpapers/trade-debtors-paper-byte-lists.json";
  const json::Value paper = parse(platform::read_regular_file(fixture, 1 << 20).value());
  const json::Value* source = paper.find("source");
  const json::Value* report = source != nullptr ? source->find("report") : nullptr;
  const json::Value* saved = report != nullptr ? report->find("records") : nullptr;
  const json::Array* saved_list = saved != nullptr ? saved->as_array() : nullptr;
  if (saved_list == nullptr) {
    ADD_FAILURE() << "no records in " << fixture;
    return {};
  }
  json::Array list = *saved_list;
  const json::Value odd = parse(R"([
    {"id":"t1","kind":"transaction","row":9,"buckets":{},"lists":[[1,[2,[]]],[],[{"a":1},{"b":null}]],"n":-3},
    {"id":"t2","kind":"transaction","row":10,"buckets":{"C":"1.50"},"lists":[],"n":2.5,"z":{}},
    {"row":11,"id":"t3","kind":"transaction","buckets":{"C":"0"},"lists":[[]],"n":18446744073709551615,"z":{"q":[true,false,"x"]}},
    {"id":"t4","kind":"transaction","row":12,"buckets":null,"n":"Caf\u00e9 \"q\" \/ \u0001"}
  ])");
  const json::Array* odd_list = odd.as_array();
  if (odd_list != nullptr) list.insert(list.end(), odd_list->begin(), odd_list->end());
  return list;
}

TEST(HeldSourceColumns, TheRecordsAndTheirColumnsAsThePageReadsThem) {
  const fs::path file = fs::path(LEDVIK_SOURCE_DIR) / "apps/workpapers/ui/src/generated/heldColumns.json";
  const json::Array list = records();
  json::Object both;
  both.emplace("count", json::Value(static_cast<std::uint64_t>(list.size())));
  both.emplace("column", column_of(list));
  both.emplace("records", json::Value(list));
  const std::string expected = json::to_compact_text(json::Value(std::move(both))).value() + "\n";
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  auto actual = platform::read_regular_file(file, 1 << 20);
  ASSERT_TRUE(actual) << file;
  EXPECT_EQ(*actual, expected);
}

TEST(HeldSourceColumns, EachFormAsWritten) {
  const auto column = [](std::string_view values) {
    const json::Value list = parse(values);
    return list.as_array() != nullptr ? json::to_compact_text(column_of(*list.as_array())).value() : "";
  };
  EXPECT_EQ(column("[]"), R"({"values":[]})");
  EXPECT_EQ(column(R"(["a","a"])"), R"({"same":"a"})");
  EXPECT_EQ(column(R"([1,1.0])"), R"({"values":[1,1.0]})");
  EXPECT_EQ(column(R"([{"a":1},{"b":2,"a":1}])"),
            R"({"rows":{"columns":{"a":{"same":1},"b":{"same":2}},"keys":[["a"],["a","b"]],"shape":{"values":[0,1]}}})");
  EXPECT_EQ(column("[[1,2],[]]"), R"({"lists":{"items":{"values":[1,2]},"lengths":{"values":[2,0]}}})");
  EXPECT_EQ(column(R"([{},[],null])"), R"({"values":[{},[],null]})");
}

// What is held of a source is its records in columns; the source given back
// for a comparison or a save is the one imported, every odd record as it was.
TEST(HeldSourceColumns, TheSourceHeldIsTheSourceImported) {
  let_go_held_sources();
  const HeldPaper paper{"debtors", "Acme Trading", "2025-02-28"};
  json::Object reading;
  reading.emplace("records", json::Value(records()));
  reading.emplace("currency", json::Value("ZAR"));
  json::Object source;
  source.emplace("bytes", json::Value("aGk="));
  source.emplace("name", json::Value("age.csv"));
  source.emplace("report", json::Value(std::move(reading)));
  const json::Value whole(std::move(source));
  const json::Value shown = held_source_for_page(paper, whole).value();
  const std::string* marker = shown.find("bytes")->as_text();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(held_source(paper, *marker).value(), whole);
  // Held, it takes less than the source as a list of records.
  EXPECT_LT(held_totals().bytes, json::to_compact_text(whole).value().size());
  let_go_held_sources();
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
