#pragma once
// The audited save of a lease (new, imported, changed or deleted): the
// register and the audit log are two files, written one after the other, and
// a program stopped between the two writes must leave the log and the
// register agreeing: no stored change without its event, no event for a
// change never stored.
//
//   LEDVIK_TRY(PendingLeaseEvent pending, PendingLeaseEvent::put_down(event));
//   LEDVIK_TRY_VOID(save_lease_register(written));          // the lease
//   ... the event appended to the workspace and saved ...
//   pending.settle();                                      // both stand
//
// Before the register is written the event is put down in a file of its
// own beside it, `lease-event-pending.<pid>-<n>.json` (the event as the
// workspace file holds it, or a list of them for an import's leases), and the file is removed once the event is in
// the saved workspace, or once the register is as it was again. A file that
// is still there at the next start is a save that was stopped: when the
// register holds what the event records (the new lease in it; the changed
// lease as the change wrote it, its `updatedAt` the event's time stamp; the
// deleted lease gone) and the audit log lacks the event, the event is added
// to the log (with its time stamp and text as they were) and the workspace
// saved; an event whose change the register does not hold is dropped;
// either way the file then goes. A file that
// cannot be read is left as it is, and one of a process still running (a
// second copy of the program) is left to it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/company_records.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::string_view pending_event_prefix = "lease-event-pending.";

// The points of the audited save a stop can fall between (the test harness
// stops the program at each).
enum class AuditedSaveStep : std::uint8_t { EventPutDown, RegisterWritten, WorkspaceWritten };

// Called at each step of every audited save; none by default.
void set_audited_save_stop(std::function<void(AuditedSaveStep)> stop);
void reach_audited_save_step(AuditedSaveStep step);

// One save's pending event file.
class PendingLeaseEvent {
 public:
  // Writes `event` to a new pending file of this process (the core atomic
  // writer's texts on failure; nothing is left then).
  [[nodiscard]] static Result<PendingLeaseEvent> put_down(const AuditEvent& event);
  // The same for several leases' events in one file (an import's rows).
  [[nodiscard]] static Result<PendingLeaseEvent> put_down(std::span<const AuditEvent> events);

  // Removes the file: the save is whole (or undone). A failure to remove it
  // is harmless: the next start finds the event in the log.
  void settle() const;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  explicit PendingLeaseEvent(std::filesystem::path path) : path_(std::move(path)) {}
  [[nodiscard]] static Result<PendingLeaseEvent> put_down_value(const json::Value& value);
  std::filesystem::path path_;
};

// The process id in a pending file's name, or nothing when `entry_name` is
// not one.
[[nodiscard]] std::optional<std::uint64_t> pending_event_owner(std::string_view entry_name);

// At start-up, before anything else uses the workspace: completes the saves
// that were stopped (above) in `workspace`, saving it when an event was
// added, and keeps the notice for the page. The events added, in the order
// of their files' names; the workspace's save error when it could not be
// saved (the files then stay).
[[nodiscard]] Result<std::vector<AuditEvent>> complete_stopped_lease_saves(WorkspaceState& workspace);

// The words the page shows after a start that added events.
[[nodiscard]] std::string completed_saves_notice(const std::vector<AuditEvent>& added);

// This run's notice: completed_saves_notice of the events the last
// completion added, or nothing when it added none.
[[nodiscard]] std::optional<std::string> completed_saves_notice_of_this_run();

}  // namespace ledvik::lease
