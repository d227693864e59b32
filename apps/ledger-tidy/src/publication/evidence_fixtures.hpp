#pragma once
// Fixtures for exports that carry original source evidence: a single-amount
// CSV ledger (Amount, D/C and Currency columns) and a proved legacy Excel 4
// ledger, each read into its mapped population the way the program reads it,
// and a private folder to put their files in.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/import/testing/legacy_test_sheets.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "ledvik/ledger_source/mapping/mapped_population.hpp"
#include "ledvik/ledger_source/mapping/population_utilities.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "publication/export_pipeline.hpp"
#include "publication/export_view.hpp"

namespace ledvik::ledger_tidy::testing {

// Three balanced postings: one debit of 1500.5 against credits of 20 and 1480.5.
inline constexpr std::string_view kSignedLedger =
    "Date,Account code,Account name,Description,Amount,D/C,Currency\n"
    "2024-03-31,1000,Bank,Deposit,1500.5,D,ZAR\n"
    "2024-03-31,1000,Bank,Fee,20,C,ZAR\n"
    "2024-03-31,4000,Sales,Deposit,1480.5,C,ZAR\n";

inline LayoutMapping signed_ledger_mapping() {
  LayoutMapping m;
  m.sheet_name = std::string(kCsvSheetName);
  m.header_row = 1;
  m.kind = LayoutKind::flat;
  m.columns = {{0, AssignmentRole::date},        {1, AssignmentRole::accountCode},
               {2, AssignmentRole::accountName}, {3, AssignmentRole::description},
               {4, AssignmentRole::amountMagnitude}, {5, AssignmentRole::sideIndicator},
               {6, AssignmentRole::ignore}};
  m.date_order = DateOrder::iso;
  m.amount_basis = AmountBasisChoice::zarAsShown;
  m.year_end = "2024-03-31";
  return m;
}

// The one-account legacy ledger of the legacy reader's tests, as a file.
inline std::vector<std::uint8_t> legacy_ledger_bytes() {
  return import::testing::biff4_sheet(import::testing::sample_ledger_cells());
}

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The signed ledger's population as the program reads it from `path`.
inline MappedPopulation read_signed_ledger(std::string_view text, const std::string& path) {
  auto book = open_source(bytes_of(text), "gl.csv");
  if (!book) throw std::runtime_error(book.error().message);
  book->source_path = path;
  MappedPopulation population = read_mapped_population(*book, signed_ledger_mapping(), {});
  if (population.signed_population) population.signed_population->source_path = path;
  return population;
}

// The legacy ledger's population under the layout its proof implies.
inline MappedPopulation read_legacy_ledger(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  auto inspected = inspect_legacy_workbook(bytes, "ledger.xls");
  if (!inspected) throw std::runtime_error(inspected.error().message);
  const OpenedSource book = with_legacy_source_path(*inspected, path);
  if (!book.legacy_inspection || !book.legacy_inspection->proof) throw std::runtime_error("the ledger is not proved");
  return read_mapped_population(book, mapping_from_alignment_proof(*book.legacy_inspection->proof), {});
}

// What the export reads of a population, rows included.
inline ExportPopulation export_population(const MappedPopulation& population) {
  ExportPopulation view = export_view(population);
  view.rows = population.rows;
  return view;
}

// A folder of its own, removed at the end.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/ledvik-evidence-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a test folder");
    path_ = pattern;
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  template <class Bytes>
  std::filesystem::path write(const std::string& name, const Bytes& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  [[nodiscard]] static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  [[nodiscard]] std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace ledvik::ledger_tidy::testing
