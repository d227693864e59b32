/*
 * Builds the inputs and the expected results for signed CSV evidence: ledger text becomes bytes,
 * the bytes give a basis, and bytes and basis together give the occurrences. The basis carries a
 * fingerprint and a digest of the bytes it was made from, so the same bytes must be passed to the
 * basis function, to occurrences_of and to write_file. Nothing is kept between calls.
 */
#pragma once
// Test and benchmark helpers without a test framework: a small signed CSV
// ledger, its bases, and every occurrence the re-derivation builds from it.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/import/csv/literal_csv.hpp"
#include "ledvik/import/signed_evidence/signed_evidence.hpp"
#include "ledvik/import/signed_evidence/signed_source.hpp"

namespace ledvik::import::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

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

// Column numbers count from zero while header_row counts from one: column 3 is the fourth field,
// Net Amount, and header row 1 is the first record. Reordering the CSV columns means changing
// these numbers too.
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

// Starts from the debit-positive basis and replaces what differs. The denomination {4, "Currency"}
// carries over because Currency is the fifth column in both ledgers.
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
  if (!table) std::abort();  // the fixture's own ledger always reads
  std::vector<core::SignedOccurrence> out;
  // The cells are recorded in this order: amount, then the indicator if the convention has one,
  // then currency. That gives columns 3, 4 for the first ledger and 2, 3, 4 for the second.
  std::vector<core::AmountColumn> columns{basis.amount};
  if (const auto* m = std::get_if<core::MagnitudeDebitCreditIndicator>(&basis.convention)) {
    columns.push_back(m->indicator);
  }
  columns.push_back(basis.denomination);
  for (std::size_t i = 0; i < table->record_count(); ++i) {
    const CsvRecordView record = table->record(i);
    // With header_row 1, record 1 is skipped and the postings start at row 2.
    if (record.span.record_number <= basis.header_row) continue;
    core::SignedOccurrence occurrence;
    core::SignedSourceOccurrence& s = occurrence.source;
    for (const core::AmountColumn& c : columns) {
      s.amount_evidence.cells.push_back({c.column, c.header, std::string(record.field(c.column))});
    }
    s.source_fingerprint = basis.source_fingerprint;
    s.source_digest = basis.source_digest;
    s.source_sheet = basis.source_sheet;
    // The row is the record number, not a line number; the lines and bytes the record spans are
    // kept apart in csv_record.
    s.source_row = record.span.record_number;
    s.csv_record = {record.span.record_number, record.span.start_line, record.span.end_line,
                    record.span.start_byte, record.span.end_byte};
    s.amount_evidence.source_sheet = basis.source_sheet;
    s.amount_evidence.source_row = s.source_row;
    // The projection is derived from the source evidence, so it comes after the fields of s are
    // filled.
    occurrence.projected = derive_signed_occurrence(basis, s).value();
    out.push_back(std::move(occurrence));
  }
  return out;
}

}  // namespace ledvik::import::testing
