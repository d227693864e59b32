#pragma once
// The fuel register's fixed configuration and its start.
//
// Who the program is ("Ledvik Fuel Register", "com.ledvik.fuelregister",
// "1.1.1"), its one window ("main", 1200 x 800, minimum 900 x 600), its page
// policy, the embedded page and the permissions: one allow-<name> per
// command, the dialog plug-in's message, open and save dialogs and the shell
// plug-in's link opening.
//
// The policy admits the handwriting recognition and PDF reading of returned
// sheets: WebAssembly compiled by the recognition worker, workers started
// from the page's own files or from in-memory copies of a loader, and the
// program's own fonts. No other origin is allowed.

#include <string_view>

#include "ledvik/platform/shell/application.hpp"
#include "ledvik/program_kit/startup/startup.hpp"

namespace ledvik::fuel_register {

inline constexpr std::string_view product_name = "Ledvik Fuel Register";
inline constexpr std::string_view program_version = "1.1.1";
inline constexpr std::string_view window_title = "Ledvik Fuel Register";

inline constexpr const char* fuel_content_security_policy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src 'self' data:; connect-src 'self'";

inline constexpr std::string_view shell_permissions[] = {"dialog:allow-message", "dialog:allow-open",
                                                         "dialog:allow-save", "shell:allow-open"};

[[nodiscard]] platform::AppConfig build_application_config();
[[nodiscard]] program_kit::ProgramStart program_start();
[[noreturn]] void start_application();

}  // namespace ledvik::fuel_register
