#pragma once
// One bounded HTTPS GET: the suite's only way to read a document from the
// network (the launcher's update manifest, the loan book's rate sources).
//
//   HttpGetSettings s;
//   s.overall_timeout = 20s; s.body_limit = 4 * 1024 * 1024 + 1;
//   auto answer = http_get("https://example.org/table.pdf", s);
//   // answer: the status and the body read, or the transport failure's text
//
// Every call builds its own client and lets nothing outlive it. It never
// uses a proxy, checks the peer's certificate and name against the built-in
// roots (or a test's root file), and bounds the whole exchange by the
// overall deadline, the body included. Any status is an answer: a 3xx that
// is not followed, a 4xx or a 5xx comes back with its status, and the
// caller decides what it means.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

struct HttpGetSettings {
  // The whole exchange, from the start of the call to the last body byte.
  std::chrono::milliseconds overall_timeout{20000};
  // Optional tighter bounds: to connect, and without any progress.
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<std::chrono::milliseconds> stall_timeout;
  // Redirects followed (0: none; the 3xx itself is the answer), and the
  // schemes a followed redirect may lead to.
  long redirect_limit = 0;
  std::string redirect_schemes = "https";
  // The schemes the first request may use ("https"; "http,https" lets a
  // caller that checks its own addresses reach a plain loopback server).
  std::string schemes = "https";
  // The most body bytes kept; a longer body stops the transfer and marks
  // the answer `body_over_limit`.
  std::size_t body_limit = 64 * 1024;
  // Extra request headers, each "Name: value".
  std::vector<std::string> headers;
  std::string user_agent;
  // Tests only: a PEM file of roots used instead of the built-in ones.
  std::optional<std::string> test_root_file;
};

struct HttpAnswer {
  long status = 0;
  std::string body;
  bool body_over_limit = false;
};

// The answer, or the client's text for a transport failure (the address
// cannot be parsed, connection, TLS, time-out, a read that failed).
[[nodiscard]] Result<HttpAnswer, std::string> http_get(const std::string& url, const HttpGetSettings& settings);

// The client's text for a status answer it was not asked to accept:
// "HTTP status <status> from <url>".
[[nodiscard]] std::string http_status_text(std::string_view url, long status);

// The PEM list of public root authorities built in when the suite was
// configured (Debian's ca-certificates).
[[nodiscard]] std::string_view built_in_root_certificates();

// The scheme and host of an address, or nothing when it is not one.
struct AddressParts {
  std::string scheme;
  std::string host;
};
[[nodiscard]] std::optional<AddressParts> address_parts(const std::string& url);

}  // namespace ledvik::platform
