#pragma once
// Where installed procedure libraries are kept and the record of what is
// installed. Inside the program's data folder each statement kind has its own
// folder, procedure-libraries/<kind id>, holding `installed.json` (the current
// and previous library) and one file per installed library named by the
// SHA-256 of its bytes. A window reads and writes its own kind's folder only.
//
//   LEDVIK_TRY(auto pointer, read_install_record(data_folder, kind));   // none: the built-in library
//   InstallRecord record = install_record_from_library(library, LibraryOrigin::File, "mine.json", "2026-10-01");
//   LEDVIK_TRY_VOID(write_install_record(data_folder, kind, {std::string(installed_pointer_schema), record, previous}));
//   LEDVIK_TRY(ValidatedLibrary in_use, verify_installed_library_file(data_folder, kind, record));
//
// Every failure is a refusal, code "PROCEDURE_LIBRARY_REFUSED", with one
// sentence; nothing here deletes a file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "library/procedure_library.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view installed_pointer_schema = "ledvik.installedProcedureLibrary.v1";

// The content of `installed.json`. (The disclosure checklist's own pointer,
// `pointer.json`, is another record.)
struct ProcedureLibraryPointer {
  std::string schema;
  InstallRecord current;
  std::optional<InstallRecord> previous;
  friend bool operator==(const ProcedureLibraryPointer&, const ProcedureLibraryPointer&) = default;
};

constexpr auto record_schema(records::For<ProcedureLibraryPointer>) {
  namespace r = records;
  using P = ProcedureLibraryPointer;
  return r::schema<P>("struct ProcedureLibraryPointer", r::Unknown::Ignore, r::required("schema", &P::schema, r::text),
                      r::required("current", &P::current, r::record<InstallRecord>),
                      r::optional("previous", &P::previous, r::record<InstallRecord>, r::Absent::WriteNull));
}

// <data folder>/procedure-libraries/<kind id>
[[nodiscard]] std::filesystem::path procedure_library_folder(const std::filesystem::path& data_folder,
                                                             const StatementKindDescriptor& kind);
// ... /installed.json
[[nodiscard]] std::filesystem::path installed_record_path(const std::filesystem::path& data_folder,
                                                          const StatementKindDescriptor& kind);
// ... /<sha256>.json
[[nodiscard]] std::filesystem::path installed_library_path(const std::filesystem::path& data_folder,
                                                           const StatementKindDescriptor& kind,
                                                           std::string_view sha256);

// None when nothing is installed (no `installed.json`).
[[nodiscard]] Result<std::optional<ProcedureLibraryPointer>, errors::CommandError> read_install_record(
    const std::filesystem::path& data_folder, const StatementKindDescriptor& kind);

// Replaces `installed.json` in one step (keys in byte order, `previous` null
// when there is none); the earlier file stays as it was on failure.
[[nodiscard]] Result<void, errors::CommandError> write_install_record(const std::filesystem::path& data_folder,
                                                                      const StatementKindDescriptor& kind,
                                                                      const ProcedureLibraryPointer& pointer);

// The record of a validated library.
[[nodiscard]] InstallRecord install_record_from_library(const ValidatedLibrary& library, LibraryOrigin origin,
                                                        std::optional<std::string> file_name,
                                                        std::string installed_on);

// The record of the kind's built-in library (origin "builtIn", installed on the empty text).
[[nodiscard]] InstallRecord builtin_library_summary(const StatementKindDescriptor& kind);

// The library a record names, read back and checked against its SHA-256 (the
// built-in library for origin "builtIn", no file read).
[[nodiscard]] Result<ValidatedLibrary, errors::CommandError> verify_installed_library_file(
    const std::filesystem::path& data_folder, const StatementKindDescriptor& kind, const InstallRecord& record);

}  // namespace ledvik::workpapers
