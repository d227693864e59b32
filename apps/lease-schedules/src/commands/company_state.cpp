/*
 * Runs callers' work on one process-wide workspace under a mutex; copying passes through the same
 * gate, so it too is refused after poisoning.
 */
#include "commands/company_state.hpp"

namespace ledvik::lease {

Result<void, std::string> CompanyState::with(const std::function<void(WorkspaceState&)>& use) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return fail(std::string(company_state_poisoned_text));
  try {
    // Follows first, so the work sees the refreshed workspace; a throw here poisons the state as
    // well.
    if (follow_ != nullptr) follow_(state_, generation_);
    use(state_);
  } catch (...) {
    poisoned_ = true;
    return fail(std::string(company_state_poisoned_text));
  }
  return ok();
}

Result<WorkspaceState, std::string> CompanyState::copy() {
  WorkspaceState out;
  auto held = with([&](WorkspaceState& state) { out = state; });
  if (!held) return fail(held.error());
  return out;
}

void CompanyState::follow_file(Follow follow) {
  std::lock_guard lock(mutex_);
  follow_ = follow;
}

CompanyState& company_state() {
  static CompanyState state;
  return state;
}

}  // namespace ledvik::lease
