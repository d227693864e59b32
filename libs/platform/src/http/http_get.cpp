/*
 * Performs one bounded HTTP GET through libcurl and splits addresses into scheme and host.
 * http_get sets up an easy handle owned by Client, lets collect gather the body into a Body up to
 * the limit, and then sorts the outcome: a body over the limit or a finished transfer is an answer
 * with its status, anything else an error text. Both address_parts and http_get run the library's
 * global setup first, which happens once per process.
 */
#include "ledvik/platform/http/http_get.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace ledvik::platform {

namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
  std::string bytes;
  std::size_t limit = 0;
  bool over_limit = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  // The bytes held never exceed the limit, so the subtraction below cannot wrap. With a limit of
  // 999 and a first chunk of 1000, 999 bytes are kept and the transfer ends.
  if (body->bytes.size() + n > body->limit) {
    body->bytes.append(data, body->limit - body->bytes.size());
    body->over_limit = true;
    return 0;  // ends the transfer
  }
  body->bytes.append(data, n);
  return n;
}

// Frees the easy handle and the header list however the call ends.
struct Client {
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  Client() = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() {
    if (curl != nullptr) curl_easy_cleanup(curl);
    // The handle refers to this list without copying it, so the list is freed after the handle; a
    // null list is accepted.
    curl_slist_free_all(headers);
  }
};

}  // namespace

std::optional<AddressParts> address_parts(const std::string& url) {
  global_init();
  CURLU* handle = curl_url();
  if (handle == nullptr) return std::nullopt;
  std::optional<AddressParts> out;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      out = AddressParts{scheme, host};
    }
    // Strings from curl_url_get belong to the caller; one that was not fetched is still null,
    // which curl_free accepts.
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(handle);
  return out;
}

std::string http_status_text(std::string_view url, long status) {
  return "HTTP status " + std::to_string(status) + " from " + std::string(url);
}

Result<HttpAnswer, std::string> http_get(const std::string& url, const HttpGetSettings& settings) {
  global_init();
  Client client;
  CURL* curl = client.curl;
  if (curl == nullptr) return fail(std::string("The HTTP client cannot be made."));
  Body body;
  body.limit = settings.body_limit;
  const std::string_view roots = built_in_root_certificates();
  // With NOCOPY curl reads the certificates in place, so their memory must stay valid through the
  // transfer.
  curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
  char detail[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, settings.schemes.c_str());
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, settings.redirect_schemes.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, settings.redirect_limit > 0 ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.redirect_limit);
  // An empty proxy string also overrides proxy settings from the environment.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.overall_timeout.count()));
  if (settings.connect_timeout) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout->count()));
  }
  if (settings.stall_timeout) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl takes whole seconds here: 2500 ms becomes 2, and 400 ms would become 0, which turns the
    // check off, so 1 is the least.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(settings.stall_timeout->count() / 1000)));
  }
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  if (settings.test_root_file) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, settings.test_root_file->c_str());
  } else {
    // Clears the default bundle path, as the line above does for the default folder, so that the
    // blob is the source of roots.
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  }
  for (const std::string& header : settings.headers) {
    // On failure the append returns null and leaves the old list intact, so client.headers keeps
    // it to be freed.
    curl_slist* more = curl_slist_append(client.headers, header.c_str());
    if (more == nullptr) return fail(std::string("The HTTP client cannot be made."));
    client.headers = more;
  }
  if (client.headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, client.headers);
  if (!settings.user_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // Must come before the check of code: when collect returns 0, curl reports a write error, yet
  // the cut body is a valid answer.
  if (body.over_limit) return HttpAnswer{status, std::move(body.bytes), true};
  if (code != CURLE_OK) {
    std::string text = curl_easy_strerror(code);
    if (detail[0] != '\0') text += std::string(": ") + detail;
    return fail(std::move(text));
  }
  // Any status lands here, 403 or 503 included, since curl is not told to fail on HTTP errors.
  return HttpAnswer{status, std::move(body.bytes), false};
}

}  // namespace ledvik::platform
