/*
 * Keeps the on-disk record of a restore's swaps, so that whatever a stopped restore left can be
 * settled later. Each swap has its own file, written first with stage inode 0 and again with the
 * real inode once the stage is whole; one run file beside them lists the swaps of the whole
 * restore. finish_interrupted_restores settles the swap files first, then settle_run drops a run
 * recorded complete or undoes its swaps in reverse. That order matters: the roll-back looks for
 * previous data at its aside name, and settling the swap files is what moves it there.
 */
#include "backup/restore_journal.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "backup/backup_archive.hpp"
#include "backup/suite_backup.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::launcher {

namespace fs = std::filesystem;

namespace {

std::uint64_t inode_of(const fs::path& path) {
  struct stat info {};
  // A failed lstat gives 0, the same value a SwapRecord holds while its stage is not complete.
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_ino);
}

// A dangling link counts as present, since lstat looks at the name itself and not at what it
// points to.
bool journal_exists_no_follow(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

int rename_with(const fs::path& from, const fs::path& to, unsigned flags) {
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags));
}

Result<void> write_record(const fs::path& file, const SwapRecord& record) {
  LEDVIK_TRY(std::string text, records::to_pretty_text(record));
  return files::write_file_atomic(file, text);
}

std::string next_name() {
  static std::atomic<std::uint64_t> counter{0};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // Names sort by time, so that the newest swap can be settled first.
  char name[96];
  // The nanoseconds are padded to 20 digits so that text order is time order. The counter tells
  // apart names made by this process in the same nanosecond, and the process id those of two
  // processes.
  std::snprintf(name, sizeof name, "swap-%020lld-%010llu-%d.json", static_cast<long long>(ns),
                static_cast<unsigned long long>(counter.fetch_add(1)), static_cast<int>(::getpid()));
  return name;
}

}  // namespace

bool flush_descriptor(int fd) { return ::fsync(fd) == 0; }

Result<fs::path> restore_journal_folder() {
  LEDVIK_TRY(fs::path own, launcher_data_folder());
  return own / "restore-journal";
}

Result<SwapJournal> SwapJournal::begin(const fs::path& target, const fs::path& stage, const fs::path& aside) {
  LEDVIK_TRY(fs::path folder, restore_journal_folder());
  SwapRecord record{target.string(), stage.string(), aside.string(), 0};
  fs::path file = folder / next_name();
  // The record is on disk before the caller gets the journal, so a stage made afterwards always
  // has a record that names it.
  LEDVIK_TRY_VOID(write_record(file, record));
  return SwapJournal(std::move(file), std::move(record));
}

Result<void> SwapJournal::mark_complete() {
  // An inode stays with its folder or file through a rename, so after the exchange the stage name
  // shows a different inode. Settling uses this to tell staged data from previous data.
  record_.stage_inode = inode_of(record_.stage);
  if (record_.stage_inode == 0) return fail(std::string("the staged data is missing"));
  return write_record(file_, record_);
}

void SwapJournal::finish() {
  std::error_code ignored;
  // A record that cannot be removed stays for the next settling, which drops it once nothing is
  // left under the stage name.
  fs::remove(file_, ignored);
  flush_path(file_.parent_path());
}

Result<void> exchange_into_place(const fs::path& stage, const fs::path& target, bool& target_existed) {
  target_existed = journal_exists_no_follow(target);
  // RENAME_EXCHANGE needs both names to exist. RENAME_NOREPLACE fails if a target has appeared
  // since the check, instead of overwriting it.
  const unsigned flags = target_existed ? RENAME_EXCHANGE : RENAME_NOREPLACE;
  if (rename_with(stage, target, flags) != 0) return fail(std::string(std::strerror(errno)));
  // A bare file name has an empty parent path, so the current folder is flushed for it.
  flush_path(target.has_parent_path() ? target.parent_path() : fs::path("."));
  return ok();
}

namespace {

constexpr std::string_view run_file_name = "run.json";

// A name beside `target` for data a roll-back takes away.
fs::path discard_name(const fs::path& target) {
  // For /data/vat this gives /data/.vat.restore-discard; staying in the same folder keeps the
  // later rename within one file system.
  return target.parent_path() / ("." + target.filename().string() + ".restore-discard");
}

// Puts one swap of a stopped run back; safe to run again after a stop. The
// restored data goes; the previous data (at its aside name) comes back.
bool roll_back_swap(const RunSwap& swap) {
  const fs::path target(swap.target);
  const fs::path aside(swap.aside);
  const fs::path discard = discard_name(target);
  std::error_code ignored;
  // Clears what an earlier roll-back may have left here, because a folder cannot be renamed onto
  // one that is not empty.
  fs::remove_all(discard, ignored);
  if (ignored) return false;
  // With a previous target, the swap took place if its data is at the aside name. Without one,
  // whatever is at the target now came from the restore.
  const bool swapped = swap.had_target ? journal_exists_no_follow(aside) : journal_exists_no_follow(target);
  if (swapped) {
    // The restored data is renamed away before it is deleted, so the target is never a
    // half-deleted folder. A stop between the two renames leaves the aside name in place; the next
    // attempt then finds no target, skips this rename and does the second.
    if (journal_exists_no_follow(target) && ::rename(target.c_str(), discard.c_str()) != 0) return false;
    if (swap.had_target && ::rename(aside.c_str(), target.c_str()) != 0) return false;
    flush_path(target.parent_path());
    if (swap.had_target) flush_path(aside.parent_path());
  }
  fs::remove_all(discard, ignored);
  return !ignored;
}

// The run a stopped restore left: finished when recorded complete, else
// rolled back newest swap first.
InterruptedRestore settle_run(const fs::path& folder, bool swaps_settled) {
  const fs::path file = folder / std::string(run_file_name);
  if (!journal_exists_no_follow(file)) return InterruptedRestore::None;
  auto bytes = platform::read_regular_file(file, 1u << 20, platform::FollowLinks::No);
  // A run file that cannot be read or parsed is kept, and while it is there
  // RestoreRunJournal::begin refuses a new run.
  if (!bytes) return InterruptedRestore::Incomplete;
  auto run = records::read_record_from_text<RestoreRun>(*bytes);
  if (!run) return InterruptedRestore::Incomplete;
  std::error_code ignored;
  if (run->complete) {
    fs::remove(file, ignored);
    flush_path(folder);
    return InterruptedRestore::Finished;
  }
  // A swap whose previous data is still under its staging name must be
  // settled before the run can be rolled back.
  if (!swaps_settled) return InterruptedRestore::Incomplete;
  for (auto it = run->swaps.rbegin(); it != run->swaps.rend(); ++it) {
    // One failure keeps the run file for another attempt. Swaps already undone then have no aside
    // data, or no target if there was none before, so repeating them changes nothing.
    if (!roll_back_swap(*it)) return InterruptedRestore::Incomplete;
  }
  fs::remove(file, ignored);
  flush_path(folder);
  return ignored ? InterruptedRestore::Incomplete : InterruptedRestore::RolledBack;
}

}  // namespace

std::string interrupted_restore_notice(InterruptedRestore settled) {
  switch (settled) {
    case InterruptedRestore::None:
      return {};
    case InterruptedRestore::Finished:
      return "A restore that was interrupted had already restored every tool; it has been finished.";
    case InterruptedRestore::RolledBack:
      return "A restore that was interrupted has been rolled back: every tool has its data from before that restore.";
    case InterruptedRestore::Incomplete:
      return "A restore that was interrupted could not be finished or rolled back yet. Close every tool and start "
             "Ledvik Tools again.";
  }
  return {};
}

Result<RestoreRunJournal> RestoreRunJournal::begin() {
  LEDVIK_TRY(fs::path folder, restore_journal_folder());
  fs::path file = folder / std::string(run_file_name);
  if (journal_exists_no_follow(file)) return fail(std::string("an interrupted restore is not settled yet"));
  RestoreRunJournal journal(std::move(file));
  // An empty run is written before any swap, so a second begin is refused from here on.
  LEDVIK_TRY(std::string text, records::to_pretty_text(journal.run_));
  LEDVIK_TRY_VOID(files::write_file_atomic(journal.file_, text));
  return journal;
}

Result<void> RestoreRunJournal::record_swap(const fs::path& target, const fs::path& aside, bool had_target) {
  run_.swaps.push_back(RunSwap{target.string(), aside.string(), had_target});
  auto text = records::to_pretty_text(run_);
  if (!text) {
    // Taking the entry back keeps run_ equal to what is on disk; otherwise the next record_swap
    // would write a swap that was never made.
    run_.swaps.pop_back();
    return fail(std::move(text).error());
  }
  if (auto written = files::write_file_atomic(file_, *text); !written) {
    run_.swaps.pop_back();
    return written;
  }
  return ok();
}

void RestoreRunJournal::finish() {
  run_.complete = true;
  // Recording completion before the removal means a stop between the two is settled as Finished
  // and not rolled back.
  if (auto text = records::to_pretty_text(run_)) (void)files::write_file_atomic(file_, *text);
  std::error_code ignored;
  fs::remove(file_, ignored);
  flush_path(file_.parent_path());
}

InterruptedRestore finish_interrupted_restores() {
  auto folder = restore_journal_folder();
  if (!folder) return InterruptedRestore::None;
  std::error_code error;
  fs::directory_iterator it(*folder, error);
  if (error) return InterruptedRestore::None;
  std::vector<fs::path> files;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return InterruptedRestore::Incomplete;
    const std::string name = it->path().filename().string();
    if (name.starts_with("swap-") && name.ends_with(".json")) files.push_back(it->path());
  }
  // Newest first: an item swapped inside a staging folder is settled before
  // the staging folder itself is cleared away.
  std::sort(files.begin(), files.end(), std::greater<>());
  bool settled = true;
  for (const fs::path& file : files) {
    auto bytes = platform::read_regular_file(file, 1u << 16, platform::FollowLinks::No);
    if (!bytes) {
      settled = false;
      continue;
    }
    auto record = records::read_record_from_text<SwapRecord>(*bytes);
    std::error_code ignored;
    if (!record) {
      fs::remove(file, ignored);
      continue;
    }
    const fs::path stage(record->stage);
    if (journal_exists_no_follow(stage)) {
      // Inode 0 means the stage was still being written, and an equal inode means it was whole but
      // not yet exchanged. With 812 recorded and 455 found, the exchange has happened and 455 is
      // the previous data, which is moved to its aside name.
      if (record->stage_inode == 0 || inode_of(stage) == record->stage_inode) {
        // Never exchanged: the target still holds the previous data.
        fs::remove_all(stage, ignored);
        if (ignored) {
          settled = false;
          continue;
        }
      } else if (::rename(stage.c_str(), record->aside.c_str()) != 0) {
        settled = false;
        continue;  // the previous data stays under the staging name for now
      }
      flush_path(stage.parent_path());
    }
    fs::remove(file, ignored);
  }
  flush_path(*folder);
  return settle_run(*folder, settled);
}

}  // namespace ledvik::launcher
