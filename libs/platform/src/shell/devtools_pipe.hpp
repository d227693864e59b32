#pragma once
// The browser's debugging protocol over its private pipe: NUL-terminated JSON
// messages, requests answered by id, events passed to one callback.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::platform {

class DevToolsPipe {
 public:
  // Takes ownership of both descriptors.
  DevToolsPipe(int write_fd, int read_fd);
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;
  ~DevToolsPipe();

  // Sends one request (`params` an object) (to the browser, or to an attached session) and waits
  // for its answer's `result`, or fails with the browser's error message.
  ledvik::Result<json::Value> call(const std::string& method, const json::Value& params,
                                      const std::string& session = "",
                                      std::chrono::milliseconds timeout = std::chrono::seconds(15));

  // Called on the reader thread for every message without an id.
  void on_event(std::function<void(const json::Value&)> callback);

 private:
  void read_loop();
  void handle(const std::string& text);
  bool write_message(const std::string& text);

  int write_fd_;
  int read_fd_;
  std::mutex mutex_;  // guards everything below
  std::condition_variable answered_;
  int next_id_ = 1;
  std::map<int, std::optional<json::Value>> pending_;
  std::function<void(const json::Value&)> on_event_;
  bool closed_ = false;
  bool stop_ = false;
  std::mutex write_mutex_;
  std::thread reader_;
};

}  // namespace ledvik::platform
