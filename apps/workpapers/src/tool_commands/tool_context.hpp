#pragma once
// What a tool window (the GL analyser, the disclosure checklist) learns
// before it reads anything: the client and year end it was launched for,
// that engagement's reporting framework and preparer.
//
//   ToolContext context = tool_context_under(papers_root);
//
// JSON (compact, members in this order):
//   ToolContext {clientName|null, yearEnd|null, framework|null, preparerName,
//                engagementFound}
// An engagement that is missing or damaged is reported as not found, never
// as a failure; reading a damaged `engagement.json` sets it aside as
// `engagement.json.corrupt`.

#include <filesystem>
#include <optional>
#include <string>

#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "paper/value_sets.hpp"

namespace ledvik::workpapers {

struct ToolContext {
  std::optional<std::string> client_name;
  std::optional<std::string> year_end;
  std::optional<ReportingFramework> framework;
  std::string preparer_name;
  bool engagement_found = false;
  friend bool operator==(const ToolContext&, const ToolContext&) = default;
};

constexpr auto record_schema(records::For<ToolContext>) {
  namespace r = records;
  using S = ToolContext;
  return r::schema<S>("struct ToolContext", r::Unknown::Ignore,
                      r::optional("clientName", &S::client_name, r::text, r::Absent::WriteNull),
                      r::optional("yearEnd", &S::year_end, r::text, r::Absent::WriteNull),
                      r::optional("framework", &S::framework, reporting_framework_codec, r::Absent::WriteNull),
                      r::required("preparerName", &S::preparer_name, r::text),
                      r::required("engagementFound", &S::engagement_found, r::boolean));
}

// The launch client's context under the papers root.
[[nodiscard]] ToolContext tool_context_under(const std::filesystem::path& papers_root);

// The command body: the papers root first, then the context on the blocking pool.
void tool_context(const platform::CommandCall& call);

}  // namespace ledvik::workpapers
