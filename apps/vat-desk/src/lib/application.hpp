#pragma once
// The VAT desk's fixed configuration and its start.
//
// Who the program is ("Ledvik VAT Desk", "com.ledvik.vatdesk", "1.1.1"), its
// one window ("main", 1200 x 800, minimum 900 x 600), the page's security
// policy, the embedded page and the permissions: one allow-<name> per own
// command, the dialog plug-in's message, confirmation, open and save dialogs
// and the shell plug-in's link opening.

#include <string>
#include <string_view>
#include <vector>

#include "ledvik/platform/shell/application.hpp"
#include "ledvik/program_kit/startup/startup.hpp"

namespace ledvik::vat_desk {

inline constexpr std::string_view product_name = "Ledvik VAT Desk";
inline constexpr std::string_view program_version = "1.1.1";
inline constexpr std::string_view program_identifier = "com.ledvik.vatdesk";
inline constexpr std::string_view package_description = "Ledvik VAT Desk - manual VAT201 vs books reconciliation";

// The page's alert and confirm become native dialogs, so confirm is granted
// beside the message, open and save dialogs.
inline constexpr std::string_view shell_permissions[] = {"dialog:allow-message", "dialog:allow-confirm",
                                                         "dialog:allow-open", "dialog:allow-save", "shell:allow-open"};

// A chosen PDF reaches the page whole and goes back to the program for its
// text in parts, each held by the browser until the page's collector takes
// it; with the collector offered to the page the parts sent go every few
// parts, so a return at the picker's limit (256 MiB) and its parts never
// pass the browser's memory for such parts together.
inline constexpr std::string_view vat_browser_arguments = "--js-flags=--expose-gc";

// The permission set of the page's commands, as the capability names it.
inline constexpr std::string_view vat_app_commands_set = "vat-app-commands";
[[nodiscard]] std::vector<std::string> vat_app_commands_permissions();

[[nodiscard]] platform::AppConfig build_application_config();
[[nodiscard]] program_kit::ProgramStart program_start();
[[noreturn]] void start_application();

}  // namespace ledvik::vat_desk
