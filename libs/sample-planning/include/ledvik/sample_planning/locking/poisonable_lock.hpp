#pragma once
// Process-wide state behind one mutex that a failed holder poisons.
//
//   PoisonableLock<Registry> storage;
//   auto held = storage.take();          // waits for the present holder
//   if (!held) refuse("... is busy or unavailable.");
//   (*held)->insert_or_assign(path, digest);
//
// A holder that leaves its scope by an exception may have left the state half
// changed, so from then on every `take` is refused at once, for the life of the
// process; the exception itself goes on. `with(fn)` runs a function held.

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace ledvik::sample_planning::locking {

template <class State>
class PoisonableLock {
 public:
  class Held {
   public:
    Held(Held&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    Held& operator=(Held&&) = delete;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }

    [[nodiscard]] State& operator*() const { return owner_->state_; }
    [[nodiscard]] State* operator->() const { return &owner_->state_; }

   private:
    friend class PoisonableLock;
    Held(PoisonableLock& owner, std::unique_lock<std::mutex> lock)
        : owner_(&owner), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}

    PoisonableLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  PoisonableLock() = default;
  PoisonableLock(const PoisonableLock&) = delete;
  PoisonableLock& operator=(const PoisonableLock&) = delete;

  // The held state, or nothing once poisoned.
  [[nodiscard]] std::optional<Held> take() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (poisoned_) return std::nullopt;
    return Held(*this, std::move(lock));
  }

  // Runs `fn(state)` held: true when it ran, false (without calling it) once
  // poisoned. An exception from `fn` poisons the state and goes on.
  template <class Fn>
  [[nodiscard]] bool with(Fn&& fn) {
    auto held = take();
    if (!held) return false;
    std::forward<Fn>(fn)(**held);
    return true;
  }

  [[nodiscard]] bool poisoned() {
    std::lock_guard<std::mutex> lock(mutex_);
    return poisoned_;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  State state_{};
};

}  // namespace ledvik::sample_planning::locking
