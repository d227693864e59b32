/*
 * Checks a web address, folder or file and passes it as a single argument to an external handler
 * program. The public openers first run a check from desktop_detail, which gives either the
 * argument or an error, and start_handler is reached after that check has passed. Three of them
 * then leave the child to a detached thread and return at once. The waiting form blocks for the
 * exit status instead and turns a nonzero one into an error.
 */
#include "ledvik/platform/desktop/open_with_desktop.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <thread>

#include "desktop/desktop_launch.hpp"

namespace ledvik::platform {

namespace {

namespace fs = std::filesystem;

// The cast is needed because std::tolower is undefined for a negative char, which a byte above
// 0x7F can be.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Digits and + - . may follow the first letter but not lead: svn+ssh passes, 1http fails on its
// first character.
bool is_scheme_char(char c, bool first) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u) != 0) return true;
  return !first && (std::isdigit(u) != 0 || c == '+' || c == '-' || c == '.');
}

// Reaps the handler in the background: the opener never waits for it.
void reap_in_background(ChildProcess child) {
  try {
    // The closure owns the child, so the handle outlives this call and lasts until the wait
    // returns.
    std::thread([handler = std::move(child)]() mutable {
      (void)handler.wait_for(std::nullopt);
    }).detach();
  } catch (...) {
    // No thread for the reaper: the handler stays a zombie until this
    // program ends, which is harmless.
  }
}

ledvik::Result<fs::path> absolute_path(const fs::path& path) {
  std::error_code error;
  fs::path full = fs::absolute(path, error);
  if (error) return ledvik::fail("Cannot open " + path.string() + ": " + error.message());
  // Dots are folded as text, without resolving symbolic links. An absolute POSIX path starts with
  // a slash, so the handler cannot take it for an option.
  return full.lexically_normal();
}

}  // namespace

std::string web_address_scheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_scheme_char(url[i], i == 0)) return {};
    scheme.push_back(lower(url[i]));
  }
  return scheme;
}

namespace desktop_detail {

ledvik::Result<std::string> checked_web_address(std::string_view url,
                                                std::span<const std::string_view> allowed) {
  const std::string scheme = web_address_scheme(url);
  const bool listed =
      !scheme.empty() && std::any_of(allowed.begin(), allowed.end(), [&](std::string_view name) {
        // Sizes are compared first because std::equal reads as many characters of the scheme as
        // the name has.
        return name.size() == scheme.size() &&
               std::equal(name.begin(), name.end(), scheme.begin(),
                          [](char a, char b) { return lower(a) == b; });
      });
  if (!listed) return ledvik::fail("This address cannot be opened: " + std::string(url));
  // Control characters and spaces have no place in an address and could
  // make the handler read it as something else.
  const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
    // Without the cast, a UTF-8 byte such as 0xC3 could be negative and be refused as a control
    // character.
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
  });
  if (!clean)
    return ledvik::fail("This address cannot be opened: it holds spaces or control characters.");
  return std::string(url);
}

ledvik::Result<std::string> checked_folder(const fs::path& folder) {
  LEDVIK_TRY(const fs::path full, absolute_path(folder));
  std::error_code error;
  // With an error_code a failed lookup yields false instead of an exception, so it ends in the
  // same message as a missing folder.
  if (!fs::is_directory(full, error)) {
    return ledvik::fail("The folder " + full.string() + " does not exist.");
  }
  return full.string();
}

ledvik::Result<std::string> checked_file(const fs::path& file) {
  LEDVIK_TRY(const fs::path full, absolute_path(file));
  std::error_code error;
  if (!fs::is_regular_file(full, error)) {
    return ledvik::fail("The file " + full.string() + " does not exist.");
  }
  return full.string();
}

ledvik::Result<ChildProcess> start_handler(const DesktopHandler& handler,
                                           const std::string& target) {
  ChildSpec spec;
  spec.program = handler.program;
  // One list element, however many spaces or shell characters the target holds.
  spec.args = {target};
  spec.stdin_mode = ChildStdio::Null;
  spec.stdout_mode = ChildStdio::Null;
  spec.stderr_mode = ChildStdio::Inherit;
  return start_child(spec);
}

}  // namespace desktop_detail

namespace {

// Success means the handler was started. Its exit status is dropped by the reaper, so a caller
// that needs it must use the waiting form.
ledvik::Result<void> launch(const DesktopHandler& handler, const std::string& target) {
  LEDVIK_TRY(auto child, desktop_detail::start_handler(handler, target));
  reap_in_background(std::move(child));
  return ledvik::ok();
}

}  // namespace

ledvik::Result<void> open_web_address(std::string_view url,
                                      std::span<const std::string_view> allowed_schemes,
                                      const DesktopHandler& handler) {
  LEDVIK_TRY(const std::string target, desktop_detail::checked_web_address(url, allowed_schemes));
  return launch(handler, target);
}

ledvik::Result<void> open_web_address_and_wait(std::string_view url,
                                               std::span<const std::string_view> allowed_schemes,
                                               const DesktopHandler& handler) {
  LEDVIK_TRY(const std::string target, desktop_detail::checked_web_address(url, allowed_schemes));
  LEDVIK_TRY(auto child, desktop_detail::start_handler(handler, target));
  LEDVIK_TRY(const std::optional<int> status, child.wait_for(std::nullopt));
  // A wait that gives no exit code is reported as -1, and so as a failure.
  const int code = status.value_or(-1);
  if (code != 0) return ledvik::fail("Launcher " + handler.program + " failed with " + std::to_string(code));
  return ledvik::ok();
}

ledvik::Result<void> open_folder(const fs::path& folder, const DesktopHandler& handler) {
  LEDVIK_TRY(const std::string target, desktop_detail::checked_folder(folder));
  return launch(handler, target);
}

ledvik::Result<void> open_file(const fs::path& file, const DesktopHandler& handler) {
  LEDVIK_TRY(const std::string target, desktop_detail::checked_file(file));
  return launch(handler, target);
}

}  // namespace ledvik::platform
