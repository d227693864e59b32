#pragma once
// The engagement set-up program's constant application context and its start.
//
// Who the program is ("Ledvik Audit", "com.ledvik.audit", "1.1.1"), its one
// window ("main", 1280 x 860, opened maximised), the page's security policy,
// the embedded page (every unknown path answered with it) and the permission
// tables: one allow-<name> permission per own command and the dialog
// plug-in's default set. Nothing is read from outside to form it.

#include <string_view>

#include "ledvik/platform/shell/application.hpp"
#include "ledvik/program_kit/startup/startup.hpp"

namespace ledvik::engagement_setup {

inline constexpr std::string_view product_name = "Ledvik Audit";
inline constexpr std::string_view program_version = "1.1.1";
inline constexpr std::string_view program_identifier = "com.ledvik.audit";
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'self'";

// Builds the context. Runs on the start-up thread with the large stack.
[[nodiscard]] platform::AppConfig build_application_context();

// The program's start: the context builder, the dispatcher, the dialog
// plug-in, and no test-session refusal of its own (the papers layer refuses
// storage in a session that was not validated).
[[nodiscard]] program_kit::ProgramStart program_start();

// Runs the window until it closes and ends the process with its status; a
// failed start-up ends it with 101 and one line on standard error, before any
// window opens.
[[noreturn]] void start_application();

}  // namespace ledvik::engagement_setup
