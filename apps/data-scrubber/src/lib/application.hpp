#pragma once
// The data scrubber's fixed configuration and its start.
//
// Who the program is ("Ledvik", "com.ledvik.datascrubber", "1.1.1"), its one
// window ("main", "Ledvik Data Scrubber", 1200 x 800, minimum 900 x 600), the
// tools' page policy (its own files, inline styles, data images, no other
// origin), the embedded page and the permissions: one allow-<name> per
// command, the dialog plug-in's message, open and save dialogs and the shell
// plug-in's link opening (web, mail and phone addresses only). It reads no
// command-line options and no environment variables of its own.

#include <string_view>

#include "ledvik/platform/shell/application.hpp"
#include "ledvik/program_kit/startup/startup.hpp"

namespace ledvik::data_scrubber {

inline constexpr std::string_view product_name = "Ledvik";
inline constexpr std::string_view program_version = "1.1.1";
inline constexpr std::string_view program_identifier = "com.ledvik.datascrubber";
inline constexpr std::string_view window_title = "Ledvik Data Scrubber";
inline constexpr std::string_view package_description =
    "Ledvik Data Scrubber - local pseudonymisation tool for accounting and audit documents";

inline constexpr std::string_view shell_permissions[] = {"dialog:allow-message", "dialog:allow-open",
                                                         "dialog:allow-save", "shell:allow-open"};

[[nodiscard]] platform::AppConfig build_application_config();
[[nodiscard]] program_kit::ProgramStart program_start();
[[noreturn]] void start_application();

}  // namespace ledvik::data_scrubber
