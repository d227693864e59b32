#pragma once
// The lease program's start-up step, before the window opens: the automatic
// register backup, the workspace loaded (or made on a first start, or taken
// over from `companies.json`), the backup recorded in the audit log, and the
// workspace put into the company state for the commands, after the saves a
// stop interrupted are completed (storage/audited_save.hpp). A workspace file
// that cannot be read is no failure: the window opens with no entity and its
// start-up notice names the file (storage/workspace.hpp); nothing is then
// written to the workspace. The first failure ends start-up; what was
// written before it stays.

#include <chrono>

#include "commands/company_state.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// The backup's audit entry: "Automatic register backup created: " and the
// backup's file name (never its path), actionType systemBackup, target
// "system"; appended and saved only when a backup was made.
[[nodiscard]] Result<void> lease_app_setup(CompanyState& state,
                                           std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace ledvik::lease
