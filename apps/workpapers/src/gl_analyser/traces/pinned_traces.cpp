/*
 * Keeps the pinned postings of a folder in one JSON file and sets them against a ledger. Pinning,
 * unpinning and changing a note each read the list, change it in memory and write it whole, under
 * one lock for the process, so two changes cannot overwrite each other. read_trace_file and
 * write_trace_file do not take that lock; their callers here hold it. trace_rows locks only for
 * the read and compares afterwards.
 */
#include "gl_analyser/traces/pinned_traces.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>

#include "gl_analyser/posting_view/posting_view.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::workpapers {

namespace {

// A trace file larger than this reads as damaged.
constexpr std::uint64_t max_trace_file_bytes = 256ull * 1024 * 1024;

// One lock serves all folders. It is not recursive, so a function that holds it must not call
// another that takes it.
std::mutex& trace_lock() {
  static std::mutex lock;
  return lock;
}

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

std::optional<std::uint64_t> id_number(std::string_view id) {
  // At most 19 digits follow the "t"; the largest such number, just under 10^19, still fits 64
  // bits, so the loop cannot overflow.
  if (id.size() < 2 || id.front() != 't' || id.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : id.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

TraceFile read_trace_file(const std::filesystem::path& folder) {
  auto bytes = platform::read_regular_file(folder / std::string(trace_file_name), max_trace_file_bytes);
  if (!bytes) return TraceFile{};
  auto file = records::read_record_from_text<TraceFile>(*bytes);
  if (!file) return TraceFile{};
  return std::move(file).value();
}

Result<void> write_trace_file(const std::filesystem::path& folder, const TraceFile& file) {
  const std::filesystem::path path = folder / std::string(trace_file_name);
  // The bytes are copied unparsed, so a damaged file is kept too; the backup holds one generation,
  // as the next write replaces it.
  if (auto old = platform::read_regular_file(path, max_trace_file_bytes)) {
    (void)files::write_file_atomic(folder / std::string(trace_backup_name), *old);  // a failed copy is ignored
  }
  LEDVIK_TRY(std::string text, records::to_pretty_text(file));
  return files::write_file_atomic(path, text);
}

std::string next_trace_id(const std::vector<Trace>& traces) {
  std::set<std::uint64_t> taken;
  for (const Trace& t : traces) {
    // Ids that do not print back the same are left out: "t01" reads as 1 but does not clash with
    // "t1".
    if (auto n = id_number(t.id); n && "t" + std::to_string(*n) == t.id) taken.insert(*n);
  }
  // Removals leave gaps: with t2 and t3 on the list the count gives 3, which is taken, so the
  // result is t4.
  std::uint64_t n = traces.size() + 1;
  while (taken.contains(n)) ++n;
  return "t" + std::to_string(n);
}

Result<Trace> pin_posting(const std::filesystem::path& folder, const AnalysedLedger& ledger,
                          std::string_view posting_id, std::string_view note, std::string_view preparer,
                          std::string_view pinned_at) {
  // Checked before the file is read, so an unknown posting writes nothing.
  if (!find_posting(ledger, posting_id)) return fail(std::string(unknown_posting_message));
  const std::lock_guard guard(trace_lock());
  TraceFile file = read_trace_file(folder);
  auto existing = std::find_if(file.traces.begin(), file.traces.end(),
                               [&](const Trace& t) { return t.posting_id == posting_id; });
  Trace* saved = nullptr;
  if (existing != file.traces.end()) {
    existing->note = trimmed(note);
    existing->preparer = trimmed(preparer);
    // The new fingerprint makes the pin current again; its id and place stay.
    existing->fingerprint = ledger.fingerprint;
    existing->pinned_at = std::string(pinned_at);
    saved = &*existing;
  } else {
    std::string id = next_trace_id(file.traces);
    file.traces.push_back(Trace{std::move(id), std::string(posting_id), trimmed(note), std::string(pinned_at),
                                ledger.fingerprint, trimmed(preparer)});
    saved = &file.traces.back();
  }
  Trace out = *saved;
  LEDVIK_TRY_VOID(write_trace_file(folder, file));
  return out;
}

Result<void> unpin_trace(const std::filesystem::path& folder, std::string_view id) {
  const std::lock_guard guard(trace_lock());
  TraceFile file = read_trace_file(folder);
  const auto removed = std::erase_if(file.traces, [&](const Trace& t) { return t.id == id; });
  // Nothing is written for an unknown id, so the backup also stays as it was.
  if (removed == 0) return fail(std::string(unknown_pin_message));
  return write_trace_file(folder, file);
}

Result<void> change_trace_note(const std::filesystem::path& folder, std::string_view id, std::string_view note) {
  const std::lock_guard guard(trace_lock());
  TraceFile file = read_trace_file(folder);
  auto found = std::find_if(file.traces.begin(), file.traces.end(), [&](const Trace& t) { return t.id == id; });
  if (found == file.traces.end()) return fail(std::string(unknown_pin_message));
  found->note = trimmed(note);
  return write_trace_file(folder, file);
}

std::vector<TraceEntry> trace_rows(const std::filesystem::path& folder,
                                   const std::shared_ptr<const AnalysedLedger>& ledger) {
  TraceFile file;
  {
    const std::lock_guard guard(trace_lock());
    file = read_trace_file(folder);
  }
  std::vector<TraceEntry> rows;
  rows.reserve(file.traces.size());
  for (Trace& trace : file.traces) {
    TraceEntry row;
    if (!ledger) {
      row.notice = std::string(pin_not_open_notice);
    } else if (auto view = build_posting_view(*ledger, trace.posting_id)) {
      // A changed ledger still gets its view; only the notice warns that it may differ from what
      // was pinned.
      row.notice = std::string(trace.fingerprint == ledger->fingerprint ? pin_current_notice : pin_changed_notice);
      row.transaction = std::move(view);
    } else {
      row.notice = std::string(pin_no_posting_notice);
    }
    // Moved last, because the posting id and fingerprint are read above.
    row.trace = std::move(trace);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string utc_seconds_now() {
  // The cast drops the fraction of a second, and zero is passed in its place.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return records::format_rfc3339(records::UtcInstant{seconds, 0});
}

}  // namespace ledvik::workpapers
