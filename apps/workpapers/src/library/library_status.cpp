/*
 * Decides which procedure library new papers of a kind use and reports that choice as a status.
 * Both public functions read the install record and hand the reading to active_from, which takes
 * the installed library if its file verifies and the built-in one in every other case. A failure
 * on the way becomes the problem text of the result, not an error for the caller.
 */
#include "library/library_status.hpp"

#include <cstdlib>
#include <utility>

#include "library/builtin_libraries.hpp"
#include "library/installed_library.hpp"
#include "library/library_sources.hpp"
#include "library/procedure_catalogue.hpp"

namespace ledvik::workpapers {

namespace {

using RecordReading = Result<std::optional<ProcedureLibraryPointer>, errors::CommandError>;

ActiveProcedureLibrary builtin_in_use(const StatementKindDescriptor& kind, std::optional<std::string> problem) {
  auto library = load_builtin_procedure_library(kind);
  if (!library) std::abort();  // every built-in text validates in its own window
  return {std::move(library).value(), builtin_library_summary(kind), std::move(problem)};
}

// The library in use from one reading of the install record, so that the
// status reports `current` and `previous` from the same `installed.json`.
ActiveProcedureLibrary active_from(const std::filesystem::path& data_folder, const StatementKindDescriptor& kind,
                                   const RecordReading& reading) {
  // A reading has three outcomes: an error, a success with no record, and a success with a record.
  // The second is the only one that falls back without a problem text.
  if (!reading) {
    return builtin_in_use(kind, reading.error().message +
                                    " New papers use the built-in library until you install a library again.");
  }
  if (!*reading) return builtin_in_use(kind, std::nullopt);
  const InstallRecord& current = (*reading)->current;
  auto verified = verify_installed_library_file(data_folder, kind, current);
  if (!verified) {
    return builtin_in_use(kind, verified.error().message +
                                    " New papers use the built-in library until you roll back or install a library "
                                    "again.");
  }
  return {std::move(verified).value(), current, std::nullopt};
}

}  // namespace

ActiveProcedureLibrary active_procedure_library(const std::filesystem::path& data_folder,
                                                const StatementKindDescriptor& kind) {
  return active_from(data_folder, kind, read_install_record(data_folder, kind));
}

ProcedureLibraryStatus procedure_library_state(const std::filesystem::path& data_folder,
                                               const StatementKindDescriptor& kind) {
  const RecordReading reading = read_install_record(data_folder, kind);
  ActiveProcedureLibrary in_use = active_from(data_folder, kind, reading);
  ProcedureLibraryStatus status;
  // The trust text has to be taken here, before the next line moves the record away.
  status.current_trust = std::string(library_trust(in_use.record));
  status.current = std::move(in_use.record);
  status.problem = std::move(in_use.problem);
  // The previous record is reported even when the current file failed its check, since it needs
  // only a readable record. A failed reading and an absent record both lead to the firm default
  // check.
  if (reading && *reading) {
    status.previous = (*reading)->previous;
    status.earlier_firm_default = false;
  } else {
    status.earlier_firm_default = earlier_firm_default_bytes(data_folder, kind).has_value();
  }
  return status;
}

}  // namespace ledvik::workpapers
