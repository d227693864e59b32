#pragma once
// The company state: the program's one workspace behind its one lock. A
// holder that leaves by an exception poisons the lock, as the workspace may
// then be half changed; every later use is refused and changes nothing.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/company_records.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::string_view company_state_poisoned_text = "Company state lock poisoned.";

class CompanyState {
 public:
  CompanyState() = default;
  explicit CompanyState(WorkspaceState initial) : state_(std::move(initial)) {}

  // Runs `use` under the lock. A poisoned lock, or `use` leaving by an
  // exception (which poisons it), gives the poisoned text.
  Result<void, std::string> with(const std::function<void(WorkspaceState&)>& use);

  // A copy of the workspace, taken under the lock.
  Result<WorkspaceState, std::string> copy();

  // Runs under the lock before every use: brings the workspace up to what
  // its file holds (another window's saves). None by default.
  using Follow = void (*)(WorkspaceState& workspace, std::uint64_t& generation);
  void follow_file(Follow follow);

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  WorkspaceState state_;
  Follow follow_ = nullptr;
  std::uint64_t generation_ = 0;
};

// The program's company state. Empty until the start-up loads the workspace.
CompanyState& company_state();

}  // namespace ledvik::lease
