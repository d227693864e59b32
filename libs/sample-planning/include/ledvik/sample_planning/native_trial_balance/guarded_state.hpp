#pragma once
// Process-wide state of the planner's commands behind one mutex that a
// failed holder poisons: the one poisonable lock, used through `with`.
//
//   GuardedState<std::set<std::string>> digests;
//   if (!digests.with([&](auto& set) { set.insert(d); })) refuse("... is unavailable.");

#include "ledvik/sample_planning/locking/poisonable_lock.hpp"

namespace ledvik::sample_planning::native_trial_balance {

template <class State>
using GuardedState = locking::PoisonableLock<State>;

}  // namespace ledvik::sample_planning::native_trial_balance
