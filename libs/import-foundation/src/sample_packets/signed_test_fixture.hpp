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

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/import/csv/literal_csv.hpp"
#include "ledvik/import/signed_evidence/signed_evidence.hpp"
#include "ledvik/import/signed_evidence/signed_source.hpp"

namespace ledvik::import::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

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

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Rows 2 to 4 post -120.50 (a credit), 80 and 0.
inline constexpr std::string_view debit_positive_csv =
    "Date,Account,Description,Net Amount (debit positive),Currency\n"
    "2024-03-01,4000,Sale,-120.50,ZAR\n"
    "2024-03-02,5000,Rent,80,ZAR\n"
    "2024-03-03,5100,Fees,0, ZAR \n";

inline constexpr std::string_view amount_side_csv =
    "Date,Description,Amount,D/C,Currency\n"
    "2024-03-01,Sale,120.50,C,ZAR\n"
    "2024-03-02,Rent,80,D,ZAR\n";

inline core::SignedAmountBasis debit_positive_basis(const Bytes& bytes) {
  core::SignedAmountBasis basis;
  basis.version = std::string(debit_positive_basis_version);
  basis.source_fingerprint = core::native_source_fingerprint(bytes);
  basis.source_digest.hex = core::source_sha256_hex(bytes).value();
  basis.source_sheet = std::string(signed_csv_sheet_name);
  basis.header_row = 1;
  basis.amount = {3, std::string(debit_positive_amount_header)};
  basis.convention = core::DebitPositiveCreditNegative{};
  basis.currency = "ZAR";
  basis.denomination = {4, "Currency"};
  basis.selection_reason = std::string(debit_positive_selection_reason);
  return basis;
}

inline core::SignedAmountBasis amount_side_basis(const Bytes& bytes) {
  core::SignedAmountBasis basis = debit_positive_basis(bytes);
  basis.version = std::string(amount_side_basis_version);
  basis.amount = {2, "Amount"};
  basis.convention = core::MagnitudeDebitCreditIndicator{{3, "D/C"}};
  basis.selection_reason = std::string(amount_side_selection_reason);
  return basis;
}

// Every posting record of the file as the re-derivation builds it.
inline std::vector<core::SignedOccurrence> occurrences_of(const Bytes& bytes, const core::SignedAmountBasis& basis) {
  auto table = read_literal_csv(bytes, SourceLimits{});
  EXPECT_TRUE(table.has_value());
  std::vector<core::SignedOccurrence> out;
  std::vector<core::AmountColumn> columns{basis.amount};
  if (const auto* m = std::get_if<core::MagnitudeDebitCreditIndicator>(&basis.convention)) {
    columns.push_back(m->indicator);
  }
  columns.push_back(basis.denomination);
  for (std::size_t i = 0; i < table->record_count(); ++i) {
    const CsvRecordView record = table->record(i);
    if (record.span.record_number <= basis.header_row) continue;
    core::SignedOccurrence occurrence;
    core::SignedSourceOccurrence& s = occurrence.source;
    for (const core::AmountColumn& c : columns) {
      s.amount_evidence.cells.push_back({c.column, c.header, std::string(record.field(c.column))});
    }
    s.source_fingerprint = basis.source_fingerprint;
    s.source_digest = basis.source_digest;
    s.source_sheet = basis.source_sheet;
    s.source_row = record.span.record_number;
    s.csv_record = {record.span.record_number, record.span.start_line, record.span.end_line,
                    record.span.start_byte, record.span.end_byte};
    s.amount_evidence.source_sheet = basis.source_sheet;
    s.amount_evidence.source_row = s.source_row;
    occurrence.projected = derive_signed_occurrence(basis, s).value();
    out.push_back(std::move(occurrence));
  }
  return out;
}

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
