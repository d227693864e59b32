#pragma once
// Test and benchmark support: a printed legacy ledger on disk with its proved
// population, the revenue paper sampled from it, and the working-paper
// workbook the page builds for a paper, written by a real xlsx writer, with
// the departures the export checks must catch.

#include <stdlib.h>
#include <xlsxwriter.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/working_paper_export.hpp"
#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/legacy/biff4_reader.hpp"
#include "ledvik/import/sample_workbook/legacy_evidence_sheets.hpp"
#include "ledvik/import/testing/legacy_test_sheets.hpp"

namespace ledvik::workpapers::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline std::string compact(const json::Value& value) { return json::to_compact_text(value).value(); }

inline Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder under the system's temporary folder, removed afterwards.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "ledvik-working-paper-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The printed ledger of account 1000 (Bank) on disk with its proved
// population: row 5 a debit of 50 on 2024-03-01, row 6 a credit of 30.
struct LegacyLedger {
  Scratch folder;
  fs::path path = folder.path() / "ledger.xls";
  core::LegacyPopulation population;

  LegacyLedger() {
    const Bytes bytes = import::testing::biff4_sheet(import::testing::sample_ledger_cells());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    population.version = 1;
    population.source_path = path.string();
    population.source_identity.native_fingerprint = core::native_source_fingerprint(bytes);
    population.source_identity.source_digest.hex = core::source_sha256_hex(bytes).value();
    population.proof = import::prove_raw_biff4_source(bytes).value();
  }

  [[nodiscard]] const core::BlockProof& block() const { return population.proof.blocks.at(0); }

  // A statement-paper item for a posting, on its side.
  [[nodiscard]] json::Value item(std::size_t index, std::string amount, std::string side) const {
    const core::PostingProof& posting = block().postings.at(index);
    const core::LegacyOccurrence occurrence{1, population.source_identity.native_fingerprint, block().account_code,
                                            block().account_name, block().opening_row, block().closing_row,
                                            block().displayed_running_orientation, posting};
    return json::Value(json::Object{{"side", std::move(side)},
                                    {"account", block().account_code},
                                    {"date", posting.date},
                                    {"reference", posting.reference},
                                    {"description", posting.description},
                                    {"amount", std::move(amount)},
                                    {"sourceLegacyOccurrence", core::legacy_occurrence_to_value(occurrence)}});
  }

  // The revenue paper sampled from it: the credit of 30 and the debit of 50.
  [[nodiscard]] json::Value paper(bool empty_credits = false) const {
    json::Array credits;
    if (!empty_credits) credits.push_back(item(1, "30", "credits"));
    return json::Value(json::Object{{"reference", "700"},
                                    {"legacyAlignmentPopulation", core::legacy_population_to_value(population)},
                                    {"credits", std::move(credits)},
                                    {"debits", json::Array{item(0, "50.00", "debits")}}});
  }
};

// How a test workbook departs from the faithful one the page builds.
enum class Edit {
  none,
  plain,                // no legacy evidence sheets at all
  row_before_total,     // one more row between the Credits items and their total
  amount_formula,       // the Debits amount a formula with the right value
  reference_retyped,    // the Credits reference typed again differently
  source_proof_changed, // "_ledvik_legacy_source" holds another proof
  readable_changed,     // a posting's description changed in "Legacy Source Evidence"
  credits_table,        // an empty Credits selection that still has a table
  heading_lost,         // the Debits sheet lost its "Ref" heading
};

inline std::string text_of(const json::Value& item, std::string_view key) {
  const json::Value* value = item.find(key);
  return value != nullptr && value->as_text() != nullptr ? *value->as_text() : std::string();
}

// A selection sheet as the page writes it: title row, header row, one row
// per item, the total row.
inline void write_selection(lxw_workbook* book, lxw_worksheet* sheet, const json::Array& items, Edit edit, bool credits) {
  lxw_format* date_format = workbook_add_format(book);
  format_set_num_format(date_format, "yyyy-mm-dd");
  worksheet_write_string(sheet, 0, 0, credits ? "Credits sample" : "Debits sample", nullptr);
  if (items.empty() && edit != Edit::credits_table) {
    worksheet_write_string(sheet, 2, 0, "No credits sample imported", nullptr);
    return;
  }
  const char* headings[] = {"Date", "Description", edit == Edit::heading_lost && !credits ? "Reference" : "Ref",
                            "Amount", "Account", "Material", "Selection method", "Note", "Difference"};
  for (lxw_col_t c = 0; c < 9; ++c) worksheet_write_string(sheet, 1, c, headings[c], nullptr);
  lxw_row_t row = 2;
  for (const json::Value& item : items) {
    const std::string date = text_of(item, "date");
    lxw_datetime moment{std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)), std::stoi(date.substr(8, 2)), 0, 0, 0};
    worksheet_write_datetime(sheet, row, 0, &moment, date_format);
    worksheet_write_string(sheet, row, 1, text_of(item, "description").c_str(), nullptr);
    const std::string reference = edit == Edit::reference_retyped && credits ? "PAY2" : text_of(item, "reference");
    worksheet_write_string(sheet, row, 2, reference.c_str(), nullptr);
    const double amount = std::stod(text_of(item, "amount"));
    if (edit == Edit::amount_formula && !credits) {
      worksheet_write_formula_num(sheet, row, 3, "=25*2", nullptr, amount);
    } else {
      worksheet_write_number(sheet, row, 3, amount, nullptr);
    }
    worksheet_write_string(sheet, row, 4, text_of(item, "account").c_str(), nullptr);
    worksheet_write_string(sheet, row, 6, "Monetary unit sampling", nullptr);
    ++row;
  }
  if (edit == Edit::row_before_total && credits) worksheet_write_string(sheet, row++, 1, "An added line", nullptr);
  worksheet_write_string(sheet, row, 1, "Total", nullptr);
}

// A JSON evidence sheet: the schema text, then the compact JSON in cells of
// at most 30,000 characters.
inline void write_evidence(lxw_worksheet* sheet, const json::Value& value) {
  worksheet_write_string(sheet, 0, 0, std::string(legacy_paper_schema).c_str(), nullptr);
  const std::string text = compact(value);
  lxw_row_t row = 1;
  for (std::size_t at = 0; at < text.size(); at += 30'000) {
    worksheet_write_string(sheet, row++, 0, text.substr(at, 30'000).c_str(), nullptr);
  }
}

inline void write_readable(lxw_worksheet* sheet, const core::LegacyPopulation& population, Edit edit) {
  const auto columns = [](const std::array<std::uint32_t, 3>& c) {
    return import::column_letters(c[0]) + " / " + import::column_letters(c[1]) + " / " + import::column_letters(c[2]);
  };
  worksheet_write_string(sheet, 0, 0, "Complete original source evidence; absent sides remain absent.", nullptr);
  worksheet_write_string(sheet, 1, 0, "Original source", nullptr);
  worksheet_write_string(sheet, 1, 1, population.source_path.c_str(), nullptr);
  worksheet_write_string(sheet, 2, 0, "SHA-256", nullptr);
  worksheet_write_string(sheet, 2, 1, population.source_identity.source_digest.hex.c_str(), nullptr);
  worksheet_write_string(sheet, 3, 0, "Printed debit / credit / running columns", nullptr);
  worksheet_write_string(sheet, 3, 1, columns(population.proof.printed_amount_columns).c_str(), nullptr);
  worksheet_write_string(sheet, 4, 0, "Physical debit / credit / running columns", nullptr);
  worksheet_write_string(sheet, 4, 1, columns(population.proof.physical_amount_columns).c_str(), nullptr);
  const char* headings[] = {"Source row", "Account code", "Account name", "Date", "Reference", "Description",
                            "Original debit", "Original credit", "Displayed running", "Running orientation",
                            "Both sides absent", "Opening row", "Closing row"};
  for (lxw_col_t c = 0; c < 13; ++c) worksheet_write_string(sheet, 5, c, headings[c], nullptr);
  lxw_row_t row = 6;
  for (const core::BlockProof& block : population.proof.blocks) {
    for (const core::PostingProof& p : block.postings) {
      const std::string texts[] = {std::to_string(p.row), block.account_code, block.account_name, p.date, p.reference,
                                   edit == Edit::readable_changed ? p.description + "!" : p.description,
                                   p.debit.value_or("(absent)"), p.credit.value_or("(absent)"), p.displayed_running,
                                   std::to_string(int{block.displayed_running_orientation}),
                                   p.unchanged_running_continuity ? "Yes" : "No", std::to_string(block.opening_row),
                                   std::to_string(block.closing_row)};
      for (lxw_col_t c = 0; c < 13; ++c) worksheet_write_string(sheet, row, c, texts[c].c_str(), nullptr);
      ++row;
    }
  }
}

// A sheet of filler text before the paper's own sheets, to make a large workbook.
using Filler = void (*)(lxw_worksheet*);

// The working paper for `paper`, written by a real xlsx writer; empty when
// the writer fails.
inline Bytes workbook_of(const fs::path& folder, const json::Value& paper, Edit edit, Filler filler = nullptr) {
  const fs::path path = folder / "built.xlsx";
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* cover = workbook_add_worksheet(book, "Cover");
  worksheet_write_string(cover, 0, 1, "Ledvik", nullptr);
  if (filler != nullptr) filler(cover);
  write_selection(book, workbook_add_worksheet(book, "Credits"), *paper.find("credits")->as_array(), edit, true);
  write_selection(book, workbook_add_worksheet(book, "Debits"), *paper.find("debits")->as_array(), edit, false);
  workbook_add_worksheet(book, "Cut-off");
  if (edit != Edit::plain) {
    const json::Value* population = paper.find("legacyAlignmentPopulation");
    json::Value proof = *population;
    if (edit == Edit::source_proof_changed) (*proof.as_object())["sourcePath"] = json::Value("/elsewhere/ledger.xls");
    write_evidence(workbook_add_worksheet(book, "_ledvik_legacy_source"), proof);
    write_readable(workbook_add_worksheet(book, "Legacy Source Evidence"),
                   core::read_legacy_population_from_value(*population).value(), edit);
    write_evidence(workbook_add_worksheet(book, "_ledvik_legacy_paper"), paper);
  }
  if (workbook_close(book) != LXW_NO_ERROR) return {};
  return file_bytes(path);
}

}  // namespace ledvik::workpapers::testing
