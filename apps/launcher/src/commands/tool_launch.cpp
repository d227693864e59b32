/*
 * Finds the program file for a launch row beside the running launcher, starts it detached, and
 * writes availability records as JSON. launch() goes through resolve_cached(), which tries the
 * remembered location before it searches the folder. The availability queries go through check(),
 * which searches afresh and fills the same cache, so a status query can spare a later launch the
 * search. mutex_ guards the cache alone and is released while the resolver reads the folder.
 */
#include "commands/tool_launch.hpp"

#include <atomic>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/process/child_process.hpp"

namespace ledvik::launcher {

namespace fs = std::filesystem;

namespace {

void write_record(json::TextWriter& out, const ToolAvailability& record) {
  out.begin_object();
  out.key("command");
  out.text(record.command);
  out.key("available");
  out.boolean(record.available);
  out.key("reason");
  if (record.reason) out.text(*record.reason);
  else out.null();
  out.end_object();
}

}  // namespace

std::string tool_availability_json(const ToolAvailability& record) {
  json::TextWriter out(json::TextStyle::Compact);
  write_record(out, record);
  // The fallback keeps the answer valid JSON when the writer yields no text; the list version
  // falls back to an empty array for the same reason.
  return std::move(out).finish().value_or("null");
}

std::string tool_availability_list_json(std::span<const ToolAvailability> records) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_array();
  for (const auto& record : records) write_record(out, record);
  out.end_array();
  return std::move(out).finish().value_or("[]");
}

ToolLauncher::ToolLauncher(OwnExecutable own_executable) : own_executable_(std::move(own_executable)) {}

// Asks for the launcher's own path again on each call. A bare file name has an empty parent and is
// refused, since joining a stem to it would search the current working directory.
Result<fs::path, std::string> ToolLauncher::launcher_folder() const {
  auto own = own_executable_();
  if (!own) return fail("Cannot resolve Launcher path: " + own.error());
  const fs::path folder = own->parent_path();
  if (folder.empty()) return fail(std::string("Cannot resolve Launcher install directory."));
  return folder;
}

Result<ResolvedTool, std::string> ToolLauncher::resolve_cached(const LaunchRow& row) {
  {
    // This lock must end with its block: std::mutex is not recursive, and the same thread locks it
    // again after resolving.
    std::lock_guard lock(mutex_);
    if (auto found = cache_.find(row.command); found != cache_.end()) {
      const ResolvedTool& tool = found->second;
      std::error_code error;
      // A remembered tool may have been removed since. The error_code form turns an unreadable
      // folder into "not usable", which leads to a fresh search instead of an exception.
      const bool usable = tool.is_bundle ? fs::is_directory(tool.path / "Contents" / "MacOS", error)
                                         : is_existing_file(tool.path);
      if (usable) return tool;
    }
  }
  LEDVIK_TRY(fs::path folder, launcher_folder());
  LEDVIK_TRY(ResolvedTool tool, resolve_launcher_tool_executable(folder, row, false));
  std::lock_guard lock(mutex_);
  // Replaces a stale entry. When the search fails, the old entry stays and is tested again on the
  // next call.
  cache_.insert_or_assign(std::string(row.command), tool);
  return tool;
}

Result<void, std::string> spawn_tool_process(const ResolvedTool& tool, const LaunchRow& row) {
  const std::string display(row.display);
  if (tool.is_bundle) return fail(std::string("macOS application bundles can only be opened on macOS."));
  const fs::path folder = tool.path.parent_path();
  if (folder.empty()) return fail("Cannot resolve directory for " + display);
  platform::ChildSpec spec;
  spec.program = tool.path.string();
  spec.working_directory = folder.string();
  spec.stdin_mode = spec.stdout_mode = spec.stderr_mode = platform::ChildStdio::Null;
  auto started = platform::start_detached(spec);
  if (!started) {
    // The platform's text names the program; the user's names the tool.
    std::string reason = started.error();
    // With this prefix cut, "Cannot start /opt/ledvik_vat_desk: Exec format error" reaches the
    // user as "Failed to launch VAT Desk: Exec format error".
    const std::string prefix = "Cannot start " + spec.program + ": ";
    if (reason.starts_with(prefix)) reason.erase(0, prefix.size());
    return fail("Failed to launch " + display + ": " + reason);
  }
  return ok();
}

Result<void, std::string> ToolLauncher::launch(const LaunchRow& row) {
  LEDVIK_TRY(ResolvedTool tool, resolve_cached(row));
  return spawn_tool_process(tool, row);
}

ToolAvailability ToolLauncher::check(const fs::path& folder, const LaunchRow& row) {
  auto resolved = resolve_launcher_tool_executable(folder, row, false);
  if (!resolved) return {std::string(row.command), false, resolved.error()};
  std::lock_guard lock(mutex_);
  cache_.insert_or_assign(std::string(row.command), *resolved);
  return {std::string(row.command), true, std::nullopt};
}

Result<std::vector<ToolAvailability>, std::string> ToolLauncher::tool_availability() {
  LEDVIK_TRY(fs::path folder, launcher_folder());
  std::vector<ToolAvailability> records;
  // A missing tool becomes a record with its reason; only an unknown launcher folder fails the
  // whole call. Records keep the order of the table.
  for (const LaunchRow& row : launcher_command_mapping) records.push_back(check(folder, row));
  return records;
}

Result<ToolAvailability, std::string> ToolLauncher::audit_suite_availability() {
  LEDVIK_TRY(fs::path folder, launcher_folder());
  return check(folder, audit_suite_row);
}

Result<fs::path, std::string> running_executable() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return fail(error.message());
  return self;
}

namespace {
std::atomic<ToolLauncher*> lent_launcher{nullptr};
}  // namespace

ToolLauncher& process_tool_launcher() {
  static ToolLauncher launcher(running_executable);
  ToolLauncher* lent = lent_launcher.load();
  return lent != nullptr ? *lent : launcher;
}

// exchange() installs the new launcher and hands back the one before it, so nested scopes must end
// in reverse order to restore the right one.
ScopedToolLauncher::ScopedToolLauncher(ToolLauncher& launcher) : previous_(lent_launcher.exchange(&launcher)) {}
ScopedToolLauncher::~ScopedToolLauncher() { lent_launcher.store(previous_); }

// The pointer refers to a constant with static storage, so it stays valid for the whole run. The
// match is exact, including case.
const LaunchRow* launch_row(std::string_view command) {
  for (const LaunchRow& row : launcher_command_mapping) {
    if (row.command == command) return &row;
  }
  if (audit_suite_row.command == command) return &audit_suite_row;
  return nullptr;
}

}  // namespace ledvik::launcher
