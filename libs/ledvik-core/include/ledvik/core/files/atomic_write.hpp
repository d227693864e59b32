#pragma once
// Replacing a file in one step.
//
// A reader in another program, or this program after a crash, sees either the
// old file or the complete new one, never a half-written file:
//
//   LEDVIK_TRY_VOID(ledvik::files::write_json_atomic(root / "papers-root.json", doc));
//
// The bytes go to a temporary sibling named "<target>.<pid>-<counter>.tmp"
// (the target's path text, a dot, the process id, a hyphen, a process-wide
// counter from 0 and ".tmp"), created new; a name already taken is skipped for
// the next counter value, up to ten thousand names a write ("Cannot write temp
// file: too many temporary files exist" after them). A path holding a NUL
// character is refused before anything is made ("Cannot write temp file: the
// file name holds a NUL character"): the system would read it only up to the
// NUL, so it would name another file than its text. The temporary file is written in full, flushed to
// the disk and closed, renamed over the target, and the folder is flushed so
// the rename itself survives a power cut. Missing parent folders are created.
// No backup copy is kept: callers that keep `.bak` copies make them first.
//
// Failures, with {e} the operating system's error text:
//   "Cannot create directory: {e}"        folders made so far remain
//   "Cannot write temp file: {e}"         target unchanged, no temporary file
//   "Cannot flush temp file to disk: {e}" target unchanged, no temporary file
//   "Cannot replace file: {e}"            target unchanged, no temporary file;
//                                         or, when only the folder flush after
//                                         the rename failed, the new content is
//                                         in place but may not survive a power cut
//   "Serialisation error: {e}"            (write_json_atomic) nothing written
// A temporary file is never left behind by a failure this writer sees. One
// left by a process that died mid-write (killed just before its rename) is
// removed by the next write of the same target: before writing, temporary
// files of the target's own name pattern whose process no longer runs are
// deleted (regular files only; a live or unknown process's file is kept).
//
// Blocking; safe to call from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/files/atomic_stream.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::files {

// Replaces the file at `path` with exactly `bytes`.
[[nodiscard]] Result<void> write_file_atomic(const std::filesystem::path& path,
                                             std::string_view bytes);

// (AtomicStep, AtomicFailure and TemporaryNaming are in atomic_stream.hpp.)
// Replaces the file at `path` with exactly `bytes`, its temporary file named
// by `naming`; the failed step and its cause.
[[nodiscard]] Result<void, AtomicFailure> write_file_atomic_named(const std::filesystem::path& path,
                                                                  std::string_view bytes,
                                                                  const TemporaryNaming& naming);

// Replaces the file at `path` with the bytes `produce` hands over, each
// piece written into the temporary file as it comes (AtomicFileWriter::
// write_from): a producer that stops leaves the target as it was and no
// temporary file, and gives the failure of the write that stopped it.
[[nodiscard]] Result<void> write_file_atomic_from(const std::filesystem::path& path,
                                                  const BytesProducer& produce);

// Writes `value` as pretty JSON text (json::to_pretty_text) with write_file_atomic.
[[nodiscard]] Result<void> write_json_atomic(const std::filesystem::path& path,
                                             const json::Value& value);

// Gives the content of the regular file `file` the second name `copy`,
// replacing what had that name: as a hard link where the file system allows
// (it keeps the old content because writers replace `file` by a rename, as
// write_file_atomic does), else by writing what `content` gives with
// write_file_atomic (nothing given: no copy). The link is made under a
// temporary name and renamed, so `copy` is always the old copy or the new
// one, whole. A link is not flushed to the disk here: the write of `file`
// that follows, in the same folder, flushes the folder. Whether the copy
// was made (never for a path holding a NUL character). `is_file`, where given, is asked of the link under its
// temporary name whether it is still the file meant (one replaced meanwhile
// is not); a link it refuses is removed and the copy written from `content`.
[[nodiscard]] bool keep_file_copy(const std::filesystem::path& file, const std::filesystem::path& copy,
                                  const std::function<std::optional<std::string>()>& content,
                                  const std::function<bool(const std::filesystem::path&)>& is_file = {});

// The temporary name tried for `path` with the given counter value.
[[nodiscard]] std::filesystem::path temporary_path(const std::filesystem::path& path,
                                                   std::uint64_t counter);

// The process id in a temporary name of `target_name` ("<target>.<pid>-<n>.tmp"),
// or nothing when `entry_name` is not one.
[[nodiscard]] std::optional<std::uint64_t> temporary_owner(std::string_view entry_name,
                                                           std::string_view target_name);

// Deletes the temporary files of `path` left by processes that no longer run.
void remove_stale_temporaries(const std::filesystem::path& path);

// The process id in a temporary name of any target in its folder
// ("<target>.<pid>-<n>.tmp" with a target name of at least one character),
// or nothing when `entry_name` is not one.
[[nodiscard]] std::optional<std::uint64_t> write_temporary_owner(std::string_view entry_name);

// Deletes every temporary file in `folder`, whatever its target, left by a
// process that no longer runs: how a program clears, as it starts, what a
// write killed before its rename left.
void remove_stale_temporaries_in(const std::filesystem::path& folder);

// Deletes the regular files in `folder` (links and folders are kept) for
// which `owner_of` gives a process id, when that process no longer runs (not
// this process's own, nor a live or unknown one's): how a writer that names
// its scratch files after its process clears what a killed one left.
void remove_files_of_gone_processes(const std::filesystem::path& folder,
                                    const std::function<std::optional<std::uint64_t>(std::string_view)>& owner_of);

// The counter value the next temporary name will use (for tests and
// diagnostics; another thread may take it first).
[[nodiscard]] std::uint64_t next_temporary_counter() noexcept;

}  // namespace ledvik::files
