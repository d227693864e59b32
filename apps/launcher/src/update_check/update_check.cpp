/*
 * Learns from a small JSON manifest whether a newer release exists, and opens its download page.
 * An address passes the scheme check, the body is fetched within the given limits, and the
 * manifest's version is compared with launcher_version. Failures along the way collapse into a
 * default UpdateState instead of an error. The site prefix is tested twice: before a download
 * address is offered, and again before a page is opened.
 */
#include "update_check/update_check.hpp"

#include <cstdlib>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/http/http_get.hpp"
#include "update_check/open_in_browser.hpp"

namespace ledvik::launcher {

// The closing slash matters to the starts_with tests: without it, a longer host name that merely
// begins with the domain would pass.
std::string update_site_prefix() { return "https://" + std::string(update_site_domain()) + "/"; }

// ---- Versions ---------------------------------------------------------------

namespace {

// Tests for a UTF-8 encoded space starting at `at`, which must lie inside the text. `width` is set
// only when the answer is true.
bool unicode_space_at(std::string_view text, std::size_t at, std::size_t& width) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b = byte(at);
  if (b == ' ' || (b >= 0x09 && b <= 0x0d)) return width = 1, true;
  if (b == 0xc2 && at + 1 < text.size() && (byte(at + 1) == 0x85 || byte(at + 1) == 0xa0)) return width = 2, true;
  if (at + 2 < text.size()) {
    // Packs three bytes into one number so that ranges can be compared: U+2003 is e2 80 83, giving
    // 0xe28083, which lies between 0xe28080 and 0xe2808a.
    const unsigned v = (unsigned{b} << 16) | (unsigned{byte(at + 1)} << 8) | unsigned{byte(at + 2)};
    // U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000
    if (v == 0xe19a80 || (v >= 0xe28080 && v <= 0xe2808a) || v == 0xe280a8 || v == 0xe280a9 ||
        v == 0xe280af || v == 0xe2819f || v == 0xe38080) {
      return width = 3, true;
    }
  }
  return false;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t width = 0;
  for (;;) {
    if (!text.empty() && unicode_space_at(text, 0, width)) {
      text.remove_prefix(width);
      continue;
    }
    bool trimmed = false;
    for (std::size_t w = 1; w <= 3 && w <= text.size(); ++w) {
      // The width must equal w, so that the space found ends exactly at the end of the text.
      // Otherwise "1 23" would match its inner space at w = 3 and lose " 23".
      if (unicode_space_at(text, text.size() - w, width) && width == w) {
        text.remove_suffix(w);
        trimmed = true;
        break;
      }
    }
    if (!trimmed) return text;
  }
}

// Accepts one leading plus and leading zeros, so "+7" and "007" are both 7. An empty part, a lone
// "+" or any other character gives no value.
std::optional<std::uint64_t> version_part(std::string_view part) {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow wraps silently. After 1844674407370955161
    // the digit 5 still fits and gives UINT64_MAX; the digit 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
  text = trim_unicode_space(text);
  const std::size_t first = text.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto major = version_part(text.substr(0, first));
  auto minor = version_part(text.substr(first + 1, second - first - 1));
  auto patch = version_part(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  return ReleaseVersion{*major, *minor, *patch};
}

// ---- The state --------------------------------------------------------------

std::string update_state_json(const UpdateState& state) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("current_version");
  out.text(state.current_version);
  out.key("latest_version");
  if (state.latest_version) out.text(*state.latest_version);
  else out.null();
  out.key("update_available");
  out.boolean(state.update_available);
  out.key("download_url");
  if (state.download_url) out.text(*state.download_url);
  else out.null();
  out.end_object();
  return std::move(out).finish().value_or("null");
}

UpdateState update_state_from_manifest(std::string_view body) {
  UpdateState state;
  auto value = json::read_strict_json_value(body);
  if (!value || !value->is_object()) return state;
  const json::Object& object = *value->as_object();
  const auto version_member = object.find("version");
  const auto url_member = object.find("url");
  if (version_member == object.end() || url_member == object.end()) return state;
  const std::string* version = version_member->second.as_text();
  const std::string* url = url_member->second.as_text();
  if (version == nullptr || url == nullptr) return state;

  const auto latest = parse_release_version(*version);
  const auto current = parse_release_version(launcher_version);
  if (!latest) return state;
  // Reported even when it is not newer than the running version. The manifest's own text is kept,
  // trimmed but not rebuilt from the numbers.
  state.latest_version = std::string(trim_unicode_space(*version));
  // If launcher_version cannot be parsed, no update is offered. The address is passed on only
  // together with a newer version and the site prefix.
  state.update_available = current && *latest > *current && url->starts_with(update_site_prefix());
  if (state.update_available) state.download_url = *url;
  return state;
}

// ---- Fetching -------------------------------------------------------------------

std::string manifest_address() {
  // The variable replaces the address completely; fetch_manifest_body() still applies the scheme
  // check to it.
  if (auto set = platform::env_text("LEDVIK_UPDATE_MANIFEST_URL")) return *set;
  return update_site_prefix() + "downloads/latest.json";
}

bool manifest_address_allowed(std::string_view url) {
  auto parts = platform::address_parts(std::string(url));
  if (!parts) return false;
  if (parts->scheme == "https") return true;
  if (parts->scheme != "http") return false;
  return parts->host == "127.0.0.1" || parts->host == "localhost" || parts->host == "[::1]";
}

Result<std::string> fetch_manifest_body(const std::string& url, const FetchSettings& settings) {
  if (!manifest_address_allowed(url)) return fail("The manifest address is neither https nor loopback http.");
  platform::HttpGetSettings get;
  get.connect_timeout = settings.connect_timeout;
  get.stall_timeout = settings.stall_timeout;
  get.overall_timeout = settings.overall_timeout;
  get.body_limit = settings.body_limit;
  get.redirect_limit = settings.redirect_limit;
  // Narrower than the schemes for the first request: even a manifest on loopback http may redirect
  // only to https.
  get.redirect_schemes = "https";
  get.schemes = "http,https";
  get.user_agent = "LedvikTools/" + std::string(launcher_version);
  get.test_root_file = settings.test_root_file;
  LEDVIK_TRY(platform::HttpAnswer answer, platform::http_get(url, get));
  // Tested before the status, so an oversized error page is reported by its size. Any status below
  // 400 counts as an answer, and its body goes to the parser.
  if (answer.body_over_limit) return fail("The manifest is larger than the limit.");
  if (answer.status >= 400) return fail("The update site answered " + std::to_string(answer.status) + ".");
  return std::move(answer.body);
}

UpdateState fetch_update_state(const std::string& url, const FetchSettings& settings) {
  auto body = fetch_manifest_body(url, settings);
  // The reason is dropped here; the caller gets the same state as for a manifest that cannot be
  // read.
  if (!body) return UpdateState{};
  return update_state_from_manifest(*body);
}

// ---- The download page ------------------------------------------------------

Result<void> open_update_download_page(std::string_view url, const BrowserOpener& opener) {
  if (!url.starts_with(update_site_prefix())) {
    return fail("Refusing to open a page outside " + std::string(update_site_domain()) + ".");
  }
  return open_in_browser(url, opener);
}

}  // namespace ledvik::launcher
