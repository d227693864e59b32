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
// file; nothing partial is kept. The cell reading tells what kind of fault
// stopped it, at which source byte and in which record; the proof reports
// every such refusal as the reason "unsupported literal source" at row 0.
//
//   auto proof = ledvik::import::prove_raw_biff4_source(bytes);
//   if (!proof) show(ledvik::import::legacy_refusal_message(proof.error()));
//
//   auto cells = ledvik::import::read_biff4_literal_cells(bytes);
//   if (!cells) log(ledvik::import::biff4_failure_kind_name(cells.error().kind),
//                   cells.error().offset, cells.error().record);
//
// Limits: 1,000,000 records and 1,000,000 cells; 4,096 FONT, FORMAT and XF
// records each; columns 0 to 255; a sheet extent of 8,000,000 cells; 32 MiB of
// decoded text (labels, font names and format strings together).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/legacy/alignment_proof.hpp"
#include "ledvik/import/legacy/literal_cell.hpp"

namespace ledvik::import {

// The reason of every structural refusal of the reader.
inline constexpr const char* kUnsupportedLiteralSource = "unsupported literal source";

// What kind of fault made the reader refuse a stream.
enum class Biff4FailureKind : std::uint8_t {
  ResourceLimit,       // a cap on records, cells, tables, extent, text or columns
  Truncated,           // a record header or body cut off by the end of the bytes
  InvalidRecord,       // a known record with a wrong length or value, or out of place
  UnsupportedRecord,   // a record type outside the closed list
  UnsupportedDialect,  // not a code page 1252 worksheet stream of its own
  MissingMetadata,     // CODEPAGE, DATEMODE, DIMENSIONS, XF or FORMAT not read in time
  DuplicateMetadata,   // a settings record seen twice
  DuplicateCell,       // two cells at one row and column
  InvalidStyle,        // an XF or STYLE index naming a record that is not there
  InvalidEncoding,     // text that code page 1252 does not decode
  NonFiniteNumber,     // a NUMBER that is a NaN or an infinity
  FormulaUnsupported,  // a formula or formula string record
  Encrypted,           // a file protection record
  MissingEof,          // the bytes end without an EOF record
  TrailingData,        // bytes after the EOF record
};

// The kind's name as it is shown: "ResourceLimit", "Truncated", ...
[[nodiscard]] std::string_view biff4_failure_kind_name(Biff4FailureKind kind) noexcept;

// Where and why the reader stopped. The offset is that of the record's type
// field for a fault in a record, the end of the EOF record for trailing bytes,
// and the end of the bytes for what is missing when they end.
struct Biff4Refusal {
  Biff4FailureKind kind = Biff4FailureKind::InvalidRecord;
  std::size_t offset = 0;
  std::optional<std::uint16_t> record;  // the record's type, when the fault is in one

  friend bool operator==(const Biff4Refusal&, const Biff4Refusal&) = default;
};

// Walks the file and returns its cells in record order, or where and why it stopped.
[[nodiscard]] Result<std::vector<LiteralCell>, Biff4Refusal> read_biff4_literal_cells(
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
