#pragma once
// The fuel register's workspace record and the checks every store command
// makes before a company id or a workspace reaches the disk.
//
// `DieselWorkspace` lists the companies side by side, names the open one and
// carries the revision that guards against two windows overwriting each
// other. It crosses the command bridge in both directions: read with its
// defaults (revision 0, no demo session, kind client), written with its
// members in the order below.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::fuel_register {

// The program's identifier, which names its data folder.
inline constexpr std::string_view program_identifier = "com.ledvik.fuelregister";

// The highest revision a workspace may hold: 2^53 - 1.
inline constexpr std::uint64_t max_workspace_revision = 9007199254740991ULL;

enum class WorkspaceEntityKind { Client, SampleDemo };
inline constexpr auto workspace_entity_kind =
    records::text_enum<WorkspaceEntityKind>("enum WorkspaceEntityKind", "client", "sample_demo");

struct WorkspaceEntityMeta {
  std::string id;
  std::string name;
  std::string created_at;
  std::string updated_at;
  WorkspaceEntityKind kind = WorkspaceEntityKind::Client;
  friend bool operator==(const WorkspaceEntityMeta&, const WorkspaceEntityMeta&) = default;
};
constexpr auto record_schema(records::For<WorkspaceEntityMeta>) {
  namespace r = records;
  return r::schema<WorkspaceEntityMeta>(
      "struct WorkspaceEntityMeta", r::Unknown::Ignore, r::required("id", &WorkspaceEntityMeta::id, r::text),
      r::required("name", &WorkspaceEntityMeta::name, r::text),
      r::required("createdAt", &WorkspaceEntityMeta::created_at, r::text),
      r::required("updatedAt", &WorkspaceEntityMeta::updated_at, r::text),
      r::defaulted_written("kind", &WorkspaceEntityMeta::kind, workspace_entity_kind, WorkspaceEntityKind::Client));
}

struct SampleDemoSession {
  std::string demo_entity_id;
  std::string return_entity_id;
  friend bool operator==(const SampleDemoSession&, const SampleDemoSession&) = default;
};
constexpr auto record_schema(records::For<SampleDemoSession>) {
  namespace r = records;
  return r::schema<SampleDemoSession>(
      "struct SampleDemoSession", r::Unknown::Ignore,
      r::required("demoEntityId", &SampleDemoSession::demo_entity_id, r::text),
      r::required("returnEntityId", &SampleDemoSession::return_entity_id, r::text));
}

struct DieselWorkspace {
  std::uint32_t schema_version = 2;
  std::uint64_t revision = 0;
  std::string active_entity_id;
  std::vector<WorkspaceEntityMeta> entities;
  std::optional<SampleDemoSession> demo_session;
  friend bool operator==(const DieselWorkspace&, const DieselWorkspace&) = default;
};
constexpr auto record_schema(records::For<DieselWorkspace>) {
  namespace r = records;
  return r::schema<DieselWorkspace>(
      "struct DieselWorkspace", r::Unknown::Ignore,
      r::required("schemaVersion", &DieselWorkspace::schema_version, r::u32),
      r::defaulted_written("revision", &DieselWorkspace::revision, r::u64, std::uint64_t{0}),
      r::required("activeEntityId", &DieselWorkspace::active_entity_id, r::text),
      r::required("entities", &DieselWorkspace::entities, r::list(r::record<WorkspaceEntityMeta>)),
      r::optional("demoSession", &DieselWorkspace::demo_session, r::record<SampleDemoSession>,
                  r::Absent::WriteNull));
}

// The canonical company id (trimmed of white space), or "Company id is
// required." / "Invalid company id.".
[[nodiscard]] Result<std::string> validate_company_id(std::string_view id);

// The checked workspace, normalised (an older schema raised, a demo session
// that no longer applies dropped), and whether normalising changed it; or
// the first check's message.
struct CheckedWorkspace {
  DieselWorkspace workspace;
  bool changed = false;
};
[[nodiscard]] Result<CheckedWorkspace> validate_workspace(DieselWorkspace workspace);

// The program's data folder (the roaming application-data folder joined with
// the identifier), created with its parents when missing.
[[nodiscard]] Result<std::filesystem::path> ensure_app_data_dir();

}  // namespace ledvik::fuel_register
