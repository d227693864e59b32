/*
 * Turns the launcher's folder and a launch row into the path to start, or into the full message
 * shown to the user. A folder named "debug" is settled entirely by the release and debug checks
 * and never reaches the later steps. Elsewhere the file beside the launcher wins, and the bundle
 * search runs only when that file is absent and the caller asked for it. Nothing is remembered
 * between calls.
 */
#include "commands/tool_resolution.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

namespace ledvik::launcher {

namespace fs = std::filesystem;

// A missing or unreadable path counts as "no" because the error_code overload does not throw.
bool is_existing_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

namespace {

std::string reinstall_message(const LaunchRow& row, const fs::path& candidate) {
  return "Could not find " + std::string(row.display) + " at '" + candidate.string() +
         "'. Reinstall or rebuild the complete Ledvik Tools suite.";
}

// True for "target/debug". False for "/" and for a bare "debug", whose parent is empty and would
// make the release path relative to the working directory.
bool has_parent(const fs::path& folder) {
  return folder.has_relative_path() && folder.parent_path() != folder && !folder.parent_path().empty();
}

Result<ResolvedTool, std::string> search_sibling_bundles(const fs::path& bundle_folder, const fs::path& candidate,
                                                          const LaunchRow& row, const std::string& file_name) {
  std::error_code error;
  fs::directory_iterator entries(bundle_folder, error);
  if (error) {
    return fail("Cannot inspect the macOS application folder '" + bundle_folder.string() + "': " + error.message());
  }
  std::vector<fs::path> kept;
  // A failed increment also turns the iterator into the end iterator, so the loop stops by itself
  // and the check after it reports the error.
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) break;
    const fs::path entry = it->path();
    if (entry.extension() != ".app") continue;
    if (is_existing_file(entry / "Contents" / "MacOS" / file_name)) kept.push_back(entry);
  }
  if (error) {
    return fail("Cannot inspect an item in the macOS application folder '" + bundle_folder.string() +
                "': " + error.message());
  }
  // Directory order is unspecified; sorting keeps the list of duplicates in the message stable.
  std::sort(kept.begin(), kept.end());
  if (kept.empty()) {
    return fail("Could not find " + std::string(row.display) + ". Expected '" + candidate.string() +
                "' beside the Launcher or an adjacent macOS .app containing 'Contents/MacOS/" +
                std::string(row.stem) + "'. Reinstall or rebuild the complete Ledvik Tools suite.");
  }
  if (kept.size() > 1) {
    std::string listed;
    for (const auto& path : kept) listed += (listed.empty() ? "" : ", ") + path.string();
    return fail("More than one macOS app contains " + std::string(row.display) + " (" + listed +
                "). Remove or move the duplicate bundles before launching so Ledvik cannot open the wrong app.");
  }
  return ResolvedTool{kept.front(), true};
}

}  // namespace

Result<ResolvedTool, std::string> resolve_launcher_tool_executable(const fs::path& launcher_folder,
                                                                   const LaunchRow& row, bool search_bundles) {
  // Program files carry no extension on this platform under either convention.
  const std::string file_name(row.stem);
  const fs::path candidate = launcher_folder / file_name;
  const std::string display(row.display);

  if (launcher_folder.filename() == "debug") {
    const bool parent = has_parent(launcher_folder);
    // For example, /src/target/debug leads to /src/target/release plus the stem.
    const fs::path release = parent ? launcher_folder.parent_path() / "release" / file_name : fs::path();
    if (parent && is_existing_file(release)) return ResolvedTool{release, false};
    // A tool with only a debug build is refused, not started; the message names where the release
    // build is expected.
    if (is_existing_file(candidate)) {
      const std::string expected = parent ? release.string() : "target/release/" + file_name;
      return fail("Dev mode: " + display +
                  " has only a debug build, which requires its development server. Run scripts/build from "
                  "the repository root and try again (expected release build: " +
                  expected + ")");
    }
    return fail("Dev mode: " + display +
                " is not built yet. Run scripts/build from the repository root, then try again.");
  }

  if (is_existing_file(candidate)) return ResolvedTool{candidate, false};

  if (search_bundles && launcher_folder.filename() == "MacOS" &&
      launcher_folder.parent_path().filename() == "Contents" &&
      launcher_folder.parent_path().parent_path().extension() == ".app") {
    // Three steps up from /Apps/Tools.app/Contents/MacOS give /Apps, the folder whose bundles are
    // searched. The launcher's own bundle is among them.
    const fs::path bundle_folder = launcher_folder.parent_path().parent_path().parent_path();
    return search_sibling_bundles(bundle_folder, candidate, row, file_name);
  }
  return fail(reinstall_message(row, candidate));
}

}  // namespace ledvik::launcher
