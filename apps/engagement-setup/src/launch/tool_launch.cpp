/*
 * Locates the installed audit programs, checks that a client's engagement really lives under the
 * papers root, and starts a chosen program for it. A launch runs through all three concerns: the
 * program file is looked up, the client is checked, the engagement's locks are taken, the client
 * is checked again, and the child is started detached. The availability list reuses the launch's
 * own lookup, so both judge a program by the same rule. Failures travel as sentences in a Result,
 * and nothing is kept between calls.
 */
#include "launch/tool_launch.hpp"

#include <algorithm>
#include <system_error>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/launch/launch_environment.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/process/child_process.hpp"

namespace ledvik::engagement_setup {

namespace fs = std::filesystem;

namespace {

// Exists once links are followed, and is not a folder.
bool is_existing_file(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // A path whose status cannot be read counts as absent, so the lookup moves on to its next
  // candidate or its message instead of throwing.
  return !error && fs::exists(status) && !fs::is_directory(status);
}

// Whether `inner` lies strictly below `outer`, comparing whole components.
bool lies_strictly_inside(const fs::path& inner, const fs::path& outer) {
  // With outer `/p/engagements`, inner `/p/engagements/Acme` leaves `Acme` over and passes. The
  // folder itself leaves nothing and fails, and `/p/engagements2/Acme` fails at the second name,
  // where a plain text prefix would have matched.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // the empty name after a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return std::any_of(i, inner.end(), [](const fs::path& part) { return !part.empty(); });
}

// The operating system's reason out of the platform's "Cannot start {program}: {reason}".
std::string start_failure_reason(const std::string& program, std::string reason) {
  // "Cannot start /opt/t: Permission denied" becomes "Permission denied"; text without this exact
  // prefix is returned whole.
  const std::string prefix = "Cannot start " + program + ": ";
  if (reason.starts_with(prefix)) reason.erase(0, prefix.size());
  return reason;
}

}  // namespace

// ---- This program's folder -------------------------------------------------------

Result<fs::path, std::string> program_folder_of(const fs::path& program) {
  fs::path folder = program.parent_path();
  // Both tests are needed: a bare `tool` has no parent, while `/opt/ledvik/` has a parent but
  // names no file.
  if (folder.empty() || !program.has_filename()) return fail(std::string(no_install_folder_message));
  return folder;
}

Result<fs::path, std::string> current_exe_dir() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return fail("Cannot resolve the Ledvik Engagement Setup path: " + error.message());
  return program_folder_of(self);
}

// ---- Finding a tool ----------------------------------------------------------------

Result<fs::path, std::string> resolve_tool_executable(const fs::path& folder, const ToolRow& row) {
  const fs::path file_name{std::string(row.stem)};
  // A missing release build is not an error: the search falls through to the debug folder, and
  // that is the path a failure then names.
  if (papers::path_text(folder.filename()) == "debug") {
    const fs::path release = folder.parent_path() / "release" / file_name;
    if (is_existing_file(release)) return release;
  }
  const fs::path beside = folder / file_name;
  if (is_existing_file(beside)) return beside;
  return fail("Could not find the " + std::string(row.display) + " at '" + papers::path_text(beside) +
              "'. Build it with `" + std::string(row.hint) + "`.");
}

// ---- The client ------------------------------------------------------------------------

Result<fs::path, std::string> engagement_folder_for(const fs::path& root, std::string_view client_name,
                                                    std::string_view year_end) {
  LEDVIK_TRY(fs::path folder, papers::engagement_folder(root, client_name, year_end));
  std::error_code error;
  // Tested ahead of canonical(), which also fails on a missing path, so that an absent client gets
  // its own message rather than the unreadable one.
  if (!fs::is_directory(folder, error)) return fail(std::string(no_client_folder_message));
  const fs::path engagements = fs::canonical(root / papers::engagements_folder_name, error);
  if (error) return fail(std::string(engagements_unreadable_message));
  fs::path canonical = fs::canonical(folder, error);
  if (error) return fail(std::string(client_folder_unreadable_message));
  // Both sides have had their links resolved by now, so a client folder that is a link to
  // somewhere else is refused, while a root reached through a link still compares correctly.
  if (!lies_strictly_inside(canonical, engagements)) return fail(std::string(outside_engagements_message));
  return canonical;
}

Result<void, std::string> require_engagement_client(const fs::path& root, std::string_view client_name,
                                                    std::string_view year_end) {
  if (client_name.empty() || year_end.empty()) return fail(std::string(choose_client_message));
  const std::vector<papers::EngagementEntry> listed = papers::collect_engagements(root);
  // Both texts must match within the same entry; a client name from one engagement and a year end
  // from another do not combine.
  const bool found = std::any_of(listed.begin(), listed.end(), [&](const papers::EngagementEntry& entry) {
    return entry.client_name == client_name && entry.year_end == year_end;
  });
  if (!found) return fail(std::string(choose_client_message));
  // Only success matters here; the path is dropped and the folder's failure message is passed on
  // unchanged.
  LEDVIK_TRY(fs::path folder, engagement_folder_for(root, client_name, year_end));
  (void)folder;
  return ok();
}

// ---- Launching --------------------------------------------------------------------------

Result<void, std::string> launch_tool(const fs::path& program_folder, const ToolRow& row,
                                      std::string_view client_name, std::string_view year_end) {
  // Looked up first, so a missing program ends the launch before the papers root is touched or a
  // lock is taken.
  LEDVIK_TRY(fs::path program, resolve_tool_executable(program_folder, row));

  // No arguments, this program's working folder and whole environment.
  platform::ChildSpec spec;
  spec.program = program.native();
  spec.inherit_environment = true;

  LEDVIK_TRY(fs::path root, papers::ensure_papers_root(papers::default_papers_parent()));
  LEDVIK_TRY(fs::path folder, papers::engagement_folder(root, client_name, year_end));
  // Checked before the locks, so that no lock is made for a client that is
  // not there, and again under them.
  LEDVIK_TRY_VOID(require_engagement_client(root, client_name, year_end));
  LEDVIK_TRY(papers::HeldLocks locks, papers::open_existing_engagement_locks(folder));

  // Run at once as a lambda so that an early failure return leaves only the lambda, and control
  // still reaches the release below.
  auto started = [&]() -> Result<void, std::string> {
    // The client could have been removed or renamed between the first check and the taking of the
    // locks.
    LEDVIK_TRY_VOID(require_engagement_client(root, client_name, year_end));
    spec.extra_environment = papers::build_launch_environment(root, client_name, year_end, row.kind);
    spec.stdin_mode = spec.stdout_mode = spec.stderr_mode = platform::ChildStdio::Null;
    auto child = platform::start_detached(spec);
    if (!child) {
      return fail("Failed to launch the " + std::string(row.display) + ": " +
                  start_failure_reason(spec.program, child.error()));
    }
    return ok();
  }();
  papers::release_file_locks(locks);
  return started;
}

// ---- Availability -------------------------------------------------------------------------

std::vector<ToolAvailability> audit_tool_availability(const fs::path& program_folder) {
  std::vector<ToolAvailability> out;
  out.reserve(tool_table.size());
  for (const ToolRow& row : tool_table) {
    // A row that is not found becomes an entry with its reason and does not stop the loop, so the
    // result lines up with the table row for row.
    auto found = resolve_tool_executable(program_folder, row);
    if (found) out.push_back({std::string(row.command), true, std::nullopt});
    else out.push_back({std::string(row.command), false, found.error()});
  }
  return out;
}

}  // namespace ledvik::engagement_setup
