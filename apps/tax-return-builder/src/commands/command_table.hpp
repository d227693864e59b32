#pragma once
// The tax program's six commands, declared once: dispatch, the permission
// set "tax-app-commands" and the page's command types
// (ui/src/generated/commandTable.ts) come from this table. Every failure is
// one plain text; argument refusals are wrapped as
// "invalid args `{key}` for command `{command}`: {detail}".
//
// The five workbook commands run on the window's thread, one at a time;
// export_tax_workbook is a task that asks where to save the workbook bytes
// the page built and writes them there (commands/export_workbook.hpp).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::tax_return_builder {

// ---- Argument records ------------------------------------------------------------

struct CreateTaxWorkbookRequest {
  std::optional<std::string> entity_name;
  std::optional<json::Value> workbook;  // none: absent or null
};
constexpr auto record_schema(records::For<CreateTaxWorkbookRequest>) {
  namespace r = records;
  return r::schema<CreateTaxWorkbookRequest>(
      "struct CreateTaxWorkbookRequest", r::Unknown::Ignore,
      r::optional("entityName", &CreateTaxWorkbookRequest::entity_name, r::text, r::Absent::Omit),
      r::optional("workbook", &CreateTaxWorkbookRequest::workbook, program_kit::json_value, r::Absent::Omit));
}

// `revision`: the revision of the file the window opened or last saved
// (the SHA-256 of its bytes, as each workbook reply gives it); left out,
// null or empty, the window opened no file, which holds only while none is
// stored.
struct SaveTaxWorkbookRequest {
  std::optional<std::string> id;
  json::Value workbook;  // a record; anything else is refused
  std::optional<std::string> revision;
};
constexpr auto record_schema(records::For<SaveTaxWorkbookRequest>) {
  namespace r = records;
  return r::schema<SaveTaxWorkbookRequest>(
      "struct SaveTaxWorkbookRequest", r::Unknown::Ignore,
      r::optional("id", &SaveTaxWorkbookRequest::id, r::text, r::Absent::Omit),
      r::required("workbook", &SaveTaxWorkbookRequest::workbook, program_kit::json_value),
      r::optional("revision", &SaveTaxWorkbookRequest::revision, r::text, r::Absent::Omit));
}

struct CreateArguments {
  CreateTaxWorkbookRequest request;
};
constexpr auto record_schema(records::For<CreateArguments>) {
  namespace r = records;
  return r::schema<CreateArguments>("struct CreateArguments", r::Unknown::Ignore,
                                    r::required("request", &CreateArguments::request, r::record<CreateTaxWorkbookRequest>));
}

struct SaveArguments {
  SaveTaxWorkbookRequest request;
};
constexpr auto record_schema(records::For<SaveArguments>) {
  namespace r = records;
  return r::schema<SaveArguments>("struct SaveArguments", r::Unknown::Ignore,
                                  r::required("request", &SaveArguments::request, r::record<SaveTaxWorkbookRequest>));
}

struct IdArguments {
  std::string id;
};
constexpr auto record_schema(records::For<IdArguments>) {
  namespace r = records;
  return r::schema<IdArguments>("struct IdArguments", r::Unknown::Ignore, r::required("id", &IdArguments::id, r::text));
}

struct ExportArguments {
  std::vector<std::uint8_t> bytes;
  std::string suggested_name;
};
constexpr auto record_schema(records::For<ExportArguments>) {
  namespace r = records;
  return r::schema<ExportArguments>("struct ExportArguments", r::Unknown::Ignore,
                                    r::required("bytes", &ExportArguments::bytes, r::list(r::u8)),
                                    r::required("suggestedName", &ExportArguments::suggested_name, r::text));
}

// ---- The table ------------------------------------------------------------------------

using CommandBody = void (*)(platform::CommandCall&);

struct TaxCommand {
  program_kit::CommandEntry entry;
  CommandBody body = nullptr;
};

[[nodiscard]] std::span<const TaxCommand> tax_commands();
[[nodiscard]] std::span<const program_kit::CommandEntry> tax_command_entries();

// The permission set of the page's commands, in table order.
inline constexpr std::string_view tax_app_commands_set = "tax-app-commands";
[[nodiscard]] std::vector<std::string> tax_app_commands_permissions();

// The page's module of the table, as ui/src/generated/commandTable.ts holds it.
[[nodiscard]] std::string page_command_table();

}  // namespace ledvik::tax_return_builder
