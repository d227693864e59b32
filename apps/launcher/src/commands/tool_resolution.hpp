#pragma once
// Finding a tool's program file beside the launcher.
//
// The tools are installed together: each program file (the tool's stem, as
// the build names it) stands in the launcher's own folder. In a developer's
// build tree a launcher in a folder named "debug" starts the tools of the
// sibling "release" folder, never those beside it. Under the bundle
// convention (off in every call of this program) a launcher inside an
// application bundle looks for exactly one sibling bundle holding the tool.

#include <filesystem>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::launcher {

struct LaunchRow {
  std::string_view command;
  std::string_view stem;
  std::string_view display;
};

struct ResolvedTool {
  std::filesystem::path path;  // the program file, or the bundle's folder
  bool is_bundle = false;
  friend bool operator==(const ResolvedTool&, const ResolvedTool&) = default;
};

// The location to start, or the complete message for the user. Reads the
// file system only.
[[nodiscard]] Result<ResolvedTool, std::string> resolve_launcher_tool_executable(
    const std::filesystem::path& launcher_folder, const LaunchRow& row, bool search_bundles);

// A regular file (links followed), not a folder.
[[nodiscard]] bool is_existing_file(const std::filesystem::path& path);

}  // namespace ledvik::launcher
