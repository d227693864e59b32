/*
 * Sends JSON requests down one descriptor and reads answers and events from the other on a thread
 * of its own. A call files an empty slot under its id, writes the message and sleeps; the reader
 * thread cuts the incoming bytes at each NUL, puts an answer into the slot with its id and wakes
 * the sleepers, or hands a message without an id to the callback. Slots, callback and flags share
 * one mutex, while writing has its own, so a blocked write does not hold up the reader.
 */
#include "shell/devtools_pipe.hpp"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::platform {

using json::Value;

namespace {

// The browser's messages are read strictly; none of those the shell uses is
// nested deeply.
constexpr json::ReadOptions message_options{256};

std::string member_text(const Value& v, std::string_view name) {
  const Value* m = v.find(name);
  return m && m->is_text() ? *m->as_text() : std::string();
}

}  // namespace

DevToolsPipe::DevToolsPipe(int write_fd, int read_fd) : write_fd_(write_fd), read_fd_(read_fd) {
  reader_ = std::thread([this] { read_loop(); });
}

// The reader sees the flag at its next turn, and joining before the closes keeps it from polling a
// descriptor number that is already closed.
DevToolsPipe::~DevToolsPipe() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  if (reader_.joinable()) reader_.join();
  ::close(write_fd_);
  ::close(read_fd_);
}

void DevToolsPipe::on_event(std::function<void(const Value&)> callback) {
  std::lock_guard lock(mutex_);
  on_event_ = std::move(callback);
}

// The lock spans the whole loop because one message may take several writes, and another thread's
// bytes must not land between them.
bool DevToolsPipe::write_message(const std::string& text) {
  std::lock_guard lock(write_mutex_);
  // A browser that has gone away must not end this process with SIGPIPE:
  // block it on this thread, and take back one that the write raised.
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  bool ok = true;
  const char* p = text.c_str();
  std::size_t left = text.size() + 1;  // with the terminating NUL
  while (left > 0) {
    ssize_t n = ::write(write_fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      if (errno == EPIPE) {
        // With a zero timeout this collects the pending signal without blocking; left pending, it
        // would be delivered as soon as the old mask is restored.
        timespec zero{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &zero);
      }
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

ledvik::Result<Value> DevToolsPipe::call(const std::string& method, const Value& params,
                                        const std::string& session,
                                        std::chrono::milliseconds timeout) {
  int id = 0;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return ledvik::fail("the browser has closed its pipe");
    id = next_id_++;
    // The slot must exist before the request is written, or a quick answer would find no slot and
    // be dropped.
    pending_[id] = std::nullopt;
  }
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("id");
  out.signed_integer(id);
  out.key("method");
  out.text(method);
  out.key("params");
  out.value(params);
  if (!session.empty()) {
    out.key("sessionId");
    out.text(session);
  }
  out.end_object();
  auto request = std::move(out).finish();
  if (!request) {
    std::lock_guard lock(mutex_);
    pending_.erase(id);
    return ledvik::fail(method + ": the request cannot be written: " + request.error());
  }
  if (!write_message(*request)) {
    std::lock_guard lock(mutex_);
    pending_.erase(id);
    return ledvik::fail("the browser pipe is closed");
  }
  std::unique_lock lock(mutex_);
  bool done = answered_.wait_for(lock, timeout, [&] { return closed_ || pending_[id].has_value(); });
  std::optional<Value> answer = std::move(pending_[id]);
  // Once the slot is gone, an answer that comes after the timeout is ignored.
  pending_.erase(id);
  if (!answer) {
    return ledvik::fail(done ? "the browser closed its pipe" : method + " got no answer in time");
  }
  if (const Value* error = answer->find("error")) {
    std::string message = member_text(*error, "message");
    return ledvik::fail(method + ": " + (message.empty() ? std::string("failed") : message));
  }
  if (const Value* result = answer->find("result")) return *result;
  return Value(json::Object{});
}

void DevToolsPipe::handle(const std::string& text) {
  auto read = json::read_strict_json_value(text, message_options);
  if (!read || !read->is_object()) return;
  Value message = std::move(*read);
  if (const Value* id = message.find("id")) {
    const std::uint64_t* number = id->as_unsigned();
    // Ids are ints here, so 2147483647 is the largest that survives the cast below.
    if (number == nullptr || *number > 0x7fffffffu) return;
    std::lock_guard lock(mutex_);
    auto p = pending_.find(static_cast<int>(*number));
    if (p != pending_.end()) p->second = std::move(message);
    answered_.notify_all();
    return;
  }
  // The callback is copied and run without the lock, so it may itself call on_event. It must not
  // wait in call, since this thread is the one that delivers answers.
  std::function<void(const Value&)> callback;
  {
    std::lock_guard lock(mutex_);
    callback = on_event_;
  }
  if (callback) callback(message);
}

void DevToolsPipe::read_loop() {
  std::string buffer;
  char chunk[16384];
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
    }
    pollfd pfd{read_fd_, POLLIN, 0};
    int r = ::poll(&pfd, 1, 200);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) continue;
    ssize_t n = ::read(read_fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    // One read may hold several messages or part of one: from "A\0B\0C", A and B are handled,
    // start ends at 4, and C stays for the next read.
    std::size_t start = 0;
    for (std::size_t end; (end = buffer.find('\0', start)) != std::string::npos; start = end + 1) {
      handle(buffer.substr(start, end - start));
    }
    buffer.erase(0, start);
  }
  std::lock_guard lock(mutex_);
  closed_ = true;
  answered_.notify_all();
}

}  // namespace ledvik::platform
