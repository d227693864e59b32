#include "storage/audited_save.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view pending_suffix = ".json";
// An import's events put down together take about 200 bytes each.
constexpr std::uint64_t pending_file_limit = stored_file_limit;

std::atomic<std::uint64_t> pending_counter{0};

std::mutex notice_mutex;
std::optional<std::string> run_notice;

void keep_notice(const std::vector<AuditEvent>& added) {
  const std::lock_guard hold(notice_mutex);
  run_notice = added.empty() ? std::nullopt : std::optional<std::string>(completed_saves_notice(added));
}

std::function<void(AuditedSaveStep)>& audited_save_stop() {
  static std::function<void(AuditedSaveStep)> stop;
  return stop;
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.size() <= 19 && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// Whether the process that wrote a pending file may still be saving: a
// process that runs other than this one. At start-up this process has saved
// nothing, so a file under its own id is one left before the id came round
// again.
bool writer_may_run(std::uint64_t owner) {
  if (owner == static_cast<std::uint64_t>(::getpid())) return false;
  if (owner == 0 || owner > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
  return ::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH;
}

// A pending file's events: one event, or the list an import put down.
std::optional<std::vector<AuditEvent>> read_pending(const fs::path& file) {
  auto bytes = platform::read_regular_file(file, pending_file_limit, platform::FollowLinks::No);
  if (!bytes) return std::nullopt;
  auto value = json::read_strict_json_value(*bytes);
  if (!value) return std::nullopt;
  std::vector<AuditEvent> events;
  if (const json::Array* list = value->as_array()) {
    for (const json::Value& item : *list) {
      auto event = records::read_record<AuditEvent>(item);
      if (!event) return std::nullopt;
      events.push_back(std::move(*event));
    }
    return events;
  }
  auto event = records::read_record<AuditEvent>(*value);
  if (!event) return std::nullopt;
  events.push_back(std::move(*event));
  return events;
}

// A new lease has one creation event; a change or a deletion is logged when
// the log holds that very event.
bool logged(const WorkspaceState& workspace, const AuditEvent& event) {
  return std::any_of(workspace.audit_log.begin(), workspace.audit_log.end(), [&](const AuditEvent& e) {
    if (event.action_type == AuditActionType::CreateLease) {
      return e.action_type == event.action_type && e.target_id == event.target_id;
    }
    return e == event;
  });
}

const LeaseRecord* find_lease(const LeasePortfolio& portfolio, std::string_view lease_id) {
  auto found = std::find_if(portfolio.leases.begin(), portfolio.leases.end(),
                            [&](const LeaseRecord& lease) { return lease.id == lease_id; });
  return found == portfolio.leases.end() ? nullptr : &*found;
}

// Whether the register holds what the event says was done: a new lease is
// in it; a changed lease is the one the change wrote (its `updatedAt` is the
// event's time stamp); a deleted lease is gone.
bool stored(const LeasePortfolio& portfolio, const AuditEvent& event) {
  const LeaseRecord* lease = find_lease(portfolio, event.target_id);
  switch (event.action_type) {
    case AuditActionType::CreateLease:
      return lease != nullptr;
    case AuditActionType::ModifyLease:
      return lease != nullptr && lease->updated_at == event.timestamp;
    case AuditActionType::DeleteLease:
      return lease == nullptr;
    default:
      return false;
  }
}

}  // namespace

void set_audited_save_stop(std::function<void(AuditedSaveStep)> stop) { audited_save_stop() = std::move(stop); }

void reach_audited_save_step(AuditedSaveStep step) {
  if (audited_save_stop()) audited_save_stop()(step);
}

std::optional<std::uint64_t> pending_event_owner(std::string_view entry_name) {
  if (!entry_name.starts_with(pending_event_prefix) || !entry_name.ends_with(pending_suffix)) return std::nullopt;
  std::string_view rest = entry_name.substr(pending_event_prefix.size());
  if (rest.size() <= pending_suffix.size()) return std::nullopt;
  rest.remove_suffix(pending_suffix.size());
  const std::size_t hyphen = rest.find('-');
  if (hyphen == std::string_view::npos) return std::nullopt;
  const std::string_view pid = rest.substr(0, hyphen);
  if (!all_digits(pid) || !all_digits(rest.substr(hyphen + 1))) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : pid) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

Result<PendingLeaseEvent> PendingLeaseEvent::put_down_value(const json::Value& value) {
  LEDVIK_TRY(fs::path folder, resolve_app_data_dir());
  const std::string name = std::string(pending_event_prefix) + std::to_string(::getpid()) + "-" +
                           std::to_string(pending_counter.fetch_add(1)) + std::string(pending_suffix);
  const fs::path path = folder / name;
  LEDVIK_TRY_VOID(write_json_atomically(path, value));
  return PendingLeaseEvent(path);
}

Result<PendingLeaseEvent> PendingLeaseEvent::put_down(const AuditEvent& event) {
  return put_down_value(records::record_to_value(event));
}

Result<PendingLeaseEvent> PendingLeaseEvent::put_down(std::span<const AuditEvent> events) {
  json::Array list;
  list.reserve(events.size());
  for (const AuditEvent& event : events) list.push_back(records::record_to_value(event));
  return put_down_value(json::Value(std::move(list)));
}

void PendingLeaseEvent::settle() const {
  std::error_code ec;
  fs::remove(path_, ec);
}

Result<std::vector<AuditEvent>> complete_stopped_lease_saves(WorkspaceState& workspace) {
  std::vector<AuditEvent> added;
  keep_notice(added);
  LEDVIK_TRY(fs::path folder, resolve_app_data_dir());
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::optional<std::uint64_t> owner = pending_event_owner(name);
    if (owner && !writer_may_run(*owner)) names.push_back(name);
  }
  if (names.empty()) return added;
  std::sort(names.begin(), names.end());
  // A register that cannot be read says nothing of which leases stand: the
  // files wait for a start that can read it.
  auto portfolio = load_lease_register();
  if (!portfolio) return added;
  std::vector<fs::path> done;
  for (const std::string& name : names) {
    const fs::path file = folder / name;
    const std::optional<std::vector<AuditEvent>> events = read_pending(file);
    if (!events) continue;
    for (const AuditEvent& event : *events) {
      if (stored(*portfolio, event) && !logged(workspace, event)) {
        workspace.audit_log.push_back(event);
        added.push_back(event);
      }
    }
    done.push_back(file);
  }
  if (!added.empty()) LEDVIK_TRY_VOID(save_workspace_state(workspace));
  for (const fs::path& file : done) fs::remove(file, ec);
  keep_notice(added);
  return added;
}

std::optional<std::string> completed_saves_notice_of_this_run() {
  const std::lock_guard hold(notice_mutex);
  return run_notice;
}

std::string completed_saves_notice(const std::vector<AuditEvent>& added) {
  // What was stopped, by what the events record: deletions, other changes, or both.
  const auto deletion = [](const AuditEvent& event) {
    return event.action_type == AuditActionType::DeleteLease || event.action_type == AuditActionType::DeleteEntity;
  };
  const bool all_deleted = std::all_of(added.begin(), added.end(), deletion);
  const bool some_deleted = std::any_of(added.begin(), added.end(), deletion);
  std::string out;
  if (added.size() == 1) {
    out = all_deleted ? "The program was stopped while a lease was being deleted: the lease was taken out of the "
                        "register but its audit-log entry was not written. The entry has now been added: "
                      : "The program was stopped while a lease was being saved: the change was stored but its "
                        "audit-log entry was not. The entry has now been added: ";
  } else {
    const char* doing = all_deleted ? "deleted" : some_deleted ? "saved and deleted" : "saved";
    out = std::string("The program was stopped while leases were being ") + doing +
          ": the changes were stored but their audit-log entries were not. The entries have now been added: ";
  }
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (i > 0) out += "; ";
    out += "\"" + added[i].description + "\"";
  }
  out += ".";
  return out;
}

}  // namespace ledvik::lease
