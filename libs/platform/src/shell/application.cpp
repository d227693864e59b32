#include "ledvik/platform/shell/application.hpp"

#include <sys/socket.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <variant>

#include <httplib.h>

#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "shell/devtools_pipe.hpp"

namespace ledvik::platform {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr int window_slots = 16;
constexpr std::string_view invoke_path = "/__ledvik/invoke";
constexpr std::string_view key_header = "X-Ledvik-Key";

std::string errno_text(int e) { return std::strerror(e); }

// ---- The event loop of the window thread ----------------------------------

struct CallEvent {
  std::string name;
  std::string args_json;
  std::function<void(BridgeAnswer)> deliver;
};
struct StopEvent {
  bool browser_gone = false;
};
using LoopEvent = std::variant<CallEvent, StopEvent>;

class EventQueue {
 public:
  void post(LoopEvent e) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(e));
    }
    ready_.notify_one();
  }
  LoopEvent next() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !events_.empty(); });
    LoopEvent e = std::move(events_.front());
    events_.pop_front();
    return e;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<LoopEvent> events_;
};

// ---- Ending on a signal ------------------------------------------------------

int signal_pipe_write = -1;

extern "C" void on_stop_signal(int) {
  const char byte = 1;
  if (signal_pipe_write >= 0) {
    ssize_t ignored = ::write(signal_pipe_write, &byte, 1);
    (void)ignored;
  }
}

// ---- Helpers ---------------------------------------------------------------

ledvik::Result<std::string> random_key_hex() {
  unsigned char bytes[32];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ledvik::fail("no random bytes for the window key: " + errno_text(errno));
    filled += static_cast<std::size_t>(n);
  }
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex;
}

bool executable_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

std::optional<std::string> find_on_path(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    if (executable_file(std::string(name))) return std::string(name);
    return std::nullopt;
  }
  std::string path = env_text("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (!dir.empty()) {
      std::filesystem::path candidate = std::filesystem::path(dir) / std::string(name);
      if (executable_file(candidate)) return candidate.string();
    }
    start = end + 1;
  }
  return std::nullopt;
}

ledvik::Result<std::string> find_browser() {
  if (auto named = env_text("LEDVIK_BROWSER"); named && !named->empty()) {
    if (auto found = find_on_path(*named)) return *found;
    return ledvik::fail("The browser named by LEDVIK_BROWSER (" + *named + ") cannot be found.");
  }
  for (const char* name : {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable"}) {
    if (auto found = find_on_path(name)) return *found;
  }
  return ledvik::fail(
      "No Chromium browser was found on PATH (chromium, chromium-browser, google-chrome or "
      "google-chrome-stable). Install Chromium, or name the browser in LEDVIK_BROWSER.");
}

bool headless_requested() { return env_text("LEDVIK_BROWSER_HEADLESS").value_or("") == "1"; }

bool display_present() {
  return env_text("DISPLAY").value_or("") != "" || env_text("WAYLAND_DISPLAY").value_or("") != "";
}

struct WindowSlot {
  int slot = 0;
  std::filesystem::path profile;
  FileLock lock;  // held for the life of the process
};

// Takes the first free window slot of this program: its own browser profile,
// so a second copy of the program gets its own browser and window.
ledvik::Result<WindowSlot> take_window_slot(const AppConfig& config) {
  auto base = local_app_data();
  if (!base) return ledvik::fail("The local application-data folder cannot be named.");
  std::filesystem::path folder = *base / "Ledvik" / config.package_name;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return ledvik::fail("Cannot create " + folder.string() + ": " + ec.message());
  for (int slot = 0; slot < window_slots; ++slot) {
    std::string name = "browser-profile-" + std::to_string(slot);
    auto lock = try_lock_file(folder / (name + ".lock"), LockMode::Exclusive);
    if (!lock) {
      if (lock.error().kind == LockFailure::HeldElsewhere) continue;
      return ledvik::fail("Cannot lock the browser profile: " + lock.error().message);
    }
    std::filesystem::path profile = folder / name;
    if (::mkdir(profile.c_str(), 0700) != 0 && errno != EEXIST) {
      return ledvik::fail("Cannot create " + profile.string() + ": " + errno_text(errno));
    }
    if (::chmod(profile.c_str(), 0700) != 0) {
      return ledvik::fail("Cannot protect " + profile.string() + ": " + errno_text(errno));
    }
    return WindowSlot{slot, profile, std::move(*lock)};
  }
  return ledvik::fail("Too many windows of this program are open already.");
}

void set_cloexec(int fd) {
  int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

std::string invoke_envelope(const BridgeAnswer& answer) {
  std::string body = answer.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
  body += answer.json;
  body += '}';
  return body;
}

// ---- Watching the browser process ---------------------------------------------

class BrowserWatch {
 public:
  BrowserWatch(ChildProcess child, EventQueue& loop) : child_(std::move(child)) {
    thread_ = std::thread([this, &loop] { run(loop); });
  }
  BrowserWatch(const BrowserWatch&) = delete;
  BrowserWatch& operator=(const BrowserWatch&) = delete;
  ~BrowserWatch() {
    request_kill();
    if (thread_.joinable()) thread_.join();
  }

  void request_kill() { kill_requested_ = true; }
  // Waits up to `limit` for the browser to end.
  bool wait_exit(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return ended_cv_.wait_for(lock, limit, [&] { return status_.has_value(); });
  }
  std::optional<int> status() {
    std::lock_guard lock(mutex_);
    return status_;
  }

 private:
  void run(EventQueue& loop) {
    bool killed = false;
    for (;;) {
      auto r = child_.wait_for(200ms);
      if (!r) {
        finish(-1);
        break;
      }
      if (r->has_value()) {
        finish(**r);
        break;
      }
      if (kill_requested_ && !killed) {
        (void)child_.kill();
        killed = true;
      }
    }
    loop.post(StopEvent{true});
  }
  void finish(int status) {
    {
      std::lock_guard lock(mutex_);
      status_ = status;
    }
    ended_cv_.notify_all();
  }

  ChildProcess child_;
  std::atomic<bool> kill_requested_{false};
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  std::optional<int> status_;
  std::thread thread_;
};

// Opens the window's page in the browser: the bridge script first, then the page.
ledvik::Result<void> open_window_page(DevToolsPipe& devtools, const std::string& origin,
                                      const std::string& page_url, const std::string& script,
                                      EventQueue& loop) {
  LEDVIK_TRY(json discover, devtools.call("Target.setDiscoverTargets", {{"discover", true}}));
  (void)discover;
  std::string target_id;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (target_id.empty()) {
    LEDVIK_TRY(json targets, devtools.call("Target.getTargets", json::object()));
    for (const json& t : targets.value("targetInfos", json::array())) {
      if (t.value("type", "") == "page") {
        target_id = t.value("targetId", "");
        break;
      }
    }
    if (!target_id.empty()) break;
    if (std::chrono::steady_clock::now() > deadline) {
      return ledvik::fail("The browser opened no window.");
    }
    std::this_thread::sleep_for(50ms);
  }
  LEDVIK_TRY(json attached, devtools.call("Target.attachToTarget",
                                          {{"targetId", target_id}, {"flatten", true}}));
  const std::string session = attached.value("sessionId", "");
  if (session.empty()) return ledvik::fail("The browser did not attach to the window.");

  // The window is closed when its page target goes away.
  devtools.on_event([&loop, target_id, session](const json& message) {
    const std::string method = message.value("method", "");
    const json params = message.value("params", json::object());
    if ((method == "Target.targetDestroyed" && params.value("targetId", "") == target_id) ||
        (method == "Target.detachedFromTarget" && params.value("sessionId", "") == session)) {
      loop.post(StopEvent{false});
    }
  });

  LEDVIK_TRY(json enabled, devtools.call("Page.enable", json::object(), session));
  (void)enabled;
  LEDVIK_TRY(json added, devtools.call("Page.addScriptToEvaluateOnNewDocument",
                                       {{"source", script}}, session));
  (void)added;
  LEDVIK_TRY(json navigated, devtools.call("Page.navigate", {{"url", page_url}}, session));
  if (navigated.contains("errorText")) {
    return ledvik::fail("The window could not load its page: " +
                        navigated["errorText"].get<std::string>());
  }
  (void)origin;
  return ledvik::ok();
}

}  // namespace

// ---- Pure pieces -------------------------------------------------------------

int preferred_port(std::string_view identifier, int slot) {
  std::uint32_t hash = 2166136261u;
  for (char c : identifier) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return 20000 + static_cast<int>(hash % 2500u) * window_slots + (slot % window_slots);
}

std::vector<std::string> browser_arguments(const BrowserLaunch& launch) {
  std::vector<std::string> args = {
      "--app=about:blank",
      "--user-data-dir=" + launch.profile_folder,
      "--window-size=" + std::to_string(launch.width) + "," + std::to_string(launch.height),
      "--remote-debugging-pipe",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-features=Translate",
  };
  if (launch.maximized) args.emplace_back("--start-maximized");
  if (launch.headless) args.emplace_back("--headless=new");
  if (launch.as_root) args.emplace_back("--no-sandbox");
  return args;
}

std::string bridge_script(std::string_view origin, std::string_view key_hex,
                          std::string_view title) {
  const std::string o = json_quote(origin);
  const std::string k = json_quote(key_hex);
  const std::string t = json_quote(title);
  std::string s;
  s += "(() => {\n";
  s += "  if (window.location.origin !== " + o + ") return;\n";
  s += "  const key = " + k + ";\n";
  s += "  const title = " + t + ";\n";
  s += "  const post = window.fetch.bind(window);\n";
  s += "  const encode = JSON.stringify;\n";
  s += "  const invoke = (name, args) =>\n";
  s += "    post('" + std::string(invoke_path) + "', {\n";
  s += "      method: 'POST',\n";
  s += "      headers: { 'Content-Type': 'application/json', '" + std::string(key_header) +
       "': key },\n";
  s += "      body: encode({ name: String(name), args: args === undefined ? {} : args }),\n";
  s += "    }).then((response) => response.json()).then((answer) => {\n";
  s += "      if (answer.ok) return answer.value;\n";
  s += "      throw answer.error;\n";
  s += "    });\n";
  s += "  Object.defineProperty(window, '__LEDVIK__', {\n";
  s += "    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,\n";
  s += "  });\n";
  s += "  const setTitle = () => { document.title = title; };\n";
  s += "  window.addEventListener('DOMContentLoaded', setTitle);\n";
  s += "  window.addEventListener('load', setTitle);\n";
  s += "})();\n";
  return s;
}

GuardVerdict check_command_request(const RequestGuard& guard, std::string_view host,
                                   std::string_view origin, std::string_view key) {
  if (host != guard.host) return GuardVerdict::WrongHost;
  if (origin != guard.origin) return GuardVerdict::WrongOrigin;
  // Constant time in the key's content.
  unsigned char diff = key.size() == guard.key.size() ? 0 : 1;
  for (std::size_t i = 0; i < guard.key.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(guard.key[i]);
    const unsigned char b = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
    diff = static_cast<unsigned char>(diff | (a ^ b));
  }
  return diff == 0 ? GuardVerdict::Allowed : GuardVerdict::WrongKey;
}

ledvik::Result<CommandRequest> parse_command_request(std::string_view body) {
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    return ledvik::fail("A command request is a JSON object {name, args}.");
  }
  auto name = parsed.find("name");
  if (name == parsed.end() || !name->is_string()) {
    return ledvik::fail("A command request names its command as text.");
  }
  CommandRequest request{name->get<std::string>(), "{}"};
  if (auto args = parsed.find("args"); args != parsed.end()) {
    request.args_json = args->dump(-1, ' ', false, json::error_handler_t::replace);
  }
  return request;
}

// ---- The configuration thread -----------------------------------------------

ledvik::Result<AppConfig, ConfigThreadError> build_config_on_large_stack(
    const std::function<AppConfig()>& build, const std::string& thread_name) {
  struct Job {
    const std::function<AppConfig()>* build;
    std::string name;
    std::optional<AppConfig> result;
    std::string failure;
  } job{&build, thread_name, std::nullopt, {}};

  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr); e != 0) {
    return ledvik::fail(ConfigThreadError{ConfigThreadFailure::NotStarted, errno_text(e)});
  }
  if (int e = pthread_attr_setstacksize(&attr, config_thread_stack_size); e != 0) {
    pthread_attr_destroy(&attr);
    return ledvik::fail(ConfigThreadError{ConfigThreadFailure::NotStarted, errno_text(e)});
  }
  auto body = [](void* raw) -> void* {
    Job& j = *static_cast<Job*>(raw);
    // Thread names are at most 15 bytes.
    std::string short_name = j.name.substr(0, 15);
    pthread_setname_np(pthread_self(), short_name.c_str());
    try {
      j.result = (*j.build)();
    } catch (const std::exception& e) {
      j.failure = e.what();
    } catch (...) {
      j.failure = "unknown failure";
    }
    return nullptr;
  };
  pthread_t thread;
  int e = pthread_create(&thread, &attr, body, &job);
  pthread_attr_destroy(&attr);
  if (e != 0) return ledvik::fail(ConfigThreadError{ConfigThreadFailure::NotStarted, errno_text(e)});
  pthread_join(thread, nullptr);
  if (!job.result) return ledvik::fail(ConfigThreadError{ConfigThreadFailure::Failed, job.failure});
  return std::move(*job.result);
}

// ---- Running the window ----------------------------------------------------------

namespace {

// The path a user would type to start this program again.
std::string own_executable_text() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("<program>") : self.string();
}

}  // namespace

ledvik::Result<int> run_application(const AppConfig& config, ShellRegistrations registrations) {
  const bool headless = headless_requested();
  if (!headless && !display_present()) {
    return ledvik::fail(
        "No display is available (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window of " +
        config.product_name +
        " cannot open. Start it in a desktop session, or under a virtual display with "
        "`xvfb-run -a " + own_executable_text() + "`.");
  }
  LEDVIK_TRY(std::string browser, find_browser());
  LEDVIK_TRY(WindowSlot slot, take_window_slot(config));
  LEDVIK_TRY(std::string key, random_key_hex());

  // The server: the page's files and the command bridge, on loopback only.
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  server.set_payload_max_length(std::size_t{64} << 20);
  // Not the library's default options: those set SO_REUSEPORT, which would let
  // another window of this user bind the same port and receive our page's
  // requests. SO_REUSEADDR only lets us rebind a port left in TIME_WAIT.
  server.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    set_cloexec(sock);
  });
  int port = preferred_port(config.identifier, slot.slot);
  if (!server.bind_to_port("127.0.0.1", port)) {
    port = server.bind_to_any_port("127.0.0.1");
    if (port < 0) return ledvik::fail("No loopback port is free for the window.");
  }
  const RequestGuard guard{"127.0.0.1:" + std::to_string(port),
                           "http://127.0.0.1:" + std::to_string(port), key};

  EventQueue loop;
  std::atomic<bool> stopping{false};
  const AssetTable& assets = config.assets ? *config.assets : empty_asset_table();
  const std::string csp = config.content_security_policy;
  const std::string index_key = "/" + config.window.page;

  auto common_headers = [&csp](httplib::Response& res) {
    res.set_header("Content-Security-Policy", csp);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
  };

  server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    common_headers(res);
    if (req.get_header_value("Host") != guard.host) {
      res.status = 403;
      res.set_content("Forbidden", "text/plain");
      return;
    }
    const std::string key_path = req.path == "/" ? index_key : req.path;
    const AssetEntry* entry = find_asset(assets, key_path);
    if (entry == nullptr) {
      res.status = 404;
      res.set_content("Not found", "text/plain");
      return;
    }
    auto bytes = decompress_asset(assets, *entry);
    if (!bytes) {
      res.status = 500;
      res.set_content("Damaged asset", "text/plain");
      return;
    }
    res.set_content(std::move(*bytes), std::string(entry->mime));
  });

  server.Post(std::string(invoke_path), [&](const httplib::Request& req, httplib::Response& res) {
    common_headers(res);
    GuardVerdict verdict = check_command_request(guard, req.get_header_value("Host"),
                                                 req.get_header_value("Origin"),
                                                 req.get_header_value(std::string(key_header).c_str()));
    if (verdict != GuardVerdict::Allowed) {
      res.status = 403;
      res.set_content("Forbidden", "text/plain");
      return;
    }
    auto request = parse_command_request(req.body);
    if (!request) {
      res.status = 400;
      res.set_content(request.error(), "text/plain");
      return;
    }
    std::string name = std::move(request->name);
    std::string args_json = std::move(request->args_json);
    auto answer = std::make_shared<std::promise<BridgeAnswer>>();
    std::future<BridgeAnswer> answered = answer->get_future();
    loop.post(CallEvent{std::move(name), std::move(args_json),
                        [answer](BridgeAnswer a) { answer->set_value(std::move(a)); }});
    while (answered.wait_for(250ms) != std::future_status::ready) {
      if (stopping) {
        res.status = 503;
        res.set_content("The program is closing.", "text/plain");
        return;
      }
    }
    BridgeAnswer a = answered.get();
    if (!json::accept(a.json)) {
      a = {false, json_quote("The program gave an answer that is not JSON.")};
    }
    res.set_content(invoke_envelope(a), "application/json");
  });

  std::thread server_thread([&server] { server.listen_after_bind(); });
  auto stop_server = [&] {
    stopping = true;
    server.stop();
    if (server_thread.joinable()) server_thread.join();
  };

  // The browser, with its debugging pipe on descriptors 3 (to it) and 4 (from it).
  int to_browser[2], from_browser[2];
  if (::pipe2(to_browser, O_CLOEXEC) != 0 || ::pipe2(from_browser, O_CLOEXEC) != 0) {
    stop_server();
    return ledvik::fail("Cannot open the browser pipe: " + errno_text(errno));
  }
  BrowserLaunch launch;
  launch.profile_folder = slot.profile.string();
  launch.width = config.window.width;
  launch.height = config.window.height;
  launch.maximized = config.window.maximized;
  launch.headless = headless;
  launch.as_root = ::geteuid() == 0;
  ChildSpec spec;
  spec.program = browser;
  spec.args = browser_arguments(launch);
  spec.extra_fds = {{3, to_browser[0]}, {4, from_browser[1]}};
  spec.stderr_mode =
      env_text("LEDVIK_BROWSER_STDERR").value_or("") == "1" ? ChildStdio::Inherit : ChildStdio::Null;
  auto child = start_child(spec);
  ::close(to_browser[0]);
  ::close(from_browser[1]);
  if (!child) {
    ::close(to_browser[1]);
    ::close(from_browser[0]);
    stop_server();
    return ledvik::fail("The browser cannot be started: " + child.error());
  }

  // Signals that ask the program to end close the window first.
  int signal_ends[2];
  if (::pipe2(signal_ends, O_CLOEXEC) == 0) {
    signal_pipe_write = signal_ends[1];
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
  } else {
    signal_ends[0] = signal_ends[1] = -1;
  }
  std::thread signal_thread([&loop, fd = signal_ends[0]] {
    if (fd < 0) return;
    char byte = 0;
    for (;;) {
      ssize_t n = ::read(fd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n == 1 && byte == 1) loop.post(StopEvent{false});
      return;  // byte 0: the loop is done
    }
  });
  auto end_signal_thread = [&] {
    if (signal_ends[1] >= 0) {
      const char done = 0;
      ssize_t ignored = ::write(signal_ends[1], &done, 1);
      (void)ignored;
    }
    signal_thread.join();
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
    signal_pipe_write = -1;
    if (signal_ends[0] >= 0) ::close(signal_ends[0]);
    if (signal_ends[1] >= 0) ::close(signal_ends[1]);
  };

  auto watch = std::make_unique<BrowserWatch>(std::move(*child), loop);
  auto devtools = std::make_unique<DevToolsPipe>(to_browser[1], from_browser[0]);

  auto shut_down = [&](bool browser_gone) {
    if (!browser_gone) {
      (void)devtools->call("Browser.close", json::object(), "", 3s);
      if (!watch->wait_exit(5s)) {
        watch->request_kill();
        watch->wait_exit(5s);
      }
    }
    devtools.reset();
    watch.reset();
    stop_server();
    end_signal_thread();
  };

  const std::string page_url = guard.origin + "/";
  auto opened = open_window_page(*devtools, guard.origin, page_url,
                                 bridge_script(guard.origin, key, config.window.title), loop);
  if (!opened) {
    std::optional<int> status = watch->status();
    shut_down(status.has_value());
    return ledvik::fail("The window could not be opened: " + opened.error());
  }

  // The window thread: deliver calls until the window closes.
  CommandGate gate(config.permissions, config.capability, config.window.label);
  ShellCommandHandler dialogs;
  if (registrations.dialog_plugin) {
    dialogs = [](CommandCall& call) {
      spawn_blocking(
          [call] {
            auto answer = run_dialog_command(call.name, call.args_json);
            if (answer) call.responder.resolve(std::move(*answer));
            else call.responder.reject_text(answer.error());
          },
          [responder = call.responder] { responder.reject_text(step_stopped_message); });
    };
  }
  CommandBridge bridge(std::move(gate), std::move(registrations.command_handler), std::move(dialogs));
  for (;;) {
    LoopEvent event = loop.next();
    if (auto* call = std::get_if<CallEvent>(&event)) {
      bridge.invoke(std::move(call->name), std::move(call->args_json), std::move(call->deliver));
      continue;
    }
    shut_down(std::get<StopEvent>(event).browser_gone);
    return 0;
  }
}

}  // namespace ledvik::platform
