// The update check: the version and manifest table, and fetches from local
// servers that misbehave in the ways a real one could (each ends in the
// no-update state, well within 20 s), plus https with a test authority.

#include "update_check/update_check.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "update_check/open_in_browser.hpp"

namespace ledvik::launcher {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace std::chrono_literals;

// Must stay above good_manifest, which is built from it: objects at namespace scope in one file
// are initialised in the order they are written.
const std::string site = update_site_prefix();

// Each body is read once and all four members of the resulting state are compared, so a row that
// wrongly keeps a version or an address fails as surely as one that wrongly announces an update.
TEST(UpdateCheck, VersionsAndManifests) {
  struct Case {
    std::string body;
    std::optional<std::string> latest;
    bool available;
  };
  // Pastes both texts between quotes without escaping them, so neither may contain a quote or a
  // backslash.
  auto manifest = [](std::string version, std::string url) {
    return "{\"version\":\"" + version + "\",\"url\":\"" + url + "\"}";
  };
  const std::string page = site + "downloads/1.2.0";
  // Expected texts show what is kept: " 1.2.0 " loses its outer spaces, while "01.1.2" and
  // "+1.1.2" stay as written yet compare as 1.1.2, above 1.1.1. A sound version with an address
  // off the site is still reported as the latest, but without an update. The row whose host merely
  // begins with the site's domain holds because the prefix ends in a slash. A version that does
  // not parse, or a missing or repeated member, leaves the latest version empty too.
  const Case cases[] = {
      {manifest("1.1.1", page), "1.1.1", false},
      {manifest(" 1.2.0 ", page), "1.2.0", true},
      {manifest("01.1.2", page), "01.1.2", true},
      {manifest("+1.1.2", page), "+1.1.2", true},
      {manifest("0.9.9", page), "0.9.9", false},
      {manifest("1.2.0", "https://elsewhere.example/1.2.0"), "1.2.0", false},
      {manifest("1.2.0", site), "1.2.0", true},
      {manifest("1.2.0", "https://" + std::string(update_site_domain()) + ".evil.example/"), "1.2.0", false},
      {manifest("1.2", page), std::nullopt, false},
      {manifest("1.2.", page), std::nullopt, false},
      {manifest("v1.2.0", page), std::nullopt, false},
      {manifest("1.2.0-beta", page), std::nullopt, false},
      {manifest("1.2.3.4", page), std::nullopt, false},
      {manifest("1. 2.0", page), std::nullopt, false},
      {manifest("1.2.99999999999999999999", page), std::nullopt, false},
      {"{\"version\":\"1.2.0\"}", std::nullopt, false},
      {"{\"version\":\"1.2.0\",\"url\":\"" + page + "\",\"url\":\"" + page + "\"}", std::nullopt, false},
      {"{\"version\":1.2,\"url\":\"" + page + "\"}", std::nullopt, false},
      {"[]", std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const UpdateState state = update_state_from_manifest(c.body);
    EXPECT_EQ(state.current_version, "1.1.1");
    EXPECT_EQ(state.latest_version, c.latest) << c.body;
    EXPECT_EQ(state.update_available, c.available) << c.body;
    // The address as received, only with an update.
    std::optional<std::string> url;
    // Among the rows with an update, only the one whose address is the bare site lacks the page's
    // text, so that row expects the site itself.
    if (c.available) url = c.body.find(page) != std::string::npos ? page : site;
    EXPECT_EQ(state.download_url, url) << c.body;
  }
  // Absent values are written as null and not left out, so the reader finds the same four members
  // every time.
  EXPECT_EQ(update_state_json(UpdateState{}),
            R"({"current_version":"1.1.1","latest_version":null,"update_available":false,"download_url":null})");
}

// The opener names a program that does not exist, so the error text tells a refused address from
// one that got as far as being opened.
TEST(UpdateCheck, DownloadPageOnlyOnTheSite) {
  const std::string domain(update_site_domain());
  std::string upper = site;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // In turn: the right address in capitals, which shows that the comparison minds case; plain
  // http; a host that only begins with the domain; and no address at all.
  for (const std::string& url : std::vector<std::string>{upper + "x", "http://" + domain + "/x", "https://" + domain + "x/", std::string("")}) {
    auto opened = open_update_download_page(url, BrowserOpener{{"/nonexistent/opener"}});
    ASSERT_FALSE(opened) << url;
    EXPECT_EQ(opened.error(), "Refusing to open a page outside " + domain + ".");
  }
  // An address on the site passes the check and fails only at the missing opener, with a different
  // text.
  auto failed = open_update_download_page(site + "x", BrowserOpener{{"/nonexistent/opener"}});
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Could not open browser: ")) << failed.error();
}

TEST(UpdateCheck, DiagnosticLineNamesOnlyTheHost) {
  struct Case {
    const char* url;
    const char* line;
  };
  // The host runs up to the first slash or question mark and keeps any user name and port. Only
  // the first address has redirect_to in its query, so only it reports true; the value itself is
  // not printed. The third address shows that a missing scheme is accepted.
  const Case cases[] = {
      {"https://ledvik.co.za/a/b?redirect_to=/x#f", "host=ledvik.co.za redirect_to_present=true"},
      {"https://user@ledvik.co.za:8443/a", "host=user@ledvik.co.za:8443 redirect_to_present=false"},
      {"ledvik.co.za/path?q", "host=ledvik.co.za redirect_to_present=false"},
      {"https://h?x#y", "host=h redirect_to_present=false"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browser_diagnostic_line(c.url), std::string("[launcher] opening browser ") + c.line + "\n");
  }
}

// ---- Local servers -----------------------------------------------------------

// Answers each connection on 127.0.0.1 with `serve(fd, request head)`.
class LocalServer {
 public:
  using Serve = std::function<void(int fd, const std::string& head)>;
  explicit LocalServer(Serve serve) : serve_(std::move(serve)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays zero, which lets the system choose a free one; getsockname reads the choice
    // back below.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Started last, once the listener is ready, because the loop uses it at once. Connections are
    // served one at a time, so a slow serve_ holds up the next.
    thread_ = std::thread([this] {
      for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // The flag is tested even when accept succeeds, so a connection that arrives during
        // teardown is closed and not served.
        if (fd < 0 || stopping_) {
          if (fd >= 0) ::close(fd);
          return;
        }
        std::string head;
        char byte = 0;
        while (head.find("\r\n\r\n") == std::string::npos && ::read(fd, &byte, 1) == 1) head.push_back(byte);
        // Runs even if the peer left before finishing its head. The socket closes straight after,
        // which is what ends a body sent without a length.
        serve_(fd, head);
        ::close(fd);
      }
    });
  }
  ~LocalServer() {
    // Set before the shutdown that wakes the blocked accept, so the thread sees it and returns.
    // The join then waits for any serve_ still running, including one that is asleep.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  [[nodiscard]] std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  [[nodiscard]] int port() const { return port_; }

 private:
  Serve serve_;
  int listener_ = -1;
  int port_ = 0;
  // Atomic because the test's thread writes it while the server's thread reads it.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL matters because a
    // client that gives up on a large body closes its end, and the signal would otherwise end the
    // whole test program.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Would announce an update wherever it got through, so a fetch that should have been refused
// cannot pass unnoticed.
const std::string good_manifest = "{\"version\":\"1.2.0\",\"url\":\"" + site + "downloads/1.2.0\"}";

// `extra` must be whole header lines, each with its own line ending, because the blank line that
// closes the head follows it directly.
std::string response(int status, const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

TEST(UpdateCheck, MisbehavingServersGiveNoUpdateInTime) {
  struct Case {
    const char* name;
    LocalServer::Serve serve;
    std::string path = "/latest.json";
  };
  std::vector<Case> cases;
  cases.push_back({"a good manifest over loopback http", [](int fd, const std::string&) {
                     send_all(fd, response(200, good_manifest));
                   }});
  // The body is a good manifest, so only the status can be the reason for no update.
  cases.push_back({"404", [](int fd, const std::string&) { send_all(fd, response(404, good_manifest)); }});
  // Promises 500 bytes, sends 11 and then keeps silent for 9 s, longer than the 6 s allowed
  // without progress.
  cases.push_back({"stalled body", [](int fd, const std::string&) {
                     send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"version\":");
                     std::this_thread::sleep_for(9s);
                   }});
  cases.push_back({"10 MiB body", [](int fd, const std::string&) {
                     std::string body = good_manifest + std::string(10 * 1024 * 1024, ' ');
                     send_all(fd, response(200, body));
                   }});
  // With no length announced, the limit can only be noticed while reading: 160 pieces of 64 KiB
  // make 10 MiB. The filler is spaces, which JSON allows after the object, so the size is what
  // must stop it.
  cases.push_back({"10 MiB body without a length", [](int fd, const std::string&) {
                     send_all(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + good_manifest);
                     const std::string filler(64 * 1024, ' ');
                     for (int i = 0; i < 160; ++i) send_all(fd, filler);
                   }});
  for (auto& c : cases) {
    LocalServer server(c.serve);
    const auto started = std::chrono::steady_clock::now();
    const UpdateState state = fetch_update_state(server.url(c.path));
    // Taken before the server is destroyed, so the wait for a sleeping server thread is not
    // counted.
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, 20s) << c.name;
    // The good case is recognised by the start of its name, so renaming it would turn its
    // expectation round.
    if (std::string(c.name).starts_with("a good")) {
      EXPECT_TRUE(state.update_available) << c.name;
    } else {
      EXPECT_EQ(state, UpdateState{}) << c.name;
    }
  }
}

TEST(UpdateCheck, RedirectsOnlyToHttpsAndPlainHttpOnlyOnLoopback) {
  // Declared before the redirecting server, whose thread refers to it; destruction runs in
  // reverse, so that thread ends first.
  LocalServer target([](int fd, const std::string&) { send_all(fd, response(200, good_manifest)); });
  LocalServer redirect([&](int fd, const std::string&) {
    send_all(fd, response(302, "", "Location: " + target.url("/latest.json") + "\r\n"));
  });
  // Fetching the target directly first shows that it works, which leaves the redirect to plain
  // http as the reason for the next result.
  EXPECT_TRUE(fetch_update_state(target.url("/latest.json")).update_available);
  EXPECT_EQ(fetch_update_state(redirect.url("/latest.json")), UpdateState{});
  for (const std::string& url : std::vector<std::string>{"http://10.255.255.1/latest.json", "ftp://127.0.0.1/latest.json", "file:///etc/passwd",
                                "", "not an address"}) {
    EXPECT_FALSE(manifest_address_allowed(url)) << url;
    EXPECT_EQ(fetch_update_state(url), UpdateState{}) << url;
  }
  EXPECT_TRUE(manifest_address_allowed("https://ledvik.co.za/downloads/latest.json"));
}

// ---- https with a test authority -------------------------------------------

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Makes an authority and a certificate signed by it, serves the manifest over https, then fetches
// it once with that authority as the root and once with the built-in roots.
TEST(UpdateCheck, HttpsTrustsOnlyItsRoots) {
  platform::testing::TempFolder folder;
  const std::string dir = folder.path().string();
  ASSERT_EQ(run("cd '" + dir + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
                "-subj '/CN=Ledvik Test Authority'"), 0);
  {
    // The address has to be in this extension for the certificate to match a numeric host. The
    // temporary stream closes at the end of the statement, so the file is complete before openssl
    // reads it.
    std::ofstream(folder / "san.cnf") << "subjectAltName=IP:127.0.0.1\n";
  }
  ASSERT_EQ(run("cd '" + dir + "' && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
                "-subj '/CN=127.0.0.1' && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key "
                "-CAcreateserial -out server.pem -days 2 -extfile san.cnf"), 0);
  std::ofstream(folder / "latest.json") << good_manifest;

  // A free port for the server.
  int port = 0;
  {
    // The probe is gone at the closing brace, which frees its port for openssl.
    LocalServer probe([](int, const std::string&) {});
    port = probe.port();
  }
  platform::ChildSpec spec;
  spec.program = "openssl";
  spec.args = {"s_server", "-quiet", "-WWW", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", "server.pem",
               "-key", "server.key"};
  // The certificate, the key and the served latest.json are all named relative to this folder.
  spec.working_directory = dir;
  auto server = platform::start_child(spec);
  ASSERT_TRUE(server) << server.error();
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/latest.json";
  FetchSettings trusted;
  trusted.test_root_file = (folder / "ca.pem").string();
  UpdateState state;
  // The server needs a moment before it listens, so the fetch is tried up to 50 times with 100 ms
  // between tries.
  for (int i = 0; i < 50 && !state.update_available; ++i) {
    state = fetch_update_state(url, trusted);
    if (!state.update_available) std::this_thread::sleep_for(100ms);
  }
  // Also shows that the server is up, so the failure expected next comes from the roots.
  EXPECT_TRUE(state.update_available);
  // The built-in public roots do not know the test authority.
  EXPECT_EQ(fetch_update_state(url), UpdateState{});
  (void)server->kill();
  (void)server->wait_for(std::nullopt);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::launcher
