#pragma once
// The selected items of the cash-and-bank sample packet that the sample
// planner leaves in the engagement folder, flattened for the file papers.
//
//   auto items = read_selected_items(folder / packet_name, packet_name);   // [] when unreadable
//   LEDVIK_TRY(std::string json, records::to_compact_text(items.front()));
//
// The packet is read as a regular file with the strict reader; a packet that
// cannot be read (missing, not strict JSON, no `sides` array) has no items.
// Checking the packet belongs to its adoption, not here.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"

namespace ledvik::workpapers {

// {id, populationItemId, date, reference, description, amount, account,
//  fileName, selectionMethod, side}, all texts.
struct SelectedSampleItem {
  std::string id;                  // the first of populationItemId, source.sourceRowId, selectedItemId not blank
  std::string population_item_id;  // trimmed
  std::string date;
  std::string reference;
  std::string description;
  std::string amount;  // exact decimal text, as the packet holds it
  std::string account;
  std::string file_name;  // the caller's label
  std::string selection_method;
  std::string side;  // the packet side, trimmed: "Debits" or "Credits"
  friend bool operator==(const SelectedSampleItem&, const SelectedSampleItem&) = default;
};

constexpr auto record_schema(records::For<SelectedSampleItem>) {
  namespace r = records;
  using S = SelectedSampleItem;
  return r::schema<S>("struct SelectedSampleItem", r::Unknown::Ignore, r::required("id", &S::id, r::text),
                      r::required("populationItemId", &S::population_item_id, r::text),
                      r::required("date", &S::date, r::text), r::required("reference", &S::reference, r::text),
                      r::required("description", &S::description, r::text),
                      r::required("amount", &S::amount, r::text), r::required("account", &S::account, r::text),
                      r::required("fileName", &S::file_name, r::text),
                      r::required("selectionMethod", &S::selection_method, r::text),
                      r::required("side", &S::side, r::text));
}

// The cash-and-bank packet's file name in the engagement folder.
[[nodiscard]] std::string_view cash_and_bank_packet_name();

// The packet's selected items, sides in order and items in order within each;
// `source_label` becomes every item's `fileName`. Never fails.
[[nodiscard]] std::vector<SelectedSampleItem> read_selected_items(const std::filesystem::path& packet,
                                                                  std::string_view source_label);

}  // namespace ledvik::workpapers
