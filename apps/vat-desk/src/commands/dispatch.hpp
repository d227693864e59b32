#pragma once
// The one handler of every command call the window makes.
//
// It finds the command by its exact name in the table and reports any other
// name as not handled (the shell then answers "Command {name} not found").
// The three workbook commands read their arguments and answer on the thread
// that delivered the call, under the storage lock; the others become tasks
// on the runtime whose dialog and file work runs on the blocking pool. Each
// call is answered once: the reply, or one plain text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"

namespace ledvik::vat_desk {

[[nodiscard]] platform::CommandHandler make_command_handler(VatDeskSetting setting);

// The handler of the running program: the platform's folder, the process's lock.
bool dispatch_vat_desk_command(platform::CommandCall& call);

// The working paper's export: empty bytes are refused before any dialog;
// the name is cleaned (falling back to "VAT Desk reconciliation"), the save
// dialog asks where, and the bytes are written there whole. The saved path,
// or nothing when the user cancelled.
inline constexpr std::string_view export_no_data = "Export produced no data.";
inline constexpr std::string_view export_invalid_path = "Invalid save path.";
inline constexpr std::string_view export_fallback_name = "VAT Desk reconciliation";
[[nodiscard]] Result<std::optional<std::filesystem::path>, std::string> export_vat_workbook(
    std::span<const std::uint8_t> bytes, std::string_view suggested_name);

void start_load_workbook(platform::CommandCall& call, const VatDeskSetting& setting);
void start_save_workbook(platform::CommandCall& call, const VatDeskSetting& setting);
void start_set_aside_workbook(platform::CommandCall& call, const VatDeskSetting& setting);
void start_pick_pdfs(platform::CommandCall& call, const VatDeskSetting& setting);
void start_export_workbook(platform::CommandCall& call, const VatDeskSetting& setting);
void start_read_pdf_text(platform::CommandCall& call, const VatDeskSetting& setting);
void start_pick_statement_pdf(platform::CommandCall& call, const VatDeskSetting& setting);

}  // namespace ledvik::vat_desk
