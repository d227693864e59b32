#pragma once
// Finding and starting the audit programs for a client of the papers root.
//
//   LEDVIK_TRY(fs::path folder, current_exe_dir());
//   auto launched = launch_tool(folder, find_tool_row("launch_ppe_wp"), "Acme", "2025-02-28");
//   // "launched", or the sentence the page shows
//
// The programs are installed side by side: each row's program file stands in
// this program's own folder (in a developer's tree, a program in a folder
// named exactly "debug" first looks in the sibling "release" folder). A tool
// is started on its own (its own session, no arguments, this program's
// working folder and environment plus the launch variables, null streams)
// and forgotten at once; it outlives this program.
//
// While a launch checks the client and starts the tool it holds the
// engagement's document locks, so a launch and a save of one engagement
// never overlap: whichever comes second is refused at once. Every failure is
// the one sentence the user reads; all of it is blocking work.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/tool_table.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::engagement_setup {

inline constexpr std::string_view launched_text = "launched";
inline constexpr std::string_view choose_client_message =
    "Choose a client that is still in this Ledvik folder before opening a tool.";
inline constexpr std::string_view no_client_folder_message =
    "There is no folder for that client in this Ledvik folder.";
inline constexpr std::string_view engagements_unreadable_message =
    "The Ledvik folder's engagements directory could not be read.";
inline constexpr std::string_view client_folder_unreadable_message = "That client's folder could not be read.";
inline constexpr std::string_view outside_engagements_message =
    "That does not resolve to an engagement folder inside the Ledvik folder, so nothing was touched.";
inline constexpr std::string_view no_install_folder_message = "Cannot resolve the Ledvik Audit install directory.";

// ---- This program's folder -------------------------------------------------------

// The folder of a running program file: its parent, or the install-folder
// message when it has none.
[[nodiscard]] Result<std::filesystem::path, std::string> program_folder_of(const std::filesystem::path& program);

// The folder holding this program's own file (from /proc/self/exe), or
// "Cannot resolve the Ledvik Engagement Setup path: {error}".
[[nodiscard]] Result<std::filesystem::path, std::string> current_exe_dir();

// ---- Finding a tool ----------------------------------------------------------------

// The row's program file: in `folder`'s sibling "release" folder when
// `folder` is named exactly "debug" and the file is there, else in `folder`;
// otherwise "Could not find the {display} at '{path}'. Build it with
// `{hint}`." with the path in `folder`. A folder of that name does not count.
[[nodiscard]] Result<std::filesystem::path, std::string> resolve_tool_executable(
    const std::filesystem::path& folder, const ToolRow& row);

// ---- The client ------------------------------------------------------------------------

// The engagement's folder in its canonical form; it must exist and lie
// strictly inside the root's canonical `engagements` folder. The texts are
// used as received.
[[nodiscard]] Result<std::filesystem::path, std::string> engagement_folder_for(const std::filesystem::path& root,
                                                                              std::string_view client_name,
                                                                              std::string_view year_end);

// Accepts a client and year end that are both given, match one listed
// engagement of the root byte for byte, and whose folder passes
// engagement_folder_for.
[[nodiscard]] Result<void, std::string> require_engagement_client(const std::filesystem::path& root,
                                                                  std::string_view client_name,
                                                                  std::string_view year_end);

// ---- Launching --------------------------------------------------------------------------

// Starts the row's tool for the client, with `program_folder` as this
// program's folder. The steps, the first failure ending the launch: the
// tool's file; the papers root (ensure_papers_root, which may adopt and
// save the default); the engagement folder's name; its locks; the client
// check; the start. The locks are released after the start whatever its
// outcome. Gives nothing ("launched") or the sentence.
[[nodiscard]] Result<void, std::string> launch_tool(const std::filesystem::path& program_folder, const ToolRow& row,
                                                    std::string_view client_name, std::string_view year_end);

// ---- Availability -------------------------------------------------------------------------

// Whether one row's program is installed, and why not.
struct ToolAvailability {
  std::string command;
  bool available = false;
  std::optional<std::string> reason;  // the lookup's message when not available
  friend bool operator==(const ToolAvailability&, const ToolAvailability&) = default;
};

constexpr auto record_schema(records::For<ToolAvailability>) {
  namespace r = records;
  return r::schema<ToolAvailability>("struct ToolAvailability", r::Unknown::Ignore,
                                     r::required("command", &ToolAvailability::command, r::text),
                                     r::required("available", &ToolAvailability::available, r::boolean),
                                     r::optional("reason", &ToolAvailability::reason, r::text, r::Absent::WriteNull));
}

// One record per row of the tool table, in its order, for the programs in
// `program_folder`. Looks at file metadata only.
[[nodiscard]] std::vector<ToolAvailability> audit_tool_availability(const std::filesystem::path& program_folder);

}  // namespace ledvik::engagement_setup
