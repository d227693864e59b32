// The bounded GET against a loopback HTTPS server with a test authority:
// statuses are answers, the body cap, the overall deadline over a trickled
// body, the request's headers, and the roots trusted.

#include "ledvik/platform/http/http_get.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ledvik/platform/testing/https_server.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace std::chrono_literals;
using testing::HttpsConnection;
using testing::HttpsServer;
using testing::http_response;

// Trusts the server's own test authority in place of the built-in roots, with a deadline that
// keeps a hung exchange from blocking the test run.
HttpGetSettings trusting(const HttpsServer& server) {
  HttpGetSettings s;
  s.test_root_file = server.root_file();
  s.overall_timeout = 5000ms;
  return s;
}

TEST(HttpGet, StatusesAreAnswersAndRedirectsAreNotFollowed) {
  for (int status : {200, 302, 403, 503}) {
    HttpsServer server([&](HttpsConnection& c, const std::string&) {
      // The redirect points at another port. Following it would leave this server, so getting 302
      // with this body shows that the first response was the answer.
      c.send(http_response(status, "body", status == 302 ? "Location: https://127.0.0.1:1/elsewhere\r\n" : ""));
    });
    auto answer = http_get(server.url("/doc"), trusting(server));
    ASSERT_TRUE(answer) << status << ": " << answer.error();
    EXPECT_EQ(answer->status, status);
    EXPECT_EQ(answer->body, "body");
    EXPECT_FALSE(answer->body_over_limit);
  }
  EXPECT_EQ(http_status_text("https://h/x", 403), "HTTP status 403 from https://h/x");
}

TEST(HttpGet, SendsItsHeadersAndCapsTheBody) {
  std::string seen;
  HttpsServer server([&](HttpsConnection& c, const std::string& head) {
    // Stored before the response is sent, so the request head is complete by the time http_get
    // returns and the test reads it.
    seen = head;
    c.send(http_response(200, std::string(1000, 'x')));
  });
  HttpGetSettings s = trusting(server);
  s.headers = {"Cache-Control: no-cache"};
  s.user_agent = "LedvikTest/1";
  // Exactly the size of the body: collect refuses only what goes beyond the limit, so 1000 of 1000
  // bytes is not over.
  s.body_limit = 1000;
  auto exact = http_get(server.url("/a"), s);
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->body.size(), 1000u);
  EXPECT_FALSE(exact->body_over_limit);
  EXPECT_NE(seen.find("GET /a HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(seen.find("\r\nCache-Control: no-cache\r\n"), std::string::npos);
  EXPECT_NE(seen.find("\r\nUser-Agent: LedvikTest/1\r\n"), std::string::npos);

  // One byte less cuts the same body to its first 999 bytes; the call still succeeds and only the
  // flag tells of the cut.
  s.body_limit = 999;
  auto over = http_get(server.url("/a"), s);
  ASSERT_TRUE(over) << over.error();
  EXPECT_TRUE(over->body_over_limit);
  EXPECT_EQ(over->body.size(), 999u);
}

TEST(HttpGet, TheDeadlineCoversATrickledBody) {
  HttpsServer server([&](HttpsConnection& c, const std::string&) {
    if (!c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n")) return;
    // One byte every 100 ms would take about 10 seconds for the whole body. Data keeps arriving,
    // so it is the overall deadline of 1000 ms that ends the transfer.
    for (int i = 0; i < 100 && !server.stopping(); ++i) {
      if (!c.send("x")) return;
      std::this_thread::sleep_for(100ms);
    }
  });
  HttpGetSettings s = trusting(server);
  s.overall_timeout = 1000ms;
  const auto started = std::chrono::steady_clock::now();
  auto answer = http_get(server.url("/slow"), s);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(answer);
  EXPECT_NE(answer.error().find("Timeout was reached"), std::string::npos) << answer.error();
  // Leaves slack for a slow machine while staying well below the 10 seconds of a full body.
  EXPECT_LT(took, 4s);
}

TEST(HttpGet, TrustsOnlyItsRootsAndItsSchemes) {
  HttpsServer server([](HttpsConnection& c, const std::string&) { c.send(http_response(200, "ok")); });
  HttpGetSettings built_in = trusting(server);
  // Without the test root http_get falls back to the built-in certificates, which do not vouch for
  // this server, so the TLS handshake fails before a request is sent.
  built_in.test_root_file.reset();
  auto refused = http_get(server.url("/"), built_in);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
  EXPECT_NE(built_in_root_certificates().find("-----BEGIN CERTIFICATE-----"), std::string_view::npos);

  auto plain = http_get("http://127.0.0.1:1/", trusting(server));
  ASSERT_FALSE(plain);
  // The error text matters: a connection attempt to port 1 would fail too, but this one shows that
  // the scheme was refused beforehand.
  EXPECT_NE(plain.error().find("Unsupported protocol"), std::string::npos) << plain.error();
  EXPECT_FALSE(http_get("not an address", trusting(server)));
  // None of the three calls got as far as a request to the server.
  EXPECT_EQ(server.requests(), 0);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
