#pragma once
// The ledger tidy's commands, declared once: each command's name, where it
// runs, its argument record and the page type of its reply. The dispatch
// decodes calls with these records, the permission manifest comes from the
// table, and the page's command types (ui/src/generated/commandTable.ts)
// are generated from it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/layout_commands.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "records/layout_records.hpp"

namespace ledvik::ledger_tidy {

namespace r = ledvik::records;

struct ClientArguments {
  std::string client_name;
  std::string year_end;
};
struct SessionArguments {
  CleaningSession session;
  // The revision of the stored session the window read or last saved; none
  // while it found none.
  std::optional<std::string> revision;
};
struct PathArguments {
  std::string path;
};
struct SourceWindowArguments {
  std::string path;
  std::string source_digest;
  std::string sheet_name;
  std::uint32_t anchor = 0;
};
struct LayoutArguments {
  std::string path;
  LayoutMapping mapping;
};
struct ReviewedLayoutArguments {
  std::string path;
  LayoutMapping mapping;
  std::vector<FateOverride> fate_overrides;
  std::optional<std::string> source_digest;
};
struct ReviewRowsArguments {
  std::string path;
  LayoutMapping mapping;
  std::vector<FateOverride> fate_overrides;
  std::optional<std::string> source_digest;
  ReviewKind kind = ReviewKind::blocked;
  std::uint64_t offset = 0;
};

constexpr auto record_schema(r::For<ClientArguments>) {
  using A = ClientArguments;
  return r::schema<A>("struct ClientArguments", r::Unknown::Ignore, r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text));
}
constexpr auto record_schema(r::For<SessionArguments>) {
  using A = SessionArguments;
  return r::schema<A>("struct SessionArguments", r::Unknown::Ignore,
                      r::required("session", &A::session, r::record<CleaningSession>),
                      r::optional("revision", &A::revision, r::text, r::Absent::Omit));
}
constexpr auto record_schema(r::For<PathArguments>) {
  using A = PathArguments;
  return r::schema<A>("struct PathArguments", r::Unknown::Ignore, r::required("path", &A::path, program_kit::path_text));
}
constexpr auto record_schema(r::For<SourceWindowArguments>) {
  using A = SourceWindowArguments;
  return r::schema<A>("struct SourceWindowArguments", r::Unknown::Ignore, r::required("path", &A::path, program_kit::path_text),
                      r::required("sourceDigest", &A::source_digest, r::text),
                      r::required("sheetName", &A::sheet_name, r::text), r::required("anchor", &A::anchor, r::u32));
}
constexpr auto record_schema(r::For<LayoutArguments>) {
  using A = LayoutArguments;
  return r::schema<A>("struct LayoutArguments", r::Unknown::Ignore, r::required("path", &A::path, program_kit::path_text),
                      r::required("mapping", &A::mapping, r::record<LayoutMapping>));
}
constexpr auto record_schema(r::For<ReviewedLayoutArguments>) {
  using A = ReviewedLayoutArguments;
  return r::schema<A>("struct ReviewedLayoutArguments", r::Unknown::Ignore, r::required("path", &A::path, program_kit::path_text),
                      r::required("mapping", &A::mapping, r::record<LayoutMapping>),
                      r::required("fateOverrides", &A::fate_overrides, r::list(r::record<FateOverride>)),
                      r::optional("sourceDigest", &A::source_digest, r::text, r::Absent::WriteNull));
}
inline constexpr auto review_kind_codec = r::text_enum<ReviewKind>("enum ReviewKind", "blocked", "excluded");
constexpr auto record_schema(r::For<ReviewRowsArguments>) {
  using A = ReviewRowsArguments;
  return r::schema<A>("struct ReviewRowsArguments", r::Unknown::Ignore, r::required("path", &A::path, program_kit::path_text),
                      r::required("mapping", &A::mapping, r::record<LayoutMapping>),
                      r::required("fateOverrides", &A::fate_overrides, r::list(r::record<FateOverride>)),
                      r::optional("sourceDigest", &A::source_digest, r::text, r::Absent::WriteNull),
                      r::required("kind", &A::kind, review_kind_codec), r::required("offset", &A::offset, r::u64));
}

// The thirteen commands in name order; the dispatch's Command values index it.
[[nodiscard]] std::span<const program_kit::CommandEntry> ledger_tidy_commands();

// The page's module of the table, as ui/src/generated/commandTable.ts holds it.
[[nodiscard]] std::string page_command_table();

}  // namespace ledvik::ledger_tidy
