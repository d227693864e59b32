#pragma once
// The records-review program's fixed application configuration and its start.

#include <string_view>

#include "ledvik/platform/shell/application.hpp"
#include "ledvik/program_kit/startup/startup.hpp"

namespace ledvik::records_review {

inline constexpr std::string_view product_name = "Ledvik Records Review WP";
inline constexpr std::string_view program_identifier = "com.ledvik.papersuite.recordsreview";

[[nodiscard]] ledvik::platform::AppConfig build_application_config();

// What start_application runs: the configuration built on the start-up
// thread, the dialogs and the command dispatcher.
[[nodiscard]] program_kit::ProgramStart program_start();

[[noreturn]] void start_application();

}  // namespace ledvik::records_review
