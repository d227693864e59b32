#pragma once
// Results of a pure computation kept while a scope lives, found again by the
// computation's inputs:
//
//   static KeptWhileScoped<Inputs, Answer> kept(4);
//   KeptWhileScoped<Inputs, Answer>::Scope scope(kept);   // one command
//   if (auto found = kept.find(inputs)) return *found;
//   Answer answer = compute(inputs);
//   kept.keep(inputs, answer);
//
// A kept answer is found only for inputs equal to those it was kept with
// (`operator==`, member by member), so it is the answer the computation
// gives them: only the work of computing it again is saved. Outside every
// scope nothing is kept; the last scope to end (on any thread) drops every
// answer, and past `capacity` answers the oldest is dropped. Keys and answers
// are dropped outside the lock.

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ledvik::core {

template <class Key, class Answer>
class KeptWhileScoped {
 public:
  explicit KeptWhileScoped(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}
  KeptWhileScoped(const KeptWhileScoped&) = delete;
  KeptWhileScoped& operator=(const KeptWhileScoped&) = delete;

  // Keeps answers in `kept` while it lives; scopes nest and overlap.
  class Scope {
   public:
    explicit Scope(KeptWhileScoped& kept) : kept_(kept) { kept_.enter(); }
    ~Scope() { kept_.leave(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    KeptWhileScoped& kept_;
  };

  // Whether a scope lives: outside one there is nothing to find or keep.
  [[nodiscard]] bool active() const {
    std::lock_guard guard(lock_);
    return scopes_ != 0;
  }

  // A copy of the answer kept for inputs equal to `key`, or nothing.
  [[nodiscard]] std::optional<Answer> find(const Key& key) const {
    std::lock_guard guard(lock_);
    for (const auto& [kept_key, answer] : entries_) {
      if (kept_key == key) return answer;
    }
    return std::nullopt;
  }

  // Whether an answer is kept for inputs equal to `key`.
  [[nodiscard]] bool contains(const Key& key) const {
    std::lock_guard guard(lock_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
  }

  // Keeps `answer` for `key` while a scope lives (nothing outside one).
  void keep(Key key, Answer answer) {
    std::vector<std::pair<Key, Answer>> dropped;
    std::lock_guard guard(lock_);
    if (scopes_ == 0) return;
    if (entries_.size() >= capacity_) {
      dropped.push_back(std::move(entries_.front()));
      entries_.erase(entries_.begin());
    }
    entries_.emplace_back(std::move(key), std::move(answer));
  }

  // A copy of every kept entry, oldest first: what a later scope may keep
  // again, for the same inputs give the same answers.
  [[nodiscard]] std::vector<std::pair<Key, Answer>> entries() const {
    std::lock_guard guard(lock_);
    return entries_;
  }

  // The number of answers kept now (for tests).
  [[nodiscard]] std::size_t size() const {
    std::lock_guard guard(lock_);
    return entries_.size();
  }

 private:
  void enter() {
    std::lock_guard guard(lock_);
    ++scopes_;
  }
  void leave() {
    std::vector<std::pair<Key, Answer>> dropped;
    std::lock_guard guard(lock_);
    if (--scopes_ == 0) dropped.swap(entries_);
  }

  std::size_t capacity_;
  mutable std::mutex lock_;
  std::size_t scopes_ = 0;
  std::vector<std::pair<Key, Answer>> entries_;  // oldest first
};

}  // namespace ledvik::core
