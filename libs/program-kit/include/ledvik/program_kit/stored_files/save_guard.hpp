#pragma once
// The save guard: the one way a program writes its own files.
//
// A save names the revision its window read (none: the window read no
// file). Under a lock that excludes every other process and thread saving or
// loading the same files, the guard
//   1. finishes or clears what a killed save of these files left behind;
//   2. reads the stored files and refuses, writing nothing, when one of them
//      does not read as the program's own (it is kept as it is) or when the
//      stored revision is not the one the window read (another window saved
//      since; a missing revision holds only while no file is stored);
//   3. asks the program for the bytes to write, from the stored bytes, and
//      refuses them, writing nothing, when one would not read back;
//   4. keeps each stored file as its backup (a copy of bytes that read,
//      never a second name for the file itself, never a file that does not
//      read), then writes the new files;
//   5. answers the new revision.
// Files that change together (a project and its vault) are written as one:
// both are staged and flushed, a commit mark is flushed, then each is
// renamed into place. A save stopped before the mark leaves the earlier
// files; one stopped after it is finished by the next save or load. So a
// reader under the lock sees the earlier files or the new ones, never a mix.
//
//   program_kit::OwnFile workbook{folder / "vat-desk-workbook.json", limit, reads_as_workbook};
//   auto saved = program_kit::save_own_file(workbook, revision_by_digest, read_revision,
//       [&](const std::optional<std::string>&) -> Result<std::string, std::string> { return text; });
//   if (!saved) return fail(words_for(saved.error()));
//
//   auto loaded = program_kit::load_own_file(workbook, revision_by_digest);  // under the same lock
//
// The lock is the platform's whole-file lock on a token file beside the
// first file (".<name>.lock"), taken waiting. It is the lock a program's
// loads take too, so a load never reads a save half made.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"

namespace ledvik::program_kit {

// One of a program's own files.
struct OwnFile {
  std::filesystem::path path;
  // The largest file the program reads back; a stored file past it does not
  // read, and a save past it is refused.
  std::uint64_t limit = 0;
  // Why `bytes` do not read as this file; none when they do. The program's
  // own reader, so a file the guard keeps or writes is one the program opens.
  std::function<std::optional<std::string>(std::string_view bytes)> fault;
  // Where the last stored version that read is kept; none keeps no backup.
  std::optional<std::filesystem::path> backup = std::nullopt;
};

// The backup path the suite's programs use: "<file>.bak".
[[nodiscard]] std::filesystem::path backup_path_for(const std::filesystem::path& file);
// The token file the guard locks for `first_file`: ".<name>.lock" beside it.
[[nodiscard]] std::filesystem::path guard_lock_path(const std::filesystem::path& first_file);

// The stored files as the guard read them, in the order they were named
// (none: that file is not there).
using StoredBytes = std::vector<std::optional<std::string>>;

// A revision of the stored files (called only when at least one is there).
using RevisionOf = std::function<std::string(const StoredBytes& stored)>;
// The revision the suite uses when the file carries none: the SHA-256 of the
// first file's bytes, in lower-case hex.
[[nodiscard]] std::string revision_by_digest(const StoredBytes& stored);

enum class SaveRefusal : std::uint8_t {
  Stale,          // another window saved since this one read (or a file appeared)
  StoredDamaged,  // a stored file does not read as the program's own; kept as it is
  WouldNotRead,   // the bytes to save would not read back as the program's own
  TooLarge,       // the bytes to save pass the file's limit
  Composing,      // the program's own step refused (its text in `reason`)
  DiskFull,       // the disk (or a quota) has no space left; nothing changed
  Failed,         // any other failure of the system; nothing changed
};

struct SaveFailure {
  SaveRefusal kind = SaveRefusal::Failed;
  // The file it concerns (none: the save as a whole).
  std::optional<std::filesystem::path> file = std::nullopt;
  // Why, in the reader's or the system's words (for StoredDamaged and
  // WouldNotRead the fault; for Composing the program's own sentence).
  std::string reason;
};

// The points a test may stop a save at, in the order they are passed.
enum class SaveStep : std::uint8_t { Locked, Checked, BackupsKept, Staged, Marked, Moved, Committed };
// Continue, or stop as a killed process would (Crash: the disk left as it
// is), or fail as the disk would (Fail, DiskFull).
enum class SaveStepOutcome : std::uint8_t { Continue, Fail, DiskFull, Crash };
using SaveProbe = std::function<SaveStepOutcome(SaveStep, std::size_t file_index)>;

// Makes the bytes to write from the stored ones.
using ComposeFiles = std::function<Result<std::vector<std::string>, std::string>(const StoredBytes& stored)>;
using ComposeFile = std::function<Result<std::string, std::string>(const std::optional<std::string>& stored)>;

// Saves `files` as one (see the steps above); answers the new revision.
[[nodiscard]] Result<std::string, SaveFailure> save_own_files(const std::vector<OwnFile>& files,
                                                              const RevisionOf& revision_of,
                                                              const std::optional<std::string>& read_revision,
                                                              const ComposeFiles& compose,
                                                              const SaveProbe& probe = {});
[[nodiscard]] Result<std::string, SaveFailure> save_own_file(const OwnFile& file, const RevisionOf& revision_of,
                                                             const std::optional<std::string>& read_revision,
                                                             const ComposeFile& compose,
                                                             const SaveProbe& probe = {});

// The stored files read under the guard's lock, after a killed save's
// remains are finished or cleared: their bytes as they are (a file that does
// not read is given as it is; `faults` says which), and their revision when
// any is there.
struct LoadedFiles {
  StoredBytes bytes;
  std::vector<std::optional<std::string>> faults;
  std::optional<std::string> revision;
};
[[nodiscard]] Result<LoadedFiles, SaveFailure> load_own_files(const std::vector<OwnFile>& files,
                                                              const RevisionOf& revision_of);
[[nodiscard]] Result<LoadedFiles, SaveFailure> load_own_file(const OwnFile& file, const RevisionOf& revision_of);

// Runs `work` under the guard's lock of `files`, after their killed save's
// remains are finished or cleared: for a program's own steps on its files
// (restoring a backup, setting a damaged file aside) that must not run
// beside a save.
[[nodiscard]] Result<void, SaveFailure> with_own_files_locked(const std::vector<OwnFile>& files,
                                                              const std::function<Result<void, SaveFailure>()>& work);

// The same for a program's own step that answers a value or the program's
// own sentence: the step's answer, or a failure of the guard itself (the
// lock not taken, a killed save's remains not cleared) in the program's
// `words`.
template <class T>
[[nodiscard]] Result<T, std::string> answer_with_own_files_locked(
    const std::vector<OwnFile>& files, const std::function<Result<T, std::string>()>& step,
    const std::function<std::string(const SaveFailure&)>& words) {
  std::optional<Result<T, std::string>> answer;
  auto done = with_own_files_locked(files, [&]() -> Result<void, SaveFailure> {
    answer.emplace(step());
    return ok();
  });
  if (!done) return fail(words(done.error()));
  return std::move(*answer);
}

// Whether a failure reason of the system is a full disk (or quota).
[[nodiscard]] bool is_disk_full_reason(std::string_view reason);

}  // namespace ledvik::program_kit
