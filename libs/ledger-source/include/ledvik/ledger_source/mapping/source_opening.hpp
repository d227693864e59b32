#pragma once
// Opening a general-ledger source: the bytes of an xlsx or xls workbook or a
// UTF-8 comma CSV file become an `OpenedSource`, the grid that every later
// step reads, or one error record with its fixed code and message.
//
//   auto source = open_source(bytes, "ledger.csv");
//   if (!source) return source.error();   // {code, message}
//   source->sheets[0].row(0)[0].text;
//
// Opening touches no file; the same bytes and name always give the same result.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

// The error record a refused opening gives (and the shell's general
// cannot-be-read error).
struct SourceError {
  std::string code;
  std::string message;
  friend bool operator==(const SourceError&, const SourceError&) = default;
};

// What the legacy workbook inspection adds to an opened source; that
// inspection fills it, `open_source` never does.
struct LegacyInspection;

struct OpenedSource {
  std::string native_fingerprint;  // unpadded lower-case hex of the bytes' native fingerprint
  std::string file_name;
  std::vector<SourceSheet> sheets;
  std::vector<core::CsvRecordSource> csv_records;  // CSV only, in record order
  // The complete bytes of a CSV source, shared read-only; absent for a workbook.
  std::shared_ptr<const std::vector<std::uint8_t>> native_csv_read;
  std::shared_ptr<const LegacyInspection> legacy_inspection;
  bool inspection_only = false;
  // The original file's path, recorded by the shell once the file is opened
  // (empty until then); a signed CSV population names it as its source.
  std::string source_path;

  // The first sheet with this name, byte for byte.
  [[nodiscard]] const SourceSheet* find_sheet(std::string_view name) const noexcept;
};

// Same-source comparison: fingerprint, file name, sheets, CSV records and
// retained bytes.
[[nodiscard]] bool same_source(const OpenedSource& a, const OpenedSource& b);

inline constexpr std::string_view kCsvSheetName = "General Ledger";
inline constexpr std::string_view kSignedSourceSheetName = "_ledvik_signed_source";
inline constexpr std::string_view kAmountBasisSheetName = "Source amount basis";
inline constexpr std::string_view kChooseOriginalSignedSheet = "Choose the original signed CSV sheet.";

// Grid limits of one workbook sheet.
inline constexpr std::uint32_t kMaxSheetColumns = 512;
inline constexpr std::uint64_t kMaxSheetCells = 8'000'000;

[[nodiscard]] Result<OpenedSource, SourceError> open_source(std::span<const std::uint8_t> bytes,
                                                            std::string_view file_name);

// WORKBOOK_READ_FAILED with its message.
[[nodiscard]] SourceError workbook_read_failed();

// True when the text after the name's last full stop (the first character not
// counting as one) is "csv" in any ASCII letter case.
[[nodiscard]] bool has_csv_extension(std::string_view file_name) noexcept;

}  // namespace ledvik::ledger_source
