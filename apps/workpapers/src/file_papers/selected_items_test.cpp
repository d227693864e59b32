/*
 * Checks the flattening of sample packets by writing packet text to a scratch folder and reading
 * it back through the public reader. The cases cover packets that must give nothing, a packet that
 * mixes good and malformed entries, and the JSON form of one item.
 */
#include "file_papers/selected_items.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

// The result owns its texts, so it stays valid after the scratch home goes out of scope.
std::vector<SelectedSampleItem> read_text_packet(const std::string& text, std::string_view label = "") {
  ScratchHome home{"workpapers"};
  const fs::path path = home.papers() / "audit-sample.cash-and-bank.v1.json";
  write_text(path, text);
  return read_selected_items(path, label);
}

TEST(SelectedItems, PacketFileName) { EXPECT_EQ(cash_and_bank_packet_name(), "audit-sample.cash-and-bank.v1.json"); }

// The last two packets are well formed but for a repeated key, `sides` in one and `amount` in the
// other. Each holds the usable item P1, so they pass only because the strict reader refuses the
// whole packet over one duplicate.
TEST(SelectedItems, UnreadablePacketsHaveNoItems) {
  const std::vector<std::string> packets = {
      "",
      "{\"sides\":",
      "[{\"side\":\"Debits\",\"workbook\":{\"selectedItems\":[{\"populationItemId\":\"P1\"}]}}]",
      R"({"schema":"x"})",
      R"({"sides":{"side":"Debits"}})",
      R"({"sides":[{"side":"Debits","workbook":{"selectedItems":[{"populationItemId":"P1"}]}}],"sides":[]})",
      R"({"sides":[{"side":"Debits","workbook":{"selectedItems":[{"populationItemId":"P1","amount":"1","amount":"2"}]}}]})",
  };
  for (const std::string& packet : packets) {
    SCOPED_TRACE(packet);
    EXPECT_TRUE(read_text_packet(packet).empty());
  }
  ScratchHome home{"workpapers"};
  EXPECT_TRUE(read_selected_items(home.papers() / "missing.json", "label").empty());
  EXPECT_TRUE(read_selected_items(home.papers(), "label").empty()) << "a folder is not a packet";
}

// Six entries on the first side give four items: the one with blank ids and the bare text are
// dropped. A `source` that is a text gives no row id, so that entry falls back to S3, and the
// numeric population id 7 falls back to S4. P9 shows that the side is taken from the side object,
// not from the item's own `side`.
TEST(SelectedItems, ItemsOfEverySideInOrder) {
  const std::string packet = R"({"sides":[
    {"side":"  Debits ","workbook":{"selectedItems":[
      {"populationItemId":"P1","selectedItemId":"S1","source":{"sourceRowId":"R1"},"transactionDate":"2026-01-31",
       "reference":" CHQ 12 ","description":"Rent","amount":" 1500.00 ","account":"8400","selectionMethod":"mus"},
      {"populationItemId":"  ","selectedItemId":"S2","source":{"sourceRowId":" R7 "},"amount":1500},
      {"selectedItemId":" S3 ","source":"R9"},
      {"populationItemId":"","source":{"sourceRowId":""}},
      "not an item",
      {"populationItemId":7,"selectedItemId":"S4","reference":12}
    ]}},
    {"side":"Credits","workbook":{"rows":[]}},
    {"side":"Credits","workbook":[]},
    "not a side",
    {"workbook":{"selectedItems":[{"populationItemId":" P9 ","side":"ignored"}]}}
  ]})";
  const std::vector<SelectedSampleItem> expected = {
      {"P1", "P1", "2026-01-31", " CHQ 12 ", "Rent", " 1500.00 ", "8400", "packet.json", "mus", "Debits"},
      {"R7", "", "", "", "", "", "", "packet.json", "", "Debits"},
      {"S3", "", "", "", "", "", "", "packet.json", "", "Debits"},
      {"S4", "", "", "", "", "", "", "packet.json", "", "Debits"},
      {"P9", "P9", "", "", "", "", "", "packet.json", "", ""},
  };
  EXPECT_EQ(read_text_packet(packet, "packet.json"), expected);

  // The default label is empty and must change nothing but `file_name`.
  std::vector<SelectedSampleItem> unlabelled = expected;
  for (SelectedSampleItem& item : unlabelled) item.file_name.clear();
  EXPECT_EQ(read_text_packet(packet), unlabelled);
}

// The whole text is compared, so renaming or reordering a member in `record_schema` fails here.
TEST(SelectedItems, WrittenWithTheTenMembersInOrder) {
  const SelectedSampleItem item{"P1", "P1", "2026-01-31", "CHQ", "Rent", "1.50", "8400", "f.json", "mus", "Debits"};
  EXPECT_EQ(*records::to_compact_text(item),
            R"({"id":"P1","populationItemId":"P1","date":"2026-01-31","reference":"CHQ","description":"Rent",)"
            R"("amount":"1.50","account":"8400","fileName":"f.json","selectionMethod":"mus","side":"Debits"})");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
