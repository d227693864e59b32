#include "update_check/update_check.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "update_check/open_in_browser.hpp"

namespace ledvik::launcher {

std::string update_site_prefix() { return "https://" + std::string(update_site_domain()) + "/"; }

// ---- Versions ---------------------------------------------------------------

namespace {

bool unicode_space_at(std::string_view text, std::size_t at, std::size_t& width) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b = byte(at);
  if (b == ' ' || (b >= 0x09 && b <= 0x0d)) return width = 1, true;
  if (b == 0xc2 && at + 1 < text.size() && (byte(at + 1) == 0x85 || byte(at + 1) == 0xa0)) return width = 2, true;
  if (at + 2 < text.size()) {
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
      if (unicode_space_at(text, text.size() - w, width) && width == w) {
        text.remove_suffix(w);
        trimmed = true;
        break;
      }
    }
    if (!trimmed) return text;
  }
}

std::optional<std::uint64_t> version_part(std::string_view part) {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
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
  state.latest_version = std::string(trim_unicode_space(*version));
  state.update_available = current && *latest > *current && url->starts_with(update_site_prefix());
  if (state.update_available) state.download_url = *url;
  return state;
}

// ---- Fetching -------------------------------------------------------------------

std::string manifest_address() {
  if (auto set = platform::env_text("LEDVIK_UPDATE_MANIFEST_URL")) return *set;
  return update_site_prefix() + "downloads/latest.json";
}

namespace {

struct UrlParts {
  std::string scheme;
  std::string host;
};

std::optional<UrlParts> url_parts(const std::string& url) {
  CURLU* handle = curl_url();
  if (handle == nullptr) return std::nullopt;
  std::optional<UrlParts> out;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      out = UrlParts{scheme, host};
    }
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(handle);
  return out;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
  std::string bytes;
  std::size_t limit = 0;
  bool too_large = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  if (body->bytes.size() + n > body->limit) {
    body->too_large = true;
    return 0;  // ends the transfer
  }
  body->bytes.append(data, n);
  return n;
}

}  // namespace

bool manifest_address_allowed(std::string_view url) {
  global_init();
  auto parts = url_parts(std::string(url));
  if (!parts) return false;
  if (parts->scheme == "https") return true;
  if (parts->scheme != "http") return false;
  return parts->host == "127.0.0.1" || parts->host == "localhost" || parts->host == "[::1]";
}

Result<std::string> fetch_manifest_body(const std::string& url, const FetchSettings& settings) {
  if (!manifest_address_allowed(url)) return fail("The manifest address is neither https nor loopback http.");
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return fail("The HTTP client cannot be made.");
  Body body;
  body.limit = settings.body_limit;
  const std::string roots(trusted_root_certificates());
  curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.redirect_limit);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.overall_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>(settings.stall_timeout.count() / 1000)));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.body_limit));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  if (settings.test_root_file) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, settings.test_root_file->c_str());
  } else {
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "LedvikTools/1.1.1");

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (body.too_large) return fail("The manifest is larger than the limit.");
  if (code != CURLE_OK) return fail(std::string(curl_easy_strerror(code)));
  if (status >= 400) return fail("The update site answered " + std::to_string(status) + ".");
  return std::move(body.bytes);
}

UpdateState fetch_update_state(const std::string& url, const FetchSettings& settings) {
  auto body = fetch_manifest_body(url, settings);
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
