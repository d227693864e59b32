#pragma once
// The tax program's fixed configuration and its start.
//
// Who the program is ("Ledvik Tax Return Builder", "com.ledvik.taxreturnbuilder",
// "1.1.1"), its one window ("main", 1200 x 800, minimum 900 x 600), the
// stand-alone tools' page policy, the embedded page and the permissions: the
// six allow-<name> of "tax-app-commands", the dialog plug-in's message, open
// and save dialogs and the shell plug-in's link opening.

#include <string_view>

#include "ledvik/platform/shell/application.hpp"
#include "ledvik/program_kit/startup/startup.hpp"

namespace ledvik::tax_return_builder {

inline constexpr std::string_view product_name = "Ledvik Tax Return Builder";
inline constexpr std::string_view program_version = "1.1.1";
inline constexpr std::string_view package_name = "tax-return-builder";
inline constexpr std::string_view package_description =
    "Ledvik Tax Return Builder - South African company tax workpaper shell";

// The page's message boxes and yes/no prompts are the dialog plug-in's
// message and confirm; open and save serve the export.
inline constexpr std::string_view shell_permissions[] = {"dialog:allow-message", "dialog:allow-confirm", "dialog:allow-open",
                                                         "dialog:allow-save", "shell:allow-open"};

[[nodiscard]] platform::AppConfig build_application_config();
[[nodiscard]] program_kit::ProgramStart program_start();
[[noreturn]] void start_application();

}  // namespace ledvik::tax_return_builder
