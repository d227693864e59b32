#pragma once
// Changing which procedure library new papers of the window's kind start
// from: a candidate is previewed against the library in use, installed by the
// SHA-256 the user accepted, and rolled back to the one it replaced. Installed
// files are kept in the store under their digest and never deleted; the
// pointer `installed.json` is replaced whole on every change, with no lock.
//
//   LEDVIK_TRY(LibraryPreview preview, preview_procedure_library(data_folder, kind, source));
//   LEDVIK_TRY(ProcedureLibraryStatus status,
//              install_procedure_library(data_folder, kind, source, preview.record.sha256, today_utc_date()));
//   LEDVIK_TRY(ProcedureLibraryStatus back, rollback_procedure_library(data_folder, kind));
//
// Every refusal is "PROCEDURE_LIBRARY_REFUSED" with one sentence, or the
// basis refusal of a paper source.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "library/library_status.hpp"
#include "library/procedure_basis.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

// What installing a candidate would change for new papers.
struct LibraryPreview {
  InstallRecord record;                  // as it would be installed, `installedOn` empty
  std::string trust;
  bool legacy = false;
  std::uint32_t procedure_count = 0;
  std::vector<ProcedureChange> added;     // candidate order
  std::vector<ProcedureChange> modified;  // candidate order
  std::vector<ProcedureChange> retired;   // order of the library in use
  std::uint32_t unchanged = 0;
  InstallRecord compared_with;
  bool already_installed = false;
  friend bool operator==(const LibraryPreview&, const LibraryPreview&) = default;
};

constexpr auto record_schema(records::For<LibraryPreview>) {
  namespace r = records;
  using P = LibraryPreview;
  constexpr auto changes = r::list(r::record<ProcedureChange>);
  return r::schema<P>("struct LibraryPreview", r::Unknown::Refuse, r::required("record", &P::record, r::record<InstallRecord>),
                      r::required("trust", &P::trust, r::text), r::required("legacy", &P::legacy, r::boolean),
                      r::required("procedureCount", &P::procedure_count, r::u32),
                      r::required("added", &P::added, changes), r::required("modified", &P::modified, changes),
                      r::required("retired", &P::retired, changes), r::required("unchanged", &P::unchanged, r::u32),
                      r::required("comparedWith", &P::compared_with, r::record<InstallRecord>),
                      r::required("alreadyInstalled", &P::already_installed, r::boolean));
}

// The candidate compared with the library in use; nothing is written.
[[nodiscard]] Result<LibraryPreview, errors::CommandError> preview_procedure_library(
    const std::filesystem::path& data_folder, const StatementKindDescriptor& kind, const LibrarySource& source);

// Installs the candidate when its SHA-256 is still `expected_sha256` (compared
// byte for byte) and it is not the library already current; the status after.
[[nodiscard]] Result<ProcedureLibraryStatus, errors::CommandError> install_procedure_library(
    const std::filesystem::path& data_folder, const StatementKindDescriptor& kind, const LibrarySource& source,
    std::string_view expected_sha256, const std::string& today);

// Swaps the pointer's current and previous library; the status after.
[[nodiscard]] Result<ProcedureLibraryStatus, errors::CommandError> rollback_procedure_library(
    const std::filesystem::path& data_folder, const StatementKindDescriptor& kind);

}  // namespace ledvik::workpapers
