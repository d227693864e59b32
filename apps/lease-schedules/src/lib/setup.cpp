#include "lib/setup.hpp"

#include <optional>
#include <string>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "storage/audited_save.hpp"
#include "storage/register_backup.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

Result<void> lease_app_setup(CompanyState& state, std::chrono::system_clock::time_point now) {
  LEDVIK_TRY(std::optional<std::string> backup, create_automatic_register_backup(now));
  LEDVIK_TRY(WorkspaceState workspace, load_workspace_at_startup());
  // What writes stopped part-way left: their temporary files, and a lease
  // saved without its audit event.
  if (auto folder = resolve_app_data_dir()) files::remove_stale_temporaries_in(*folder);
  // A workspace that could not be read takes no event: the page says why,
  // and the stopped saves wait for a start that reads it.
  const bool readable = !unreadable_workspace_notice();
  if (readable) LEDVIK_TRY_VOID(complete_stopped_lease_saves(workspace));
  if (backup && readable) {
    append_audit_event(workspace, AuditActionType::SystemBackup, "system",
                       "Automatic register backup created: " + *backup);
    LEDVIK_TRY_VOID(save_workspace_state(workspace));
  }
  auto held = state.with([&](WorkspaceState& held_workspace) { held_workspace = std::move(workspace); });
  // From now on the workspace in memory follows its file: another window's
  // saves are seen by the next command.
  state.follow_file(follow_workspace_file);
  if (!held) return fail(std::move(held).error());
  return ok();
}

}  // namespace ledvik::lease
