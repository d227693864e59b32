/*
 * Saves and loads a program's own files as one set, under an exclusive lock, so that a reader
 * finds either the earlier set or the later one. A save takes the lock, settles what a stopped
 * save left, reads and checks the stored files, compares the revision, composes and checks the new
 * bytes, keeps backups, and only then writes. One file is replaced atomically; several are staged
 * first and then committed by a mark file, after which they are renamed into place. Loading
 * settles a stopped save too, so it can change the folder. The lock and the mark are named after
 * the first file, so a set must be given in the same order each time.
 */
#include "ledvik/program_kit/stored_files/save_guard.hpp"

#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/papers/publication/pair_publication.hpp"
#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::program_kit {

namespace fs = std::filesystem;

namespace {

// Makes a dotted name in the file's own folder: book.json with ".lock" gives .book.json.lock.
// Staying in that folder lets a staged file reach its place by a plain rename within one file
// system.
fs::path hidden_sibling(const fs::path& file, std::string_view suffix) {
  return file.parent_path() / ("." + file.filename().string() + std::string(suffix));
}

// Where a save of several files stages the new bytes of one, and the mark
// that says every staged file is complete.
fs::path staged_path(const fs::path& file) { return hidden_sibling(file, ".staged"); }
// One mark serves the whole set, so it hangs on the first file alone.
fs::path commit_mark_path(const fs::path& first_file) { return hidden_sibling(first_file, ".commit"); }

// The refusal kind is worked out from the words of the reason, so callers pass on the system's
// message inside it.
SaveFailure failure_from(std::string reason, std::optional<fs::path> file = std::nullopt) {
  const SaveRefusal kind = is_disk_full_reason(reason) ? SaveRefusal::DiskFull : SaveRefusal::Failed;
  return SaveFailure{kind, std::move(file), std::move(reason)};
}

// Turns a stop asked for by a probe into the failure a caller would see. Must not be given
// Continue, which would come out as an input/output error.
SaveFailure probed_failure(SaveStepOutcome outcome) {
  if (outcome == SaveStepOutcome::DiskFull) {
    return SaveFailure{SaveRefusal::DiskFull, std::nullopt, "No space left on device"};
  }
  return SaveFailure{SaveRefusal::Failed, std::nullopt,
                     outcome == SaveStepOutcome::Crash ? "stopped" : "Input/output error"};
}

// Passes what a probe says of a step: none to go on.
std::optional<SaveFailure> pass(const SaveProbe& probe, SaveStep step, std::size_t index = 0) {
  // With no probe set, each step passes. The index matters only for steps taken file by file; the
  // others report 0.
  if (!probe) return std::nullopt;
  const SaveStepOutcome outcome = probe(step, index);
  if (outcome == SaveStepOutcome::Continue) return std::nullopt;
  return probed_failure(outcome);
}

Result<void, SaveFailure> sync(const fs::path& folder) {
  // The parent of a bare name such as book.json is an empty path, which stands for the current
  // folder.
  auto synced = papers::sync_folder(folder.empty() ? fs::path(".") : folder);
  if (!synced) return fail(failure_from(synced.error(), folder));
  return ok();
}

// Finishes a save of several files that was stopped after its commit mark
// (each staged file still there is renamed into place), or clears one
// stopped before it (its staged files removed). Runs under the lock.
Result<void, SaveFailure> finish_or_clear(const std::vector<OwnFile>& files) {
  // A killed write of a backup leaves only its temporary file.
  for (const OwnFile& file : files) {
    if (file.backup) files::remove_stale_temporaries(*file.backup);
  }
  // The callers refuse an empty set beforehand, so front() is there to use.
  if (files.size() < 2) {
    // A single file is replaced by one rename: a killed write leaves only a
    // temporary file, which the next write of the file removes.
    files::remove_stale_temporaries(files.front().path);
    return ok();
  }
  std::error_code ec;
  const fs::path mark = commit_mark_path(files.front().path);
  // Read once before the loop, as it decides for the whole set whether staged files are kept or
  // dropped.
  const bool marked = fs::exists(fs::symlink_status(mark, ec));
  for (const OwnFile& file : files) {
    files::remove_stale_temporaries(file.path);
    const fs::path staged = staged_path(file.path);
    // A file already renamed before the stop has no staged copy left. If a save stopped after
    // moving the first of two, the first is passed over and the second is moved now.
    if (!fs::exists(fs::symlink_status(staged, ec))) continue;
    if (marked) {
      fs::rename(staged, file.path, ec);
      if (ec) return fail(failure_from("Cannot finish the last save: " + ec.message(), file.path));
    } else {
      fs::remove(staged, ec);
      if (ec) return fail(failure_from("Cannot clear the last save: " + ec.message(), file.path));
    }
    // Each rename must be on disk before the mark goes. Otherwise a power cut could lose the
    // rename along with the proof that the staged bytes were complete.
    LEDVIK_TRY_VOID(sync(file.path.parent_path()));
  }
  // The mark goes last, so a stop anywhere above leaves it in place and the next run starts the
  // same work again.
  if (marked) {
    fs::remove(mark, ec);
    if (ec) return fail(failure_from("Cannot finish the last save: " + ec.message(), mark));
    LEDVIK_TRY_VOID(sync(mark.parent_path()));
  }
  return ok();
}

// Both empty means that there is no file; a fault with or without bytes means that one is there
// but not usable.
struct StoredFile {
  std::optional<std::string> bytes;  // none: not there, or not a file that could be read
  std::optional<std::string> fault;  // why it does not read as the program's own
};

// Reads one file within its limit without following a link. Content that fails the file's own
// check comes back with its bytes as well as the fault.
StoredFile read_stored(const OwnFile& file) {
  auto read = platform::read_regular_file(file.path, file.limit, platform::FollowLinks::No);
  if (!read) {
    switch (read.error().kind) {
      case platform::ReadFailure::NotFound:
        // A missing file is no fault: it is the state before the first save.
        return {};
      case platform::ReadFailure::NotRegular:
        return {std::nullopt, "it is not a plain file (" + read.error().message + ")"};
      case platform::ReadFailure::TooLarge:
        return {std::nullopt, "it is " + read.error().message};
      default:
        return {std::nullopt, "it could not be read (" + read.error().message + ")"};
    }
  }
  StoredFile stored{std::move(*read), std::nullopt};
  if (file.fault) stored.fault = file.fault(*stored.bytes);
  return stored;
}

// Waits for the lock and hands it to the caller, who holds it for as long as the returned object
// lives.
Result<platform::FileLock, SaveFailure> take_lock(const std::vector<OwnFile>& files) {
  const fs::path lock_path = guard_lock_path(files.front().path);
  std::error_code ec;
  // The lock lies beside the first file, whose folder may not exist before the first save.
  fs::create_directories(lock_path.parent_path(), ec);
  if (ec) return fail(failure_from("Cannot create directory: " + ec.message(), lock_path.parent_path()));
  auto lock = platform::wait_for_exclusive_lock(lock_path);
  if (!lock) return fail(failure_from("Cannot lock the saved files: " + lock.error().message, lock_path));
  return std::move(*lock);
}

// None if no file of the set has bytes. One present file is enough for a revision, so revision_of
// must cope with gaps in the set.
std::optional<std::string> stored_revision(const StoredBytes& stored, const RevisionOf& revision_of) {
  for (const auto& bytes : stored) {
    if (bytes) return revision_of ? revision_of(stored) : revision_by_digest(stored);
  }
  return std::nullopt;
}

Result<void, SaveFailure> write_backups(const std::vector<OwnFile>& files, const StoredBytes& stored) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    // With nothing stored there is nothing to copy, and a backup from an earlier save stays as it
    // is.
    if (!files[i].backup || !stored[i]) continue;
    // A copy of bytes that read, written whole: never a second name for the
    // file itself, which a later write in place would change with it.
    auto kept = files::write_file_atomic(*files[i].backup, *stored[i]);
    if (!kept) return fail(failure_from(kept.error(), *files[i].backup));
  }
  return ok();
}

// One atomic replacement needs no mark: the file holds the old bytes or the new ones.
Result<void, SaveFailure> write_one(const OwnFile& file, const std::string& bytes, const SaveProbe& probe) {
  if (auto stop = pass(probe, SaveStep::Staged)) return fail(*stop);
  auto written = files::write_file_atomic(file.path, bytes);
  if (!written) return fail(failure_from(written.error(), file.path));
  if (auto stop = pass(probe, SaveStep::Moved)) return fail(*stop);
  return ok();
}

// Works in three stages: stage and sync every file, write the mark, then rename. Until the mark is
// down a failure removes the staged files and the earlier set stands; afterwards the staged files
// are kept for finish_or_clear to complete.
Result<void, SaveFailure> write_together(const std::vector<OwnFile>& files, const std::vector<std::string>& bytes,
                                         const SaveProbe& probe) {
  std::error_code ec;
  const auto clear_staged = [&] {
    for (const OwnFile& file : files) fs::remove(staged_path(file.path), ec);
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Files of a set may lie in different folders, and take_lock made only the first one's. A
    // failure here shows up in the write that follows.
    fs::create_directories(files[i].path.parent_path(), ec);
    auto staged = papers::write_synced_file(staged_path(files[i].path), bytes[i]);
    if (!staged) {
      clear_staged();
      return fail(failure_from(staged.error(), files[i].path));
    }
    if (probe) {
      const SaveStepOutcome outcome = probe(SaveStep::Staged, i);
      if (outcome != SaveStepOutcome::Continue) {
        // A killed process leaves its staged files for the next save to clear.
        if (outcome != SaveStepOutcome::Crash) clear_staged();
        return fail(probed_failure(outcome));
      }
    }
  }
  // Syncing the folders puts the staged names on disk as well as their bytes, so the mark cannot
  // outlive a file it vouches for.
  for (const OwnFile& file : files) {
    if (auto synced = sync(file.path.parent_path()); !synced) {
      clear_staged();
      return fail(std::move(synced).error());
    }
  }
  // The commit: from the mark on, the staged files are the saved ones.
  const fs::path mark = commit_mark_path(files.front().path);
  // Its presence is what counts; finish_or_clear does not read the content.
  if (auto marked = papers::write_synced_file(mark, "commit\n"); !marked) {
    fs::remove(mark, ec);
    clear_staged();
    return fail(failure_from(marked.error(), mark));
  }
  if (auto synced = sync(mark.parent_path()); !synced) {
    fs::remove(mark, ec);
    clear_staged();
    return fail(std::move(synced).error());
  }
  // From here on no path clears the staged files, since they are now the saved set.
  if (auto stop = pass(probe, SaveStep::Marked)) return fail(*stop);
  for (std::size_t i = 0; i < files.size(); ++i) {
    fs::rename(staged_path(files[i].path), files[i].path, ec);
    if (ec) {
      return fail(SaveFailure{SaveRefusal::Failed, files[i].path,
                              "Cannot replace file: " + ec.message() +
                                  " (the save is finished when the files are next opened)"});
    }
    // Returning early is recoverable: the mark still stands, so the next load or save moves the
    // rest.
    LEDVIK_TRY_VOID(sync(files[i].path.parent_path()));
    if (auto stop = pass(probe, SaveStep::Moved, i)) return fail(*stop);
  }
  // The result of the removal is not reported. A mark left behind with no staged files beside it
  // is simply removed by the next finish_or_clear.
  fs::remove(mark, ec);
  LEDVIK_TRY_VOID(sync(mark.parent_path()));
  return ok();
}

}  // namespace

// Adds to the whole name rather than replacing the extension: book.json becomes book.json.bak, so
// project.json and project.vault keep separate backups.
fs::path backup_path_for(const fs::path& file) {
  fs::path backup = file;
  backup += ".bak";
  return backup;
}

// Callers that give the same first file meet at the same lock.
fs::path guard_lock_path(const fs::path& first_file) { return hidden_sibling(first_file, ".lock"); }

// Only the first file's bytes enter the digest. Without them the revision is an empty string,
// which is not the same as none.
std::string revision_by_digest(const StoredBytes& stored) {
  if (stored.empty() || !stored.front()) return {};
  return core::source_sha256_hex(*stored.front()).value_or(std::string());
}

bool is_disk_full_reason(std::string_view reason) { return papers::is_full_disk_failure(reason); }

// Returns the new revision, which the caller passes as read_revision to its next save. A
// read_revision of none says that the caller found no file.
Result<std::string, SaveFailure> save_own_files(const std::vector<OwnFile>& files, const RevisionOf& revision_of,
                                                const std::optional<std::string>& read_revision,
                                                const ComposeFiles& compose, const SaveProbe& probe) {
  if (files.empty()) return fail(SaveFailure{SaveRefusal::Failed, std::nullopt, "no file to save"});
  // Held until this function returns, so no other holder of the lock can write between the
  // revision check and the last rename.
  LEDVIK_TRY(platform::FileLock lock, take_lock(files));
  if (auto stop = pass(probe, SaveStep::Locked)) return fail(*stop);
  // Must come before reading, or the stored bytes could be a half-moved set.
  LEDVIK_TRY_VOID(finish_or_clear(files));

  StoredBytes stored;
  stored.reserve(files.size());
  for (const OwnFile& file : files) {
    StoredFile read = read_stored(file);
    // Checked before the revision, so a damaged file is reported as damaged and not as stale, and
    // it never reaches the backup.
    if (read.fault) return fail(SaveFailure{SaveRefusal::StoredDamaged, file.path, *read.fault});
    stored.push_back(std::move(read.bytes));
  }
  // A window that read no file may save only while there is none.
  if (stored_revision(stored, revision_of) != read_revision) {
    return fail(SaveFailure{SaveRefusal::Stale, files.front().path, "the stored revision differs"});
  }

  // Composing gets the bytes just read under the lock, so the new content can build on what is
  // stored.
  auto composed = compose(stored);
  if (!composed) return fail(SaveFailure{SaveRefusal::Composing, std::nullopt, std::move(composed).error()});
  std::vector<std::string> bytes = std::move(*composed);
  if (bytes.size() != files.size()) {
    return fail(SaveFailure{SaveRefusal::Failed, std::nullopt, "the save gave another number of files"});
  }
  // The whole set is checked before the first write, so one bad file stops the save with nothing
  // changed. Size is tested first, which spares the content check from oversized bytes.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (bytes[i].size() > files[i].limit) {
      return fail(SaveFailure{SaveRefusal::TooLarge, files[i].path,
                              "larger than " + std::to_string(files[i].limit) + " bytes"});
    }
    if (files[i].fault) {
      if (auto fault = files[i].fault(bytes[i])) {
        return fail(SaveFailure{SaveRefusal::WouldNotRead, files[i].path, *fault});
      }
    }
  }
  if (auto stop = pass(probe, SaveStep::Checked)) return fail(*stop);

  // Backups hold the bytes that passed the check above. They are written before the files, so the
  // previous content is already kept when the replacement begins.
  LEDVIK_TRY_VOID(write_backups(files, stored));
  if (auto stop = pass(probe, SaveStep::BackupsKept)) return fail(*stop);

  if (files.size() == 1) {
    LEDVIK_TRY_VOID(write_one(files.front(), bytes.front(), probe));
  } else {
    LEDVIK_TRY_VOID(write_together(files, bytes, probe));
  }
  if (auto stop = pass(probe, SaveStep::Committed)) return fail(*stop);

  // The revision is worked out from the bytes just written, with no second read.
  StoredBytes saved;
  saved.reserve(bytes.size());
  for (std::string& b : bytes) saved.emplace_back(std::move(b));
  return stored_revision(saved, revision_of).value_or(std::string());
}

// Wraps the single-file composer as one for a set of one; its error travels on and comes back as a
// Composing refusal.
Result<std::string, SaveFailure> save_own_file(const OwnFile& file, const RevisionOf& revision_of,
                                               const std::optional<std::string>& read_revision,
                                               const ComposeFile& compose, const SaveProbe& probe) {
  return save_own_files(
      {file}, revision_of, read_revision,
      [&](const StoredBytes& stored) -> Result<std::vector<std::string>, std::string> {
        LEDVIK_TRY(std::string bytes, compose(stored.front()));
        std::vector<std::string> out;
        out.push_back(std::move(bytes));
        return out;
      },
      probe);
}

// Damage does not fail the load: bytes and faults are filled in step with files, so index i of
// each speaks of files[i]. The revision may then rest on damaged bytes.
Result<LoadedFiles, SaveFailure> load_own_files(const std::vector<OwnFile>& files, const RevisionOf& revision_of) {
  if (files.empty()) return fail(SaveFailure{SaveRefusal::Failed, std::nullopt, "no file to read"});
  LEDVIK_TRY(platform::FileLock lock, take_lock(files));
  LEDVIK_TRY_VOID(finish_or_clear(files));
  LoadedFiles loaded;
  for (const OwnFile& file : files) {
    StoredFile read = read_stored(file);
    loaded.bytes.push_back(std::move(read.bytes));
    loaded.faults.push_back(std::move(read.fault));
  }
  loaded.revision = stored_revision(loaded.bytes, revision_of);
  return loaded;
}

Result<LoadedFiles, SaveFailure> load_own_file(const OwnFile& file, const RevisionOf& revision_of) {
  return load_own_files({file}, revision_of);
}

// Lets a caller do its own work on the files under the same lock and after the same settling as a
// save. What the work answers is returned unchanged.
Result<void, SaveFailure> with_own_files_locked(const std::vector<OwnFile>& files,
                                                const std::function<Result<void, SaveFailure>()>& work) {
  if (files.empty()) return fail(SaveFailure{SaveRefusal::Failed, std::nullopt, "no file"});
  LEDVIK_TRY(platform::FileLock lock, take_lock(files));
  LEDVIK_TRY_VOID(finish_or_clear(files));
  return work();
}

}  // namespace ledvik::program_kit
