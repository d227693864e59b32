#pragma once
// The literal reader of legacy Excel 4 worksheet files.
//
// Such a file is a bare BIFF4 record stream (no compound-document container):
// records of a little-endian 16-bit type, a 16-bit length and that many bytes
// of data, back to back, from a worksheet BOF to an EOF that ends the file.
// The reader walks the stream once under a closed list of record types with
// exact lengths and collects the number and label cells. Anything it does not
// fully understand (a formula above all, an unknown record, a second copy of
// a settings record, a length or index that does not fit) refuses the whole
// file with the reason "unsupported literal source" at row 0; nothing partial
// is kept.
//
//   auto proof = ledvik::import::prove_raw_biff4_source(bytes);
//   if (!proof) show(ledvik::import::legacy_refusal_message(proof.error()));
//
// Limits: 1,000,000 records and 1,000,000 cells; 4,096 FONT, FORMAT and XF
// records each; columns 0 to 255; a sheet extent of 8,000,000 cells; 32 MiB of
// decoded text (labels, font names and format strings together).

#include <cstdint>
#include <span>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/legacy/alignment_proof.hpp"
#include "ledvik/import/legacy/literal_cell.hpp"

namespace ledvik::import {

// The reason of every structural refusal of the reader.
inline constexpr const char* kUnsupportedLiteralSource = "unsupported literal source";

// Walks the file and returns its cells in record order, or the structural refusal.
[[nodiscard]] Result<std::vector<LiteralCell>, ProofRefusal> read_biff4_literal_cells(
    std::span<const std::uint8_t> bytes);

// Reads the file literally and proves the ledger it prints.
[[nodiscard]] Result<AlignmentProof, ProofRefusal> prove_raw_biff4_source(
    std::span<const std::uint8_t> bytes);

// Checks that a stored legacy population still stands on the bytes of its
// original file: the same source identity, and a new proof equal to the
// stored one in every field. Nothing on success, else the one message:
//   "Legacy alignment original source identity changed."
//   "Legacy source proof refused at row {row}: {reason}"
//   "Legacy alignment evidence differs from the original source proof."
[[nodiscard]] Result<void> reprove_legacy_population(const core::LegacyPopulation& population,
                                                     std::span<const std::uint8_t> bytes);

}  // namespace ledvik::import
