#pragma once
// Inside the desktop opener: the checked start of the handler, returning the
// child so that tests can wait for a stand-in handler and read what it got.

#include <string>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/desktop/open_with_desktop.hpp"
#include "ledvik/platform/process/child_process.hpp"

namespace ledvik::platform::desktop_detail {

// Starts `handler.program` with `target` as its only argument.
ledvik::Result<ChildProcess> start_handler(const DesktopHandler& handler,
                                           const std::string& target);

// The checks of each opener; on success the argument to hand to the handler.
ledvik::Result<std::string> checked_web_address(std::string_view url,
                                                std::span<const std::string_view> allowed);
ledvik::Result<std::string> checked_folder(const std::filesystem::path& folder);
ledvik::Result<std::string> checked_file(const std::filesystem::path& file);

}  // namespace ledvik::platform::desktop_detail
