#pragma once
// Pinned traces: postings the preparer pins, with a note, as evidence for
// the working paper. They are kept per engagement in
// `gl-analyser-traces.json`, each stamped with the fingerprint of the ledger
// it was pinned against, so the list can say whether each pin still matches
// the ledger that is open now.
//
//   LEDVIK_TRY(Trace saved, pin_posting(folder, *ledger, "p12", "Cut-off", "A. Preparer", now));
//   std::vector<TraceEntry> rows = trace_rows(folder, ledger_or_none);
//
// The file: {"version": ..., "traces": [Trace, ...]}, two-space pretty JSON,
// replaced atomically; the file as it was is first copied to
// `gl-analyser-traces.json.bak` (a failed copy does not stop the write). A
// missing or damaged file reads as an empty list and stays on disk until the
// next write copies it to the backup. The trace commands of this process run
// one at a time.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gl_analyser/analysed_ledger/analysed_ledger.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "paper/analyser_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view trace_file_name = "gl-analyser-traces.json";
inline constexpr std::string_view trace_backup_name = "gl-analyser-traces.json.bak";
inline constexpr std::string_view trace_file_version = "ledvik-gl-analyser-traces-v1";
inline constexpr std::string_view unknown_pin_message = "That pin is not on the list.";

inline constexpr std::string_view pin_not_open_notice =
    "The cleaned ledger is not open, so this pin cannot be read against it.";
inline constexpr std::string_view pin_no_posting_notice =
    "This pin does not match a posting in the ledger that is open now.";
inline constexpr std::string_view pin_changed_notice =
    "The cleaned ledger has changed since this was pinned. Read the posting again before you rely on it.";
inline constexpr std::string_view pin_current_notice = "Pinned against the ledger that is open now.";

struct TraceFile {
  std::string version{trace_file_version};
  std::vector<Trace> traces;
  friend bool operator==(const TraceFile&, const TraceFile&) = default;
};

constexpr auto record_schema(records::For<TraceFile>) {
  namespace r = records;
  using S = TraceFile;
  return r::schema<S>("struct TraceFile", r::Unknown::Ignore, r::required("version", &S::version, r::text),
                      r::required("traces", &S::traces, r::list(r::record<Trace>)));
}

// The list in `folder`; an empty one of the current version when the file is
// missing or is not a trace file.
[[nodiscard]] TraceFile read_trace_file(const std::filesystem::path& folder);
// Copies the present file to the backup (ignoring a failed copy), then
// replaces it; the atomic writer's message on failure.
[[nodiscard]] Result<void> write_trace_file(const std::filesystem::path& folder, const TraceFile& file);

// "t" and the number of traces plus one, or the smallest free number above it.
[[nodiscard]] std::string next_trace_id(const std::vector<Trace>& traces);

// Pins (or re-pins in place) the posting; note and preparer trimmed,
// `pinned_at` as "%Y-%m-%dT%H:%M:%SZ".
[[nodiscard]] Result<Trace> pin_posting(const std::filesystem::path& folder, const AnalysedLedger& ledger,
                                        std::string_view posting_id, std::string_view note,
                                        std::string_view preparer, std::string_view pinned_at);
[[nodiscard]] Result<void> unpin_trace(const std::filesystem::path& folder, std::string_view id);
[[nodiscard]] Result<void> change_trace_note(const std::filesystem::path& folder, std::string_view id,
                                             std::string_view note);
// One row per trace in file order; `ledger` null when no ledger is open.
[[nodiscard]] std::vector<TraceEntry> trace_rows(const std::filesystem::path& folder,
                                                 const std::shared_ptr<const AnalysedLedger>& ledger);

// The current UTC time as "YYYY-MM-DDTHH:MM:SSZ".
[[nodiscard]] std::string utc_seconds_now();

}  // namespace ledvik::workpapers
