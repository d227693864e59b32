#pragma once
// The restore journal: one small file per folder or audit item being swapped
// in, kept in the launcher's data folder while the swap is under way, so that
// a restore stopped at any instant (killed, power cut) is finished or undone
// by the next backup or restore.
//
// A swap writes the new data whole under a staging name beside the target,
// records the staging folder's identity, exchanges staging and target in one
// step (or renames the staging folder in when there is no target), and moves
// the previous data, now under the staging name, to its aside name. At every
// instant the target is either the old data or the new, whole.
//
//   LEDVIK_TRY(SwapJournal entry, SwapJournal::begin(target, stage, aside));
//   ... write the stage ...
//   LEDVIK_TRY_VOID(entry.mark_complete());
//   LEDVIK_TRY_VOID(exchange_into_place(stage, target));
//   entry.finish();

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::launcher {

struct SwapRecord {
  std::string target;
  std::string stage;
  std::string aside;
  // The staging folder's inode once it is complete; 0 while it is written.
  std::uint64_t stage_inode = 0;
};
constexpr auto record_schema(ledvik::records::For<SwapRecord>) {
  namespace r = ledvik::records;
  return r::schema<SwapRecord>("struct SwapRecord", r::Unknown::Refuse,
                               r::required("target", &SwapRecord::target, r::text),
                               r::required("stage", &SwapRecord::stage, r::text),
                               r::required("aside", &SwapRecord::aside, r::text),
                               r::required("stageInode", &SwapRecord::stage_inode, r::u64));
}

class SwapJournal {
 public:
  // Records the swap before its staging folder is made.
  [[nodiscard]] static Result<SwapJournal> begin(const std::filesystem::path& target,
                                                 const std::filesystem::path& stage,
                                                 const std::filesystem::path& aside);
  SwapJournal(SwapJournal&&) = default;
  SwapJournal& operator=(SwapJournal&&) = default;

  // Records the complete staging folder's identity (it must exist).
  [[nodiscard]] Result<void> mark_complete();
  // The swap is over: its record goes.
  void finish();

 private:
  SwapJournal(std::filesystem::path file, SwapRecord record) : file_(std::move(file)), record_(std::move(record)) {}
  std::filesystem::path file_;
  SwapRecord record_;
};

// The whole restore, beside the swaps: before each folder or audit item is
// swapped in, the restore records it (target, aside name, whether a target
// was there), and once every tool is done it records the run as complete.
// A run stopped part way would leave some tools restored and others not; the
// next start of the launcher (or the next backup or restore) finishes a run
// recorded complete and otherwise rolls it back, each swapped target getting
// its previous data again, so the suite is wholly as before or wholly
// restored.
struct RunSwap {
  std::string target;
  std::string aside;
  bool had_target = false;
};
constexpr auto record_schema(ledvik::records::For<RunSwap>) {
  namespace r = ledvik::records;
  return r::schema<RunSwap>("struct RunSwap", r::Unknown::Refuse, r::required("target", &RunSwap::target, r::text),
                            r::required("aside", &RunSwap::aside, r::text),
                            r::required("hadTarget", &RunSwap::had_target, r::boolean));
}
struct RestoreRun {
  std::vector<RunSwap> swaps;
  bool complete = false;
};
constexpr auto record_schema(ledvik::records::For<RestoreRun>) {
  namespace r = ledvik::records;
  return r::schema<RestoreRun>("struct RestoreRun", r::Unknown::Refuse,
                               r::required("swaps", &RestoreRun::swaps, r::list(r::record<RunSwap>)),
                               r::required("complete", &RestoreRun::complete, r::boolean));
}

class RestoreRunJournal {
 public:
  // Starts the run's record (none is kept when it cannot be written).
  [[nodiscard]] static Result<RestoreRunJournal> begin();
  RestoreRunJournal(RestoreRunJournal&&) = default;
  RestoreRunJournal& operator=(RestoreRunJournal&&) = default;
  // Records the swap about to happen; a failure leaves the swap undone.
  [[nodiscard]] Result<void> record_swap(const std::filesystem::path& target, const std::filesystem::path& aside,
                                         bool had_target);
  // Every tool is done: the run is complete, then its record goes.
  void finish();

 private:
  RestoreRunJournal(std::filesystem::path file) : file_(std::move(file)) {}
  std::filesystem::path file_;
  RestoreRun run_;
};

// What settling found of an interrupted run.
enum class InterruptedRestore : std::uint8_t { None, Finished, RolledBack, Incomplete };

// The page's sentence for what the launcher did at its start (empty for None).
[[nodiscard]] std::string interrupted_restore_notice(InterruptedRestore settled);

// The folder of the journal's files, in the launcher's data folder.
[[nodiscard]] Result<std::filesystem::path> restore_journal_folder();

// Settles every swap a stopped restore left: a staging folder that was never
// exchanged is removed, previous data left under a staging name is moved to
// its aside name; then a run not recorded complete is rolled back (see
// RestoreRunJournal). Runs under the store lock; problems are left for next
// time and reported as Incomplete.
InterruptedRestore finish_interrupted_restores();

// Exchanges `stage` with an existing `target` in one step, or renames it in
// when `target` does not exist; the system's reason on failure.
[[nodiscard]] Result<void> exchange_into_place(const std::filesystem::path& stage,
                                               const std::filesystem::path& target, bool& target_existed);

// Writes and flushes a file's bytes, then flushes its folder chain up to
// `top` as needed by the caller.
bool flush_descriptor(int fd);

}  // namespace ledvik::launcher
