#pragma once
// BookCache: the one source the window has open, the review record of the
// last applied layout, and the generation counter that tells a command
// whether anything moved while it worked.
//
// Nothing is held locked while a command waits (a file read, a dialog, a
// worker): each look-up takes the lock briefly, and a command checks the
// generation and the review record again after every wait.
//
//   std::uint64_t generation = cache.begin_generation();
//   ... open the file on the blocking pool ...
//   LEDVIK_TRY_VOID(cache.store_opened_source(generation, std::move(entry)));
//
// The book and the bytes of an entry are shared and read-only: a command
// that took them finishes on them even when the entry is replaced meanwhile.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/command_error.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

struct OpenSourceEntry {
  std::string path;    // as the opening received it
  std::string digest;  // lower-case hex SHA-256 of the bytes
  std::shared_ptr<const OpenedSource> book;
  std::shared_ptr<const std::string> bytes;
};

struct ReviewRecord {
  std::string path;
  std::string digest;
  LayoutMapping mapping;
  std::vector<FateOverride> fate_overrides;
  std::uint64_t generation = 0;
  friend bool operator==(const ReviewRecord&, const ReviewRecord&) = default;
};

class PopulationReading;

class BookCache {
 public:
  // Raises the generation, drops the review record, returns the new generation.
  std::uint64_t begin_generation();
  // clear_workbook: raises the generation, drops the entry and the record.
  void clear();

  [[nodiscard]] std::uint64_t generation() const;

  // A copy of the entry whose path equals `path` byte for byte, else nothing.
  [[nodiscard]] std::optional<OpenSourceEntry> cached_source_book(std::string_view path) const;
  // The entry has this path and the digest is present and equal.
  [[nodiscard]] Result<void, CommandError> check_cached_source(
      std::string_view path, const std::optional<std::string>& digest) const;
  // Like check_cached_source, and also returns the entry.
  [[nodiscard]] std::optional<OpenSourceEntry> entry_with(std::string_view path,
                                                          std::string_view digest) const;
  // The entry with this path and digest and the generation, read together.
  [[nodiscard]] std::optional<std::pair<OpenSourceEntry, std::uint64_t>> entry_at_generation(
      std::string_view path, std::string_view digest) const;
  // The generation is still `generation` and the entry still has this path and digest.
  [[nodiscard]] bool still_holds(std::string_view path, std::string_view digest, std::uint64_t generation) const;
  // A copy of the review record when it is of the current generation and has
  // this path, an equal layout and the same overrides in order.
  [[nodiscard]] Result<ReviewRecord, CommandError> cached_review_matches(
      std::string_view path, const LayoutMapping& mapping,
      const std::vector<FateOverride>& overrides) const;
  // The record is still there, of the current generation, and equal to `copy`.
  [[nodiscard]] Result<void, CommandError> review_record_still_current(const ReviewRecord& copy) const;
  // Stores the entry unless the generation moved.
  [[nodiscard]] Result<void, CommandError> store_opened_source(std::uint64_t generation,
                                                               OpenSourceEntry entry);
  // Stores the review record of an apply_layout that began `record.generation`.
  [[nodiscard]] Result<void, CommandError> store_review(ReviewRecord record);
  // The last step of apply_layout: REVIEW_CHANGED when the generation moved;
  // the review record dropped and `refusal` returned when `refuses` holds for
  // the open book; otherwise the record stored.
  [[nodiscard]] Result<void, CommandError> finish_reading(
      ReviewRecord record, const std::function<bool(const OpenedSource&)>& refuses, const CommandError& refusal);
  // Keeps the population an apply_layout read for the export of the same
  // review, when `record` is still the review record.
  void keep_population(const ReviewRecord& record, std::shared_ptr<PopulationReading> population);
  // The population kept for `record`, handed out once: nothing when the
  // review record has changed since, or when it was handed out already.
  [[nodiscard]] std::shared_ptr<PopulationReading> take_population(const ReviewRecord& record);
  // Drops the review record when the generation is still `generation`.
  void drop_review_if_generation(std::uint64_t generation);
  void drop_review();

  // For the publication, which runs with the lock held throughout.
  [[nodiscard]] std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }
  [[nodiscard]] Result<void, CommandError> review_still_current_locked(const ReviewRecord& copy) const;
  void drop_review_locked() { review_.reset(); }

  // Read-only view for tests.
  [[nodiscard]] std::optional<ReviewRecord> review_record() const;

 private:
  mutable std::mutex mutex_;
  std::optional<OpenSourceEntry> entry_;
  std::optional<ReviewRecord> review_;
  // The population read for `kept_for_`, while that record stands.
  std::optional<ReviewRecord> kept_for_;
  std::shared_ptr<PopulationReading> kept_population_;
  std::uint64_t generation_ = 0;
};

// The file at the entry's path still holds the bytes that were opened.
// Reads on the blocking pool; a failed or different read drops the review
// record (unless a generation began meanwhile) and is the answer.
[[nodiscard]] Result<std::shared_ptr<const OpenedSource>, CommandError> confirm_source_unchanged(
    BookCache& cache, std::string_view path);

}  // namespace ledvik::ledger_tidy
