/*
 * Keeps one opened source, one review record and one set-aside population behind a single mutex,
 * with a counter that rises whenever a command starts afresh or the cache is cleared. A slow
 * command takes the number first, works with the lock released, then hands its result back with
 * that number. A store whose number no longer matches is refused, so late work cannot replace
 * newer state. The last function compares the file on disk with the cached bytes and answers with
 * the book only when they are equal.
 */
#include "cache/book_cache.hpp"

#include "ledvik/platform/runtime/task_runtime.hpp"
#include "publication/export_errors.hpp"
#include "publication/source_access.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

// The entry stays, so the book already open can still be looked up while another is being read. If
// the counter goes from 4 to 5 here, a store that still carries 4 is refused.
std::uint64_t BookCache::begin_generation() {
  std::lock_guard guard(mutex_);
  ++generation_;
  review_.reset();
  kept_for_.reset();
  kept_population_.reset();
  return generation_;
}

// Raising the number also stops an opening already under way from putting its entry back after the
// clear.
void BookCache::clear() {
  std::lock_guard guard(mutex_);
  ++generation_;
  entry_.reset();
  review_.reset();
  kept_for_.reset();
  kept_population_.reset();
}

void BookCache::keep_population(const ReviewRecord& record, std::shared_ptr<PopulationReading> population) {
  std::lock_guard guard(mutex_);
  // A population whose review was replaced or dropped in the meantime is let go, and whatever was
  // kept before stays untouched.
  if (!review_ || *review_ != record) return;
  kept_for_ = record;
  kept_population_ = std::move(population);
}

std::shared_ptr<PopulationReading> BookCache::take_population(const ReviewRecord& record) {
  std::lock_guard guard(mutex_);
  // The kept population leaves the cache whatever the answer, so a call with a record that does
  // not match uses it up too.
  std::shared_ptr<PopulationReading> taken = std::move(kept_population_);
  kept_population_.reset();
  // Both records are compared because store_review can replace the review without clearing the
  // kept pair. A match with kept_for_ alone could hand out the population of a replaced review.
  const bool current = review_ && *review_ == record && kept_for_ && *kept_for_ == record;
  kept_for_.reset();
  return current ? taken : nullptr;
}

std::uint64_t BookCache::generation() const {
  std::lock_guard guard(mutex_);
  return generation_;
}

std::optional<OpenSourceEntry> BookCache::cached_source_book(std::string_view path) const {
  std::lock_guard guard(mutex_);
  if (!entry_ || entry_->path != path) return std::nullopt;
  return entry_;
}

Result<void, CommandError> BookCache::check_cached_source(std::string_view path,
                                                          const std::optional<std::string>& digest) const {
  // A missing digest gets the same refusal as a different one. entry_with takes the lock itself,
  // so this method must not hold mutex_ when it calls it.
  if (!digest || !entry_with(path, *digest)) return fail(review_changed());
  return ok();
}

std::optional<OpenSourceEntry> BookCache::entry_with(std::string_view path, std::string_view digest) const {
  std::lock_guard guard(mutex_);
  if (!entry_ || entry_->path != path || entry_->digest != digest) return std::nullopt;
  return entry_;
}

std::optional<std::pair<OpenSourceEntry, std::uint64_t>> BookCache::entry_at_generation(
    std::string_view path, std::string_view digest) const {
  std::lock_guard guard(mutex_);
  if (!entry_ || entry_->path != path || entry_->digest != digest) return std::nullopt;
  // Both are copied under one lock, so the number belongs with this entry and can be given to
  // still_holds after a wait.
  return std::pair(*entry_, generation_);
}

bool BookCache::still_holds(std::string_view path, std::string_view digest, std::uint64_t generation) const {
  std::lock_guard guard(mutex_);
  return generation == generation_ && entry_ && entry_->path == path && entry_->digest == digest;
}

Result<ReviewRecord, CommandError> BookCache::cached_review_matches(
    std::string_view path, const LayoutMapping& mapping, const std::vector<FateOverride>& overrides) const {
  std::lock_guard guard(mutex_);
  if (!review_ || review_->generation != generation_ || review_->path != path || !(review_->mapping == mapping) ||
      review_->fate_overrides != overrides) {
    return fail(review_changed());
  }
  return *review_;
}

// The caller must already hold mutex_, through lock() or a guard, because a std::mutex cannot be
// taken again by the thread that owns it.
Result<void, CommandError> BookCache::review_still_current_locked(const ReviewRecord& copy) const {
  if (copy.generation != generation_ || !review_ || !(*review_ == copy)) return fail(review_changed());
  return ok();
}

Result<void, CommandError> BookCache::review_record_still_current(const ReviewRecord& copy) const {
  std::lock_guard guard(mutex_);
  return review_still_current_locked(copy);
}

Result<void, CommandError> BookCache::store_opened_source(std::uint64_t generation, OpenSourceEntry entry) {
  std::lock_guard guard(mutex_);
  if (generation != generation_) return fail(review_changed());
  entry_ = std::move(entry);
  return ok();
}

Result<void, CommandError> BookCache::store_review(ReviewRecord record) {
  std::lock_guard guard(mutex_);
  if (record.generation != generation_) return fail(review_changed());
  review_ = std::move(record);
  return ok();
}

Result<void, CommandError> BookCache::finish_reading(ReviewRecord record,
                                                     const std::function<bool(const OpenedSource&)>& refuses,
                                                     const CommandError& refusal) {
  std::lock_guard guard(mutex_);
  // A stale number leaves review_ alone, since the record there may belong to the newer
  // generation.
  if (record.generation != generation_) return fail(review_changed());
  // The callback runs with mutex_ held, so it must not call a cache method that locks. With no
  // entry open it is not asked, and the record is stored.
  if (entry_ && refuses(*entry_->book)) {
    review_.reset();
    return fail(refusal);
  }
  review_ = std::move(record);
  return ok();
}

void BookCache::drop_review_if_generation(std::uint64_t generation) {
  std::lock_guard guard(mutex_);
  if (generation == generation_) review_.reset();
}

void BookCache::drop_review() {
  std::lock_guard guard(mutex_);
  review_.reset();
}

std::optional<ReviewRecord> BookCache::review_record() const {
  std::lock_guard guard(mutex_);
  return review_;
}

Result<std::shared_ptr<const OpenedSource>, CommandError> confirm_source_unchanged(BookCache& cache,
                                                                                   std::string_view path) {
  std::optional<OpenSourceEntry> entry = cache.cached_source_book(path);
  if (!entry) return fail(review_changed());
  // Taken before the wait: a number read afterwards could be that of a newer generation, whose
  // review would then be dropped for this older check.
  const std::uint64_t generation = cache.generation();
  Result<void, CommandError> same = fail(source_changed());
  try {
    same = platform::run_blocking([&]() -> Result<void, CommandError> {
      auto bytes = read_permitted_source(entry->path);
      if (!bytes) return fail(std::move(bytes).error());
      // Compares the whole content rather than a digest. A file that cannot be read has already
      // returned its own error above.
      if (*bytes != *entry->bytes) return fail(source_changed());
      return ok();
    });
  } catch (...) {
    // A worker that stopped without a result: the file counts as changed,
    // and nothing else is done.
    return fail(source_changed());
  }
  if (!same) {
    cache.drop_review_if_generation(generation);
    return fail(std::move(same).error());
  }
  return entry->book;
}

}  // namespace ledvik::ledger_tidy
