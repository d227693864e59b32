// The published prime downloads and page openings through the real
// dispatcher, against a loopback HTTPS server with a root made for the test:
// each kind of answer and its text, the 4 MiB cap, the captcha markers and
// the deadline over a silent server.

#include "prime_rates/published_prime.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "commands/command_table.hpp"
#include "ledvik/platform/testing/https_server.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "storage/storage_test_home.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace std::chrono_literals;
using platform::testing::HttpsConnection;
using platform::testing::HttpsServer;
using platform::testing::http_response;

// Written out here and not taken from published_prime_page_limit, so that a change of the limit
// makes the size cases fail.
constexpr std::size_t mib4 = std::size_t{4} * 1024 * 1024;

// Serves one answer per path; "/silent" sends nothing until the test stops.
class PrimeServer {
 public:
  explicit PrimeServer(std::map<std::string, std::string> answers)
      : answers_(std::move(answers)), server_([this](HttpsConnection& c, const std::string& head) {
          // Takes the path from the request line. In GET /page HTTP/1.1 the first space is at 3,
          // so the path starts at 4 and runs 5 characters to the space at 9.
          const std::size_t start = head.find(' ') + 1;
          const std::string path = head.substr(start, head.find(' ', start) - start);
          if (path == "/silent") {
            while (!server_.stopping()) std::this_thread::sleep_for(20ms);
            // Returns without an answer once the server is stopping. Without the check on
            // stopping, the handler would loop for ever and the server could not finish.
            return;
          }
          heads_.push_back(head);
          auto found = answers_.find(path);
          // A path with no prepared answer gets a 404, so a mistyped path in a case shows up as a
          // failed download.
          c.send(found == answers_.end() ? http_response(404, "") : found->second);
        }) {}

  // Takes paths without the leading slash. The root file lets the download accept the test
  // server's certificate, which the built-in roots would not cover.
  [[nodiscard]] PublishedPrimeSettings settings(const std::string& fnb, const std::string& absa) const {
    PublishedPrimeSettings s;
    s.fnb_address = server_.url("/" + fnb);
    s.absa_address = server_.url("/" + absa);
    s.test_root_file = server_.root_file();
    s.deadline = 5s;
    return s;
  }
  [[nodiscard]] const std::vector<std::string>& heads() const { return heads_; }

 private:
  // The server comes last on purpose: its handler uses the two members above, so they must be made
  // before it starts and destroyed after it has stopped.
  std::map<std::string, std::string> answers_;
  std::vector<std::string> heads_;
  HttpsServer server_;
};

// Sends the command with empty arguments through the dispatcher and waits for its answer. The bank
// follows from the command's name alone.
program_kit::test_support::Answer call(const std::string& name) {
  return program_kit::test_support::call_and_wait(
      [](platform::CommandCall& c) { return dispatch_lease_command_in(company_state(), c); }, name, "{}");
}

std::string quoted(const std::string& text) { return platform::json_quote(text); }

// The texts are repeated here in full, so a change of wording in the program has to be made in the
// test as well.
const std::string could_not_download =
    "Could not download the published prime page. Open the bank page and paste the dated history. ";
const std::string not_served =
    "The bank did not serve the rate table (it may have asked for a captcha). Open the bank page and paste the "
    "dated history.";
const std::string empty_or_large = "The published prime page is empty or exceeds 4 MB.";
const std::string captcha =
    "The bank asked for a captcha instead of the rate table. Open the bank page in your browser and enter the "
    "current prime from there.";

TEST(PublishedPrime, EachAnswerGivesItsTextThroughTheDispatcher) {
  // The byte ff is not valid UTF-8. It must come back as it was sent, which shows that the
  // repaired copy made for the captcha search is not what gets returned.
  const std::string page = "<html><h2>Prime Lending Rate</h2>\xff</html>";
  PrimeServer server({
      {"/page", http_response(200, page)},
      {"/redirect", http_response(302, "<p>challenge text</p>", "Location: https://127.0.0.1:1/challenge\r\n")},
      {"/moved", http_response(204, "")},
      {"/broken", http_response(500, "server fault")},
      {"/empty", http_response(200, "")},
      {"/exact", http_response(200, std::string(mib4, 'x'))},
      {"/over", http_response(200, std::string(mib4 + 1, 'x'))},
      {"/bot", http_response(200, "<title>Bot Manager challenge</title>")},
      {"/hcaptcha", http_response(200, "<div class=\"HCaptcha\"></div>")},
      {"/aperture", http_response(200, "<script src=\"/x/Aperture.JS\"></script>")},
  });
  struct Case {
    const char* command;
    std::string path;
    std::string expected;  // the failure's text, or "" for the bytes
  };
  // The cases alternate between the two commands. The exact and over pages lie on either side of
  // the limit, and the three captcha pages write their markers in mixed case to show that case is
  // ignored.
  const std::vector<Case> cases = {
      {"fetch_published_prime", "page", ""},
      {"fetch_published_absa_prime", "page", ""},
      {"fetch_published_prime", "redirect", not_served},
      {"fetch_published_absa_prime", "moved", not_served},
      {"fetch_published_prime", "broken",
       could_not_download + "HTTP status 500 from " + server.settings("broken", "").fnb_address},
      {"fetch_published_prime", "empty", empty_or_large},
      {"fetch_published_prime", "exact", ""},
      {"fetch_published_absa_prime", "over", empty_or_large},
      {"fetch_published_prime", "bot", captcha},
      {"fetch_published_absa_prime", "hcaptcha", captcha},
      {"fetch_published_prime", "aperture", captcha},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.path);
    // Both banks get the same path, so the case's command reaches its page whichever address it
    // uses. The settings go back at the end of each round.
    ScopedPublishedPrimeSettings use(server.settings(c.path, c.path));
    const auto got = call(c.command);
    ASSERT_TRUE(got.handled);
    if (c.expected.empty()) {
      ASSERT_TRUE(got.ok) << got.json.substr(0, 300);
      // The page's bytes cross raw, the whole answer: never a list of numbers.
      EXPECT_EQ(got.json, "null");
      ASSERT_EQ(got.runs.size(), 1u);
      EXPECT_EQ(got.runs[0].place, "[]");
      EXPECT_EQ(got.runs[0].length, got.bytes.size());
      // Of the cases that succeed, only exact serves the 4 MiB body; the others serve the small
      // page.
      EXPECT_EQ(got.bytes, c.path == "exact" ? std::string(mib4, 'x') : page);
    } else {
      EXPECT_FALSE(got.ok);
      EXPECT_EQ(got.json, quoted(c.expected));
    }
  }
  // Every request asked for a fresh copy.
  ASSERT_FALSE(server.heads().empty());
  for (const std::string& head : server.heads()) {
    EXPECT_NE(head.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << head;
  }
}

TEST(PublishedPrime, ASilentServerEndsAtTheDeadline) {
  PrimeServer server({});
  PublishedPrimeSettings s = server.settings("silent", "silent");
  // Shortens the 5 s set by the helper, so the test waits about a second for the failure.
  s.deadline = 1s;
  ScopedPublishedPrimeSettings use(s);
  const auto got = call("fetch_published_prime");
  ASSERT_FALSE(got.ok);
  // Only the first 100 characters are compared, which leaves room for more detail after the
  // reason. The opening quote and the fixed text take 94 of them, so the last six are the start of
  // the word Timeout.
  EXPECT_TRUE(got.json.starts_with(quoted(could_not_download + "Timeout was reached").substr(0, 100))) << got.json;
}

TEST(PublishedPrime, PagesOpenWithTheDesktopHandler) {
  testing::StorageHome home;
  const std::filesystem::path opener = home.temporary() / "opener";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.urls\"\n";
  ::chmod(opener.c_str(), 0755);
  PublishedPrimeSettings s;
  s.handler.program = opener.string();
  {
    // The addresses in s are left at their defaults, so the opener should receive the built-in
    // ones.
    ScopedPublishedPrimeSettings use(s);
    EXPECT_EQ(call("open_published_prime_source").json, "null");
    EXPECT_EQ(call("open_published_absa_prime_source").json, "null");
  }
  std::string urls;
  // The command may answer before the opener has written its line, so the file is read up to 200
  // times, 20 ms apart, for about 4 s in all. Two line ends mean that both openings have arrived.
  for (int i = 0; i < 200; ++i) {
    std::ifstream in(opener.string() + ".urls");
    std::stringstream read;
    read << in.rdbuf();
    urls = read.str();
    if (std::count(urls.begin(), urls.end(), '\n') == 2) break;
    std::this_thread::sleep_for(20ms);
  }
  // Searches for each address on its own, as the two openers may finish in either order.
  EXPECT_NE(urls.find(std::string(fnb_prime_page) + "\n"), std::string::npos) << urls;
  EXPECT_NE(urls.find(std::string(absa_prime_page) + "\n"), std::string::npos) << urls;

  // Nothing exists at this path, so the handler cannot be started and the command must answer with
  // the failure text.
  s.handler.program = (home.temporary() / "no-such-opener").string();
  ScopedPublishedPrimeSettings missing(s);
  const auto refused = call("open_published_prime_source");
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.json.starts_with("\"Could not open the browser. ")) << refused.json;
}

// The page opens the same two addresses outside the program.
TEST(PublishedPrime, ThePageHoldsTheBuiltAddresses) {
  // Reads the user interface's source from the source tree. If the file cannot be opened the text
  // stays empty and both checks below fail.
  std::ifstream in(std::filesystem::path(LEDVIK_SOURCE_DIR) / "apps/lease-schedules/ui/src/primeRates/addresses.ts");
  std::stringstream text;
  text << in.rdbuf();
  // The match includes the key, the single quotes and the comma, so building with another address,
  // or reformatting that line, fails here until the two agree.
  EXPECT_NE(text.str().find("fnb: '" + std::string(fnb_prime_page) + "',"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("absa: '" + std::string(absa_prime_page) + "',"), std::string::npos) << text.str();
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
