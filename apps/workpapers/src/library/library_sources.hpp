#pragma once
// Where a library to preview or install comes from: a file the user picked,
// the open paper's procedures made into the firm default, or the firm
// default an earlier version of the program saved in the data folder. Each
// source becomes the bytes of a library file with the file name and origin
// to record; the caller validates, compares and installs them. Nothing here
// writes to disk.
//
//   LEDVIK_TRY(LibrarySourceBytes source, read_library_source(data_folder, kind, request.source));
//   LEDVIK_TRY(ValidatedLibrary library, validate_procedure_library(source.bytes, kind));
//   install_record_from_library(library, source.origin, source.file_name, today_utc_date());
//
// A refusal is "PROCEDURE_LIBRARY_REFUSED" with one sentence, or for a paper
// source whose basis is refused "PROCEDURE_BASIS_REFUSED".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "library/procedure_library.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

// The most of a picked file that is read: its size is checked on the opened
// file before a byte is read.
inline constexpr std::uint64_t library_source_file_limit = procedure_library_byte_limit;
// The most of the earlier firm default that is read: one byte past what
// validation accepts, so a larger file is refused there as a whole file would be.
inline constexpr std::uint64_t earlier_firm_default_read_limit = procedure_library_byte_limit + 1;
// A picked file's name is recorded as at most this many characters and "…".
inline constexpr std::size_t library_file_name_limit = 120;

struct LibrarySourceBytes {
  std::string bytes;
  std::optional<std::string> file_name;  // a file source's only
  LibraryOrigin origin = LibraryOrigin::File;
  friend bool operator==(const LibrarySourceBytes&, const LibrarySourceBytes&) = default;
};

// The library text a source gives.
[[nodiscard]] Result<LibrarySourceBytes, errors::CommandError> read_library_source(
    const std::filesystem::path& data_folder, const StatementKindDescriptor& kind, const LibrarySource& source);

// Whether `library_id` is an id the firm default saved from a paper gives the
// clerk's procedure `clerk_id` there: "custom-1" becomes "firm-1", or "firm-1-2",
// "firm-1-3", ... when that was taken.
[[nodiscard]] bool library_id_given_to(std::string_view clerk_id, std::string_view library_id);

// The earlier firm default of the window's kind, <data folder>/<firm library
// file>, as a regular file: its content, only its first 524,289 bytes when it
// is longer, or why it could not be read. Its content is not checked.
[[nodiscard]] Result<std::string, platform::ReadError> earlier_firm_default_bytes(
    const std::filesystem::path& data_folder, const StatementKindDescriptor& kind);

}  // namespace ledvik::workpapers
