#pragma once
// Starting the tools and reporting which of them can be started.
//
// The launch table names every tool the launcher opens; the engagement
// set-up program has a row of its own outside it. A tool is started on its
// own (its own session, no arguments, the launcher's environment, its own
// folder as working folder, null streams) and forgotten at once. What
// resolution found is remembered per command and checked again on each use.

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/tool_resolution.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::launcher {

inline constexpr std::array<LaunchRow, 7> launcher_command_mapping = {{
    {"launch_ldg", "ledvik_asset_ledger", "Asset Ledger"},
    {"launch_lease", "ledvik_lease_schedules", "Lease Schedules"},
    {"launch_tax", "tax_return_builder", "Tax Return Builder"},
    {"launch_scrubber", "ledvik_data_scrubber", "Data Scrubber"},
    {"launch_loans", "ledvik_loan_book", "Loan Book"},
    {"launch_vat", "ledvik_vat_desk", "VAT Desk"},
    {"launch_diesel", "ledvik_fuel_register", "Fuel Register"},
}};
inline constexpr LaunchRow audit_suite_row = {"launch_audit_suite", "ledvik_engagement_setup", "Ledvik Audit"};

struct ToolAvailability {
  std::string command;
  bool available = false;
  std::optional<std::string> reason;
  friend bool operator==(const ToolAvailability&, const ToolAvailability&) = default;
};
[[nodiscard]] std::string tool_availability_json(const ToolAvailability& record);
[[nodiscard]] std::string tool_availability_list_json(std::span<const ToolAvailability> records);

class ToolLauncher {
 public:
  // The launcher's own program file, or the system's reason it is unknown.
  using OwnExecutable = std::function<Result<std::filesystem::path, std::string>()>;
  explicit ToolLauncher(OwnExecutable own_executable);

  // "launched", or the message for the user.
  Result<void, std::string> launch(const LaunchRow& row);
  Result<std::vector<ToolAvailability>, std::string> tool_availability();
  Result<ToolAvailability, std::string> audit_suite_availability();

  Result<ResolvedTool, std::string> resolve_cached(const LaunchRow& row);

 private:
  Result<std::filesystem::path, std::string> launcher_folder() const;
  ToolAvailability check(const std::filesystem::path& folder, const LaunchRow& row);

  OwnExecutable own_executable_;
  std::mutex mutex_;
  std::map<std::string, ResolvedTool, std::less<>> cache_;
};

// Starts a resolved tool: nothing on failure but "Failed to launch <display>: <reason>".
Result<void, std::string> spawn_tool_process(const ResolvedTool& tool, const LaunchRow& row);

// The running program's own file (from /proc/self/exe).
Result<std::filesystem::path, std::string> running_executable();

// The one launcher of this process (or the one a ScopedToolLauncher lends).
ToolLauncher& process_tool_launcher();

// While it lives, the commands start tools through `launcher` instead of
// this process's own (a test's launcher in a scratch folder of stand-in
// programs). One at a time, made and ended on the test's thread.
class ScopedToolLauncher {
 public:
  explicit ScopedToolLauncher(ToolLauncher& launcher);
  ~ScopedToolLauncher();
  ScopedToolLauncher(const ScopedToolLauncher&) = delete;
  ScopedToolLauncher& operator=(const ScopedToolLauncher&) = delete;

 private:
  ToolLauncher* previous_;
};

// The row of a launch command, or null.
[[nodiscard]] const LaunchRow* launch_row(std::string_view command);

}  // namespace ledvik::launcher
