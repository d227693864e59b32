#pragma once
// Opening a page of the maker's site in the user's default browser.

#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/desktop/open_with_desktop.hpp"

namespace ledvik::launcher {

struct BrowserOpener {
  platform::DesktopHandler handler;
};

// The line written to standard error before the attempt: the host only,
// never the path or the query.
[[nodiscard]] std::string browser_diagnostic_line(std::string_view url);

// Writes the diagnostic line, then hands `url` (https only) to the desktop's
// opener without waiting for the browser. Fails with "Could not open
// browser: <reason>".
Result<void> open_in_browser(std::string_view url, const BrowserOpener& opener = {});

}  // namespace ledvik::launcher
