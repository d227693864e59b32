#pragma once
// The lease program's entry: its fixed configuration and its start.

#include <string_view>

#include "ledvik/platform/shell/application.hpp"

namespace ledvik::lease {

// The program's version, also the version its saved results record.
inline constexpr std::string_view lease_program_version = "1.1.1";
inline constexpr std::string_view lease_program_identifier = "com.ledvik.leaseschedules";

// The web view's browser arguments: the shell's defaults with form autofill
// and its server communication off as well.
inline constexpr std::string_view lease_browser_arguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,msAutofill,AutofillServerCommunication";

[[nodiscard]] platform::AppConfig build_application_config();

// Backs up the register and loads the workspace, then runs the window;
// start-up failures end the process with status 101, the reason on standard
// error.
[[noreturn]] void start_application();

}  // namespace ledvik::lease
