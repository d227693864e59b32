/*
 * Validates company ids and a loaded workspace, and prepares the program's folder under roaming
 * application data. Workspace checking takes its argument by value, rejects what it cannot accept,
 * upgrades schema 1 to 2 in that copy, then checks the demo link against the upgraded data.
 * Failures come back through Result with a message, and nothing here writes workspace.json.
 */
#include "storage/workspace.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/folders/known_folders.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;

namespace {
// Inclusive limit, measured after trimming: 128 bytes pass, 129 fail.
constexpr std::size_t max_company_id_bytes = 128;

// Explicit ASCII ranges keep the answer independent of locale. Dots, slashes, inner spaces and
// UTF-8 multibyte characters are refused, so "acme-01" passes and "a/b" does not.
bool is_company_id_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
}  // namespace

Result<std::string> validate_company_id(std::string_view id) {
  const std::string_view trimmed = text::trim_white_space(id);
  if (trimmed.empty()) return fail(std::string("Company id is required."));
  if (trimmed.size() > max_company_id_bytes || !std::all_of(trimmed.begin(), trimmed.end(), is_company_id_byte)) {
    return fail(std::string("Invalid company id."));
  }
  return std::string(trimmed);
}

Result<CheckedWorkspace> validate_workspace(DieselWorkspace workspace) {
  if (workspace.schema_version != 1 && workspace.schema_version != 2) {
    return fail("Unsupported Diesel workspace schema version " + std::to_string(workspace.schema_version) + ".");
  }
  if (workspace.entities.empty()) return fail(std::string("workspace.json has no companies."));
  if (workspace.revision > max_workspace_revision) {
    return fail(std::string("workspace.json revision is outside the supported range."));
  }
  // The views point into the entities' own id strings, so entities must not be added, removed or
  // renamed while this set is in use.
  std::set<std::string_view> seen;
  for (const WorkspaceEntityMeta& entity : workspace.entities) {
    LEDVIK_TRY_VOID(validate_company_id(entity.id));
    if (!seen.insert(entity.id).second) return fail(std::string("workspace.json contains duplicate company ids."));
  }
  auto is_active = [&](const WorkspaceEntityMeta& e) { return e.id == workspace.active_entity_id; };
  if (std::none_of(workspace.entities.begin(), workspace.entities.end(), is_active)) {
    return fail(std::string("workspace.json active company is missing."));
  }
  // Tells the caller whether the returned workspace differs from the one passed in.
  bool changed = false;
  // Runs before the demo checks, which rely on kind and demo_session. After it every company is a
  // Client with no session, so a schema 1 workspace passes them.
  if (workspace.schema_version == 1) {
    for (WorkspaceEntityMeta& entity : workspace.entities) entity.kind = WorkspaceEntityKind::Client;
    workspace.schema_version = 2;
    workspace.demo_session.reset();
    changed = true;
  }
  auto is_demo = [](const WorkspaceEntityMeta& e) { return e.kind == WorkspaceEntityKind::SampleDemo; };
  if (std::count_if(workspace.entities.begin(), workspace.entities.end(), is_demo) > 1) {
    return fail(std::string("workspace.json contains more than one sample demo."));
  }
  // The none_of check above guarantees a match, so the iterator can be dereferenced.
  const WorkspaceEntityMeta& active = *std::find_if(workspace.entities.begin(), workspace.entities.end(), is_active);
  if (active.kind == WorkspaceEntityKind::SampleDemo) {
    if (!workspace.demo_session) {
      return fail(std::string("workspace.json sample demo is missing its client return link."));
    }
    // With demo "d" active, the session must name "d" as the demo and return to a listed Client;
    // returning to "d" itself fails.
    const SampleDemoSession& session = *workspace.demo_session;
    const bool returns_to_client =
        std::any_of(workspace.entities.begin(), workspace.entities.end(), [&](const WorkspaceEntityMeta& e) {
          return e.id == session.return_entity_id && e.kind == WorkspaceEntityKind::Client;
        });
    if (session.demo_entity_id != workspace.active_entity_id || !returns_to_client) {
      return fail(std::string("workspace.json sample-demo return link is invalid; client data was not changed."));
    }
  } else if (workspace.demo_session) {
    // A leftover session is dropped rather than rejected when the active company is not the demo.
    workspace.demo_session.reset();
    changed = true;
  }
  return CheckedWorkspace{std::move(workspace), changed};
}

Result<fs::path> ensure_app_data_dir() {
  std::optional<fs::path> roaming = platform::roaming_app_data();
  if (!roaming) {
    return fail(
        std::string("Cannot resolve app data directory: the roaming application-data folder cannot be named"));
  }
  fs::path folder = *roaming / program_identifier;
  // The error_code overloads report filesystem errors here instead of throwing. An already
  // existing folder is not an error.
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("Cannot create app data directory: " + ec.message());
  // create_directories succeeds when the name is taken by a file.
  if (!fs::is_directory(folder, ec)) {
    return fail("Cannot create app data directory: " + std::make_error_code(std::errc::not_a_directory).message());
  }
  return folder;
}

}  // namespace ledvik::fuel_register
