#pragma once
// The lease program's 34 commands, declared once: the dispatcher, the
// permission manifest and the page's command types
// (ui/src/generated/commandTable.ts) all come from this table. Every
// failure reaches the page as one plain text; argument refusals are wrapped
// as "invalid args `{key}` for command `{command}`: {detail}".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/company_state.hpp"
#include "engine/records/lease_requests.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::lease {

// The workbook import's request. The workbook's bytes come as a list of
// numbers inside it, or raw beside it (import_bytes_key).
struct ImportLeasesRequest {
  std::string active_company_id;
  std::vector<std::uint8_t> xlsx_content;
};
constexpr auto record_schema(records::For<ImportLeasesRequest>) {
  namespace r = ledvik::records;
  return r::schema<ImportLeasesRequest>(
      "struct ImportLeasesRequest", r::Unknown::Ignore,
      r::required("activeCompanyId", &ImportLeasesRequest::active_company_id, r::text),
      r::required("xlsxContent", &ImportLeasesRequest::xlsx_content, r::list(r::u8)));
}

// The name a call's raw bytes carry when they are the import request's
// `xlsxContent`: the request then names only `activeCompanyId`, and the
// workbook never crosses as a list of numbers.
inline constexpr std::string_view import_bytes_key = "request.xlsxContent";

// One command: its kit entry, whether its body takes the company-state lock,
// and its answer: the arguments decoded once (a refusal is the answer), then
// the body, or for a body this build does not have yet the lock taken as it
// would take it (a poisoned state still says so) and the kit's
// not-available sentence.
struct LeaseCommand {
  program_kit::CommandEntry entry;
  bool locks = false;
  void (*answer)(CompanyState& state, std::string_view command, std::string_view args_json,
                 program_kit::Payload payload, const program_kit::RawBytesArgument* raw,
                 const platform::Responder& responder) = nullptr;
};

[[nodiscard]] std::span<const LeaseCommand> lease_command_table();
[[nodiscard]] std::span<const program_kit::CommandEntry> lease_commands();

// The manifest's permission set of the page's commands: all but the two previews.
inline constexpr std::string_view lease_app_commands_set = "lease-app-commands";
[[nodiscard]] std::vector<std::string> lease_app_commands_permissions();

// The page's module of the table, as ui/src/generated/commandTable.ts holds it.
[[nodiscard]] std::string page_command_table();

// Answers or hands on the call; false only when the name is not a command.
bool dispatch_lease_command(platform::CommandCall& call);
bool dispatch_lease_command_in(CompanyState& state, platform::CommandCall& call);

}  // namespace ledvik::lease
