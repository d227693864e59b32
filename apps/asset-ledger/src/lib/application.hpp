#pragma once
// The asset ledger's fixed configuration and its start.
//
// Who the program is ("Ledvik", "com.ledvik.assetledger", "1.1.1"), its one
// window ("main", "Ledvik Asset Ledger", 1200 x 800, minimum 900 x 600), the
// stand-alone tools' page policy, the embedded page and the permissions: one
// allow-<name> per own command, the dialog plug-in's message, open and save
// dialogs and the shell plug-in's link opening.

#include <string_view>

#include "ledvik/platform/shell/application.hpp"
#include "ledvik/program_kit/startup/startup.hpp"

namespace ledvik::asset_ledger {

inline constexpr std::string_view product_name = "Ledvik";
inline constexpr std::string_view program_version = "1.1.1";
inline constexpr std::string_view window_title = "Ledvik Asset Ledger";

inline constexpr std::string_view shell_permissions[] = {"dialog:allow-message", "dialog:allow-open",
                                                         "dialog:allow-save", "shell:allow-open"};

[[nodiscard]] platform::AppConfig build_application_config();
[[nodiscard]] program_kit::ProgramStart program_start();
[[noreturn]] void start_application();

}  // namespace ledvik::asset_ledger
