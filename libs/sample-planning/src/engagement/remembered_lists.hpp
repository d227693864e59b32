#pragma once
// Evidence lists held by this process's memories of earlier work (the text
// lengths counted, the engagements sealed, the digest states and row texts a
// command's scope carries to the next), which keep a list only while
// something else holds it too. A memory asks "is anyone else holding this?"
// by the list's holder count, so every memory's own references must be left
// out of it: two memories (or one memory holding the same list in several
// slots, as a project's rows are held again by each of its snapshots) would
// otherwise each see the other's references and keep a list no work holds
// any more, until their capacities pushed it out.
//
//   RememberedList kept(list);        // this reference is noted
//   if (!kept.held_elsewhere()) ...   // only memories hold it: drop it
//
// Dropping a remembered list only ever makes a later step do its full work
// (count a text again, verify an engagement in full, digest rows again), never
// answer otherwise.

#include <mutex>
#include <unordered_map>
#include <utility>
#include <variant>

#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning::engagement {

using RememberedEvidence = std::variant<SharedRows, SharedUnits>;

class RememberedList {
 public:
  RememberedList() = default;
  explicit RememberedList(RememberedEvidence list);
  RememberedList(const RememberedList& other);
  RememberedList(RememberedList&& other) noexcept;
  RememberedList& operator=(const RememberedList& other);
  RememberedList& operator=(RememberedList&& other) noexcept;
  ~RememberedList();

  [[nodiscard]] const RememberedEvidence& get() const noexcept { return list_; }
  // Whether something other than a remembered reference holds the list now
  // (false for an empty list); like any holder count, true only a moment ago.
  [[nodiscard]] bool held_elsewhere() const;

 private:
  void note();
  void release() noexcept;
  RememberedEvidence list_;
  const void* noted_ = nullptr;
};

// The references the memories hold to the list with this handle (for tests).
[[nodiscard]] inline long remembered_references(const void* handle);

// ---- One tally for the process (an inline function's static) ------------------------

namespace remembered_detail {

struct RememberedTally {
  std::mutex lock;
  std::unordered_map<const void*, long> references;
};

inline RememberedTally& remembered_tally() {
  static RememberedTally tally;
  return tally;
}

inline const void* remembered_handle(const RememberedEvidence& list) noexcept {
  return std::visit([](const auto& l) { return l.handle(); }, list);
}

inline long remembered_holders(const RememberedEvidence& list) noexcept {
  return std::visit([](const auto& l) { return l.holders(); }, list);
}

}  // namespace remembered_detail

inline RememberedList::RememberedList(RememberedEvidence list) : list_(std::move(list)) { note(); }

inline RememberedList::RememberedList(const RememberedList& other) : list_(other.list_) { note(); }

inline RememberedList::RememberedList(RememberedList&& other) noexcept
    : list_(std::move(other.list_)), noted_(std::exchange(other.noted_, nullptr)) {
  other.list_ = RememberedEvidence();
}

inline RememberedList& RememberedList::operator=(const RememberedList& other) {
  if (this == &other) return *this;
  release();
  list_ = other.list_;
  note();
  return *this;
}

inline RememberedList& RememberedList::operator=(RememberedList&& other) noexcept {
  if (this == &other) return *this;
  release();
  list_ = std::move(other.list_);
  other.list_ = RememberedEvidence();
  noted_ = std::exchange(other.noted_, nullptr);
  return *this;
}

inline RememberedList::~RememberedList() { release(); }

inline void RememberedList::note() {
  noted_ = remembered_detail::remembered_handle(list_);
  if (noted_ == nullptr) return;
  remembered_detail::RememberedTally& tally = remembered_detail::remembered_tally();
  const std::lock_guard guard(tally.lock);
  ++tally.references[noted_];
}

inline void RememberedList::release() noexcept {
  if (noted_ == nullptr) return;
  remembered_detail::RememberedTally& tally = remembered_detail::remembered_tally();
  {
    const std::lock_guard guard(tally.lock);
    auto it = tally.references.find(noted_);
    if (it != tally.references.end() && --it->second <= 0) tally.references.erase(it);
  }
  noted_ = nullptr;
}

inline bool RememberedList::held_elsewhere() const {
  if (noted_ == nullptr) return false;
  return remembered_detail::remembered_holders(list_) > remembered_references(noted_);
}

long remembered_references(const void* handle) {
  if (handle == nullptr) return 0;
  remembered_detail::RememberedTally& tally = remembered_detail::remembered_tally();
  const std::lock_guard guard(tally.lock);
  auto it = tally.references.find(handle);
  return it == tally.references.end() ? 0 : it->second;
}


}  // namespace ledvik::sample_planning::engagement
