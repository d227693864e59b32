// The rate-source download against a loopback HTTPS server with a root
// made for the test: the source names, each kind of answer and its text,
// the 4 MiB cap, the captcha page and the deadline over a trickled body.

#include "rates/rate_sources.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <stdexcept>
#include <thread>

#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/platform/testing/https_server.hpp"

namespace ledvik::loan_book {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace std::chrono_literals;
using platform::testing::HttpsConnection;
using platform::testing::HttpsServer;
using platform::testing::http_response;

// Written out instead of using `rate_document_limit`, so that changing the limit makes the "exact"
// or the "over" case fail.
constexpr std::size_t mib4 = std::size_t{4} * 1024 * 1024;
const std::string pdf_body = "%PDF-1.4\n% a small document\n";

// Serves one answer per path: "/<name>" -> the whole response.
class RateServer {
 public:
  // The handler keeps `this` and runs for each request, so a RateServer must stay where it was
  // built.
  explicit RateServer(std::map<std::string, std::string> answers)
      : answers_(std::move(answers)), server_([this](HttpsConnection& c, const std::string& head) {
          // Cuts the path out of the request line: in "GET /pdf HTTP/1.1" the first space is at 3,
          // so `start` is 4, and the next space at 8 gives the four characters "/pdf".
          const std::size_t start = head.find(' ') + 1;
          const std::string path = head.substr(start, head.find(' ', start) - start);
          if (path == "/trickle") {
            // The announced 200 bytes are the 4 of "%PDF" plus the 196 sent one at a time below.
            // At 50 ms each the body takes about 9.8 s, far beyond the deadline the test sets.
            if (!c.send("HTTP/1.1 200 OK\r\nContent-Length: 200\r\nConnection: close\r\n\r\n%PDF")) return;
            // Checking `stopping()` lets the server shut down in the middle of a trickle instead
            // of waiting for the rest of it.
            for (int i = 0; i < 196 && !server_.stopping(); ++i) {
              if (!c.send("x")) return;
              std::this_thread::sleep_for(50ms);
            }
            return;
          }
          // Trickled requests have returned by now, so their heads are not recorded.
          heads_.push_back(head);
          auto found = answers_.find(path);
          c.send(found == answers_.end() ? http_response(404, "") : found->second);
        }) {}

  // Settings that fetch "sars" from /<sars> and "prime" from /<prime>.
  [[nodiscard]] RateSourceSettings settings(const std::string& sars, const std::string& prime) const {
    // Both addresses lead to this server, and its root file replaces the built-in roots, without
    // which its certificate would be refused.
    RateSourceSettings s;
    s.sars_address = server_.url("/" + sars);
    s.prime_address = server_.url("/" + prime);
    s.test_root_file = server_.root_file();
    s.deadline = 5s;
    return s;
  }
  [[nodiscard]] int requests() const { return server_.requests(); }
  [[nodiscard]] const std::vector<std::string>& heads() const { return heads_; }

 private:
  // The order of the members matters: `server_` comes last, so it is built after the containers
  // its handler uses and destroyed before them.
  std::map<std::string, std::string> answers_;
  std::vector<std::string> heads_;
  HttpsServer server_;
};

// These texts repeat the wording in rate_sources.cpp, so rewording a message there fails here
// until both are changed.
const std::string download_failed = "Could not download the rate source. Import the PDF or enter prime changes manually. ";
const std::string empty_or_large = "The rate document is empty or exceeds 4 MB.";
const std::string captcha =
    "The bank asked for a captcha instead of the rate table. Open the bank page in your browser and paste the "
    "dated history, or enter prime below.";

// The names differ from the accepted ones by case, a trailing space or entirely. The request count
// of zero shows they are refused before connecting, not after a bad answer.
TEST(RateSources, OnlySarsAndPrimeAreDownloadedAndNothingElseConnects) {
  RateServer server({});
  for (const char* source : {"SARS", "", "Prime", "sars ", "fnb"}) {
    auto got = fetch_rate_source(source, server.settings("a", "b"));
    ASSERT_FALSE(got) << source;
    EXPECT_EQ(got.error(), "Choose SARS or prime; other download sources are not supported.") << source;
  }
  EXPECT_EQ(server.requests(), 0);
}

TEST(RateSources, EachAnswerGivesItsText) {
  // The target is not this server, so a client that followed the redirect could not produce the
  // texts expected for a 302.
  const std::string redirect = http_response(302, "", "Location: https://127.0.0.1:1/challenge\r\n");
  // "exact" is 4 + (4194304 - 4) = 4194304 bytes, the largest body accepted, and "over" is one
  // byte more. The captcha markers are in mixed case to exercise the lowering.
  RateServer server({
      {"/pdf", http_response(200, pdf_body)},
      {"/page", http_response(200, "<html><h2>Prime Lending Rate</h2></html>")},
      {"/redirect", redirect},
      {"/forbidden", http_response(403, "no")},
      {"/unavailable", http_response(503, "later")},
      {"/html", http_response(200, "<!doctype html><p>Not a PDF</p>")},
      {"/empty", http_response(200, "")},
      {"/exact", http_response(200, "%PDF" + std::string(mib4 - 4, 'x'))},
      {"/over", http_response(200, "%PDF" + std::string(mib4 - 3, 'x'))},
      {"/captcha", http_response(200, "<html><script src=\"/x/Aperture.JS\"></script></html>")},
      {"/bot", http_response(200, "<title>BOT Manager challenge</title>")},
      {"/hcaptcha", http_response(200, "<div class=\"HCaptcha\"></div>")},
  });
  struct Case {
    const char* source;
    std::string path;
    std::string expected;  // the failure's text, or "" for the body unchanged
  };
  const std::string base = "https://127.0.0.1:";
  // The 403 and 503 texts contain the full address, whose port is known only once the server runs,
  // so they are built from its settings.
  const std::vector<Case> cases = {
      {"sars", "pdf", ""},
      {"prime", "page", ""},
      {"prime", "redirect",
       "The bank did not serve the rate table (it may have asked for a captcha). Open the bank page and paste the "
       "history, or enter prime below."},
      {"sars", "redirect",
       "The rate source did not return the published document (HTTP 302). Import the original SARS PDF."},
      {"sars", "forbidden", download_failed + "HTTP status 403 from " + server.settings("forbidden", "").sars_address},
      {"prime", "unavailable", download_failed + "HTTP status 503 from " + server.settings("", "unavailable").prime_address},
      {"sars", "html", "SARS did not return Table 3 as a PDF. Import the original PDF from the SARS tables page."},
      {"sars", "empty", empty_or_large},
      {"prime", "empty", empty_or_large},
      {"sars", "exact", ""},
      {"sars", "over", empty_or_large},
      {"prime", "over", empty_or_large},
      {"prime", "captcha", captcha},
      {"prime", "bot", captcha},
      {"prime", "hcaptcha", captcha},
      // A PDF from the bank's address is just bytes; a page from SARS is not a PDF.
      {"sars", "page", "SARS did not return Table 3 as a PDF. Import the original PDF from the SARS tables page."},
  };
  // Both sources point at the same path, so the source name alone decides which checks apply:
  // "page" passes for prime and is refused for sars.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.path);
    auto got = fetch_rate_source(c.source, server.settings(c.path, c.path));
    if (c.expected.empty()) {
      ASSERT_TRUE(got) << got.error();
      // The large body is checked by its size, its first four bytes and its filler, which keeps 4
      // MiB of text out of a failure message.
      if (c.path == "exact") {
        EXPECT_EQ(got->size(), mib4);
        EXPECT_EQ(got->substr(0, 4), "%PDF");
        EXPECT_EQ(got->find_first_not_of('x', 4), std::string::npos);
      } else {
        EXPECT_EQ(*got, c.path == "pdf" ? pdf_body : "<html><h2>Prime Lending Rate</h2></html>");
      }
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.expected);
    }
  }
  // Every request asked for a fresh copy.
  ASSERT_FALSE(server.heads().empty());
  // The line breaks on both sides make this match a whole header line, not part of a longer one.
  for (const std::string& head : server.heads()) EXPECT_NE(head.find("\r\nCache-Control: no-cache\r\n"), std::string::npos);
}

// Covers failures that come before a usable answer, where the cause follows the general download
// text.
TEST(RateSources, TransportFailuresAndTheDeadline) {
  RateServer server({});
  RateSourceSettings s = server.settings("trickle", "trickle");
  s.deadline = 1s;
  const auto started = std::chrono::steady_clock::now();
  auto slow = fetch_rate_source("sars", s);
  // A byte arrives every 50 ms, so a limit on idle time would not end this. Finishing within 4 s,
  // well before the 9.8 s body, shows that the deadline covers the whole exchange.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
  ASSERT_FALSE(slow);
  EXPECT_TRUE(slow.error().starts_with(download_failed + "Timeout was reached")) << slow.error();

  // The built-in roots do not know the test's authority.
  RateSourceSettings untrusted = server.settings("pdf", "pdf");
  untrusted.test_root_file.reset();
  auto refused = fetch_rate_source("sars", untrusted);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(download_failed)) << refused.error();
  // The cause's wording is left open; the test asks only that something follows the prefix.
  EXPECT_GT(refused.error().size(), download_failed.size());
}

TEST(RateSources, AJobEndingWithoutAnAnswerIsReported) {
  std::promise<std::string> answer;
  std::future<std::string> answered = answer.get_future();
  // The download waits for the pool from inside a task, and the promise carries its text back to
  // the test's thread. The second callback answers if the task itself fails, so the wait below
  // still ends.
  platform::spawn_task([&] {
    // The return type is spelled out because a lambda that only throws would deduce void, which
    // does not fit the expected function type.
    auto got = download_on_blocking_pool([]() -> Result<std::string, std::string> { throw std::runtime_error("out of memory"); });
    answer.set_value(got ? "answered" : got.error());
  }, [&] { answer.set_value("the task failed"); });
  ASSERT_EQ(answered.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(answered.get(), "The download stopped: out of memory");
}

// "xlsx" is an extension the ledger dialog offers, but not a kind. It is refused before a dialog
// opens, so the test needs no screen.
TEST(RateSources, AnUnknownKindIsRefused) {
  auto other = pick_import_file("xlsx");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), "Ledvik cannot import a file of kind \"xlsx\".");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::loan_book
