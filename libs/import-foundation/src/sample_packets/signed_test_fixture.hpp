#pragma once
// Test helpers: a small signed CSV ledger on disk, its basis and population,
// and a signed sample packet drawn from it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "sample_packets/signed_ledger_source.hpp"

namespace ledvik::import::testing {

// A fresh folder, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = ::testing::TempDir() + "ledvik-signed-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The debit-positive ledger written into a scratch folder, with its population.
struct SignedLedger {
  ScratchFolder folder;
  std::filesystem::path path = folder.path() / "ledger.csv";
  Bytes bytes = bytes_of(debit_positive_csv);
  core::SignedPopulation population;

  SignedLedger() {
    write_file(path, bytes);
    population.signed_amount_basis = debit_positive_basis(bytes);
    population.occurrences = occurrences_of(bytes, population.signed_amount_basis);
    population.source_path = path.string();
  }

  [[nodiscard]] json::Value population_value() const { return core::signed_population_to_value(population); }

  // One item of a sample list for the occurrence at `index`.
  [[nodiscard]] json::Value item(std::size_t index, bool selected, std::string amount) const {
    const core::SignedOccurrence& o = population.occurrences[index];
    const std::string row_id = o.source.source_fingerprint.hex + ":" + o.source.source_sheet + ":" +
                               std::to_string(o.source.source_row);
    json::Object source{{"workbookFingerprint", o.source.source_fingerprint.hex},
                        {"worksheetName", o.source.source_sheet},
                        {"rowNumber", json::Value(std::uint64_t{o.source.source_row})},
                        {"sourceRowId", row_id},
                        {"continuationRows", json::Array{}},
                        {"csvRecords", json::Array{core::csv_record_source_to_value(o.source.csv_record)}}};
    json::Object item{{"selectedItemId", "S" + std::to_string(index + 1)},
                      {"populationItemId", "P" + std::to_string(index + 1)},
                      {"amount", std::move(amount)},
                      {"source", std::move(source)},
                      {"sourceSignedOccurrence", core::signed_occurrence_to_value(o)}};
    if (selected) {
      item.emplace("underlyingLineCount", json::Value(std::uint64_t{1}));
    } else {
      item.emplace("lineId", "L" + std::to_string(index + 1));
    }
    return json::Value(std::move(item));
  }

  // A one-sided credits packet selecting the -120.50 posting, or a debits
  // packet selecting the 80 posting.
  [[nodiscard]] json::Value packet(bool credits = true) const {
    const std::size_t index = credits ? 0 : 1;
    const std::string shown = credits ? "120.50" : "80";
    const std::string underlying = credits ? "-120.50" : "80";
    json::Object workbook{{"signedSourcePopulation", population_value()},
                          {"selectedItems", json::Array{item(index, true, shown)}},
                          {"underlyingLines", json::Array{item(index, false, underlying)}}};
    json::Object side{{"side", credits ? "Credits" : "Debits"}, {"workbook", std::move(workbook)}};
    return json::Value(json::Object{{"schema", "ledvik.auditSample.v2-signed-source"},
                                    {"signedSourcePopulation", population_value()},
                                    {"sides", json::Array{json::Value(std::move(side))}}});
  }
};

// The parts of a fixture being edited; a fixture of another shape is a
// mistake in the test.
inline json::Object& object_at(json::Value& value) {
  json::Object* object = value.as_object();
  if (object == nullptr) std::abort();
  return *object;
}
inline json::Array& array_at(json::Value& value) {
  json::Array* array = value.as_array();
  if (array == nullptr) std::abort();
  return *array;
}

// The value at a path of member names and element numbers.
inline json::Value& at_path(json::Value& value, std::initializer_list<std::string_view> keys) {
  json::Value* at = &value;
  for (std::string_view key : keys) {
    if (at->is_array()) {
      at = &array_at(*at).at(static_cast<std::size_t>(std::stoul(std::string(key))));
    } else {
      at = &object_at(*at)[std::string(key)];
    }
  }
  return *at;
}

}  // namespace ledvik::import::testing
