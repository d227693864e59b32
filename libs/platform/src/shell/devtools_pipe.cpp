#include "shell/devtools_pipe.hpp"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace ledvik::platform {

using nlohmann::json;

DevToolsPipe::DevToolsPipe(int write_fd, int read_fd) : write_fd_(write_fd), read_fd_(read_fd) {
  reader_ = std::thread([this] { read_loop(); });
}

DevToolsPipe::~DevToolsPipe() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  if (reader_.joinable()) reader_.join();
  ::close(write_fd_);
  ::close(read_fd_);
}

void DevToolsPipe::on_event(std::function<void(const json&)> callback) {
  std::lock_guard lock(mutex_);
  on_event_ = std::move(callback);
}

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

ledvik::Result<json> DevToolsPipe::call(const std::string& method, const json& params,
                                        const std::string& session,
                                        std::chrono::milliseconds timeout) {
  int id = 0;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return ledvik::fail("the browser has closed its pipe");
    id = next_id_++;
    pending_[id] = std::nullopt;
  }
  json request = {{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) request["sessionId"] = session;
  if (!write_message(request.dump(-1, ' ', false, json::error_handler_t::replace))) {
    std::lock_guard lock(mutex_);
    pending_.erase(id);
    return ledvik::fail("the browser pipe is closed");
  }
  std::unique_lock lock(mutex_);
  bool done = answered_.wait_for(lock, timeout, [&] { return closed_ || pending_[id].has_value(); });
  std::optional<json> answer = std::move(pending_[id]);
  pending_.erase(id);
  if (!answer) {
    return ledvik::fail(done ? "the browser closed its pipe" : method + " got no answer in time");
  }
  if (answer->contains("error")) {
    return ledvik::fail(method + ": " + (*answer)["error"].value("message", "failed"));
  }
  return answer->value("result", json::object());
}

void DevToolsPipe::handle(const std::string& text) {
  json message = json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;
  if (auto it = message.find("id"); it != message.end() && it->is_number_integer()) {
    std::lock_guard lock(mutex_);
    auto p = pending_.find(it->get<int>());
    if (p != pending_.end()) p->second = std::move(message);
    answered_.notify_all();
    return;
  }
  std::function<void(const json&)> callback;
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
