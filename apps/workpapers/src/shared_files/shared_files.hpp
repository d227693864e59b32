#pragma once
// Small file and kind helpers that several of the program's papers share:
// reading a whole file under a caller's ceiling, the one indented encoding of
// saved papers and hand-off files, the client workbook read of the
// trial-balance import, and the procedure library's source kinds.
//
//   LEDVIK_TRY(std::string bytes, read_file_capped(path, trade_paper_limit));   // or its sentence
//   LEDVIK_TRY(std::string text, write_json_indented(paper_value));
//   auto workbook = read_import_workbook_file(path);                            // {code, message}
//   auto source = records::read_from_value(library_source_codec, arguments.source);

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "library/procedure_catalogue.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

// ---- Whole-file reads under a ceiling -----------------------------------------------

inline constexpr std::uint64_t trade_paper_read_limit = 536'870'912;
inline constexpr std::uint64_t saved_paper_read_limit = 67'108'864;  // balance and file papers, GL analyser
inline constexpr std::uint64_t age_analysis_read_limit = 52'428'800;

inline constexpr std::string_view file_not_opened_message = "The file could not be opened.";
inline constexpr std::string_view file_not_read_message = "The file could not be read.";
inline constexpr std::string_view file_too_large_message = "File is too large.";

// The regular file's bytes when it holds at most `limit` of them (a file of
// exactly `limit` bytes is accepted), else one of the three sentences above.
// A FIFO, device or folder is refused as not opened, without blocking.
[[nodiscard]] Result<std::string> read_file_capped(const std::filesystem::path& path, std::uint64_t limit);

// ---- The encoding of saved papers ------------------------------------------------------

// Two-space indentation, object members one per line in ascending byte order
// of their keys at every level, array elements one per line, ": " between key
// and value, "{}" and "[]" for empty containers, no line break at the end.
// Fails only for a text that is not well-formed UTF-8 or a non-finite float.
[[nodiscard]] Result<std::string> write_json_indented(const json::Value& value);

// ---- The trial-balance import's workbook ----------------------------------------------

inline constexpr std::uint64_t import_workbook_limit = 52'428'800;
inline constexpr std::string_view workbook_read_failed_code = "WORKBOOK_READ_FAILED";
inline constexpr std::string_view trial_balance_measure_invalid_code = "TRIAL_BALANCE_MEASURE_INVALID";
inline constexpr std::string_view workbook_read_failed_message =
    "The workbook could not be read. Please check that it is a valid Excel file and try again.";
inline constexpr std::string_view workbook_too_large_message = "The workbook exceeds this import's size limit.";

// The workbook's bytes once its size (checked from its metadata before any
// read) and its container pass the import limits; else WORKBOOK_READ_FAILED
// or TRIAL_BALANCE_MEASURE_INVALID with the container check's sentence.
[[nodiscard]] Result<std::string, errors::CommandError> read_import_workbook_file(const std::filesystem::path& path);

// ---- The procedure library's source -----------------------------------------------------

struct LibraryFileSource {
  std::string path;
  friend bool operator==(const LibraryFileSource&, const LibraryFileSource&) = default;
};
// The open paper's procedures and basis, to be saved as the firm default.
struct LibraryPaperSource {
  std::vector<CatalogueProcedure> procedures;
  BasisRequest basis;
  friend bool operator==(const LibraryPaperSource&, const LibraryPaperSource&) = default;
};
struct EarlierFirmDefaultSource {
  friend bool operator==(const EarlierFirmDefaultSource&, const EarlierFirmDefaultSource&) = default;
};
using LibrarySource = std::variant<LibraryFileSource, LibraryPaperSource, EarlierFirmDefaultSource>;

constexpr auto record_schema(records::For<LibraryFileSource>) {
  namespace r = records;
  return r::schema<LibraryFileSource>("struct variant LibrarySource::File", r::Unknown::Refuse,
                                      r::required("path", &LibraryFileSource::path, r::text));
}
constexpr auto record_schema(records::For<LibraryPaperSource>) {
  namespace r = records;
  return r::schema<LibraryPaperSource>("struct variant LibrarySource::Paper", r::Unknown::Refuse,
                                       r::required("procedures", &LibraryPaperSource::procedures,
                                                   catalogue_procedure_list),
                                       r::required("basis", &LibraryPaperSource::basis, r::record<BasisRequest>));
}
constexpr auto record_schema(records::For<EarlierFirmDefaultSource>) {
  return records::schema<EarlierFirmDefaultSource>("struct variant LibrarySource::EarlierFirmDefault",
                                                   records::Unknown::Refuse);
}

// Tagged by `kind`, compared exactly: "file", "paper", "earlierFirmDefault".
inline constexpr auto library_source_codec = records::internally_tagged<LibrarySource>(
    "internally tagged enum LibrarySource", "kind", records::struct_variant<LibraryFileSource>("file"),
    records::struct_variant<LibraryPaperSource>("paper"),
    records::struct_variant<EarlierFirmDefaultSource>("earlierFirmDefault"));

}  // namespace ledvik::workpapers
