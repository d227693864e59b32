#pragma once
// The journal picker's fixed application configuration and its start.

#include <string_view>

#include "ledvik/platform/shell/application.hpp"

namespace ledvik::journal_picker {

inline constexpr std::string_view product_name = "Ledvik Journal Picker";
// Also the name of the program's own folder in the roaming application-data folder.
inline constexpr std::string_view program_identifier = "com.ledvik.papersuite.journalpicker";

[[nodiscard]] ledvik::platform::AppConfig build_application_config();

[[noreturn]] void start_application();

}  // namespace ledvik::journal_picker
