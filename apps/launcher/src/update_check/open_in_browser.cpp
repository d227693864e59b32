/*
 * Logs a short line about an address to standard error, then passes the address to the desktop's
 * opener. The line is flushed first, so it is written even when opening fails.
 */
#include "update_check/open_in_browser.hpp"

#include <iostream>

namespace ledvik::launcher {

std::string browser_diagnostic_line(std::string_view url) {
  std::string_view rest = url;
  if (const auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    rest = url.substr(scheme_end + 3);
  }
  // "host/page?x=1" gives "host"; with no delimiter the search returns npos and the whole rest is
  // kept.
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  const bool redirect = url.find("redirect_to=") != std::string_view::npos;
  return "[launcher] opening browser host=" + std::string(host) +
         " redirect_to_present=" + (redirect ? "true" : "false") + "\n";
}

Result<void> open_in_browser(std::string_view url, const BrowserOpener& opener) {
  std::cerr << browser_diagnostic_line(url) << std::flush;
  static constexpr std::string_view schemes[] = {"https"};
  auto opened = platform::open_web_address(url, schemes, opener.handler);
  if (!opened) return fail("Could not open browser: " + opened.error());
  return ok();
}

}  // namespace ledvik::launcher
