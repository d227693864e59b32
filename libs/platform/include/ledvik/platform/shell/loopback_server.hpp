#pragma once
// The window's small HTTP/1.1 server on 127.0.0.1.
//
// It serves only the window's page and its command endpoint, so it is built
// for one trusted client among possibly hostile local processes:
//
// - One thread polls every connection; nothing blocks on a slow peer.
// - A request's head (request line and headers) is judged by the head
//   handler before any body byte is read: a refusal is answered at once and
//   the body is never read.
// - Every body is capped as it arrives, declared length or chunked; the bytes
//   of bodies held across all connections are bounded too.
// - A head must arrive within its deadline, a body within its own. Connections
//   still waiting for a complete head are capped. What each has already sent
//   is read before any is judged idle, so a complete request is always
//   answered; to make room, an answered connection still draining is closed
//   first, then the oldest that has sent nothing, then the oldest trickling
//   one, so a crowd of idle connections never keeps the window's own
//   requests out. A connection just accepted is not taken for one that has
//   sent nothing until its bytes have had a moment to arrive (until then it
//   may stand beyond the cap of waiting ones). With every place held by
//   requests being read or answered, or by connections that cannot be
//   judged yet, new connections wait in the system's backlog instead of
//   being closed.
// - A chunked body is gathered in blocks and made whole once, so it costs
//   about its own length, never the twice a growing string would.
// - Each connection carries one request and is closed after its answer.
//
// Answers may be given later and from any thread, through the Reply of the
// request.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::platform {

struct HttpHead {
  std::string method;
  std::string target;
  // In arrival order; names in lower case, values without the blanks after
  // the colon (trailing blanks are kept, so a value compares exactly).
  std::vector<std::pair<std::string, std::string>> headers;

  // How often a header occurs, and its value when it occurs exactly once.
  [[nodiscard]] std::size_t count(std::string_view name) const;
  [[nodiscard]] std::optional<std::string_view> single(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;
  // The body is `lead` followed by `body`: a short text to go in front of a
  // long one is sent before it rather than put into its buffer.
  std::string lead;
  std::string body;
  // When set, `rest_size` more bytes follow `body`, written as the connection
  // takes them: each call appends the next of them to its (emptied) text. A
  // call that fails, or gives none or more than are left, leaves the body cut
  // short of its length: the connection is closed there, so that the page's
  // read fails rather than ends.
  std::function<bool(std::string&)> rest;
  std::uint64_t rest_size = 0;
};

// Answers one request; the first call counts.
using HttpReply = std::function<void(HttpResponse)>;

struct HeadDecision {
  std::optional<HttpResponse> refusal;  // answer at once, read no body
  std::size_t body_limit = 0;           // the most body bytes this request may carry
};

struct ServerLimits {
  std::size_t max_connections = 512;
  std::size_t max_waiting = 128;  // connections without a complete head yet
  std::size_t head_limit = 16 * 1024;
  std::size_t held_limit = std::size_t{1664} << 20;  // body bytes across all connections: one call's most and more
  std::chrono::milliseconds head_deadline{10000};
  std::chrono::milliseconds body_deadline{60000};
  std::chrono::milliseconds write_deadline{60000};
  // A body of declared length this long or longer has its plain lists of
  // bytes read as it arrives, their text given back once read
  // (ListPreReader), and is handed over with them; a shorter one, or a
  // chunked one, is handed over as it came.
  std::size_t pre_read_from = std::size_t{64} << 20;
  std::size_t pre_read_step = std::size_t{4} << 20;  // a list's text given back this much at a time
};

class LoopbackServer {
 public:
  using HeadHandler = std::function<HeadDecision(const HttpHead&)>;
  // Called on the server thread with the whole request; answer through `reply`.
  using RequestHandler = std::function<void(HttpHead head, std::string body, HttpReply reply)>;
  // The same, with the lists read from the body as it arrived (none for a
  // body read as it came): `body` holds their text only where
  // KeptByteList says so.
  using ListsRequestHandler =
      std::function<void(HttpHead head, std::string body, std::vector<KeptByteList> lists, HttpReply reply)>;

  // A handler that takes the body whole: no list is read ahead.
  LoopbackServer(ServerLimits limits, HeadHandler on_head, RequestHandler on_request);
  // Lists are read ahead only in a call to a command `wanted` wants (any
  // command, when none is given), as far as the body names it first.
  LoopbackServer(ServerLimits limits, HeadHandler on_head, ListsRequestHandler on_request,
                 std::function<bool(std::string_view)> wanted = nullptr);
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer();

  // Listens on 127.0.0.1:`preferred_port`, or on any free port when that is
  // taken (or 0). Gives the port.
  ledvik::Result<int> listen(int preferred_port);
  // Serves on a thread of its own until stop() or destruction.
  void start();
  void stop();

  // Body bytes currently held (for tests and benchmarks).
  [[nodiscard]] std::size_t held_bytes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The window's own judgement of a request head (RequestGuard in
// application.hpp): exactly one Host, the window's; page loads are GETs
// without a body; a command call is a POST to the command endpoint with
// exactly one Origin, the window's, and exactly one key header, the key.
struct RequestGuard;
inline constexpr std::string_view command_path = "/__ledvik/invoke";
inline constexpr std::string_view command_key_header = "x-ledvik-key";
// A bytes-payload call names its command in this header (percent-encoded).
inline constexpr std::string_view command_name_header = "x-ledvik-command";
inline constexpr std::string_view bytes_content_type = "application/octet-stream";
// A call's body. The largest the programs send is the planner's export of a
// ledger at its 300,000-posting limit: the working paper and its packet as
// lists of numbers (about 3.4 characters a byte, ~0.95 GiB) beside the
// project (~0.5 GiB). A request past this is refused from its head, before a
// byte of its body is held, with `body_too_large_text`; the page's bridge
// refuses it with the same words before sending it.
inline constexpr std::size_t command_body_limit = std::size_t{1536} << 20;
[[nodiscard]] std::string body_too_large_text();
[[nodiscard]] HeadDecision judge_window_request(const RequestGuard& guard, const HttpHead& head);

}  // namespace ledvik::platform
