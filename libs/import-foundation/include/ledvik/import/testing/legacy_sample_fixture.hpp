/*
 * Builds the sample ledger in memory, writes it to disk and derives its fingerprint, digest and
 * proof from the same bytes, so file and population describe one source. Construction does all of
 * this, and the const methods then only read the stored population. A packet is assembled from
 * items, and each item takes its row, date and texts from a posting in the first proved block.
 */
#pragma once
// Test helpers: the sample legacy ledger written to a given path, its proved
// population and a one-sided legacy sample packet drawn from it, for this
// library's tests and those of the programs that take such samples in.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/import/legacy/biff4_reader.hpp"
#include "ledvik/import/testing/legacy_test_sheets.hpp"

namespace ledvik::import::testing {

// Rows 5 (debit 50) and 6 (credit 30) of account 1000 (Bank), in the file at
// `path` (its folder made when missing).
struct LegacyLedgerFile {
  std::filesystem::path path;
  // Filled before the constructor body runs, so the file, both hashes and the proof all start from
  // this one buffer.
  std::vector<std::uint8_t> bytes = biff4_sheet(sample_ledger_cells());
  core::LegacyPopulation population;

  explicit LegacyLedgerFile(std::filesystem::path where) : path(std::move(where)) {
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of this statement, so its buffer is flushed
    // before a test opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    population.version = 1;
    population.source_path = path.string();
    population.source_identity.native_fingerprint = core::native_source_fingerprint(bytes);
    population.source_identity.source_digest.hex = core::source_sha256_hex(bytes).value();
    population.proof = prove_raw_biff4_source(bytes).value();
  }

  [[nodiscard]] json::Value population_value() const { return core::legacy_population_to_value(population); }

  // Index 0 gives ids S1 and P5, index 1 gives S2 and P6: the S number counts postings from 1, the
  // P number is the sheet row. The amount is the caller's text and is not compared with the
  // posting.
  [[nodiscard]] json::Value item(std::size_t posting_index, bool selected, std::string amount) const {
    const core::BlockProof& block = population.proof.blocks.at(0);
    const core::PostingProof& posting = block.postings.at(posting_index);
    core::LegacyOccurrence occurrence{1, population.source_identity.native_fingerprint, block.account_code,
                                      block.account_name, block.opening_row, block.closing_row,
                                      block.displayed_running_orientation, posting};
    const std::string& fingerprint = population.source_identity.native_fingerprint.hex;
    json::Object source{{"workbookFingerprint", fingerprint},
                        {"worksheetName", "Legacy worksheet"},
                        {"rowNumber", json::Value(std::uint64_t{posting.row})},
                        {"sourceRowId", fingerprint + ":Legacy worksheet:" + std::to_string(posting.row)}};
    json::Object item{{"selectedItemId", "S" + std::to_string(posting_index + 1)},
                      {"populationItemId", "P" + std::to_string(posting.row)},
                      {"amount", std::move(amount)},
                      {"transactionDate", posting.date},
                      {"account", block.account_code},
                      {"reference", posting.reference},
                      {"description", posting.description},
                      {"source", std::move(source)},
                      {"sourceLegacyOccurrence", core::legacy_occurrence_to_value(occurrence)}};
    // The count is 1 because a packet carries one underlying line for its selected item; the
    // underlying line itself has no such key.
    if (selected) item.emplace("underlyingLineCount", json::Value(std::uint64_t{1}));
    return json::Value(std::move(item));
  }

  // A debits packet selecting the debit posting, or a credits packet
  // selecting the credit posting.
  [[nodiscard]] json::Value packet(bool credits = false) const {
    const std::size_t index = credits ? 1 : 0;
    // Both entries describe the same posting and share its ids, but their amounts differ in form:
    // "50" against "50.00" for debits, "30" against "-30" for credits.
    json::Object workbook{{"legacyAlignmentPopulation", population_value()},
                          {"selectedItems", json::Array{item(index, true, credits ? "30" : "50")}},
                          {"underlyingLines", json::Array{item(index, false, credits ? "-30" : "50.00")}}};
    json::Object side{{"side", credits ? "Credits" : "Debits"}, {"workbook", std::move(workbook)}};
    // The population appears here and inside the workbook, both from the same member, so the two
    // copies agree. The account code must stay that of the sample ledger's block.
    return json::Value(json::Object{{"schema", "ledvik.auditSample.v3-legacy-alignment"},
                                    {"legacyAlignmentPopulation", population_value()},
                                    {"accountCodes", json::Array{"1000"}},
                                    {"sides", json::Array{json::Value(std::move(side))}}});
  }
};

}  // namespace ledvik::import::testing
