#pragma once
// Reading a published pair: the one way a program reads (or, beside it,
// replaces one file of) a workbook and packet pair that a publication puts
// on disk.
//
//   return papers::read_published_pair(
//       papers::journal_sample_pair(folder),
//       [&]() -> Result<Sample, CommandError> { ... read the packet ... },
//       [](const papers::PairHoldFailure&) -> Result<Sample, CommandError> { return fail(read_failed()); });
//
// Before `read` runs the pair's publication lock is taken (never waited
// for) and whatever a killed publication left is finished, as the next
// publication would finish it (the previous pair put back, or the staging
// rubbish removed); `read` then runs with the lock still held, so no
// publication can swap the pair under it, and it sees the previous pair or
// the new one, never one file of each. The lock file is deleted afterwards.
//
// A folder that is not there is not created: `read` runs at once (it finds
// no pair). Neither is a lock file forced where none can be made while
// nothing waits to be finished (a folder the user may only read): `read`
// runs without the lock. Otherwise a publication under way, or one that
// cannot be finished now, refuses the read and `refused` answers instead.

#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

#include "ledvik/core/result.hpp"
#include "ledvik/papers/publication/publication_lock.hpp"

namespace ledvik::papers {

// The two files of a pair, as the publication names them.
struct PublishedPair {
  std::filesystem::path workbook;
  std::filesystem::path packet;
};

// The journal picker's sample in an engagement folder.
inline constexpr std::string_view journal_sample_workbook_name = "journal-sample.xlsx";
inline constexpr std::string_view journal_sample_packet_name = "journal-sample.v1.json";
[[nodiscard]] PublishedPair journal_sample_pair(const std::filesystem::path& engagement_folder);

// A sample handed off to the workpapers: the packet and, beside it, the
// workbook of the same name ending in ".xlsx" ("audit-sample.ppe.v1.json"
// and "audit-sample.ppe.v1.xlsx").
[[nodiscard]] PublishedPair sample_handoff_pair(const std::filesystem::path& packet);

// The ledger tidy's cleaned ledger: "<name>.interchange.json" and the
// workbook "<name>.xlsx" it was published with ("cleaned-gl.interchange.json"
// and "cleaned-gl.xlsx").
[[nodiscard]] PublishedPair cleaned_ledger_pair(const std::filesystem::path& interchange);

enum class PairHoldRefusal : std::uint8_t {
  BeingPublished,  // another process holds the pair's lock
  NotFinished,     // the lock could not be taken, or a killed publication could not be finished
};
struct PairHoldFailure {
  PairHoldRefusal refusal;
  std::string reason;  // for a log, never for the user
};

// The pair held for reading: its lock (when one was taken), released and
// its file deleted when this goes.
class HeldPair {
 public:
  HeldPair() = default;
  explicit HeldPair(PublicationLock lock) : lock_(std::move(lock)) {}
  HeldPair(HeldPair&&) noexcept = default;
  HeldPair& operator=(HeldPair&&) noexcept = default;
  HeldPair(const HeldPair&) = delete;
  HeldPair& operator=(const HeldPair&) = delete;
  ~HeldPair() { lock_.remove_and_release(); }

  [[nodiscard]] bool locked() const noexcept { return lock_.held(); }

 private:
  PublicationLock lock_;
};

// The steps before `read`, for `read_published_pair`.
[[nodiscard]] Result<HeldPair, PairHoldFailure> hold_published_pair(const PublishedPair& pair);

// `read()` under the pair's lock after its recovery; `refused(failure)`, of
// the same type, when the pair cannot be held.
template <class Read, class Refused>
[[nodiscard]] std::invoke_result_t<Read&> read_published_pair(const PublishedPair& pair, Read&& read,
                                                              Refused&& refused) {
  static_assert(std::is_convertible_v<std::invoke_result_t<Refused&, const PairHoldFailure&>,
                                      std::invoke_result_t<Read&>>,
                "a refused read answers what a read answers");
  auto held = hold_published_pair(pair);
  if (!held) return refused(held.error());
  return read();
}

}  // namespace ledvik::papers
