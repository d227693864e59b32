#pragma once
// The ledger-tidy program's fixed application configuration.

#include "ledvik/platform/shell/application.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

inline constexpr const char* product_name = "Ledvik Ledger Tidy";
inline constexpr const char* content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self' data:; connect-src 'self'";

// Builds the configuration, its asset table and its permission tables. Runs
// on the start-up thread with the large stack.
[[nodiscard]] ledvik::platform::AppConfig build_application_config();

}  // namespace ledvik::ledger_tidy
