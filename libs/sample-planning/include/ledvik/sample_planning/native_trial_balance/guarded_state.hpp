#pragma once
// Process-wide state of the planner's commands behind one mutex that a
// failed holder poisons.
//
//   GuardedState<std::set<std::string>> digests;
//   if (!digests.with([&](auto& set) { set.insert(d); })) refuse("... is unavailable.");
//
// `with` runs the function under the lock and gives false, without calling
// it, once the state is poisoned: a holder that left the function by an
// exception may have left the state half changed, so nobody may trust it
// again for the life of the process. The exception is passed on.

#include <mutex>
#include <utility>

namespace ledvik::sample_planning::native_trial_balance {

template <class State>
class GuardedState {
 public:
  GuardedState() = default;
  GuardedState(const GuardedState&) = delete;
  GuardedState& operator=(const GuardedState&) = delete;

  // True when `fn(state)` ran; false when the state is poisoned.
  template <class Fn>
  [[nodiscard]] bool with(Fn&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (poisoned_) return false;
    try {
      std::forward<Fn>(fn)(state_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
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

}  // namespace ledvik::sample_planning::native_trial_balance
