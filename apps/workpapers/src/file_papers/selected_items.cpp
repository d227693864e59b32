/*
 * Flattens a sample packet's nested sides and selected items into one list of plain records. The
 * reader walks from `sides` to each side's `workbook.selectedItems`, and `add_items` turns the
 * entries into owned texts. Damage is handled at the level where it is found: an unreadable file
 * gives an empty list, a malformed side loses that side, and an entry without an id loses that
 * entry.
 */
#include "file_papers/selected_items.hpp"

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/sample_transfer/sample_destinations.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

namespace {

// The member's text, or empty when it is missing or not a text.
std::string_view text_of(const json::Value& object, std::string_view key) {
  const json::Value* member = object.find(key);
  if (member == nullptr || !member->is_text()) return {};
  return *member->as_text();
}

void add_items(const json::Array& selected, std::string_view side, std::string_view label,
               std::vector<SelectedSampleItem>& items) {
  for (const json::Value& item : selected) {
    const std::string_view population = text::trim_white_space(text_of(item, "populationItemId"));
    const std::string_view selected_id = text::trim_white_space(text_of(item, "selectedItemId"));
    const json::Value* source = item.find("source");
    const std::string_view row = source != nullptr ? text::trim_white_space(text_of(*source, "sourceRowId"))
                                                   : std::string_view{};
    // The first id that is not blank wins. With a population id of "  ", a source row of " R7 "
    // and a selected id of "S2", the item gets id "R7" and an empty population id.
    const std::string_view id = !population.empty() ? population : !row.empty() ? row : selected_id;
    if (id.empty()) continue;
    // The initialiser follows the struct's field order, so a reordered field would shift texts
    // silently. The ids and the side are trimmed; the rest stays as held, so an amount " 1500.00 "
    // keeps its spaces and a numeric amount becomes empty.
    items.push_back(SelectedSampleItem{std::string(id), std::string(population),
                                       std::string(text_of(item, "transactionDate")),
                                       std::string(text_of(item, "reference")),
                                       std::string(text_of(item, "description")),
                                       std::string(text_of(item, "amount")), std::string(text_of(item, "account")),
                                       std::string(label), std::string(text_of(item, "selectionMethod")),
                                       std::string(side)});
  }
}

}  // namespace

std::string_view cash_and_bank_packet_name() {
  return *sample_planning::sample_transfer::sample_packet_file_name("cash-and-bank");
}

std::vector<SelectedSampleItem> read_selected_items(const std::filesystem::path& packet,
                                                    std::string_view source_label) {
  std::vector<SelectedSampleItem> items;
  auto bytes = read_file_capped(packet, saved_paper_read_limit);
  if (!bytes) return items;
  auto value = json::read_strict_json_value(*bytes);
  if (!value) return items;
  const json::Value* sides = value->find("sides");
  const json::Array* side_list = sides == nullptr ? nullptr : sides->as_array();
  if (side_list == nullptr) return items;
  for (const json::Value& side : *side_list) {
    const json::Value* workbook = side.find("workbook");
    if (workbook == nullptr || !workbook->is_object()) continue;
    const json::Value* selected = workbook->find("selectedItems");
    const json::Array* listed = selected == nullptr ? nullptr : selected->as_array();
    if (listed == nullptr) continue;
    // A side without a `side` text still gives its items, with an empty side.
    add_items(*listed, text::trim_white_space(text_of(side, "side")), source_label, items);
  }
  return items;
}

}  // namespace ledvik::workpapers
