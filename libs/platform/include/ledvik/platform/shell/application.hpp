#pragma once
// The desktop shell: one program, one window.
//
// run_application serves the program's embedded page on a loopback address
// under its own origin and opens one app window for it in Chromium. The page
// reaches the native core only through the command bridge (command_bridge.hpp):
//
// - The browser is started with a private debugging pipe (never a port). Over
//   it the shell injects, before the page's own scripts run, a script that
//   defines `window.__LEDVIK__.invoke` only on the window's own origin. That
//   function holds a per-run 256-bit random key; the key is never on a
//   command line, in the environment or in a file.
// - The browser opens the page itself as its app window; the server holds
//   the page's requests until the script is registered, so the document is
//   created with the bridge.
// - The server answers a command request only when it carries that key
//   (exactly), its one Host is exactly the window's "127.0.0.1:<port>" and its
//   one Origin the window's origin. Anything else is refused (403) from the
//   headers, before any body byte is read and before dispatch.
// - A call's body is JSON {name, args}, or raw bytes (Content-Type
//   application/octet-stream, the command's name in X-Ledvik-Command) which
//   reach the command as CommandCall::body.
// - A bytes call may carry named arguments beside its bytes: the page marks
//   the argument the bytes are the value of (ui/shared's bytesArguments),
//   and the bytes go raw, followed by the other arguments as a JSON object
//   whose length and the marked argument's name stand in X-Ledvik-Args
//   (bytes_arguments_header). The command gets the arguments as args_json
//   and the bytes as CommandCall::body, never a list of numbers.
// - An answer that carries raw bytes (Responder::resolve_with_bytes) reaches
//   the page as a JSON trailer, {"value":…,"runs":[[place,length],…]},
//   whose length the content type names ("application/x-ledvik-bytes;
//   trailer=<n>"), followed by the bytes; the page's value has each run as
//   a Uint8Array at its place.
// - An answer reaches the page as JSON {ok, value} or {ok, error}; a
//   successful one longer than the window's `whole_answer_limit` comes in
//   pieces, and the page's script builds its value from them
//   (answer_pieces.hpp).
// - Closing the window ends the browser and run_application returns 0.
//
// Settings: LEDVIK_BROWSER names the browser (else chromium, chromium-browser,
// google-chrome or google-chrome-stable on PATH); LEDVIK_BROWSER_HEADLESS=1
// runs it headless (tests). Without a display and without headless mode the
// shell refuses to start and says how to reach the window.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/assets/asset_table.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::platform {

struct WindowConfig {
  std::string label = "main";
  std::string title;
  std::string page = "index.html";
  int width = 800;   // restored size, logical pixels
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool maximized = false;
};

// How a page request that names no asset is answered: Exact gives 404;
// PageFallback tries the path with ".html", then "<path>/index.html", and
// finally answers with the window's page (the request path is
// percent-decoded and loses a trailing "/" first in both cases).
enum class PageLookup { Exact, PageFallback };

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;    // e.g. "com.ledvik.papersuite.ledgertidy"
  std::string package_name;  // e.g. "ledvik-ledger-tidy"; names the program's data folder
  WindowConfig window;
  std::string content_security_policy;
  const AssetTable* assets = nullptr;
  std::vector<Permission> permissions;  // the program's manifest
  Capability capability;                // what the window's pages may call
  std::vector<std::string> bundle_icons;
  PageLookup page_lookup = PageLookup::Exact;
  // CSP hash sources ('sha256-...') of the page's scripts, added to the
  // script-src of every HTML answer.
  std::vector<std::string> script_hashes;
  // More browser arguments for the web view, one string as the program
  // declares it (e.g. "--disable-features=A,B"); a --disable-features list
  // joins the shell's own.
  std::string extra_browser_arguments;
  // The longest answer sent to the page as one text; a longer one travels in
  // pieces no longer than this, nor than answer_plan_piece_limit
  // (answer_pieces.hpp).
  std::size_t whole_answer_limit = platform::whole_answer_limit;
};

// One answer to a page file request (a GET of `target`, query included).
struct PageFileAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
  std::string content_security_policy;
};
[[nodiscard]] PageFileAnswer answer_page_file(const AppConfig& config, std::string_view target);

// `policy` with `sources` added to its script-src directive (one is made
// when it has none).
[[nodiscard]] std::string policy_with_script_sources(std::string_view policy,
                                                     std::span<const std::string> sources);

struct ShellRegistrations {
  bool dialog_plugin = false;  // serve plugin:dialog|open, save, message, ask, confirm
  // Serve plugin:shell|open (http, https, mailto and tel addresses), and send
  // the page's target="_blank" links of those schemes to it.
  bool shell_plugin = false;
  CommandHandler command_handler;
  // The commands whose calls the handler reads with their kept lists of
  // bytes (CommandBridge); a long call of any other, or of every command
  // when none is given, is read as it came and handed over whole.
  std::function<bool(std::string_view)> reads_kept_lists;
};

// Why the window cannot be shown at all in this session (no display, and no
// headless run asked for), or nothing when it can. The reason says how to
// start the program so that it can.
[[nodiscard]] std::optional<std::string> window_unavailable_reason(const AppConfig& config);

// Runs the window until it is closed (0), or gives the reason the shell could
// not start it (no display, no browser, no port, no profile folder).
ledvik::Result<int> run_application(const AppConfig& config, ShellRegistrations registrations);

// ---- Start-up helpers -------------------------------------------------------

inline constexpr std::size_t config_thread_stack_size = 8 * 1024 * 1024;

enum class ConfigThreadFailure { NotStarted, Failed };
struct ConfigThreadError {
  ConfigThreadFailure kind;
  std::string message;  // the system's reason, or what the failure said
};

// Runs `build` on a new thread with an 8 MiB stack, named `thread_name`, and
// waits for it. A build that throws gives Failed.
ledvik::Result<AppConfig, ConfigThreadError> build_config_on_large_stack(
    const std::function<AppConfig()>& build, const std::string& thread_name);

// The preferred loopback port of a program's window slot: stable across runs
// (the page's local storage is kept per origin), spread by identifier.
[[nodiscard]] int preferred_port(std::string_view identifier, int slot);

// The port a window is served on when it is free (another one when it is
// taken): the one `named` gives, when it is a port number from 1 to 65535
// in plain digits (LEDVIK_WINDOW_PORT, for a run that must find a window's
// origin again, as a test of the browser's kept store does), else the
// preferred port of the slot.
[[nodiscard]] int first_window_port(std::string_view identifier, int slot, std::optional<std::string_view> named);

// The browser's argument vector for a window.
struct BrowserLaunch {
  std::string page_url;  // opened as the app window's page
  std::string profile_folder;
  int width = 800, height = 600;
  bool maximized = false;
  bool headless = false;
  bool as_root = false;
  std::string extra_arguments;  // AppConfig::extra_browser_arguments
};
[[nodiscard]] std::vector<std::string> browser_arguments(const BrowserLaunch& launch);

// The page script injected before the page's own; see the header comment.
[[nodiscard]] std::string bridge_script(std::string_view origin, std::string_view key_hex,
                                        std::string_view title);

// What the page script adds for the plug-ins: window.alert as a message box
// (not awaited) and window.confirm as a promise of the question's answer
// (dialog plug-in); target="_blank" links to http, https, mailto and tel
// addresses opened by plugin:shell|open instead of in the window (shell
// plug-in).
struct BridgePlugins {
  bool dialog = false;
  bool shell = false;
};
[[nodiscard]] std::string bridge_script(std::string_view origin, std::string_view key_hex,
                                        std::string_view title, BridgePlugins plugins);

// The schemes plugin:shell|open opens.
inline constexpr std::string_view shell_open_schemes[] = {"http", "https", "mailto", "tel"};
// Serves plugin:shell|open {path}: the address with the desktop's handler.
[[nodiscard]] ledvik::Result<std::string> run_shell_open_command(std::string_view args_json);

// Whether a command request may be dispatched: exact Host, exact Origin and
// the key (compared in constant time).
struct RequestGuard {
  std::string host;    // "127.0.0.1:<port>"
  std::string origin;  // "http://127.0.0.1:<port>"
  std::string key;
};
enum class GuardVerdict { Allowed, WrongHost, WrongOrigin, WrongKey };
[[nodiscard]] GuardVerdict check_command_request(const RequestGuard& guard, std::string_view host,
                                                 std::string_view origin, std::string_view key);

// A command request's body, {name, args}: the name, and the arguments as the
// exact text of the `args` member ("{}" when absent). The body is checked by
// the core strict scan, which builds no value: a repeated member name
// anywhere, text that is not JSON or nesting beyond the reader's limit
// refuses the request in the strict reader's words.
// The body is read once: the same pass that checks it finds the arguments'
// members, handed on in `checked_args` (null when the body has no `args`).
struct CommandRequest {
  std::string name;
  std::string args_json;
  std::shared_ptr<const CheckedArguments> checked_args = nullptr;
};
ledvik::Result<CommandRequest> parse_command_request(std::string_view body);
// The same reading of a body the caller gives up: the arguments' text is
// made in the body's own buffer rather than copied out of it.
ledvik::Result<CommandRequest> parse_command_request_in_place(std::string&& body);
// The same for a body whose plain lists of bytes were read as it arrived
// (ListPreReader): the verdict, the refusal and the arguments are those of
// the body as received; the lists' bytes go with the checked arguments.
ledvik::Result<CommandRequest> parse_command_request_in_place(std::string&& body, std::vector<KeptByteList> lists);

// The header of a bytes call sent with named arguments:
//   X-Ledvik-Args: <length> <name>
// the payload's last <length> bytes are the other arguments, a JSON object,
// and <name> (percent-encoded) the argument the bytes before them stand for.
inline constexpr std::string_view bytes_arguments_header = "x-ledvik-args";
// The most the arguments beside a call's bytes may take: room for a document
// sent as text beside a workbook (a journal sample's packet beside its
// evidence workbook).
inline constexpr std::size_t bytes_arguments_limit = std::size_t{64} << 20;
inline constexpr std::string_view bytes_answer_type = "application/x-ledvik-bytes";

struct BytesArguments {
  std::string args_json;
  std::string key;
};
// Takes the arguments off the end of a bytes call's payload (`body` keeps
// its bytes, in place, never copied), or refuses the call in words the page
// shows: a malformed header, a length past the payload or the limit,
// arguments that are not a strict JSON object.
ledvik::Result<BytesArguments> split_bytes_arguments(std::string& body, std::string_view header);

// The page's reply to a command's answer: {"ok":true,"value":…} or
// {"ok":false,"error":…} around the answer's own text. An answer that is not
// strict JSON (512 levels at most) becomes the error "The program gave an
// answer that is not JSON." instead. A successful answer its writer vouched
// for (BridgeAnswer::vouch) is sent as it stands, unread.
[[nodiscard]] std::string answer_envelope(BridgeAnswer answer);

}  // namespace ledvik::platform
