#pragma once
// Opening a web page, folder or file with the desktop's handler.
//
// The handler (`xdg-open`) is started by argument vector, never through a
// shell, and only for what the caller allows: an address whose scheme is in
// the allowed list, or a folder or regular file that exists. Checks happen
// before anything is started. The call does not wait for the handler beyond
// starting it; a background thread reaps it. `open_web_address_and_wait` is
// the one form that waits for the handler to end and reports its status.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

// Which program opens things; tests name a stand-in.
struct DesktopHandler {
  std::string program = "xdg-open";
};

// `allowed_schemes` are compared without regard to case and without the
// colon, e.g. {"https"}.
ledvik::Result<void> open_web_address(std::string_view url,
                                      std::span<const std::string_view> allowed_schemes,
                                      const DesktopHandler& handler = {});
// The same checks and handler, but waits for the handler to end: a status
// other than 0 fails with "Launcher {program} failed with {status}" (a
// handler ended by signal N has status 128 + N). A handler that cannot be
// started fails with the start error.
ledvik::Result<void> open_web_address_and_wait(std::string_view url,
                                               std::span<const std::string_view> allowed_schemes,
                                               const DesktopHandler& handler = {});
ledvik::Result<void> open_folder(const std::filesystem::path& folder,
                                 const DesktopHandler& handler = {});
ledvik::Result<void> open_file(const std::filesystem::path& file,
                               const DesktopHandler& handler = {});

// The scheme of an address (the letters before the first colon, lower-cased),
// or empty when it has none by the rules of web addresses.
[[nodiscard]] std::string web_address_scheme(std::string_view url);

}  // namespace ledvik::platform
