// The window's server attacked over raw sockets, as a hostile local process
// would: forged heads, bodies it never asked for, crowds of idle connections.
#include "ledvik/platform/shell/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <map>
#include <thread>
#include <vector>

#include "ledvik/platform/shell/application.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string test_key(64, 'k');

int connect_to(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Everything the server sends until it closes, or until `limit` passes.
std::string read_answer(int fd, std::chrono::milliseconds limit = 5s) {
  std::string got;
  const auto until = Clock::now() + limit;
  char buf[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

int status_of(const std::string& answer) {
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}

std::string body_of(const std::string& answer) {
  auto at = answer.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// The window's server with its own judgement of heads; a page at "/" and a
// command endpoint that answers with the size of the body it got.
class WindowServer {
 public:
  // `body_cap` lowers the window's body limit, for the tests that fill it.
  explicit WindowServer(ServerLimits limits = {}, std::size_t body_cap = command_body_limit)
      : server_(limits,
                [this, body_cap](const HttpHead& head) {
                  HeadDecision decision = judge_window_request(guard_, head);
                  decision.body_limit = std::min(decision.body_limit, body_cap);
                  return decision;
                },
                [this](HttpHead head, std::string body, HttpReply reply) {
                  {
                    std::lock_guard lock(mutex_);
                    ++handled_;
                    last_body_size_ = body.size();
                  }
                  HttpResponse r;
                  r.body = head.method == "GET" ? "page" : std::to_string(body.size());
                  if (head.target == "/led") r.lead = "plan\n";
                  // The rest written as it is sent: its pieces, "!" for one
                  // that fails, and the length it said.
                  const std::map<std::string, std::pair<std::vector<std::string>, std::uint64_t>> rests = {
                      {"/rest", {{"one", "two", "three"}, 11}},
                      {"/rest-stops", {{"one", "!", "three"}, 11}},
                      {"/rest-over", {{"one", "twothreefour"}, 11}},
                      {"/rest-empty", {{"one", ""}, 11}},
                  };
                  if (auto it = rests.find(head.target); it != rests.end()) {
                    r.lead = "L";
                    r.rest_size = it->second.second;
                    r.rest = [pieces = it->second.first, next = std::size_t{0}](std::string& out) mutable {
                      if (next >= pieces.size() || pieces[next] == "!") return false;
                      out += pieces[next++];
                      return true;
                    };
                  }
                  reply(std::move(r));
                }) {
    auto port = server_.listen(0);
    port_ = port ? *port : -1;
    guard_ = RequestGuard{"127.0.0.1:" + std::to_string(port_),
                          "http://127.0.0.1:" + std::to_string(port_), test_key};
    server_.start();
  }

  int port() const { return port_; }
  const RequestGuard& guard() const { return guard_; }
  int handled() {
    std::lock_guard lock(mutex_);
    return handled_;
  }
  std::size_t held() const { return server_.held_bytes(); }

  std::string call_head(std::string_view extra = "") const {
    return "POST /__ledvik/invoke HTTP/1.1\r\nHost: " + guard_.host + "\r\nOrigin: " +
           guard_.origin + "\r\nX-Ledvik-Key: " + test_key + "\r\n" + std::string(extra);
  }
  std::string exchange(const std::string& request, std::chrono::milliseconds limit = 5s) const {
    int fd = connect_to(port_);
    if (fd < 0) return "";
    send_all(fd, request);
    std::string answer = read_answer(fd, limit);
    ::close(fd);
    return answer;
  }

 private:
  RequestGuard guard_;
  std::mutex mutex_;
  int handled_ = 0;
  std::size_t last_body_size_ = 0;
  int port_ = -1;
  LoopbackServer server_;
};

TEST(WindowServer, HeadsAreJudgedBeforeTheBodyAndNothingRunsForARefusal) {
  WindowServer server;
  const std::string host = "Host: " + server.guard().host + "\r\n";
  const std::string origin = "Origin: " + server.guard().origin + "\r\n";
  const std::string key = "X-Ledvik-Key: " + test_key + "\r\n";
  const std::string body = "Content-Length: 2\r\n\r\n{}";
  const std::string post = "POST /__ledvik/invoke HTTP/1.1\r\n";
  struct Case {
    const char* label;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"the window's own call", post + host + origin + key + body, 200},
      {"two Host headers", post + host + "Host: " + server.guard().host + "\r\n" + origin + key + body,
       403},
      {"a second, foreign Host", post + host + "Host: evil.example\r\n" + origin + key + body, 403},
      {"no Host", post + origin + key + body, 403},
      {"rebound Host", post + "Host: evil.example:" + std::to_string(server.port()) + "\r\n" +
                           origin + key + body,
       403},
      {"Host with a trailing space", post + "Host: " + server.guard().host + " \r\n" + origin + key +
                                         body,
       403},
      {"key with a trailing space", post + host + origin + "X-Ledvik-Key: " + test_key + " \r\n" + body,
       403},
      {"key with a trailing tab", post + host + origin + "X-Ledvik-Key: " + test_key + "\t\r\n" + body,
       403},
      {"two keys", post + host + origin + key + key + body, 403},
      {"no key", post + host + origin + body, 403},
      {"key one byte off", post + host + origin + "X-Ledvik-Key: " + std::string(63, 'k') + "K\r\n" +
                               body,
       403},
      {"foreign Origin", post + host + "Origin: http://evil.example\r\n" + key + body, 403},
      {"null Origin", post + host + "Origin: null\r\n" + key + body, 403},
      {"two Origins", post + host + origin + origin + key + body, 403},
      {"no Origin", post + host + key + body, 403},
      {"a POST elsewhere", "POST /other HTTP/1.1\r\n" + host + origin + key + body, 405},
      {"length and chunked at once",
       post + host + origin + key + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}", 400},
      {"two lengths", post + host + origin + key + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}",
       400},
      {"another coding", post + host + origin + key + "Transfer-Encoding: gzip\r\n\r\n", 501},
      {"folded header", post + host + origin + key + " folded\r\n" + body, 400},
      {"bare line ends", "POST /__ledvik/invoke HTTP/1.1\nHost: " + server.guard().host + "\n\n", 0},
      {"a page load", "GET / HTTP/1.1\r\n" + host + "\r\n", 200},
      {"a page load for a foreign Host", "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", 403},
      {"a page load with a body", "GET / HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello",
       413},
  };
  int expected_handled = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string answer = server.exchange(c.request, c.status == 0 ? 500ms : 5s);
    EXPECT_EQ(status_of(answer), c.status);
    if (c.status == 200) ++expected_handled;
    EXPECT_EQ(server.handled(), expected_handled);
  }
}

// A reply's lead goes out before its body, counted in its length, as one body.
TEST(WindowServer, AReplysLeadIsSentAheadOfItsBody) {
  WindowServer server;
  const std::string host = "Host: " + server.guard().host + "\r\n\r\n";
  const std::string led = server.exchange("GET /led HTTP/1.1\r\n" + host);
  EXPECT_EQ(status_of(led), 200);
  EXPECT_NE(led.find("\r\nContent-Length: 9\r\n"), std::string::npos) << led;
  EXPECT_EQ(body_of(led), "plan\npage");
  const std::string plain_page = server.exchange("GET / HTTP/1.1\r\n" + host);
  EXPECT_NE(plain_page.find("\r\nContent-Length: 4\r\n"), std::string::npos) << plain_page;
  EXPECT_EQ(body_of(plain_page), "page");
}

// A body whose rest is written as it is sent says its whole length and is
// sent whole; one whose rest stops, or comes out other than it said, is cut
// where it stopped and the connection closed, short of that length.
TEST(WindowServer, ARestWrittenAsItIsSentIsSentWholeOrCutShort) {
  WindowServer server;
  const std::string host = "Host: " + server.guard().host + "\r\n\r\n";
  const struct {
    const char* target;
    std::string body;
  } cases[] = {
      {"/rest", "Lpageonetwothree"},
      {"/rest-stops", "Lpageone"},
      {"/rest-over", "Lpageone"},
      {"/rest-empty", "Lpageone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string got = server.exchange("GET " + std::string(c.target) + " HTTP/1.1\r\n" + host);
    EXPECT_EQ(status_of(got), 200);
    EXPECT_NE(got.find("\r\nContent-Length: 16\r\n"), std::string::npos) << got;
    EXPECT_EQ(body_of(got), c.body);
  }
}

TEST(WindowServer, ChunkedBodiesAreDecodedAndCappedAsTheyArrive) {
  // The cap lowered to 64 MiB: filling the window's own takes 1.5 GiB.
  const std::size_t cap = std::size_t{64} << 20;
  WindowServer server({}, cap);
  const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n";
  // A whole chunked body reaches the handler decoded.
  std::string answer =
      server.exchange(server.call_head(chunked) + "3\r\nabc\r\n4;ext=1\r\ndefg\r\n0\r\n\r\n");
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_EQ(body_of(answer), "7");

  // With the key, a chunked body beyond the cap is refused once it passes it:
  // the server never holds more than the cap for it.
  int fd = connect_to(server.port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, server.call_head(chunked)));
  const std::string mebibyte(1 << 20, 'x');
  const std::string chunk = "100000\r\n" + mebibyte + "\r\n";
  std::size_t most_held = 0;
  for (std::size_t i = 0; i < (cap >> 20) + 32; ++i) {
    if (!send_all(fd, chunk)) break;
    most_held = std::max(most_held, server.held());
  }
  answer = read_answer(fd);
  ::close(fd);
  EXPECT_EQ(status_of(answer), 413);
  EXPECT_EQ(body_of(answer), body_too_large_text());
  EXPECT_LE(most_held, cap);
}

// The window takes one call as large as the largest the programs send (the
// export of a ledger at its posting limit), and refuses a longer one from its
// head, in words the page can show, before holding a byte of its body.
TEST(WindowServer, ACallPastTheWindowsLimitIsRefusedFromItsHead) {
  WindowServer server;
  EXPECT_EQ(command_body_limit, std::size_t{1536} << 20);
  EXPECT_EQ(body_too_large_text(),
            "The request is larger than the program accepts (at most 1536 MiB in one call); nothing was done.");
  const std::size_t before = resident_bytes();
  for (const std::size_t declared : {command_body_limit + 1, std::size_t{1} << 40}) {
    const std::string answer =
        server.exchange(server.call_head("Content-Length: " + std::to_string(declared) + "\r\n\r\n"));
    EXPECT_EQ(status_of(answer), 413);
    EXPECT_EQ(body_of(answer), body_too_large_text());
    EXPECT_EQ(server.held(), 0u);
  }
  EXPECT_EQ(server.handled(), 0);
  EXPECT_LE(resident_bytes(), before + (std::size_t{16} << 20));
}

TEST(WindowServer, AGibibyteChunkedBodyWithoutTheKeyIsRefusedWithoutGrowingMemory) {
  WindowServer server;
  const std::size_t before = resident_bytes();
  int fd = connect_to(server.port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, "POST /__ledvik/invoke HTTP/1.1\r\nHost: " + server.guard().host +
                               "\r\nOrigin: " + server.guard().origin +
                               "\r\nTransfer-Encoding: chunked\r\n\r\n"));
  std::atomic<std::size_t> sent{0};
  std::thread sender([&] {
    const std::string chunk = "100000\r\n" + std::string(1 << 20, 'x') + "\r\n";
    for (int i = 0; i < 1024; ++i) {
      if (!send_all(fd, chunk)) return;
      sent += chunk.size();
    }
  });
  const std::string answer = read_answer(fd, 10s);
  ::shutdown(fd, SHUT_RDWR);
  sender.join();
  ::close(fd);
  EXPECT_EQ(status_of(answer), 403);
  EXPECT_EQ(server.handled(), 0);
  EXPECT_EQ(server.held(), 0u);
  // Far below the body cap: the body was never kept.
  EXPECT_LT(resident_bytes(), before + (std::size_t{16} << 20));
}

TEST(WindowServer, BodiesHeldAcrossConnectionsAreBounded) {
  ServerLimits limits;
  limits.held_limit = 1 << 20;
  WindowServer server(limits);
  // One connection declares most of the bound and sends nothing more...
  int first = connect_to(server.port());
  ASSERT_TRUE(send_all(first, server.call_head("Content-Length: 700000\r\n\r\n")));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.held(), 700000u);
  // ...so a second that would pass the bound is refused at its head.
  EXPECT_EQ(status_of(server.exchange(server.call_head("Content-Length: 700000\r\n\r\n"))), 503);
  ::close(first);
  // Once the first is gone, its bytes are free again.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.held(), 0u);
  EXPECT_EQ(status_of(server.exchange(server.call_head("Content-Length: 3\r\n\r\nabc"))), 200);
}

TEST(WindowServer, SlowHeadsAndBodiesMeetTheirDeadlines) {
  ServerLimits limits;
  limits.head_deadline = 300ms;
  limits.body_deadline = 300ms;
  WindowServer server(limits);
  struct Case {
    const char* label;
    std::string sent;
    int status;
  };
  const Case cases[] = {
      {"a head that never ends", "POST /__ledvik/invoke HTTP/1.1\r\nHost: ", 408},
      {"a body that never comes", server.call_head("Content-Length: 10\r\n\r\nabc"), 408},
      {"a connection that says nothing", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_all(fd, c.sent));
    const auto start = Clock::now();
    const std::string answer = read_answer(fd, 5s);
    const auto waited = Clock::now() - start;
    ::close(fd);
    EXPECT_EQ(status_of(answer), c.status);
    EXPECT_LT(waited, 3s);  // closed by the server, not by our own wait
  }
  EXPECT_EQ(server.handled(), 0);
}

TEST(WindowServer, ThreeHundredIdleOrTricklingConnectionsLeaveThePageAnswered) {
  WindowServer server;
  std::vector<int> crowd;
  for (int i = 0; i < 300; ++i) {
    int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    // Half say nothing, half trickle the start of a head.
    if (i % 2 == 1) send_all(fd, "GET / HT");
    crowd.push_back(fd);
  }
  std::this_thread::sleep_for(200ms);
  const std::string page_load = "GET / HTTP/1.1\r\nHost: " + server.guard().host + "\r\n\r\n";
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    for (std::size_t i = 1; i < crowd.size(); i += 2) send_all(crowd[i], "T");
    auto start = Clock::now();
    std::string page = server.exchange(page_load, 2s);
    EXPECT_EQ(status_of(page), 200);
    EXPECT_LT(Clock::now() - start, 1s);
    start = Clock::now();
    std::string call = server.exchange(server.call_head("Content-Length: 2\r\n\r\n{}"), 2s);
    EXPECT_EQ(status_of(call), 200);
    EXPECT_LT(Clock::now() - start, 1s);
  }
  for (int fd : crowd) ::close(fd);
}

// A busy machine can deliver a call's bytes a moment after its connection
// is accepted. With every waiting place taken by trickling heads, such a
// call is not the one closed to make room: an older trickle goes instead.
TEST(WindowServer, ACallWhoseBytesComeJustAfterItConnectsIsNotDroppedForOlderTrickles) {
  ServerLimits limits;
  limits.max_waiting = 8;
  WindowServer server(limits);
  std::vector<int> trickles;
  for (int i = 0; i < 8; ++i) {
    int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_all(fd, "GET / HT"));
    trickles.push_back(fd);
  }
  std::this_thread::sleep_for(100ms);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    std::this_thread::sleep_for(50ms);  // accepted, nothing sent yet
    ASSERT_TRUE(send_all(fd, server.call_head("Content-Length: 2\r\n\r\n{}")));
    EXPECT_EQ(status_of(read_answer(fd, 2s)), 200);
    ::close(fd);
  }
  for (int fd : trickles) ::close(fd);
}

// 1,000 authenticated calls opened at the same instant, beside 300
// connections that say nothing: a connection whose whole request is already
// in its socket buffer is read before anything is judged idle, and one just
// accepted whose bytes are still on their way is not taken for an idle one,
// so every call is answered; the silent ones are still closed by their
// deadline. The callers either write each call as its connection opens, or
// open all their connections first and only then write on each (the server
// has by then accepted far more connections than it lets wait, none of which
// has sent anything yet).
TEST(WindowServer, AThousandSimultaneousCallsAreAllAnsweredAndSilentOnesStillClose) {
  for (const bool connect_all_first : {false, true}) {
    SCOPED_TRACE(connect_all_first ? "every connection opened before any call is written"
                                   : "each call written as its connection opens");
    ServerLimits limits;
    limits.head_deadline = 1s;
    WindowServer server(limits);
    std::vector<int> silent;
    for (int i = 0; i < 300; ++i) {
      const int fd = connect_to(server.port());
      ASSERT_GE(fd, 0);
      silent.push_back(fd);
    }
    const auto opened = Clock::now();
    const std::string call = server.call_head("Content-Length: 2\r\n\r\n{}");
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> connected{0};
    std::atomic<int> answered{0};
    std::atomic<int> unanswered{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
      callers.emplace_back([&] {
        ++ready;
        while (!go.load()) std::this_thread::yield();
        std::vector<int> fds;
        for (int i = 0; i < 125; ++i) {
          const int fd = connect_to(server.port());
          if (fd < 0 || (!connect_all_first && !send_all(fd, call))) {
            ++unanswered;
            if (fd >= 0) ::close(fd);
            continue;
          }
          fds.push_back(fd);
        }
        if (connect_all_first) {
          // A moment for the server to accept them (well within the time
          // a connection has for its first bytes) before any call is sent.
          ++connected;
          while (connected.load() < 8) std::this_thread::yield();
          std::this_thread::sleep_for(50ms);
          std::vector<int> sent;
          for (const int fd : fds) {
            if (send_all(fd, call)) {
              sent.push_back(fd);
            } else {
              ++unanswered;
              ::close(fd);
            }
          }
          fds = std::move(sent);
        }
        for (const int fd : fds) {
          if (status_of(read_answer(fd, 20s)) == 200) ++answered;
          else ++unanswered;
          ::close(fd);
        }
      });
    }
    while (ready.load() < 8) std::this_thread::yield();
    go = true;
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(answered.load(), 1000);
    EXPECT_EQ(unanswered.load(), 0);
    EXPECT_EQ(server.handled(), 1000);

    // Every silent connection was closed by the server (an end of stream, or
    // a reset), none later than its deadline and a poll round after it.
    int closed = 0;
    for (const int fd : silent) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(opened + 3s - Clock::now());
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) == 1) {
        char byte = 0;
        if (::recv(fd, &byte, 1, 0) <= 0) ++closed;
      }
      ::close(fd);
    }
    EXPECT_EQ(closed, 300);
  }
}

// A chunked body with the key, exactly the cap long, reaches the handler
// whole while the process never holds much more than the cap: not a growing
// string's copy beside the body it grew from.
TEST(WindowServer, AChunkedBodyAsLargeAsTheCapIsHeldOnceAtMost) {
  const std::size_t cap = std::size_t{512} << 20;
  WindowServer server({}, cap);
  // The peak resident size starts again from here.
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
  }
  const auto peak_bytes = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0ull;
  };
  const std::size_t before = resident_bytes();
  ASSERT_LE(peak_bytes(), before + (std::size_t{8} << 20));
  int fd = connect_to(server.port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, server.call_head("Transfer-Encoding: chunked\r\n\r\n")));
  const std::string chunk = "100000\r\n" + std::string(1 << 20, 'x') + "\r\n";
  for (std::size_t i = 0; i < (cap >> 20); ++i) ASSERT_TRUE(send_all(fd, chunk));
  ASSERT_TRUE(send_all(fd, "0\r\n\r\n"));
  const std::string answer = read_answer(fd, 60s);
  ::close(fd);
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_EQ(body_of(answer), std::to_string(cap));
  EXPECT_LE(peak_bytes(), before + cap + (std::size_t{64} << 20));
}

// ---- Lists of bytes read as a call arrives ------------------------------------

// The text JSON.stringify gives for a list of bytes.
std::string list_text(const std::vector<std::uint8_t>& bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(bytes[i]);
  }
  return out + "]";
}

std::vector<std::uint8_t> some_bytes(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + i / 7) % 256);
  return bytes;
}

// What the shell's reading of a call makes of it: its refusal, or its
// command, its arguments' text (every kept list written back) and where
// their members stand.
std::string reading_of(Result<CommandRequest> request) {
  if (!request) return "refused: " + request.error();
  std::string out = "name " + request->name + "\n";
  if (request->checked_args) {
    for (const ArgumentMember& m : request->checked_args->members) {
      out += m.name + " " + std::to_string(m.name_offset) + " " + std::to_string(m.value_offset) + " " +
             std::to_string(m.value_size) + "\n";
    }
  }
  CommandCall call{request->name, std::move(request->args_json), Responder([](BridgeAnswer) {}), nullptr,
                   request->checked_args};
  write_back_kept_lists(call);
  return out + "args " + call.args_json;
}

// A window server whose calls are read as the window reads them, lists read
// ahead from the first byte of every body and their text given back two
// pages at a time; each call's reading and its kept lists are noted.
class ReadingServer {
 public:
  explicit ReadingServer(std::size_t body_cap = command_body_limit)
      : server_(
            [] {
              ServerLimits limits;
              limits.pre_read_from = 0;
              limits.pre_read_step = 8192;
              return limits;
            }(),
            [this, body_cap](const HttpHead& head) {
              HeadDecision decision = judge_window_request(guard_, head);
              decision.body_limit = std::min(decision.body_limit, body_cap);
              return decision;
            },
            LoopbackServer::ListsRequestHandler(
                [this](HttpHead, std::string body, std::vector<KeptByteList> lists, HttpReply reply) {
                  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> kept;
                  for (const KeptByteList& list : lists) kept.emplace_back(list.begin, list.bytes);
                  std::string reading = reading_of(parse_command_request_in_place(std::move(body), std::move(lists)));
                  {
                    std::lock_guard lock(mutex_);
                    reading_ = std::move(reading);
                    kept_ = std::move(kept);
                  }
                  reply(HttpResponse{});
                })) {
    auto port = server_.listen(0);
    port_ = port ? *port : -1;
    guard_ = RequestGuard{"127.0.0.1:" + std::to_string(port_), "http://127.0.0.1:" + std::to_string(port_),
                          test_key};
    server_.start();
  }

  // Sends `body` as one call in pieces of `piece` bytes; the answer's status.
  int call(const std::string& body, std::size_t piece) {
    int fd = connect_to(port_);
    if (fd < 0) return -1;
    bool sent = send_all(fd, "POST /__ledvik/invoke HTTP/1.1\r\nHost: " + guard_.host + "\r\nOrigin: " +
                                 guard_.origin + "\r\nX-Ledvik-Key: " + test_key +
                                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    for (std::size_t at = 0; sent && at < body.size(); at += piece) {
      sent = send_all(fd, std::string_view(body).substr(at, piece));
    }
    const std::string answer = read_answer(fd, 20s);
    ::close(fd);
    return status_of(answer);
  }
  std::string reading() {
    std::lock_guard lock(mutex_);
    return reading_;
  }
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> kept() {
    std::lock_guard lock(mutex_);
    return kept_;
  }

 private:
  RequestGuard guard_;
  std::mutex mutex_;
  std::string reading_;
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> kept_;
  int port_ = -1;
  LoopbackServer server_;
};

// Read as it arrives, a call gives the same verdict, word for word, the same
// arguments' text byte for byte and the same members' places as the same
// body read whole once it has come; the lists kept aside are exactly the
// plain lists of bytes that are the arguments' own members' values, with
// their bytes.
TEST(WindowServer, ListsReadAsACallArrivesChangeNothingOfItsReading) {
  ReadingServer server;
  const auto workbook = some_bytes(30000, 1);  // ~105 KB of text: many pages go back
  const auto packet = some_bytes(21000, 2);
  const std::string wb = list_text(workbook);
  const std::string pk = list_text(packet);
  const auto with_element = [](std::string list, std::size_t element, const std::string& as) {
    // The list's text with its element `element` written as `as`.
    std::size_t at = 1;
    for (std::size_t i = 0; i < element; ++i) at = list.find(',', at) + 1;
    const std::size_t end = list.find_first_of(",]", at);
    return list.replace(at, end - at, as);
  };
  const auto call = [](const std::string& args) { return R"({"name":"export_it","args":)" + args + "}"; };
  const auto usual = [&](const std::string& bytes, const std::string& json_bytes) {
    return call(R"({"project":{"id":"p","ids":[1,2,3]},"bytes":)" + bytes +
                R"(,"suggestedName":"a.xlsx","actor":"Ana","jsonBytes":)" + json_bytes + "}");
  };
  struct Case {
    const char* label;
    std::string body;
    std::vector<std::vector<std::uint8_t>> kept;  // the lists kept aside, in order
  };
  const std::vector<Case> cases = {
      {"two plain lists", usual(wb, pk), {workbook, packet}},
      {"a list with a blank late on", usual(with_element(wb, 25000, " 7"), pk), {packet}},
      {"a list with a line feed", usual(with_element(wb, 12000, "\n7"), pk), {packet}},
      {"a list with a blank first", usual("[ " + wb.substr(1), pk), {packet}},
      {"256 first", usual(with_element(wb, 0, "256"), pk), {packet}},
      {"256 late", usual(with_element(wb, 29000, "256"), pk), {packet}},
      {"-1 after a page went back", usual(with_element(wb, 2400, "-1"), pk), {packet}},
      {"a leading zero between two steps", usual(with_element(wb, 4700, "01"), pk), {packet}},
      {"four digits", usual(with_element(wb, 9000, "1000"), pk), {packet}},
      {"a fraction last", usual(with_element(wb, 29999, "1.5"), pk), {packet}},
      {"an exponent last", usual(wb, with_element(pk, 20999, "1e2")), {workbook}},
      {"a text element", usual(with_element(wb, 15000, "\"7\""), pk), {packet}},
      {"a nested list", usual(with_element(wb, 15000, "[7]"), pk), {packet}},
      {"a trailing comma", usual(wb.substr(0, wb.size() - 1) + ",]", pk), {packet}},
      {"lists of lists", usual("[[1,2],[3]]", pk), {packet}},
      {"the empty list and one byte", usual("[]", "[7]"), {{7}}},
      {"a list inside a text", usual(wb, "\"" + pk + "\""), {workbook}},
      {"a list after an escaped quote", call(R"({"actor":"A\"[1,2]","bytes":)" + wb + "}"), {workbook}},
      {"a list as the name", R"({"name":)" + wb + R"(,"args":{}})", {}},
      {"arguments that are a list", call("[" + wb + "]"), {}},
      {"a list under another member", R"({"name":"export_it","other":{"bytes":)" + wb + R"(},"args":{}})", {}},
      {"a repeated member", call(R"({"bytes":)" + wb + R"(,"bytes":)" + pk + "}"), {workbook, packet}},
      {"characters after the call", usual(wb, pk) + " x", {workbook, packet}},
      {"a call cut short in a list", usual(wb, pk).substr(0, usual(wb, pk).size() - 60000), {workbook}},
      {"a call cut short after its lists", usual(wb, pk).substr(0, usual(wb, pk).size() - 2), {workbook, packet}},
      {"a list on a later line", call("{\n\"bytes\":\n" + wb + ",\n\"actor\":1 2}"), {workbook}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string whole = reading_of(parse_command_request_in_place(std::string(c.body)));
    // Sent all at once and in pieces that split elements and escapes.
    for (const std::size_t piece : {c.body.size(), std::size_t{997}}) {
      ASSERT_EQ(server.call(c.body, piece), 200);
      EXPECT_EQ(server.reading(), whole);
      const auto kept = server.kept();
      ASSERT_EQ(kept.size(), c.kept.size());
      for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].second, c.kept[i]);
    }
  }
}

// A call past the limit is still refused from its head, before a byte of its
// body is read.
TEST(WindowServer, ACallReadAheadPastTheLimitIsRefusedFromItsHead) {
  ReadingServer server(4096);
  const std::string body = R"({"name":"x","args":{"bytes":)" + list_text(some_bytes(2000, 3)) + "}}";
  ASSERT_GT(body.size(), 4096u);
  EXPECT_EQ(server.call(body, body.size()), 413);
  EXPECT_EQ(server.reading(), "");
}

// A call of hundreds of mebibytes of lists of bytes, as the export sends
// its working paper, is never held whole: its lists' text goes back as they
// are read, so by the time the call is handed over the program holds the
// bytes and little of the text.
TEST(WindowServer, ALongListOfBytesIsNotHeldWholeWhileItArrives) {
  const std::size_t count = std::size_t{96} << 20;  // bytes: ~330 MiB of text
  std::size_t resident_at_handover = 0;
  std::size_t kept_bytes = 0;
  std::size_t body_size = 0;
  std::mutex mutex;
  std::condition_variable handed;
  bool done = false;
  RequestGuard guard;
  LoopbackServer server(
      ServerLimits{},
      [&guard](const HttpHead& head) { return judge_window_request(guard, head); },
      LoopbackServer::ListsRequestHandler([&](HttpHead, std::string body, std::vector<KeptByteList> lists,
                                              HttpReply reply) {
        std::lock_guard lock(mutex);
        resident_at_handover = resident_bytes();
        body_size = body.size();
        for (const KeptByteList& list : lists) kept_bytes += list.bytes.size();
        done = true;
        handed.notify_all();
        reply(HttpResponse{});
      }));
  const int port = *server.listen(0);
  guard = RequestGuard{"127.0.0.1:" + std::to_string(port), "http://127.0.0.1:" + std::to_string(port), test_key};
  server.start();
  // The text of the list, made a mebibyte at a time as it is sent.
  const std::string element = "201,";
  const std::string head_text = R"({"name":"export_it","args":{"actor":"Ana","bytes":[)";
  const std::size_t size = head_text.size() + count * element.size() - 1 + 3;
  const std::size_t before = resident_bytes();
  int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, "POST /__ledvik/invoke HTTP/1.1\r\nHost: " + guard.host + "\r\nOrigin: " + guard.origin +
                               "\r\nX-Ledvik-Key: " + test_key + "\r\nContent-Length: " + std::to_string(size) +
                               "\r\n\r\n" + head_text));
  std::string piece;
  for (std::size_t i = 0; i < (std::size_t{1} << 18); ++i) piece += element;
  for (std::size_t sent = 0; sent < count; sent += std::size_t{1} << 18) {
    ASSERT_TRUE(send_all(fd, sent + (std::size_t{1} << 18) < count ? std::string_view(piece)
                                                                     : std::string_view(piece).substr(0, piece.size() - 1)));
  }
  ASSERT_TRUE(send_all(fd, "]}}"));
  const std::string answer = read_answer(fd, 60s);
  ::close(fd);
  EXPECT_EQ(status_of(answer), 200);
  std::unique_lock lock(mutex);
  handed.wait_for(lock, 10s, [&] { return done; });
  EXPECT_EQ(body_size, size);
  EXPECT_EQ(kept_bytes, count);
  // The bytes, a step of text and the buffers: far less than the text.
  EXPECT_LT(resident_at_handover, before + count + (std::size_t{48} << 20));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
