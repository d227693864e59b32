#pragma once
// The lease program's data folder and its workspace file: the reporting
// entities with their dated prime history, the active entity and the audit
// log, and the two ways a command changes the company state.
//
// The data folder is `com.ledvik.leaseschedules` in the local
// application-data folder, resolved and created on every use, never cached.
// Every file in it is written with the core's atomic writer
// (files::write_file_atomic: a temporary sibling "<target>.<pid>-<n>.tmp",
// flushed, renamed over the target; its texts), and a failure leaves the
// previous file as it was.
//
//   auto workspace = load_workspace_at_startup();          // the default entity on a first start
//   append_audit_event(*workspace, AuditActionType::CreateLease, id, text);
//   LEDVIK_TRY_VOID(save_workspace_state(*workspace));
//
// The workspace file is read strictly: a repeated key or text after the
// document refuses it; `activeCompanyId` is
// required, `schemaVersion`, `companies` and `auditLog` default to 1, [] and
// []; the four values may also stand in an array in that order. A member of
// any other name refuses it (a renamed member, another program's file). It is
// written as an object in that key order.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/company_state.hpp"
#include "engine/company_records.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::string_view lease_data_folder_name = "com.ledvik.leaseschedules";
inline constexpr std::string_view workspace_file_name = "ledvik_workspace.json";
inline constexpr std::string_view legacy_workspace_file_name = "companies.json";
inline constexpr std::string_view lease_register_file_name = "lease_register.json";
inline constexpr std::string_view app_config_file_name = "app_config.json";

// The largest workspace, register or settings file read (64 MiB; a larger
// one is refused from its size as unreadable, never read in part).
inline constexpr std::uint64_t stored_file_limit = std::uint64_t{64} << 20;

// ---- The data folder and its files ---------------------------------------------

// The data folder, created with any missing parents. "Cannot resolve app
// data directory: {e}", "Cannot create app data directory: {e}".
[[nodiscard]] Result<std::filesystem::path> resolve_app_data_dir();
// The three files in it, or the folder's error text.
[[nodiscard]] Result<std::filesystem::path> workspace_file_path();
[[nodiscard]] Result<std::filesystem::path> lease_register_path();
[[nodiscard]] Result<std::filesystem::path> app_config_path();

// The value as two-space pretty JSON, replacing the file atomically: the
// core writer (keys of every object in byte order).
[[nodiscard]] Result<void> write_json_atomically(const std::filesystem::path& path, const json::Value& value);

// ---- The workspace -------------------------------------------------------------

// The workspace file's text, read as described above; refusals end with
// " at line L column C".
[[nodiscard]] Result<WorkspaceState> read_workspace_state(std::string_view text);
// The workspace file's text: two-space pretty JSON, keys `schemaVersion`,
// `activeCompanyId`, `companies`, `auditLog` in that order.
[[nodiscard]] Result<std::string> workspace_state_text(const WorkspaceState& workspace);


// Writes the workspace to its file. "Serialisation error: {e}" or the
// atomic writer's texts; the file keeps its previous content on failure.
// When another copy of the program saved the file since this process last
// read or wrote it, the changes of `workspace` since then are put onto the
// file as it stands (events appended, entities added, changed or removed,
// the active entity set), and that is written; an entity changed in both is
// refused ("Another window changed the entity {name} after this window read
// it, ..."), as is a file that no longer reads. Through the save guard: one
// save at a time across every copy of the program.
// The active company belongs to the window (this process): a save leaves
// the file's `activeCompanyId` as it stands (the company a new window opens
// on) unless it is save_workspace_choosing_active, which a window's choice of
// another company saves with.
[[nodiscard]] Result<void> save_workspace_state(const WorkspaceState& workspace);
[[nodiscard]] Result<void> save_workspace_choosing_active(const WorkspaceState& workspace);

// Brings `memory` up to the workspace file: when the file was written since
// (by this process or another window) `memory` becomes what it holds, on
// this window's active company while the file still lists it.
// `generation` is the caller's count of what `memory` was last made from.
// Nothing changes while the workspace could not be read at start.
void follow_workspace_file(WorkspaceState& memory, std::uint64_t& generation);

// A workspace file read whole: nothing when there is no file at `path`;
// "Cannot read company profiles: {e}", "Company profiles contain invalid
// JSON: {e}".
[[nodiscard]] Result<std::optional<WorkspaceState>> read_workspace_file(const std::filesystem::path& path);

// The workspace in the data folder: `ledvik_workspace.json`, else the legacy
// `companies.json` of older versions (then saved under the new name at once,
// the legacy file left as it is); with neither, the default workspace,
// saved. An entity still carrying an earlier version's default prime (10.5
// with no date and no history) is given the built-in prime history, and the
// workspace saved. A workspace file that cannot be read (cut, too large, not
// a workspace) is never replaced: the start goes on with a workspace of no
// entity, unreadable_workspace_notice() says so, and every
// save_workspace_state in that data folder is refused until the next start.
// Only the data folder's own failures are refusals.
[[nodiscard]] Result<WorkspaceState> load_workspace_at_startup();

// Nothing while the workspace read at start. Else the words for the page:
// what could not be read, the file's path and the reader's text, that it is
// kept as it is, and how to go on.
[[nodiscard]] std::optional<std::string> unreadable_workspace_notice();

// Nothing unless this start made a new workspace beside a lease register
// holding leases of entities it did not list: then each such entity is
// listed again ("Recovered entity 1", ... with its leases' framework, year
// end December, the built-in prime; the default entity not made), and this
// says so, naming each with its id and count of leases.
[[nodiscard]] std::optional<std::string> relisted_entities_notice();

// ---- Entities, their prime and the audit log ---------------------------------

struct EntityPrime {
  double percent = 0;
  std::string as_at;
  std::vector<EntityPrimeHistoryRow> history;
};

// The built-in prime: 10.5 as at 2026-05-29 with its 52 dated rows, oldest
// first; a fresh copy on each call.
[[nodiscard]] EntityPrime default_entity_prime_history();
// Sets the entity's three prime fields to the built-in prime.
void give_default_entity_prime(CompanyProfile& company);

// "company-" and the milliseconds since 1970 (0 before 1970).
[[nodiscard]] std::string new_company_id();

// The workspace of a first start: one "Default Entity" (full IFRS, year end
// December, the built-in prime), active; no events.
[[nodiscard]] WorkspaceState default_workspace_state();

// The instant as an event's time stamp: UTC, "+00:00", a fraction of 0, 3, 6
// or 9 digits (the fewest that show it exactly).
[[nodiscard]] std::string rfc3339_timestamp(const records::UtcInstant& instant);
// The time now, in that form (events' `timestamp`, leases' `updatedAt`).
[[nodiscard]] std::string now_rfc3339();

// Appends {now, type, target, description} to the workspace's audit log (in
// memory; the caller saves).
void append_audit_event(WorkspaceState& workspace, AuditActionType action_type, std::string target_id,
                        std::string description);

// The entity whose id is the active one. "No reporting entity exists yet —
// create one to continue." when there is none at all; "Active company
// profile not found." when none has that id (an empty id included).
[[nodiscard]] Result<CompanyProfile> find_active_company(const WorkspaceState& workspace);

// Takes the first entity whose id is `id` (byte for byte) out of the list,
// the rest keeping their order; when it was the active one, the first entity
// left becomes active (none left: empty text). "Company '{id}' not found."
// changes nothing.
[[nodiscard]] Result<void> remove_company_from_state(WorkspaceState& workspace, std::string_view id);

// The next automatic register backup in a listing of the backups folder: a
// regular file (a link counts by its target) whose name is UTF-8, begins
// "register_backup_" and ends ".json"; entries that cannot be read are
// skipped. Nothing at the listing's end. Call again for the next one.
[[nodiscard]] std::optional<std::filesystem::path> list_register_backups(
    std::filesystem::directory_iterator& listing);

// ---- Changing the company state --------------------------------------------------
// Both take the company state lock; a poisoned lock answers "Company state
// lock poisoned." and changes nothing.

// Copy, save, swap: under the lock, `change` works on a copy of the
// workspace (its refusal is answered as it stands, nothing saved), the copy
// is saved, and only a successful save puts it in place of the workspace in
// memory; a failed save leaves memory as it was.
[[nodiscard]] Result<void> change_workspace_and_save(CompanyState& state,
                                                     const std::function<Result<void>(WorkspaceState&)>& change);

// Append, copy, save: under the lock, `check` (when given) looks at the
// workspace and may refuse, then the event is appended to the workspace in
// memory and a copy taken; the copy is saved after the lock is let go. A
// failed save leaves the event in memory: the next successful save writes it.
[[nodiscard]] Result<void> append_audit_event_and_save(
    CompanyState& state, AuditActionType action_type, std::string target_id, std::string description,
    const std::function<Result<void>(const WorkspaceState&)>& check = {});

}  // namespace ledvik::lease
