/*
 * Previews, installs and rolls back a statement kind's procedure library. Preview and install both
 * read and validate the source afresh; the digest the caller carries from one to the other ties
 * them together. Preview only compares and writes nothing. Install puts the library file in place
 * first and then replaces the record that names it, while rollback verifies the earlier library
 * before it swaps the record's two entries. No state is held between calls: what is installed is
 * decided by the record on disk.
 */
#include "library/library_install.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "library/installed_library.hpp"
#include "library/library_sources.hpp"
#include "library/procedure_library.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

// The bytes are kept beside the parsed library because install stores them exactly as read;
// writing the library out again could change its digest.
struct Candidate {
  LibrarySourceBytes source;
  ValidatedLibrary library;
};

// Validation has to come before the move in the last line, which hands the bytes over to the
// candidate.
Result<Candidate, errors::CommandError> read_candidate(const fs::path& data_folder, const StatementKindDescriptor& kind,
                                                       const LibrarySource& source) {
  LEDVIK_TRY(LibrarySourceBytes bytes, read_library_source(data_folder, kind, source));
  LEDVIK_TRY(ValidatedLibrary library, validate_procedure_library(bytes.bytes, kind));
  return Candidate{std::move(bytes), std::move(library)};
}

// Null when the id is not there. The pointer leads into the caller's vector and holds only while
// that vector is alive and unchanged.
const CatalogueProcedure* find_by_id(const std::vector<CatalogueProcedure>& procedures, std::string_view id) {
  auto found = std::ranges::find_if(procedures, [&](const CatalogueProcedure& p) { return p.id == id; });
  return found == procedures.end() ? nullptr : &*found;
}

// Whether the store already holds exactly the library of this digest.
bool store_holds(const fs::path& file, std::string_view sha256) {
  // A file that is missing, unreadable or over the limit counts as not held, and so does one whose
  // bytes no longer match its name. Install then writes it again.
  auto bytes = platform::read_regular_file(file, procedure_library_byte_limit);
  if (!bytes) return false;
  auto digest = core::source_sha256_hex(*bytes);
  return digest && *digest == sha256;
}

}  // namespace

Result<LibraryPreview, errors::CommandError> preview_procedure_library(const fs::path& data_folder,
                                                                       const StatementKindDescriptor& kind,
                                                                       const LibrarySource& source) {
  LEDVIK_TRY(Candidate candidate, read_candidate(data_folder, kind, source));
  const ActiveProcedureLibrary in_use = active_procedure_library(data_folder, kind);
  const std::vector<CatalogueProcedure>& current = in_use.library.catalogue.procedures;
  const std::vector<CatalogueProcedure>& offered = candidate.library.catalogue.procedures;

  LibraryPreview preview;
  // These are views of the ids inside `candidate`, which outlives the set.
  std::unordered_set<std::string_view> offered_ids;
  // Each offered procedure lands in one group. With a, b, c in use and b, a reworded c and d
  // offered, d is added, c modified, one is unchanged, and the loop below finds a retired.
  for (const CatalogueProcedure& procedure : offered) {
    offered_ids.insert(procedure.id);
    const CatalogueProcedure* same_id = find_by_id(current, procedure.id);
    // Every member takes part, applicability and `defaultApplicable` included.
    if (same_id == nullptr) preview.added.push_back(procedure_change_line(procedure));
    else if (*same_id == procedure) ++preview.unchanged;
    else preview.modified.push_back(procedure_change_line(procedure));
  }
  for (const CatalogueProcedure& procedure : current) {
    if (!offered_ids.contains(procedure.id)) preview.retired.push_back(procedure_change_line(procedure));
  }
  // The date stays empty because nothing is installed yet; install fills in `today`.
  preview.record = install_record_from_library(candidate.library, candidate.source.origin,
                                               candidate.source.file_name, "");
  preview.trust = std::string(library_trust(preview.record));
  preview.legacy = candidate.library.legacy;
  preview.procedure_count = static_cast<std::uint32_t>(offered.size());
  preview.compared_with = in_use.record;
  // Only the bytes count: a library with the same procedures but a different layout is not
  // reported as installed.
  preview.already_installed = preview.record.sha256 == in_use.record.sha256;
  return preview;
}

Result<ProcedureLibraryStatus, errors::CommandError> install_procedure_library(const fs::path& data_folder,
                                                                               const StatementKindDescriptor& kind,
                                                                               const LibrarySource& source,
                                                                               std::string_view expected_sha256,
                                                                               const std::string& today) {
  LEDVIK_TRY(Candidate candidate, read_candidate(data_folder, kind, source));
  // The source was read again just now and may differ from what the user saw in the preview, so
  // the digest must match before anything is written.
  if (candidate.library.sha256 != expected_sha256) {
    return fail(library_refusal(
        "That library changed after it was previewed. Preview it again before installing. Nothing was installed."));
  }
  // A record that cannot be read stops the install here instead of being overwritten.
  LEDVIK_TRY(std::optional<ProcedureLibraryPointer> pointer, read_install_record(data_folder, kind));
  // The pointer's `current` even when its file can no longer be used.
  InstallRecord outgoing = pointer ? pointer->current : builtin_library_summary(kind);
  // With no record this compares with the built-in library, so installing a copy of it is refused
  // as well. It also keeps current and previous from naming the same library.
  if (candidate.library.sha256 == outgoing.sha256) {
    return fail(library_refusal("That library is already the installed library. Nothing changed."));
  }
  const fs::path file = installed_library_path(data_folder, kind, candidate.library.sha256);
  // The file goes in before the record, so the record does not name a library that was not stored.
  // If the record then fails to be written, the file stays unused and a later install can find it
  // here.
  if (!store_holds(file, candidate.library.sha256)) {
    if (!files::write_file_atomic(file, candidate.source.bytes)) {
      return fail(library_refusal("The library could not be saved. The previously installed library is still in use."));
    }
  }
  // Only one step back is kept. After installing A, B and then C, the record holds C and B; A is
  // no longer named, though its file is not deleted here.
  ProcedureLibraryPointer next{std::string(installed_pointer_schema),
                               install_record_from_library(candidate.library, candidate.source.origin,
                                                           candidate.source.file_name, today),
                               std::move(outgoing)};
  LEDVIK_TRY_VOID(write_install_record(data_folder, kind, next));
  return procedure_library_state(data_folder, kind);
}

Result<ProcedureLibraryStatus, errors::CommandError> rollback_procedure_library(const fs::path& data_folder,
                                                                                const StatementKindDescriptor& kind) {
  LEDVIK_TRY(std::optional<ProcedureLibraryPointer> pointer, read_install_record(data_folder, kind));
  if (!pointer || !pointer->previous) return fail(library_refusal("There is no earlier library to go back to."));
  // Checked before the record changes, so a missing or altered earlier library leaves the current
  // one in use.
  LEDVIK_TRY_VOID(verify_installed_library_file(data_folder, kind, *pointer->previous));
  // The entries trade places whole, install dates included, so a second rollback returns to the
  // library just left.
  ProcedureLibraryPointer next{std::string(installed_pointer_schema), *pointer->previous, pointer->current};
  LEDVIK_TRY_VOID(write_install_record(data_folder, kind, next));
  return procedure_library_state(data_folder, kind);
}

}  // namespace ledvik::workpapers
