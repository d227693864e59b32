#include "ledvik/platform/shell/application.hpp"

#include "ledvik/platform/random/random_bytes.hpp"

#include <sys/socket.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/platform/desktop/open_with_desktop.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "shell/devtools_pipe.hpp"
#include "shell/upload_parts.hpp"
#include "ledvik/platform/shell/page_store.hpp"
#include "ledvik/platform/shell/loopback_server.hpp"

namespace ledvik::platform {

namespace {

using json::Value;
using namespace std::chrono_literals;

constexpr int window_slots = 16;
constexpr std::string_view invoke_path = command_path;
constexpr std::string_view key_header = "X-Ledvik-Key";
constexpr std::string_view command_header = "X-Ledvik-Command";
constexpr std::string_view bytes_type = bytes_content_type;
// Request texts longer than this (in UTF-16 code units) are sent as a Blob.
constexpr std::size_t streamed_text_length = std::size_t{8} << 20;
// A byte payload longer than this goes in parts of this length; where the
// page's collector is offered it runs after this many bytes of parts.
constexpr std::size_t payload_part_size = std::size_t{16} << 20;
constexpr std::size_t payload_collect_every = std::size_t{64} << 20;
constexpr std::string_view part_blob_type = "application/x-ledvik-part";

std::string errno_text(int e) { return std::strerror(e); }

// ---- The event loop of the window thread ----------------------------------

// One command request as the server received it; the window thread reads it.
struct CallEvent {
  std::string body;
  std::optional<std::string> bytes_command;  // set for a bytes payload: the command's name
  HttpReply reply;
  std::vector<KeptByteList> lists = {};  // read from the body as it arrived
  std::optional<BytesArguments> bytes_arguments = {};  // named arguments beside a bytes payload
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
  std::array<std::uint8_t, 32> bytes{};
  if (auto filled = ledvik::platform::fill_random_bytes(bytes); !filled) {
    return ledvik::fail("no random bytes for the window key: " + filled.error());
  }
  return ledvik::platform::lower_hex(bytes);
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

std::string member_text(const Value& v, std::string_view name) {
  const Value* m = v.find(name);
  return m && m->is_text() ? *m->as_text() : std::string();
}

// Finds the window's page, gives it the bridge script before any document
// script runs, and then lets the server answer the page's own requests (held
// until now). The browser opened the page itself as its app window.
ledvik::Result<void> open_window_page(DevToolsPipe& devtools, const std::string& origin,
                                      const std::string& script, EventQueue& loop,
                                      const std::function<void()>& release_page) {
  LEDVIK_TRY(Value discover, devtools.call("Target.setDiscoverTargets",
                                           json::Object{{"discover", true}}));
  (void)discover;
  std::string target_id;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (target_id.empty()) {
    LEDVIK_TRY(Value targets, devtools.call("Target.getTargets", json::Object{}));
    if (const Value* infos = targets.find("targetInfos"); infos && infos->is_array()) {
      for (const Value& t : *infos->as_array()) {
        if (member_text(t, "type") == "page") {
          target_id = member_text(t, "targetId");
          break;
        }
      }
    }
    if (!target_id.empty()) break;
    if (std::chrono::steady_clock::now() > deadline) {
      return ledvik::fail("The browser opened no window.");
    }
    std::this_thread::sleep_for(20ms);
  }
  LEDVIK_TRY(Value attached,
             devtools.call("Target.attachToTarget",
                           json::Object{{"targetId", target_id}, {"flatten", true}}));
  const std::string session = member_text(attached, "sessionId");
  if (session.empty()) return ledvik::fail("The browser did not attach to the window.");

  // The window is closed when its page target goes away.
  devtools.on_event([&loop, target_id, session](const Value& message) {
    const std::string method = member_text(message, "method");
    const Value* params = message.find("params");
    if (params == nullptr) return;
    if ((method == "Target.targetDestroyed" && member_text(*params, "targetId") == target_id) ||
        (method == "Target.detachedFromTarget" && member_text(*params, "sessionId") == session)) {
      loop.post(StopEvent{false});
    }
  });

  LEDVIK_TRY(Value enabled, devtools.call("Page.enable", json::Object{}, session));
  (void)enabled;
  LEDVIK_TRY(Value added, devtools.call("Page.addScriptToEvaluateOnNewDocument",
                                        json::Object{{"source", script}}, session));
  (void)added;
  release_page();

  // The page's document was held by the server until now, so it is created
  // with the bridge. Should it have been committed before (a browser that
  // created it early), load it once more: the same URL, the same app window.
  const std::string probe =
      "(document.readyState !== 'loading' && window.location.origin === " + json_quote(origin) +
      ") ? (window.__LEDVIK__ ? 'bridge' : 'none') : 'loading'";
  const auto load_deadline = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    LEDVIK_TRY(Value evaluated,
               devtools.call("Runtime.evaluate",
                             json::Object{{"expression", probe}, {"returnByValue", true}}, session));
    std::string state;
    if (const Value* result = evaluated.find("result")) state = member_text(*result, "value");
    if (state == "bridge") return ledvik::ok();
    if (state == "none") {
      LEDVIK_TRY(Value reloaded, devtools.call("Page.reload", json::Object{}, session));
      (void)reloaded;
      return ledvik::ok();
    }
    if (std::chrono::steady_clock::now() > load_deadline) {
      return ledvik::fail("The window did not load its page.");
    }
    std::this_thread::sleep_for(20ms);
  }
}

// "%2F" and the like decoded; nullopt for a malformed escape.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex(text[i + 1]);
    const int lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// Reads one received call and hands it to the bridge; its answer goes back
// to the page as {ok, value} or {ok, error}.
template <typename Headers>
void dispatch_call(const CommandBridge& bridge, CallEvent call, const Headers& with_common_headers,
                   std::size_t whole_answer_limit) {
  auto deliver = [reply = call.reply, with_common_headers, whole_answer_limit](BridgeAnswer a) {
    AnswerBody answer = answer_body(std::move(a), whole_answer_limit);
    HttpResponse r;
    r.content_type = std::move(answer.content_type);
    r.lead = std::move(answer.lead);
    r.body = std::move(answer.body);
    if (answer.rest) {
      // The rest of the body written as the page takes it, about a few
      // megabytes at a time.
      r.rest_size = answer.rest->size();
      r.rest = [rest = std::move(answer.rest)](std::string& piece) {
        try {
          return rest->next(piece, answer_piece_bytes);
        } catch (...) {
          return false;  // out of memory while writing: the answer is cut, never sent as a success
        }
      };
    }
    reply(with_common_headers(std::move(r)));
  };
  if (call.bytes_command) {
    auto body = std::make_shared<const std::string>(std::move(call.body));
    if (call.bytes_arguments) {
      bridge.invoke_with_bytes(std::move(*call.bytes_command), std::move(call.bytes_arguments->args_json),
                               std::move(call.bytes_arguments->key), std::move(body), std::move(deliver));
      return;
    }
    bridge.invoke(std::move(*call.bytes_command), "{}", std::move(body), std::move(deliver));
    return;
  }
  auto request = parse_command_request_in_place(std::move(call.body), std::move(call.lists));
  if (!request) {
    HttpResponse r;
    r.status = 400;
    r.body = request.error();
    call.reply(with_common_headers(std::move(r)));
    return;
  }
  bridge.invoke_checked(std::move(request->name), std::move(request->args_json),
                        std::move(request->checked_args), std::move(deliver));
}

}  // namespace

// ---- Pure pieces -------------------------------------------------------------

namespace {

// Checked as the page will read it, without building the answer's value;
// a successful answer whose writer vouched for its very text was written so
// (at most 127 levels, no repeated name) and is not read again.
bool answer_is_json(BridgeAnswer& answer) {
  if (answer.ok && answer.vouch.covers(answer.json)) return true;
  if (json::scan_strict_json(answer.json, json::ReadOptions{512})) return true;
  answer = {false, json_quote("The program gave an answer that is not JSON.")};
  return false;
}

std::string envelope_of_checked(BridgeAnswer answer) {
  // The answer's own buffer becomes the body: an answer of hundreds of
  // megabytes is moved along within it, never copied into a second one, when
  // the buffer has room for the envelope (a writer's growth leaves room);
  // otherwise it is copied once, into a body sized once.
  const std::string_view head = answer.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
  std::string body = std::move(answer.json);
  if (body.capacity() - body.size() < head.size() + 1) {
    std::string sized;
    sized.reserve(head.size() + body.size() + 1);
    sized += head;
    sized += body;
    sized += '}';
    return sized;
  }
  body.insert(0, head);
  body += '}';
  return body;
}

}  // namespace

namespace {

// Whether `place` is a JSON list of member names and list indexes.
bool is_run_place(std::string_view place) {
  auto value = json::read_strict_json_value(place);
  if (!value || !value->is_array()) return false;
  for (const Value& step : *value->as_array()) {
    if (step.as_text() == nullptr && step.as_unsigned() == nullptr) return false;
  }
  return true;
}

// The trailer leads, then the bytes, moved along in their own buffer.
AnswerBody bytes_answer_body(BridgeAnswer answer) {
  std::size_t total = 0;
  bool places = true;
  for (const ByteRun& run : answer.runs) {
    total += run.length;
    places = places && is_run_place(run.place);
  }
  if (!answer_is_json(answer) || !places || total != answer.bytes.size()) {
    BridgeAnswer refused{false, json_quote("The program gave an answer that is not JSON.")};
    return {"application/json", {}, envelope_of_checked(std::move(refused)), {}};
  }
  std::string trailer = R"({"value":)";
  trailer += answer.json;
  trailer += R"(,"runs":[)";
  for (std::size_t i = 0; i < answer.runs.size(); ++i) {
    if (i > 0) trailer += ',';
    trailer += '[';
    trailer += answer.runs[i].place;
    trailer += ',';
    trailer += std::to_string(answer.runs[i].length);
    trailer += ']';
  }
  trailer += "]}";
  std::string type = std::string(bytes_answer_type) + "; trailer=" + std::to_string(trailer.size());
  return {std::move(type), std::move(trailer), std::move(answer.bytes), {}};
}

}  // namespace

Result<BytesArguments> split_bytes_arguments(std::string& body, std::string_view header) {
  const auto malformed = [] { return ledvik::fail(std::string("A bytes call names its arguments' length and name.")); };
  const std::size_t space = header.find(' ');
  if (space == std::string_view::npos || space == 0) return malformed();
  std::size_t length = 0;
  const std::string_view digits = header.substr(0, space);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  if (error != std::errc() || end != digits.data() + digits.size() || (digits.size() > 1 && digits.front() == '0')) {
    return malformed();
  }
  auto key = percent_decoded(header.substr(space + 1));
  if (!key || key->empty()) return malformed();
  if (length > bytes_arguments_limit || length > body.size()) {
    return ledvik::fail(std::string("A bytes call's arguments are longer than its payload allows."));
  }
  std::string args(body, body.size() - length);
  const std::size_t first = args.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || args[first] != '{' || !json::scan_strict_json(args, json::ReadOptions{512})) {
    return ledvik::fail(std::string("A bytes call's arguments are not a JSON object."));
  }
  body.resize(body.size() - length);
  return BytesArguments{std::move(args), std::move(*key)};
}

std::string answer_envelope(BridgeAnswer answer) {
  if (answer.writing) write_answer_whole(answer);
  answer_is_json(answer);
  return envelope_of_checked(std::move(answer));
}

AnswerBody answer_body(BridgeAnswer answer, std::size_t whole_limit) {
  const std::size_t piece_limit = std::min(whole_limit, answer_plan_piece_limit);
  if (answer.writing && answer.ok && answer.writing->size() > whole_limit) {
    // Written as it is sent: the plan from the writer's outline, the text
    // after it, piece by piece.
    PiecePlanFeed feed(piece_limit);
    answer.writing->outline(feed);
    std::string plan = feed.plan();
    plan += '\n';
    return {std::string(pieced_answer_type), std::move(plan), {}, std::move(answer.writing)};
  }
  if (answer.writing) write_answer_whole(answer);
  if (answer.ok && !answer.runs.empty()) return bytes_answer_body(std::move(answer));
  if (!answer_is_json(answer) || !answer.ok || answer.json.size() <= whole_limit) {
    return {"application/json", {}, envelope_of_checked(std::move(answer)), {}};
  }
  std::string plan = answer_piece_plan(answer.json, piece_limit);
  plan += '\n';
  return {std::string(pieced_answer_type), std::move(plan), std::move(answer.json), {}};
}

int preferred_port(std::string_view identifier, int slot) {
  std::uint32_t hash = 2166136261u;
  for (char c : identifier) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return 20000 + static_cast<int>(hash % 2500u) * window_slots + (slot % window_slots);
}

int first_window_port(std::string_view identifier, int slot, std::optional<std::string_view> named) {
  if (named && !named->empty() && named->size() <= 5) {
    int port = 0;
    bool digits = true;
    for (char c : *named) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      port = port * 10 + (c - '0');
    }
    if (digits && port >= 1 && port <= 65535) return port;
  }
  return preferred_port(identifier, slot);
}

std::vector<std::string> browser_arguments(const BrowserLaunch& launch) {
  std::vector<std::string> args = {
      "--app=" + launch.page_url,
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
  // The program's own arguments, split at blanks; a --disable-features list
  // joins the shell's (Chromium reads only one such switch).
  constexpr std::string_view disable = "--disable-features=";
  for (std::size_t at = 0; at < launch.extra_arguments.size();) {
    const std::size_t end = std::min(launch.extra_arguments.find(' ', at), launch.extra_arguments.size());
    const std::string_view arg = std::string_view(launch.extra_arguments).substr(at, end - at);
    at = end + 1;
    if (arg.empty()) continue;
    if (arg.starts_with(disable)) {
      for (std::string& a : args) {
        if (a.starts_with(disable)) a += "," + std::string(arg.substr(disable.size()));
      }
    } else {
      args.emplace_back(arg);
    }
  }
  if (launch.maximized) args.emplace_back("--start-maximized");
  if (launch.headless) args.emplace_back("--headless=new");
  if (launch.as_root) {
    // Chromium runs as root only without its sandbox; --test-type keeps it
    // from showing the user a warning bar about that flag.
    args.emplace_back("--no-sandbox");
    args.emplace_back("--test-type");
  }
  return args;
}

std::string bridge_script(std::string_view origin, std::string_view key_hex,
                          std::string_view title) {
  return bridge_script(origin, key_hex, title, BridgePlugins{});
}

std::string bridge_script(std::string_view origin, std::string_view key_hex,
                          std::string_view title, BridgePlugins plugins) {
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
  // A refusal of the server itself (too large, malformed) is plain text.
  // An answer too long to read as one text comes in pieces (answer_pieces.hpp):
  // its value is built from its plan, no piece read as a text longer than the
  // window's limit. It is built as the body arrives: a piece's bytes are
  // copied as they come, a read at a time, into one buffer the answer keeps
  // for all its pieces, between the brackets its run needs, and each read is
  // let go once copied past; the piece is decoded whole once all in, as one
  // text, and parsed. So the page never holds the whole body (hundreds of
  // megabytes) beside the value built from it, and a piece leaves behind
  // only its one text, never a copy of its bytes or a text joined again. The
  // steps of the build that wait for bytes are a generator's: the build
  // stops where a piece is not all in yet and goes on after the next read.
  // The whole body is read to its end, so that a connection that fails
  // before it still fails the call.
  s += "  const pieced = async (response) => {\n";
  s += "    const reader = response.body.getReader();\n";
  s += "    const decoder = new TextDecoder();\n";
  s += "    const held = [];\n";
  s += "    let next = 0;\n";
  s += "    let first = 0;\n";
  s += "    let received = 0;\n";
  s += "    let ended = false;\n";
  s += "    const more = async () => {\n";
  s += "      const { done, value } = await reader.read();\n";
  s += "      if (done) ended = true;\n";
  s += "      else if (value.length > 0) { held.push(value); received += value.length; }\n";
  s += "    };\n";
  s += "    const views = (from, to) => {\n";
  s += "      while (next < held.length && first + held[next].length <= from) { first += held[next].length; held[next++] = null; }\n";
  s += "      if (next > 64 && next * 2 > held.length) { held.splice(0, next); next = 0; }\n";
  s += "      to = Math.min(to, received);\n";
  s += "      const out = [];\n";
  s += "      for (let i = next, start = first; i < held.length && start < to; start += held[i].length, i++) {\n";
  s += "        out.push(held[i].subarray(Math.max(from - start, 0), Math.min(to - start, held[i].length)));\n";
  s += "      }\n";
  s += "      return out;\n";
  s += "    };\n";
  s += "    let into = new Uint8Array(0);\n";
  s += "    let filled = 0;\n";
  s += "    const open = (length, bracket) => {\n";
  s += "      if (into.length < length) into = new Uint8Array(length);\n";
  s += "      filled = 0;\n";
  s += "      if (bracket !== '') into[filled++] = bracket.charCodeAt(0);\n";
  s += "    };\n";
  s += "    const copy = (from, to) => {\n";
  s += "      for (const view of views(from, to)) { into.set(view, filled); filled += view.length; }\n";
  s += "    };\n";
  s += "    const close = (bracket) => {\n";
  s += "      if (bracket !== '') into[filled++] = bracket.charCodeAt(0);\n";
  s += "      return decoder.decode(into.subarray(0, filled));\n";
  s += "    };\n";
  s += "    let cut = -1;\n";
  s += "    for (let scanned = 0; cut < 0; ) {\n";
  s += "      for (let i = next, start = first; i < held.length && cut < 0; start += held[i].length, i++) {\n";
  s += "        if (start + held[i].length <= scanned) continue;\n";
  s += "        const found = held[i].indexOf(10, Math.max(scanned - start, 0));\n";
  s += "        if (found >= 0) cut = start + found;\n";
  s += "      }\n";
  s += "      scanned = received;\n";
  s += "      if (cut < 0) { if (ended) break; await more(); }\n";
  s += "    }\n";
  s += "    const base = cut + 1;\n";
  s += "    function* text(at, end, opening, closing) {\n";
  s += "      open(end - at + 2, opening);\n";
  s += "      const to = base + end;\n";
  s += "      for (let from = base + at; ; ) {\n";
  s += "        const upto = Math.min(to, received);\n";
  s += "        if (upto > from) { copy(from, upto); from = upto; }\n";
  s += "        if (from >= to || ended) break;\n";
  s += "        yield;\n";
  s += "      }\n";
  s += "      return close(closing);\n";
  s += "    }\n";
  s += "    const put = (object, name, value) => Object.defineProperty(object, name, { value, writable: true, enumerable: true, configurable: true });\n";
  s += "    function* build(node) {\n";
  s += "      if (node[0] === 0) return JSON.parse(yield* text(node[1], node[2], '', ''));\n";
  s += "      if (node[0] === 1) {\n";
  s += "        const object = {};\n";
  s += "        for (const item of node[1]) {\n";
  s += "          if (item[0] === 1) { put(object, item[1], yield* build(item[2])); continue; }\n";
  s += "          const run = JSON.parse(yield* text(item[1], item[2], '{', '}'));\n";
  s += "          for (const name of Object.keys(run)) put(object, name, run[name]);\n";
  s += "        }\n";
  s += "        return object;\n";
  s += "      }\n";
  s += "      const list = [];\n";
  s += "      for (const item of node[1]) {\n";
  s += "        if (item[0] === 1) { list.push(yield* build(item[1])); continue; }\n";
  s += "        const run = JSON.parse(yield* text(item[1], item[2], '[', ']'));\n";
  s += "        for (let i = 0; i < run.length; i++) list.push(run[i]);\n";
  s += "      }\n";
  s += "      return list;\n";
  s += "    }\n";
  s += "    const line = cut < 0 ? received - 1 : cut;\n";
  s += "    open(Math.max(line, 0), '');\n";
  s += "    copy(0, line);\n";
  s += "    const steps = build(JSON.parse(close('')));\n";
  s += "    let step = steps.next();\n";
  s += "    while (!step.done) { await more(); step = steps.next(); }\n";
  s += "    while (!ended) { await more(); views(received, received); }\n";
  s += "    return step.value;\n";
  s += "  };\n";
  // An answer that carries raw bytes: a trailer naming the value and where
  // each run of the bytes stands in it, then the bytes. The runs are views
  // of the one buffer read, never copied.
  s += "  const bytesAnswer = async (response, type) => {\n";
  s += "    const named = /;\\s*trailer=(\\d+)/.exec(type);\n";
  s += "    const buffer = await response.arrayBuffer();\n";
  s += "    const length = named === null ? -1 : Number(named[1]);\n";
  s += "    if (length < 0 || length > buffer.byteLength) throw 'The program gave an answer that is not JSON.';\n";
  s += "    const trailer = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 0, length)));\n";
  s += "    let value = trailer.value;\n";
  s += "    let at = length;\n";
  s += "    for (const [place, size] of trailer.runs) {\n";
  s += "      const run = new Uint8Array(buffer, at, size);\n";
  s += "      at += size;\n";
  s += "      if (place.length === 0) { value = run; continue; }\n";
  s += "      let holder = value;\n";
  s += "      for (let i = 0; i + 1 < place.length; i++) holder = holder[place[i]];\n";
  s += "      holder[place[place.length - 1]] = run;\n";
  s += "    }\n";
  s += "    return value;\n";
  s += "  };\n";
  s += "  const answer = (response) => {\n";
  s += "    if (!response.ok) return response.text().then((text) => { throw text; });\n";
  s += "    const type = response.headers.get('Content-Type') || '';\n";
  s += "    if (type.startsWith(" + json_quote(std::string(bytes_answer_type) + ";") + ")) return bytesAnswer(response, type);\n";
  s += "    if (response.headers.get('Content-Type') === " + json_quote(pieced_answer_type) + ") return pieced(response);\n";
  s += "    return response.json().then((reply) => {\n";
  s += "      if (reply.ok) return reply.value;\n";
  s += "      throw reply.error;\n";
  s += "    });\n";
  s += "  };\n";
  // Byte arrays at the top of the arguments travel as lists of numbers, the
  // text JSON.stringify gives for Array.from of each, but written a chunk at
  // a time into a Blob: a large workbook never becomes one array or string.
  // A member may also be a non-empty list of byte arrays (a file made in
  // pieces): it travels as one list of all their bytes in order, so that the
  // pieces are never joined first. Each byte is written as the four bytes of
  // its comma and digits, taken from a table of the 256 values, into one
  // reused buffer at the place the previous number ended (the bytes past its
  // width are written over by the next); the Blob takes a copy. The list's
  // first number has no comma.
  s += "  const chunk = 1 << 20;\n";
  s += "  const words = new Uint32Array(256);\n";
  s += "  const widths = new Uint8Array(256);\n";
  s += "  for (let b = 0; b < 256; b++) {\n";
  s += "    const text = ',' + b;\n";
  s += "    let word = 0;\n";
  s += "    for (let k = 0; k < text.length; k++) word |= text.charCodeAt(k) << (8 * k);\n";
  s += "    words[b] = word;\n";
  s += "    widths[b] = text.length;\n";
  s += "  }\n";
  s += "  const digits = new DataView(new ArrayBuffer(chunk * 4));\n";
  s += "  const listed = (value, at, first) => {\n";
  s += "    const end = Math.min(value.length, at + chunk);\n";
  s += "    let n = 0;\n";
  s += "    for (let i = at; i < end; i++) {\n";
  s += "      const b = value[i];\n";
  s += "      digits.setUint32(n, words[b], true);\n";
  s += "      n += widths[b];\n";
  s += "    }\n";
  s += "    const from = first ? 1 : 0;\n";
  s += "    return new Blob([new DataView(digits.buffer, from, n - from)]);\n";
  s += "  };\n";
  s += "  const byteList = (value) => {\n";
  s += "    if (value instanceof Uint8Array) return [value];\n";
  s += "    if (!Array.isArray(value) || value.length === 0) return null;\n";
  s += "    return value.every((piece) => piece instanceof Uint8Array) ? value : null;\n";
  s += "  };\n";
  s += "  const request = (name, args) => {\n";
  s += "    const names = args !== null && typeof args === 'object' && !Array.isArray(args) ? Object.keys(args) : [];\n";
  s += "    if (!names.some((k) => byteList(args[k]) !== null)) return encode({ name, args });\n";
  s += "    const parts = ['{\"name\":' + encode(name) + ',\"args\":{'];\n";
  s += "    let comma = '';\n";
  s += "    for (const k of names) {\n";
  s += "      const value = args[k];\n";
  s += "      const pieces = byteList(value);\n";
  s += "      if (pieces !== null) {\n";
  s += "        parts.push(comma + encode(k) + ':[');\n";
  s += "        let first = true;\n";
  s += "        for (const piece of pieces) {\n";
  s += "          for (let at = 0; at < piece.length; at += chunk) {\n";
  s += "            parts.push(listed(piece, at, first));\n";
  s += "            first = false;\n";
  s += "          }\n";
  s += "        }\n";
  s += "        parts.push(']');\n";
  s += "      } else {\n";
  s += "        const text = encode(value);\n";
  s += "        if (text === undefined) continue;\n";
  s += "        parts.push(comma + encode(k) + ':' + text);\n";
  s += "      }\n";
  s += "      comma = ',';\n";
  s += "    }\n";
  s += "    parts.push('}}');\n";
  s += "    return new Blob(parts);\n";
  s += "  };\n";
  // A body past the window's limit is refused here, in the server's words,
  // before it is sent: the server would refuse it from its head anyway, and a
  // browser that is still sending may report only a failed fetch.
  s += "  const limit = " + std::to_string(command_body_limit) + ";\n";
  s += "  const tooLarge = " + json_quote(body_too_large_text()) + ";\n";
  s += "  const streamed = " + std::to_string(streamed_text_length) + ";\n";
  s += "  const sized = (body) => typeof body === 'string' ? (body.length * 3 <= limit ? 0 : new Blob([body]).size) : body.size;\n";
  // A byte payload is one array, a Blob, or a list of them (a file made in
  // pieces), sent as its bytes in order, never joined here. Chromium streams
  // a Blob body to the server; a typed array as the body itself is sent as
  // one message, about ten times slower for large payloads. A Blob's bytes
  // are copied into the browser process, though, and kept there until the
  // page's collector takes the Blob: a payload longer than one part goes in
  // parts (upload_parts.hpp), each a Blob of views of the pieces, so that the
  // browser never holds the whole; where the window offers the page its
  // collector, it is run every few parts so that the parts sent go. Each
  // Blob of a payload (its one part, or each of its parts) is typed with
  // where it begins, for a watcher of the page's Blobs; the server reads the
  // request's own headers, never the type.
  s += "  const partSize = " + std::to_string(payload_part_size) + ";\n";
  s += "  const collectEvery = " + std::to_string(payload_collect_every) + ";\n";
  s += "  const collect = typeof window.gc === 'function' ? window.gc : null;\n";
  s += "  const bytePieces = (args) => {\n";
  s += "    if (args instanceof Uint8Array || args instanceof Blob) return [args];\n";
  s += "    if (!Array.isArray(args) || args.length === 0) return null;\n";
  s += "    return args.every((piece) => piece instanceof Uint8Array || piece instanceof Blob) ? args : null;\n";
  s += "  };\n";
  s += "  const sizeOf = (piece) => (piece instanceof Blob ? piece.size : piece.length);\n";
  s += "  const sendBytes = async (name, pieces, argumentsHeader) => {\n";
  s += "    const total = pieces.reduce((n, piece) => n + sizeOf(piece), 0);\n";
  s += "    if (total > limit) throw tooLarge;\n";
  s += "    const headers = () => {\n";
  s += "      const made = { 'Content-Type': '" + std::string(bytes_type) + "', '" +
       std::string(key_header) + "': key, '" + std::string(command_header) +
       "': encodeURIComponent(String(name)) };\n";
  s += "      if (argumentsHeader !== undefined) made['" + std::string(bytes_arguments_header) + "'] = argumentsHeader;\n";
  s += "      return made;\n";
  s += "    };\n";
  s += "    if (total <= partSize) {\n";
  s += "      return post('" + std::string(invoke_path) + "', { method: 'POST', headers: headers(), body: new Blob(pieces, { type: '" + std::string(part_blob_type) + ";at=0' }) }).then(answer);\n";
  s += "    }\n";
  s += "    const upload = crypto.randomUUID();\n";
  s += "    let index = 0;\n";
  s += "    let within = 0;\n";
  s += "    let uncollected = 0;\n";
  s += "    for (let at = 0; ; ) {\n";
  s += "      const end = Math.min(total, at + partSize);\n";
  s += "      const views = [];\n";
  s += "      for (let need = end - at; need > 0; ) {\n";
  s += "        const piece = pieces[index];\n";
  s += "        const size = sizeOf(piece);\n";
  s += "        const take = Math.min(size - within, need);\n";
  s += "        if (take > 0) views.push(piece instanceof Blob ? piece.slice(within, within + take) : piece.subarray(within, within + take));\n";
  s += "        within += take;\n";
  s += "        need -= take;\n";
  s += "        if (within === size) { index += 1; within = 0; }\n";
  s += "      }\n";
  s += "      const sent = headers();\n";
  s += "      sent['" + std::string(upload_part_header) + "'] = upload + ' ' + at + ' ' + total;\n";
  s += "      const response = await post('" + std::string(invoke_path) + "', { method: 'POST', headers: sent, body: new Blob(views, { type: '" + std::string(part_blob_type) + ";at=' + at }) });\n";
  s += "      views.length = 0;\n";
  s += "      uncollected += end - at;\n";
  s += "      at = end;\n";
  s += "      if (at === total || response.status !== 204) return answer(response);\n";
  s += "      if (collect !== null && uncollected >= collectEvery) {\n";
  s += "        uncollected = 0;\n";
  s += "        collect();\n";
  s += "        await new Promise((resolve) => setTimeout(resolve, 0));\n";
  s += "      }\n";
  s += "    }\n";
  s += "  };\n";
  // Named arguments with one marked as raw bytes (ui/shared's
  // bytesArguments): the bytes go as a payload, the other arguments after
  // them as one JSON object, so the bytes are never a list of numbers.
  s += "  const bytesMark = Symbol.for('ledvik.bytesArgument');\n";
  s += "  const invoke = (name, args) => {\n";
  s += "    const pieces = bytePieces(args);\n";
  s += "    if (pieces !== null) return sendBytes(name, pieces);\n";
  s += "    const marked = args !== null && typeof args === 'object' ? args[bytesMark] : undefined;\n";
  s += "    if (typeof marked === 'string' && marked !== '') {\n";
  s += "      const raw = bytePieces(args[marked]);\n";
  s += "      if (raw === null) return Promise.reject('The argument ' + marked + ' of ' + String(name) + ' holds no bytes.');\n";
  s += "      const rest = {};\n";
  s += "      for (const k of Object.keys(args)) if (k !== marked) rest[k] = args[k];\n";
  s += "      const trailer = new TextEncoder().encode(encode(rest));\n";
  s += "      return sendBytes(name, [...raw, trailer], trailer.length + ' ' + encodeURIComponent(marked));\n";
  s += "    }\n";
  // A long request text goes as a Blob of it: the same UTF-8 bytes, but the
  // browser streams a Blob, where a text body is copied whole first and holds
  // the page up for a quarter of a second every 10 MB.
  s += "    let body = request(String(name), args === undefined ? {} : args);\n";
  s += "    if (typeof body === 'string' && body.length > streamed) body = new Blob([body]);\n";
  s += "    if (sized(body) > limit) return Promise.reject(tooLarge);\n";
  s += "    return post('" + std::string(invoke_path) + "', {\n";
  s += "      method: 'POST',\n";
  s += "      headers: { 'Content-Type': 'application/json', '" + std::string(key_header) +
       "': key },\n";
  s += "      body,\n";
  s += "    }).then(answer);\n";
  s += "  };\n";
  s += "  Object.defineProperty(window, '__LEDVIK__', {\n";
  s += "    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,\n";
  s += "  });\n";
  if (plugins.dialog) {
    s += "  window.alert = (message) => { invoke('" + std::string(dialog_message_command) +
         "', { message: String(message === undefined ? '' : message) }).catch(() => {}); };\n";
    s += "  window.confirm = (message) => invoke('" + std::string(dialog_confirm_command) +
         "', { message: String(message === undefined ? '' : message) });\n";
  }
  if (plugins.shell) {
    s += "  document.addEventListener('click', (event) => {\n";
    s += "    const link = event.target instanceof Element ? event.target.closest('a') : null;\n";
    s += "    if (!link || link.target !== '_blank') return;\n";
    s += "    const href = link.getAttribute('href') || '';\n";
    s += "    if (!/^(https?:\\/\\/|mailto:|tel:)/.test(href)) return;\n";
    s += "    event.preventDefault();\n";
    s += "    invoke('" + std::string(shell_open_command) + "', { path: href }).catch(() => {});\n";
    s += "  }, true);\n";
  }
  s += "  const setTitle = () => { document.title = title; };\n";
  s += "  window.addEventListener('DOMContentLoaded', setTitle);\n";
  s += "  window.addEventListener('load', setTitle);\n";
  s += "})();\n";
  return s;
}

ledvik::Result<std::string> run_shell_open_command(std::string_view args_json) {
  auto args = json::read_strict_json_value(args_json);
  if (!args) return ledvik::fail("shell arguments are not JSON: " + args.error());
  const json::Value* path = args->find("path");
  if (path == nullptr || path->as_text() == nullptr) return ledvik::fail("shell argument `path` must be text");
  LEDVIK_TRY_VOID(open_web_address(*path->as_text(), shell_open_schemes));
  return std::string("null");
}

HeadDecision judge_window_request(const RequestGuard& guard, const HttpHead& head) {
  auto refuse = [](int status, std::string text) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(text);
    return HeadDecision{std::move(r), 0};
  };
  auto host = head.single("host");
  if (!host || *host != guard.host) return refuse(403, "Forbidden");
  if (head.method == "GET") return {std::nullopt, 0};
  const bool to_store = head.target == page_store_path;
  if (head.method != "POST" || (head.target != command_path && !to_store)) {
    return refuse(405, "Method not allowed");
  }
  auto origin = head.single("origin");
  auto key = head.single(command_key_header);
  if (!origin || !key ||
      check_command_request(guard, *host, *origin, *key) != GuardVerdict::Allowed) {
    return refuse(403, "Forbidden");
  }
  return {std::nullopt, to_store ? page_store_request_limit : command_body_limit};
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

// ---- Page files ----------------------------------------------------------------

std::string policy_with_script_sources(std::string_view policy, std::span<const std::string> sources) {
  if (sources.empty()) return std::string(policy);
  std::string added;
  for (const auto& source : sources) added += " " + source;
  std::string out(policy);
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t start = out.find_first_not_of(" ", at);
    if (start == std::string::npos) break;
    std::size_t end = out.find(';', start);
    if (end == std::string::npos) end = out.size();
    std::string_view directive(out.data() + start, end - start);
    if (directive == "script-src" || directive.starts_with("script-src ")) {
      std::size_t last = end;
      while (last > start && out[last - 1] == ' ') --last;
      out.insert(last, added);
      return out;
    }
    at = end + 1;
  }
  if (!out.empty() && out.back() != ';' && out.find_last_not_of(" ") != std::string::npos) out += ";";
  if (!out.empty()) out += " ";
  out += "script-src" + added;
  return out;
}

PageFileAnswer answer_page_file(const AppConfig& config, std::string_view target) {
  const AssetTable& assets = config.assets ? *config.assets : empty_asset_table();
  const std::string page_key = "/" + config.window.page;
  PageFileAnswer answer;
  answer.content_security_policy = config.content_security_policy;
  auto refuse = [&](int status, std::string text) {
    answer.status = status;
    answer.content_type = "text/plain; charset=utf-8";
    answer.body = std::move(text);
    return answer;
  };

  std::string_view raw = target.substr(0, target.find_first_of("?#"));
  const AssetEntry* entry = nullptr;
  if (config.page_lookup == PageLookup::Exact) {
    entry = find_asset(assets, raw == "/" ? std::string_view(page_key) : raw);
  } else {
    std::optional<std::string> decoded = percent_decoded(raw);
    if (!decoded) return refuse(400, "Bad request path");
    std::string path = std::move(*decoded);
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty() || path == "/") path = page_key;
    if (path.front() != '/') path.insert(path.begin(), '/');
    entry = find_asset(assets, path);
    if (entry == nullptr) entry = find_asset(assets, path + ".html");
    if (entry == nullptr) entry = find_asset(assets, path + "/index.html");
    if (entry == nullptr) entry = find_asset(assets, page_key);
  }
  if (entry == nullptr) return refuse(404, "Not found");
  auto bytes = decompress_asset(assets, *entry);
  if (!bytes) return refuse(500, "Damaged asset");
  answer.content_type = std::string(entry->mime);
  answer.body = std::move(*bytes);
  if (entry->key.ends_with(".html")) {
    answer.content_security_policy =
        policy_with_script_sources(config.content_security_policy, config.script_hashes);
  }
  return answer;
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

std::optional<std::string> window_unavailable_reason(const AppConfig& config) {
  if (headless_requested() || display_present()) return std::nullopt;
  return "No display is available (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window of " +
         config.product_name +
         " cannot open. Start it in a desktop session, or under a virtual display with "
         "`xvfb-run -a " +
         own_executable_text() + "`.";
}

ledvik::Result<int> run_application(const AppConfig& config, ShellRegistrations registrations) {
  if (auto reason = window_unavailable_reason(config)) return ledvik::fail(std::move(*reason));
  const bool headless = headless_requested();
  LEDVIK_TRY(std::string browser, find_browser());
  LEDVIK_TRY(WindowSlot slot, take_window_slot(config));
  LEDVIK_TRY(std::string key, random_key_hex());

  EventQueue loop;
  const std::string csp = config.content_security_policy;

  // The page's requests are held until the bridge script is registered, so
  // the page's document is created with it.
  std::mutex page_mutex;
  bool page_released = false;
  std::vector<std::function<void()>> held_page_requests;
  auto release_page = [&] {
    std::vector<std::function<void()>> held;
    {
      std::lock_guard lock(page_mutex);
      page_released = true;
      held.swap(held_page_requests);
    }
    for (auto& answer : held) answer();
  };

  auto with_common_headers = [&csp](HttpResponse r) {
    r.headers.emplace_back("Content-Security-Policy", csp);
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    return r;
  };
  auto text_response = [&](int status, std::string text) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(text);
    return with_common_headers(std::move(r));
  };

  // Filled in once the port is known.
  RequestGuard guard;

  // Judged from the head alone, before any body byte is read.
  auto on_head = [&](const HttpHead& head) -> HeadDecision {
    HeadDecision decision = judge_window_request(guard, head);
    if (decision.refusal) decision.refusal = with_common_headers(std::move(*decision.refusal));
    return decision;
  };

  auto serve_asset = [&](const std::string& target, const HttpReply& reply) {
    PageFileAnswer answer = answer_page_file(config, target);
    HttpResponse r;
    r.status = answer.status;
    r.content_type = std::move(answer.content_type);
    r.body = std::move(answer.body);
    r.headers.emplace_back("Content-Security-Policy", std::move(answer.content_security_policy));
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    reply(std::move(r));
  };

  UploadParts upload_parts({.held = command_body_limit});
  // The page's storage, kept in the program's data folder beside its browser
  // profiles (page_store.hpp), answered here rather than on the window
  // thread, which waits for the page while the window opens; one request at
  // a time, so that the saves are kept in the order the page made them.
  const std::filesystem::path store_file = slot.profile.parent_path() / page_store_file_name;
  std::mutex store_mutex;
  auto on_request = [&](HttpHead head, std::string body, std::vector<KeptByteList> lists, HttpReply reply) {
    if (head.method == "POST" && head.target == page_store_path) {
      for (const KeptByteList& list : lists) write_back_list_text(body.data(), list);
      HttpResponse r;
      r.content_type = "application/json";
      {
        std::lock_guard lock(store_mutex);
        r.body = answer_page_store_request(store_file, body);
      }
      return reply(with_common_headers(std::move(r)));
    }
    if (head.method == "GET") {
      {
        std::lock_guard lock(page_mutex);
        if (!page_released) {
          held_page_requests.push_back(
              [&serve_asset, target = head.target, reply] { serve_asset(target, reply); });
          return;
        }
      }
      return serve_asset(head.target, reply);
    }
    std::optional<std::string> bytes_command;
    const auto type = head.single("content-type");
    if (type && *type == bytes_type) {
      auto named = head.single(command_name_header);
      auto name = named ? percent_decoded(*named) : std::nullopt;
      if (!name) return reply(text_response(400, "A bytes call names its command."));
      bytes_command = std::move(*name);
      const bool with_arguments = head.count(bytes_arguments_header) > 0;
      const auto arguments_header = head.single(bytes_arguments_header);
      if (with_arguments && !arguments_header) {
        return reply(text_response(400, "A bytes call names its arguments' length and name."));
      }
      // A bytes call's body is its bytes: none of it is a list.
      for (const KeptByteList& list : lists) write_back_list_text(body.data(), list);
      lists.clear();
      // A part of a payload sent in parts: the command runs once the last is in.
      if (head.count(upload_part_header) > 0) {
        const auto named_place = head.single(upload_part_header);
        const auto place = named_place ? read_part_place(*named_place) : std::nullopt;
        if (!place) return reply(text_response(400, "A part names its place in its payload."));
        auto taken = upload_parts.take(*bytes_command, *place, std::move(body), std::chrono::steady_clock::now());
        if (!taken) return reply(text_response(taken.error().status, std::move(taken.error().text)));
        if (!taken->has_value()) return reply(text_response(204, std::string()));
        body = std::move(**taken);
      }
      if (arguments_header) {
        auto split = split_bytes_arguments(body, *arguments_header);
        if (!split) return reply(text_response(400, std::move(split.error())));
        loop.post(CallEvent{std::move(body), std::move(bytes_command), std::move(reply), {}, std::move(*split)});
        return;
      }
    }
    loop.post(CallEvent{std::move(body), std::move(bytes_command), std::move(reply), std::move(lists)});
  };

  LoopbackServer server(ServerLimits{}, on_head, LoopbackServer::ListsRequestHandler(on_request),
                        registrations.reads_kept_lists ? registrations.reads_kept_lists
                                                       : [](std::string_view) { return false; });
  const std::optional<std::string> named_port = env_text("LEDVIK_WINDOW_PORT");
  LEDVIK_TRY(int port, server.listen(first_window_port(config.identifier, slot.slot, named_port)));
  guard = RequestGuard{"127.0.0.1:" + std::to_string(port),
                       "http://127.0.0.1:" + std::to_string(port), key};
  server.start();
  auto stop_server = [&] { server.stop(); };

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
  launch.page_url = guard.origin + "/";
  launch.extra_arguments = config.extra_browser_arguments;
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
      (void)devtools->call("Browser.close", json::Object{}, "", 3s);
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

  auto opened = open_window_page(*devtools, guard.origin,
                                 bridge_script(guard.origin, key, config.window.title,
                                               {registrations.dialog_plugin, registrations.shell_plugin}) +
                                     page_store_script(key),
                                 loop,
                                 release_page);
  if (!opened) {
    release_page();
    std::optional<int> status = watch->status();
    shut_down(status.has_value());
    return ledvik::fail("The window could not be opened: " + opened.error());
  }

  // The window thread: deliver calls until the window closes.
  CommandGate gate(config.permissions, config.capability, config.window.label);
  ShellCommandHandler dialogs;
  if (registrations.dialog_plugin || registrations.shell_plugin) {
    dialogs = [dialog = registrations.dialog_plugin, shell = registrations.shell_plugin](CommandCall& call) {
      const bool opens = call.name == shell_open_command;
      if (opens ? !shell : !dialog) {
        call.responder.reject_text(command_not_found_text(call.name));
        return;
      }
      if (call.bytes_payload()) {
        call.responder.reject_text(bytes_payload_text(call.name, opens ? "path" : "title"));
        return;
      }
      spawn_blocking(
          [call, opens] {
            auto answer = opens ? run_shell_open_command(call.args_json)
                                : run_dialog_command(call.name, call.args_json);
            if (answer) call.responder.resolve(std::move(*answer));
            else call.responder.reject_text(answer.error());
          },
          [responder = call.responder] { responder.reject_text(step_stopped_message); });
    };
  }
  CommandBridge bridge(std::move(gate), std::move(registrations.command_handler), std::move(dialogs),
                       registrations.reads_kept_lists);
  for (;;) {
    LoopEvent event = loop.next();
    if (auto* call = std::get_if<CallEvent>(&event)) {
      dispatch_call(bridge, std::move(*call), with_common_headers, config.whole_answer_limit);
      continue;
    }
    shut_down(std::get<StopEvent>(event).browser_gone);
    return 0;
  }
}

}  // namespace ledvik::platform
