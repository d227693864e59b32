#pragma once
// The update check: the maker's manifest names the newest version and the
// page to download it from; a failed check reads as "no update".
//
// The fetch is bounded in every way a slow or hostile peer could stretch it:
// 6 s to connect, 6 s without progress, 20 s in all, a body of at most
// 64 KiB, 5 redirects, https only after the first request, no proxy, and
// the root authorities built into the suite (the platform's one GET).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::launcher {

inline constexpr std::string_view launcher_version = "1.1.1";

// Build setting (generated): the update site's domain.
[[nodiscard]] std::string_view update_site_domain();

// "https://<domain>/"
[[nodiscard]] std::string update_site_prefix();

struct ReleaseVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  friend auto operator<=>(const ReleaseVersion&, const ReleaseVersion&) = default;
};
[[nodiscard]] std::optional<ReleaseVersion> parse_release_version(std::string_view text);

struct UpdateState {
  std::string current_version{launcher_version};
  std::optional<std::string> latest_version;
  bool update_available = false;
  std::optional<std::string> download_url;
  friend bool operator==(const UpdateState&, const UpdateState&) = default;
};
[[nodiscard]] std::string update_state_json(const UpdateState& state);

// The state a manifest body gives (the no-update state when it is not one
// JSON object with text members `version` and `url`).
[[nodiscard]] UpdateState update_state_from_manifest(std::string_view body);

struct FetchSettings {
  std::chrono::milliseconds connect_timeout{6000};
  std::chrono::milliseconds stall_timeout{6000};
  std::chrono::milliseconds overall_timeout{20000};
  std::size_t body_limit = 64 * 1024;
  long redirect_limit = 5;
  // Tests only: a PEM file of roots used instead of the built-in list.
  std::optional<std::string> test_root_file;
};

// The manifest's address: LEDVIK_UPDATE_MANIFEST_URL when set (exactly as
// set), else the update site's downloads/latest.json.
[[nodiscard]] std::string manifest_address();

// Whether the check may fetch this address at all: https, or plain http to
// a loopback host.
[[nodiscard]] bool manifest_address_allowed(std::string_view url);

// The body at `url`, or why not.
[[nodiscard]] Result<std::string> fetch_manifest_body(const std::string& url, const FetchSettings& settings);

// The whole check; never fails.
[[nodiscard]] UpdateState fetch_update_state(const std::string& url, const FetchSettings& settings = {});

// The download-page command's body: null (success) or the refusal or
// opener failure text.
struct BrowserOpener;
[[nodiscard]] Result<void> open_update_download_page(std::string_view url, const BrowserOpener& opener);

}  // namespace ledvik::launcher
