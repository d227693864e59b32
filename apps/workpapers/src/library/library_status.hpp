#pragma once
// Which procedure library new papers start from, and what the library panel
// shows about it. The installed library is used only while its record reads
// and its file still matches the digest it was installed with; otherwise the
// window's built-in library stands in and the reason is given as a problem.
// Nothing is cached and nothing is written: every call reads `installed.json`
// and checks the current library file again.
//
//   ActiveProcedureLibrary in_use = active_procedure_library(data_folder, kind);
//   in_use.library.catalogue.procedures;   // what a new paper chooses from
//   ProcedureLibraryStatus status = procedure_library_state(data_folder, kind);
//   records::to_compact_text(status);      // the status command's reply

#include <filesystem>
#include <optional>
#include <string>

#include "ledvik/core/records/record.hpp"
#include "library/procedure_library.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

struct ActiveProcedureLibrary {
  ValidatedLibrary library;
  InstallRecord record;                  // the installed `current`, or the built-in record
  std::optional<std::string> problem;    // why an installed library is not in use
  friend bool operator==(const ActiveProcedureLibrary&, const ActiveProcedureLibrary&) = default;
};

struct ProcedureLibraryStatus {
  InstallRecord current;                 // the record new papers start from, after any fallback
  std::string current_trust;             // "Built into this app" or "Unverified/local library"
  std::optional<InstallRecord> previous; // only from a readable `installed.json`
  std::optional<std::string> problem;
  bool earlier_firm_default = false;     // no readable record, and the earlier firm default reads
  friend bool operator==(const ProcedureLibraryStatus&, const ProcedureLibraryStatus&) = default;
};

constexpr auto record_schema(records::For<ProcedureLibraryStatus>) {
  namespace r = records;
  using S = ProcedureLibraryStatus;
  return r::schema<S>("struct ProcedureLibraryStatus", r::Unknown::Refuse,
                      r::required("current", &S::current, r::record<InstallRecord>),
                      r::required("currentTrust", &S::current_trust, r::text),
                      r::optional("previous", &S::previous, r::record<InstallRecord>, r::Absent::Omit),
                      r::optional("problem", &S::problem, r::text, r::Absent::Omit),
                      r::required("earlierFirmDefault", &S::earlier_firm_default, r::boolean));
}

// The library new papers of the window's kind start from. Never fails.
[[nodiscard]] ActiveProcedureLibrary active_procedure_library(const std::filesystem::path& data_folder,
                                                              const StatementKindDescriptor& kind);

// The status the library panel shows. Never fails.
[[nodiscard]] ProcedureLibraryStatus procedure_library_state(const std::filesystem::path& data_folder,
                                                             const StatementKindDescriptor& kind);

}  // namespace ledvik::workpapers
