#include "ledvik/platform/shell/loopback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace ledvik::platform {

using Clock = std::chrono::steady_clock;

// How long a freshly accepted connection has for its first bytes before it
// may be taken for an idle one when room must be made.
constexpr std::chrono::milliseconds first_bytes_grace{250};

std::size_t HttpHead::count(std::string_view name) const {
  std::size_t n = 0;
  for (const auto& h : headers) {
    if (h.first == name) ++n;
  }
  return n;
}

std::optional<std::string_view> HttpHead::single(std::string_view name) const {
  std::optional<std::string_view> found;
  for (const auto& h : headers) {
    if (h.first != name) continue;
    if (found) return std::nullopt;
    found = h.second;
  }
  return found;
}

std::string body_too_large_text() {
  return "The request is larger than the program accepts (at most " + std::to_string(command_body_limit >> 20) +
         " MiB in one call); nothing was done.";
}

namespace {

const char* reason_text(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

HttpResponse plain(int status, std::string text) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(text);
  return r;
}

bool token_char(char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads the request line and headers (the text before the empty line,
// without it). Only CRLF line ends; no folded lines.
std::optional<HttpHead> parse_head(std::string_view text) {
  HttpHead head;
  std::size_t line_end = text.find("\r\n");
  std::string_view line = text.substr(0, line_end);
  const std::size_t sp1 = line.find(' ');
  const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return std::nullopt;
  head.method = std::string(line.substr(0, sp1));
  head.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  const std::string_view version = line.substr(sp2 + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::nullopt;
  if (head.method.empty() || head.target.empty() || head.target.front() != '/') return std::nullopt;
  for (char c : head.method) {
    if (!token_char(c)) return std::nullopt;
  }
  while (line_end != std::string_view::npos) {
    const std::size_t start = line_end + 2;
    line_end = text.find("\r\n", start);
    line = text.substr(start, line_end == std::string_view::npos ? std::string_view::npos
                                                                 : line_end - start);
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, colon);
    for (char c : name) {
      if (!token_char(c)) return std::nullopt;  // also refuses folded lines
    }
    // Only the blanks after the colon are dropped: a value is compared as it
    // was sent, trailing blanks included.
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    for (char c : value) {
      const auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u == 0x7f) return std::nullopt;
    }
    head.headers.emplace_back(lower(name), std::string(value));
  }
  return head;
}

std::optional<std::size_t> parse_decimal(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::size_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

std::optional<std::size_t> parse_hex(std::string_view s) {
  if (s.empty() || s.size() > 15) return std::nullopt;
  std::size_t n = 0;
  for (char c : s) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    n = n * 16 + static_cast<std::size_t>(d);
  }
  return n;
}

void close_quietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// Answers given from other threads wait here for the server thread.
struct ReplyQueue {
  std::mutex mutex;
  std::deque<std::pair<std::uint64_t, HttpResponse>> ready;
  int wake_fd = -1;
  bool closed = false;

  ReplyQueue() { wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
  ReplyQueue(const ReplyQueue&) = delete;
  ReplyQueue& operator=(const ReplyQueue&) = delete;
  ~ReplyQueue() { close_quietly(wake_fd); }

  void post(std::uint64_t id, HttpResponse r) {
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      ready.emplace_back(id, std::move(r));
    }
    wake();
  }
  void wake() const {
    const std::uint64_t one = 1;
    ssize_t ignored = ::write(wake_fd, &one, sizeof one);
    (void)ignored;
  }
};

// A chunked body, whose length is not known until its end, gathered in
// blocks of pages of its own: a growing string would copy itself at each
// doubling and briefly hold about twice the body. Taken whole, each block is
// copied into the one final string and given back at once, so the body never
// costs much more than its own length.
class BodyBlocks {
 public:
  BodyBlocks() = default;
  BodyBlocks(const BodyBlocks&) = delete;
  BodyBlocks& operator=(const BodyBlocks&) = delete;
  BodyBlocks(BodyBlocks&& other) noexcept
      : blocks_(std::move(other.blocks_)), last_used_(std::exchange(other.last_used_, 0)),
        size_(std::exchange(other.size_, 0)) {}
  BodyBlocks& operator=(BodyBlocks&&) = delete;
  ~BodyBlocks() { clear(); }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }

  // False when no pages could be had.
  [[nodiscard]] bool append(std::string_view bytes) {
    while (!bytes.empty()) {
      if (blocks_.empty() || last_used_ == block_size) {
        void* pages = ::mmap(nullptr, block_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) return false;
        blocks_.push_back(static_cast<char*>(pages));
        last_used_ = 0;
      }
      const std::size_t n = std::min(bytes.size(), block_size - last_used_);
      std::memcpy(blocks_.back() + last_used_, bytes.data(), n);
      last_used_ += n;
      size_ += n;
      bytes.remove_prefix(n);
    }
    return true;
  }

  // The whole body; the blocks are given back as they are copied.
  [[nodiscard]] std::string take() {
    std::string out;
    out.reserve(size_);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const std::size_t used = i + 1 == blocks_.size() ? last_used_ : block_size;
      out.append(blocks_[i], used);
      ::munmap(blocks_[i], block_size);
      blocks_[i] = nullptr;
    }
    blocks_.clear();
    last_used_ = 0;
    size_ = 0;
    return out;
  }

  void clear() noexcept {
    for (char* block : blocks_) {
      if (block != nullptr) ::munmap(block, block_size);
    }
    blocks_.clear();
    last_used_ = 0;
    size_ = 0;
  }

 private:
  static constexpr std::size_t block_size = std::size_t{1} << 20;
  std::vector<char*> blocks_;
  std::size_t last_used_ = 0;
  std::size_t size_ = 0;
};

enum class Phase {
  Head,      // waiting for the request head
  Body,      // reading a body the head handler let in
  Handling,  // the handler has the request; waiting for its answer
  Writing,   // sending the answer
  Draining,  // answer sent; discarding what the peer still sends, then close
};

struct Connection {
  int fd = -1;
  std::uint64_t id = 0;
  Phase phase = Phase::Head;
  Clock::time_point deadline;
  Clock::time_point opened;
  std::string in;    // head bytes, or chunk framing not yet decoded
  HttpHead head;
  std::string body;  // a body of declared length
  BodyBlocks chunks;  // a chunked body, until its end
  std::size_t body_limit = 0;
  std::size_t declared = 0;  // declared length, when not chunked
  std::optional<ListPreReader> lists;  // reading a long body's lists as it arrives
  bool chunked = false;
  // Chunked decoding: bytes left in the current chunk's data, and where we are.
  enum class ChunkStep { Size, Data, DataEnd, Trailer } chunk_step = ChunkStep::Size;
  std::size_t chunk_left = 0;
  std::size_t trailer_bytes = 0;
  std::size_t held = 0;  // body bytes counted against the shared bound
  std::string out_head;
  std::string out_body;
  std::size_t out_pos = 0;  // over out_head then out_body
  std::function<bool(std::string&)> out_rest;  // the body's bytes still to write after out_body
  std::uint64_t out_rest_left = 0;
};

}  // namespace

struct LoopbackServer::Impl {
  ServerLimits limits;
  HeadHandler on_head;
  ListsRequestHandler on_request;
  bool reads_lists = false;
  std::function<bool(std::string_view)> wanted;
  int listen_fd = -1;
  std::shared_ptr<ReplyQueue> replies = std::make_shared<ReplyQueue>();
  std::atomic<bool> stop_requested{false};
  std::atomic<std::size_t> held{0};
  std::thread thread;
  std::map<std::uint64_t, Connection> connections;  // by id: ids grow, so oldest first
  std::uint64_t next_id = 1;
  // No connection is accepted before this (see hold_accepts).
  Clock::time_point accept_after{};

  ~Impl() {
    for (auto& [id, c] : connections) close_quietly(c.fd);
    close_quietly(listen_fd);
  }

  void release(Connection& c) {
    held -= c.held;
    c.held = 0;
  }

  void drop(std::uint64_t id) {
    auto it = connections.find(id);
    if (it == connections.end()) return;
    release(it->second);
    close_quietly(it->second.fd);
    connections.erase(it);
  }

  std::size_t waiting_count() const {
    std::size_t n = 0;
    for (const auto& [id, c] : connections) {
      if (c.phase == Phase::Head || c.phase == Phase::Draining) ++n;
    }
    return n;
  }

  // Reads what every connection waiting for its head has already sent, so
  // one whose whole request is in its socket buffer goes on to be answered
  // before anything is judged idle.
  void read_waiting() {
    for (auto& [id, c] : connections) {
      if (c.phase == Phase::Head) on_readable(c);
    }
  }

  // Whether a connection waiting for its head may be taken for an idle one:
  // only once its first bytes have had a moment to arrive. A connection only
  // just accepted may not have had them yet (a busy machine, or a client that
  // opens its connections before it writes on any, delays them), so it is
  // never judged silent before that moment has passed.
  static bool settled(const Connection& c, Clock::time_point now) { return c.opened + first_bytes_grace <= now; }

  // Closes one waiting connection: an answered one still draining, else the
  // oldest that has sent nothing for a moment since it was accepted, else the
  // oldest whose head is still unfinished (a trickle). One accepted only a
  // moment ago that has sent nothing is never closed here. Called after
  // read_waiting, so a connection with a whole request is never among them.
  // False when none may be closed.
  bool drop_one_waiting() {
    const Clock::time_point now = Clock::now();
    for (const int rank : {0, 1, 2}) {
      for (auto& [id, c] : connections) {
        const bool draining = c.phase == Phase::Draining;
        const bool silent = c.phase == Phase::Head && c.in.empty();
        const bool trickling = c.phase == Phase::Head && !c.in.empty();
        if ((rank == 0 && draining) || (rank == 1 && silent && settled(c, now)) || (rank == 2 && trickling)) {
          drop(id);
          return true;
        }
      }
    }
    return false;
  }

  // With every place taken and none to be made now, new connections wait
  // in the system's backlog until the first of those just accepted may be
  // judged (or a moment, when none is).
  void hold_accepts() {
    Clock::time_point until = Clock::now() + first_bytes_grace;
    for (const auto& [id, c] : connections) {
      if (c.phase == Phase::Head && c.in.empty()) until = std::min(until, c.opened + first_bytes_grace);
    }
    accept_after = until;
  }

  // Keeps the connections waiting for their heads within their cap, as far
  // as connections that may be judged allow: those just accepted whose bytes
  // may still be on their way stay beyond it (every connection counts
  // against max_connections all the same).
  void cap_waiting() {
    if (waiting_count() <= limits.max_waiting) return;
    read_waiting();
    while (waiting_count() > limits.max_waiting && drop_one_waiting()) {
    }
  }

  void respond(Connection& c, HttpResponse r) {
    std::string h = "HTTP/1.1 " + std::to_string(r.status) + " " + reason_text(r.status) + "\r\n";
    h += "Content-Type: " + r.content_type + "\r\n";
    const std::uint64_t rest = r.rest ? r.rest_size : 0;
    h += "Content-Length: " + std::to_string(r.lead.size() + r.body.size() + rest) + "\r\n";
    h += "Connection: close\r\n";
    for (const auto& [name, value] : r.headers) h += name + ": " + value + "\r\n";
    h += "\r\n";
    h += r.lead;
    c.out_head = std::move(h);
    c.out_body = std::move(r.body);
    c.out_pos = 0;
    c.out_rest_left = rest;
    if (rest > 0) c.out_rest = std::move(r.rest);
    c.phase = Phase::Writing;
    c.deadline = Clock::now() + limits.write_deadline;
    c.in.clear();
    c.in.shrink_to_fit();
    // The request's bytes are no longer needed once it is answered.
    c.body.clear();
    c.body.shrink_to_fit();
    c.chunks.clear();
    c.lists.reset();
    release(c);
    flush(c);
  }

  void flush(Connection& c) {
    while (c.phase == Phase::Writing) {
      std::size_t total = c.out_head.size() + c.out_body.size();
      if (c.out_pos >= total && c.out_rest_left > 0) {
        // The next piece of the rest, in the body's buffer.
        c.out_head.clear();
        c.out_body.clear();
        c.out_pos = 0;
        if (!c.out_rest(c.out_body) || c.out_body.empty() || c.out_body.size() > c.out_rest_left) {
          c.out_rest = nullptr;
          c.out_rest_left = 0;
          c.out_body.clear();
          c.out_body.shrink_to_fit();
          c.phase = Phase::Draining;
          c.deadline = Clock::now();
          return;
        }
        c.out_rest_left -= c.out_body.size();
        if (c.out_rest_left == 0) c.out_rest = nullptr;  // what it wrote from goes now
        total = c.out_body.size();
      }
      if (c.out_pos >= total) {
        ::shutdown(c.fd, SHUT_WR);
        c.phase = Phase::Draining;
        c.deadline = Clock::now() + std::chrono::milliseconds(1000);
        c.out_head.clear();
        c.out_body.clear();
        c.out_body.shrink_to_fit();
        return;
      }
      const bool in_head = c.out_pos < c.out_head.size();
      const char* p = in_head ? c.out_head.data() + c.out_pos
                              : c.out_body.data() + (c.out_pos - c.out_head.size());
      const std::size_t n = in_head ? c.out_head.size() - c.out_pos
                                    : total - c.out_pos;
      ssize_t w = ::send(c.fd, p, n, MSG_NOSIGNAL);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (w <= 0) {
        c.phase = Phase::Draining;
        c.deadline = Clock::now();
        c.out_rest = nullptr;
        c.out_rest_left = 0;
        return;
      }
      c.out_pos += static_cast<std::size_t>(w);
    }
  }

  // Counts `n` more body bytes against the shared bound; false when over.
  bool hold(Connection& c, std::size_t n) {
    if (held.load() + n > limits.held_limit) return false;
    held += n;
    c.held += n;
    return true;
  }

  void hand_over(Connection& c) {
    c.phase = Phase::Handling;
    c.in.clear();
    c.in.shrink_to_fit();
    const std::uint64_t id = c.id;
    std::weak_ptr<ReplyQueue> queue = replies;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    HttpReply reply = [queue, id, answered](HttpResponse r) {
      if (answered->exchange(true)) return;
      if (auto q = queue.lock()) q->post(id, std::move(r));
    };
    std::string body = c.chunked ? c.chunks.take() : std::move(c.body);
    std::vector<KeptByteList> lists;
    if (c.lists) lists = std::move(*c.lists).take(body.data());
    c.lists.reset();
    on_request(std::move(c.head), std::move(body), std::move(lists), std::move(reply));
    c.body = std::string();
  }

  // The head is complete in c.in up to `end` (the empty line's CRLF excluded).
  void start_request(Connection& c, std::size_t head_end) {
    auto head = parse_head(std::string_view(c.in).substr(0, head_end));
    if (!head) return respond(c, plain(400, "Bad request"));
    c.head = std::move(*head);
    std::string rest = c.in.substr(head_end + 4);
    c.in.clear();

    const std::size_t lengths = c.head.count("content-length");
    const std::size_t encodings = c.head.count("transfer-encoding");
    if (lengths > 1 || encodings > 1 || (lengths == 1 && encodings == 1)) {
      return respond(c, plain(400, "Bad request"));
    }
    if (encodings == 1) {
      if (lower(*c.head.single("transfer-encoding")) != "chunked") {
        return respond(c, plain(501, "Only chunked bodies are read"));
      }
      c.chunked = true;
    } else if (lengths == 1) {
      auto n = parse_decimal(*c.head.single("content-length"));
      if (!n) return respond(c, plain(400, "Bad request"));
      c.declared = *n;
    }

    HeadDecision decision = on_head(c.head);
    if (decision.refusal) return respond(c, std::move(*decision.refusal));
    c.body_limit = decision.body_limit;
    if (!c.chunked) {
      if (c.declared > c.body_limit) return respond(c, plain(413, body_too_large_text()));
      if (!hold(c, c.declared)) return respond(c, plain(503, "The window is busy"));
      c.body.reserve(c.declared);
      if (reads_lists && c.declared >= limits.pre_read_from) c.lists.emplace(c.declared, limits.pre_read_step, wanted);
    }
    c.phase = Phase::Body;
    c.deadline = Clock::now() + limits.body_deadline;
    take_body_bytes(c, rest);
  }

  // Feeds newly arrived body bytes; answers or hands over when done.
  void take_body_bytes(Connection& c, std::string_view bytes) {
    if (!c.chunked) {
      const std::size_t want = c.declared - c.body.size();
      c.body.append(bytes.substr(0, want));
      if (c.lists) c.lists->feed(c.body.data(), c.body.size());
      if (c.body.size() == c.declared) hand_over(c);
      return;
    }
    c.in.append(bytes);
    std::size_t pos = 0;
    for (;;) {
      if (c.chunk_step == Connection::ChunkStep::Size) {
        const std::size_t eol = c.in.find("\r\n", pos);
        if (eol == std::string::npos) {
          if (c.in.size() - pos > 1024) return respond(c, plain(400, "Bad chunk"));
          break;
        }
        std::string_view line = std::string_view(c.in).substr(pos, eol - pos);
        line = line.substr(0, line.find(';'));  // extensions are ignored
        auto size = parse_hex(trim_blanks(line));
        if (!size) return respond(c, plain(400, "Bad chunk"));
        pos = eol + 2;
        if (*size > c.body_limit - c.chunks.size()) {
          return respond(c, plain(413, body_too_large_text()));
        }
        if (!hold(c, *size)) return respond(c, plain(503, "The window is busy"));
        c.chunk_left = *size;
        c.chunk_step = *size == 0 ? Connection::ChunkStep::Trailer : Connection::ChunkStep::Data;
        continue;
      }
      if (c.chunk_step == Connection::ChunkStep::Data) {
        const std::size_t n = std::min(c.chunk_left, c.in.size() - pos);
        if (!c.chunks.append(std::string_view(c.in).substr(pos, n))) {
          return respond(c, plain(503, "The window is busy"));
        }
        pos += n;
        c.chunk_left -= n;
        if (c.chunk_left > 0) break;
        c.chunk_step = Connection::ChunkStep::DataEnd;
        continue;
      }
      if (c.chunk_step == Connection::ChunkStep::DataEnd) {
        if (c.in.size() - pos < 2) break;
        if (c.in.compare(pos, 2, "\r\n") != 0) return respond(c, plain(400, "Bad chunk"));
        pos += 2;
        c.chunk_step = Connection::ChunkStep::Size;
        continue;
      }
      // Trailer lines until the empty one.
      const std::size_t eol = c.in.find("\r\n", pos);
      if (eol == std::string::npos) {
        if (c.trailer_bytes + (c.in.size() - pos) > limits.head_limit) {
          return respond(c, plain(431, "Trailer too large"));
        }
        break;
      }
      c.trailer_bytes += eol - pos + 2;
      if (c.trailer_bytes > limits.head_limit) return respond(c, plain(431, "Trailer too large"));
      const bool last = eol == pos;
      pos = eol + 2;
      if (last) {
        c.in.clear();
        return hand_over(c);
      }
    }
    c.in.erase(0, pos);
  }

  void on_readable(Connection& c) {
    char chunk[65536];
    // A few reads per round, so one busy peer cannot hold the thread.
    for (int round = 0; round < 16; ++round) {
      ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        // The peer is gone (or done sending while we still wait for bytes).
        if (c.phase != Phase::Writing && c.phase != Phase::Handling) c.deadline = Clock::now();
        if (c.phase == Phase::Head || c.phase == Phase::Body || c.phase == Phase::Draining) {
          c.phase = Phase::Draining;
        }
        return;
      }
      const std::string_view got(chunk, static_cast<std::size_t>(n));
      switch (c.phase) {
        case Phase::Head: {
          const std::size_t scan_from = c.in.size() >= 3 ? c.in.size() - 3 : 0;
          c.in.append(got);
          const std::size_t end = c.in.find("\r\n\r\n", scan_from);
          if (end == std::string::npos) {
            if (c.in.size() > limits.head_limit) respond(c, plain(431, "Request head too large"));
            break;
          }
          if (end > limits.head_limit) {
            respond(c, plain(431, "Request head too large"));
            break;
          }
          start_request(c, end);
          break;
        }
        case Phase::Body:
          take_body_bytes(c, got);
          break;
        case Phase::Handling:
        case Phase::Writing:
          // One request per connection: anything more is not read.
          break;
        case Phase::Draining:
          break;
      }
      if (c.phase == Phase::Handling || c.phase == Phase::Writing) return;
    }
  }

  // Whether another connection may be taken: a waiting one makes room, but
  // with every place held by a request being read or answered, new ones wait
  // in the system's backlog until one is answered, rather than being closed
  // unanswered.
  bool has_room() {
    if (Clock::now() < accept_after) return false;
    if (connections.size() < limits.max_connections) return true;
    read_waiting();
    if (drop_one_waiting()) return true;
    hold_accepts();
    return false;
  }

  void accept_all() {
    while (has_room()) {
      int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        if (errno == EMFILE || errno == ENFILE) {
          read_waiting();
          if (drop_one_waiting()) continue;
          hold_accepts();
        }
        return;
      }
      Connection fresh;
      fresh.fd = fd;
      fresh.id = next_id++;
      fresh.opened = Clock::now();
      fresh.deadline = fresh.opened + limits.head_deadline;
      Connection& c = connections.emplace(fresh.id, std::move(fresh)).first->second;
      // A request sent at once is usually whole in the socket buffer already:
      // read it now, before the connection can be counted as waiting.
      on_readable(c);
      cap_waiting();
    }
  }

  void take_replies() {
    std::uint64_t count = 0;
    ssize_t ignored = ::read(replies->wake_fd, &count, sizeof count);
    (void)ignored;
    std::deque<std::pair<std::uint64_t, HttpResponse>> ready;
    {
      std::lock_guard lock(replies->mutex);
      ready.swap(replies->ready);
    }
    for (auto& [id, r] : ready) {
      auto it = connections.find(id);
      if (it != connections.end() && it->second.phase == Phase::Handling) {
        respond(it->second, std::move(r));
      }
    }
  }

  void expire(Clock::time_point now) {
    std::vector<std::uint64_t> gone;
    for (auto& [id, c] : connections) {
      if (c.phase == Phase::Handling || c.deadline > now) continue;
      if (c.phase == Phase::Head && !c.in.empty()) {
        respond(c, plain(408, "Request head too slow"));
        if (c.phase == Phase::Writing) continue;
      } else if (c.phase == Phase::Body) {
        respond(c, plain(408, "Request body too slow"));
        if (c.phase == Phase::Writing) continue;
      }
      if (c.phase == Phase::Draining || c.phase == Phase::Head || c.phase == Phase::Writing) {
        gone.push_back(id);
      }
    }
    for (std::uint64_t id : gone) drop(id);
  }

  void run() {
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    while (!stop_requested) {
      fds.clear();
      ids.clear();
      fds.push_back({replies->wake_fd, POLLIN, 0});
      // With no room, new connections wait in the backlog (see has_room).
      const Clock::time_point round_start = Clock::now();
      const bool held_back = round_start < accept_after;
      const bool full = held_back || (connections.size() >= limits.max_connections && waiting_count() == 0);
      fds.push_back({listen_fd, static_cast<short>(full ? 0 : POLLIN), 0});
      Clock::time_point next = round_start + std::chrono::seconds(1);
      if (held_back) next = std::min(next, accept_after);
      for (auto& [id, c] : connections) {
        short events = 0;
        if (c.phase == Phase::Writing) events = POLLOUT;
        else if (c.phase != Phase::Handling) events = POLLIN;
        fds.push_back({c.fd, events, 0});
        ids.push_back(id);
        if (c.phase != Phase::Handling) next = std::min(next, c.deadline);
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
      const int timeout = static_cast<int>(std::clamp<long long>(wait.count() + 1, 0, 1000));
      int r = ::poll(fds.data(), fds.size(), timeout);
      if (r < 0 && errno != EINTR) break;
      if (stop_requested) break;
      if (r > 0) {
        for (std::size_t i = 2; i < fds.size(); ++i) {
          if (fds[i].revents == 0) continue;
          auto it = connections.find(ids[i - 2]);
          if (it == connections.end()) continue;
          Connection& c = it->second;
          if (fds[i].revents & (POLLERR | POLLNVAL)) {
            drop(c.id);
            continue;
          }
          if (c.phase == Phase::Writing) {
            flush(c);
            if (fds[i].revents & POLLHUP && c.phase == Phase::Writing) drop(c.id);
            continue;
          }
          on_readable(c);
        }
        if (fds[0].revents) take_replies();
        if (fds[1].revents) accept_all();
      }
      expire(Clock::now());
    }
  }
};

LoopbackServer::LoopbackServer(ServerLimits limits, HeadHandler on_head, RequestHandler on_request)
    : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->on_head = std::move(on_head);
  impl_->on_request = [whole = std::move(on_request)](HttpHead head, std::string body, std::vector<KeptByteList>,
                                                      HttpReply reply) {
    whole(std::move(head), std::move(body), std::move(reply));
  };
}

LoopbackServer::LoopbackServer(ServerLimits limits, HeadHandler on_head, ListsRequestHandler on_request,
                               std::function<bool(std::string_view)> wanted)
    : impl_(std::make_unique<Impl>()) {
  impl_->wanted = std::move(wanted);
  impl_->limits = limits;
  impl_->on_head = std::move(on_head);
  impl_->on_request = std::move(on_request);
  impl_->reads_lists = true;
}

LoopbackServer::~LoopbackServer() {
  stop();
  std::lock_guard lock(impl_->replies->mutex);
  impl_->replies->closed = true;
}

ledvik::Result<int> LoopbackServer::listen(int preferred_port) {
  // Many idle connections must not run the process out of descriptors.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  for (int port : {preferred_port, 0}) {
    if (port < 0) continue;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return ledvik::fail(std::string("No socket for the window: ") + std::strerror(errno));
    // SO_REUSEADDR only lets us rebind a port left in TIME_WAIT; never
    // SO_REUSEPORT, which would let another process share the port.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
      ::close(fd);
      continue;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    impl_->listen_fd = fd;
    return static_cast<int>(ntohs(address.sin_port));
  }
  return ledvik::fail("No loopback port is free for the window.");
}

void LoopbackServer::start() {
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

void LoopbackServer::stop() {
  impl_->stop_requested = true;
  impl_->replies->wake();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::size_t LoopbackServer::held_bytes() const { return impl_->held.load(); }

}  // namespace ledvik::platform
