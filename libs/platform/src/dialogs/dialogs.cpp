/*
 * Shows file, message and question dialogs by running zenity, or answers them from a script file
 * when an environment variable names one. Each dialog function looks for the script first:
 * scripted() logs the request as JSON and takes the next answer, while run_zenity() starts the
 * program and turns its exit status and output into a result. The position in each script is
 * process-wide state behind a mutex. run_dialog_command() sits on top: it checks JSON arguments,
 * fills the option structs, calls the same dialog functions and returns their result as JSON text.
 */
#include "ledvik/platform/dialogs/dialogs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::platform {

namespace {

using json::Value;

constexpr std::string_view script_variable = "LEDVIK_DIALOG_SCRIPT";
// 1 << 20 is 1048576; the script file and zenity's output are capped separately but at the same
// value.
constexpr std::uint64_t script_limit = 1 << 20;
constexpr std::uint64_t chooser_output_limit = 1 << 20;

// Compact text of a value; a text that is not UTF-8 (a path of raw bytes) is
// written with U+FFFD in place of each bad byte.
std::string dump(const Value& v) {
  auto text = json::to_compact_text(v);
  // A value the writer refuses becomes the text null, so callers have a string to log or return in
  // that case too.
  return text ? std::move(*text) : std::string("null");
}

// Titles, names and paths go through here before they enter a JSON value, because the writer needs
// valid UTF-8.
Value text_value(std::string_view t) { return Value(utf8_or_replacement(t)); }

Value filters_json(const std::vector<DialogFilter>& filters) {
  json::Array list;
  for (const DialogFilter& f : filters) {
    json::Array extensions;
    for (const std::string& e : f.extensions) extensions.push_back(text_value(e));
    list.push_back(json::Object{{"name", text_value(f.name)}, {"extensions", std::move(extensions)}});
  }
  return list;
}

// An absent path is written as null, so the key stays in the logged request.
Value path_or_null(const std::optional<std::filesystem::path>& p) {
  return p ? text_value(p->string()) : Value(nullptr);
}

// The word serves both as zenity's option name and as the level in the logged request, so changing
// one here changes both.
const char* kind_word(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning: return "warning";
    case MessageKind::Error: return "error";
    // Info leaves the switch for the shared return, which also covers a value outside the
    // enumerators.
    case MessageKind::Info: break;
  }
  return "info";
}

// zenity's filter form: "Workbooks | *.xlsx *.XLSX".
std::vector<std::string> filter_arguments(const std::vector<DialogFilter>& filters) {
  // One argument per filter, with the patterns inside it separated by spaces.
  std::vector<std::string> args;
  for (const DialogFilter& f : filters) {
    std::string spec = f.name + " |";
    for (const std::string& ext : f.extensions) {
      spec += " *." + ext;
      std::string upper = ext;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // The upper-case pattern is added when it differs: csv gives *.csv *.CSV, while CSV gives
      // *.CSV once.
      if (upper != ext) spec += " *." + upper;
    }
    args.push_back("--file-filter=" + spec);
  }
  return args;
}

// A start folder is handed over with a trailing slash so that zenity opens it
// instead of proposing its name.
std::string start_path(const std::filesystem::path& p) {
  std::string text = p.string();
  std::error_code ec;
  // An existing /tmp becomes /tmp/, and a path that already ends in a slash is left alone. A
  // missing path such as /no/such/start.xlsx is no directory and stays as it is; the error_code
  // keeps a failed lookup from throwing.
  if (std::filesystem::is_directory(p, ec) && !text.empty() && text.back() != '/') text += '/';
  return text;
}

// ---- The scripted answer source -------------------------------------------

std::mutex script_mutex;
// How many answers of each script file this process has used.
std::map<std::string, std::size_t> script_next;

void append_log_line(const std::string& script, const std::string& line) {
  const std::string log = script + ".log";
  // O_APPEND puts each write at the current end of the log. Mode 0600 applies when the file is
  // created and lets its owner alone read and write it.
  int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // Logging is best effort: a log that cannot be opened does not stop the dialog from being
  // answered.
  if (fd < 0) return;
  std::string text = line + "\n";
  const char* p = text.data();
  std::size_t left = text.size();
  // write() may take part of the text, so the loop moves on by the count it returned. An
  // interrupted call is repeated, and another error or a zero count ends the loop.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// Logs the request and, when `takes_answer`, gives the next scripted answer.
ledvik::Result<Value> scripted(const std::string& script, const std::string& request,
                              bool takes_answer) {
  // Held over both the logging and the choice of the answer, so that log lines and answers keep
  // the same order between threads, and script_next is not touched by two at once.
  std::lock_guard lock(script_mutex);
  // Logged before the script is read, so a request is recorded even when no answer can be given.
  append_log_line(script, request);
  if (!takes_answer) return Value(nullptr);
  // The file is read again for each answer, while the position is kept in memory. Answers appended
  // between calls are therefore found, but a rewritten file continues at the old position.
  auto text = read_regular_file(script, script_limit);
  if (!text) return ledvik::fail("The dialog script cannot be read: " + text.error().message);
  auto answers = json::read_strict_json_value(*text);
  if (!answers || !answers->is_array()) {
    return ledvik::fail("The dialog script is not a JSON array.");
  }
  const json::Array& list = *answers->as_array();
  // The first use of a script path inserts a zero, so its answers start at index 0. The key is the
  // path text as given.
  std::size_t& next = script_next[script];
  // With five answers the indexes 0 to 4 are valid; a sixth request finds next at 5 and fails.
  if (next >= list.size()) return ledvik::fail("The dialog script has no answer left.");
  // The answer counts as used here, before the caller has checked its type. One that is then
  // refused is not offered again.
  return list[next++];
}

std::optional<std::string> script_file() {
  auto value = env_text(script_variable);
  // A variable set to empty text counts as unset, and the real dialogs are shown.
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

// Gives the variable and value to set for a child program, or nothing when no script is active.
// The child gets a file of its own because positions are counted per process: sharing one file, it
// would start again at the first answer. With script /t/answers.json, the program /usr/bin/tool
// gets /t/answers.json.tool.
std::optional<std::pair<std::string, std::string>> child_dialog_script(std::string_view program) {
  auto script = script_file();
  if (!script) return std::nullopt;
  const std::string name = std::filesystem::path(std::string(program)).filename().string();
  return std::pair{std::string(script_variable), *script + "." + name};
}

namespace {

// ---- The desktop's chooser -------------------------------------------------

struct ChooserRun {
  std::optional<std::string> output;  // nullopt: the user cancelled
};

// There are three outcomes. Status 0 gives the output, which may be empty; status 1 gives no
// output, meaning cancelled; anything else is an error. Callers must tell empty output from absent
// output.
ledvik::Result<ChooserRun> run_zenity(std::vector<std::string> args) {
  ChildSpec spec;
  spec.program = "zenity";
  spec.args = std::move(args);
  spec.stdout_mode = ChildStdio::Pipe;
  spec.stderr_mode = ChildStdio::Null;
  auto child = start_child(spec);
  if (!child) return ledvik::fail("The dialog cannot be shown: " + child.error());
  // Read to the end before waiting: a child blocked on a full pipe would not exit, and the wait
  // would not return.
  auto output = read_until_end(child->stdout_fd(), chooser_output_limit);
  // The wait comes before the read result is checked, so the child is also waited for when reading
  // failed.
  auto status = child->wait_for(std::nullopt);
  if (!status) return ledvik::fail("The dialog cannot be shown: " + status.error());
  if (!output) return ledvik::fail("The dialog cannot be shown: " + output.error());
  // A missing exit code becomes -1, which falls through to the error below and is not taken for a
  // cancel.
  int code = status->value_or(-1);
  if (code == 1) return ChooserRun{std::nullopt};  // cancelled or closed
  if (code != 0) return ledvik::fail("The dialog cannot be shown (status " + std::to_string(code) + ").");
  // zenity ends its output with a newline that is not part of the path.
  std::string out = std::move(*output);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return ChooserRun{std::move(out)};
}

// Empty lines are skipped, so empty text gives an empty list. For "/x/1.csv\n/x/2.csv" (17
// characters) the first line ends at 8 and the second runs from 9 to 17; start then becomes 18,
// past the size, and the loop ends.
std::vector<std::filesystem::path> split_lines(const std::string& text) {
  std::vector<std::filesystem::path> paths;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) paths.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

// Accepts one text or a list of texts, and a single item of another type refuses the whole answer.
// Null is the caller's business: open_dialog treats it as a cancel before it comes here.
ledvik::Result<std::vector<std::filesystem::path>> answer_paths(const Value& answer) {
  std::vector<std::filesystem::path> paths;
  if (const std::string* one = answer.as_text()) {
    paths.emplace_back(*one);
    return paths;
  }
  if (const json::Array* list = answer.as_array()) {
    for (const Value& item : *list) {
      if (!item.is_text()) return ledvik::fail("A scripted dialog answer holds a non-text path.");
      paths.emplace_back(*item.as_text());
    }
    return paths;
  }
  return ledvik::fail("A scripted dialog answer must be null, a path or a list of paths.");
}

}  // namespace

// ---- Requests ------------------------------------------------------------------

std::vector<std::string> zenity_open_arguments(const OpenDialogOptions& options) {
  std::vector<std::string> args = {"--file-selection", "--title=" + options.title};
  if (options.multiple) {
    args.emplace_back("--multiple");
    // split_lines cuts the output at newlines, so the separator must be one; zenity would
    // otherwise join the paths with a vertical bar.
    args.emplace_back("--separator=\n");
  }
  if (options.directory) args.emplace_back("--directory");
  if (options.default_path) args.push_back("--filename=" + start_path(*options.default_path));
  // Filters select files and are left out when a folder is chosen.
  if (!options.directory) {
    for (std::string& f : filter_arguments(options.filters)) args.push_back(std::move(f));
  }
  return args;
}

// --confirm-overwrite makes zenity ask before an existing file is accepted, so save_dialog does no
// such check itself.
std::vector<std::string> zenity_save_arguments(const SaveDialogOptions& options) {
  std::vector<std::string> args = {"--file-selection", "--save", "--confirm-overwrite",
                                   "--title=" + options.title};
  if (options.default_path) args.push_back("--filename=" + start_path(*options.default_path));
  for (std::string& f : filter_arguments(options.filters)) args.push_back(std::move(f));
  return args;
}

// The kind becomes the first option: Warning gives --warning.
std::vector<std::string> zenity_message_arguments(const MessageDialogOptions& options) {
  // --no-markup: the text is shown as written, never read as Pango markup.
  return {std::string("--") + kind_word(options.kind), "--no-markup", "--title=" + options.title,
          "--text=" + options.message};
}

// The text logged for a scripted request. Tests compare it literally, so a renamed key or an added
// member changes what they expect.
std::string dialog_request_json(const OpenDialogOptions& options) {
  return dump(json::Object{{"kind", "open"},
                           {"title", text_value(options.title)},
                           {"filters", filters_json(options.filters)},
                           {"defaultPath", path_or_null(options.default_path)},
                           {"multiple", options.multiple},
                           {"directory", options.directory}});
}

std::string dialog_request_json(const SaveDialogOptions& options) {
  return dump(json::Object{{"kind", "save"},
                           {"title", text_value(options.title)},
                           {"filters", filters_json(options.filters)},
                           {"defaultPath", path_or_null(options.default_path)}});
}

// Here kind names the type of dialog, so the message's severity goes under level.
std::string dialog_request_json(const MessageDialogOptions& options) {
  return dump(json::Object{{"kind", "message"},
                           {"title", text_value(options.title)},
                           {"message", text_value(options.message)},
                           {"level", kind_word(options.kind)}});
}

// An absent value means the user cancelled, and an error means the dialog or its script failed.
// When multiple is off, a present value holds exactly one path on both routes, which
// run_dialog_command relies on.
ledvik::Result<std::optional<std::vector<std::filesystem::path>>> open_dialog(
    const OpenDialogOptions& options) {
  using Chosen = std::optional<std::vector<std::filesystem::path>>;
  if (auto script = script_file()) {
    LEDVIK_TRY(Value answer, scripted(*script, dialog_request_json(options), true));
    if (answer.is_null()) return Chosen{};
    LEDVIK_TRY(auto paths, answer_paths(answer));
    // A list of one path passes; an empty list or two paths do not. With multiple set, an empty
    // list is accepted and returned as an empty choice.
    if (!options.multiple && paths.size() != 1) {
      return ledvik::fail("A scripted answer to a single-choice dialog must be one path.");
    }
    return Chosen{std::move(paths)};
  }
  LEDVIK_TRY(ChooserRun run, run_zenity(zenity_open_arguments(options)));
  if (!run.output) return Chosen{};
  auto paths = split_lines(*run.output);
  // Status 0 without a path is treated as a cancel. The check must also come before resize(1),
  // which would otherwise create an empty path.
  if (paths.empty()) return Chosen{};
  if (!options.multiple) paths.resize(1);
  return Chosen{std::move(paths)};
}

// Works like open_dialog, but a scripted answer must be null or a single text; a list is refused.
ledvik::Result<std::optional<std::filesystem::path>> save_dialog(const SaveDialogOptions& options) {
  using Chosen = std::optional<std::filesystem::path>;
  if (auto script = script_file()) {
    LEDVIK_TRY(Value answer, scripted(*script, dialog_request_json(options), true));
    if (answer.is_null()) return Chosen{};
    if (!answer.is_text()) return ledvik::fail("A scripted answer to a save dialog must be a path.");
    return Chosen{std::filesystem::path(*answer.as_text())};
  }
  LEDVIK_TRY(ChooserRun run, run_zenity(zenity_save_arguments(options)));
  // Both a cancel and an empty answer mean that no path was chosen.
  if (!run.output || run.output->empty()) return Chosen{};
  return Chosen{std::filesystem::path(*run.output)};
}

ledvik::Result<void> message_dialog(const MessageDialogOptions& options) {
  if (auto script = script_file()) {
    // A message takes no scripted answer: it is only recorded.
    LEDVIK_TRY(Value ignored, scripted(*script, dialog_request_json(options), false));
    (void)ignored;
    return ledvik::ok();
  }
  // Closing the box with status 1 is no error here, since there is no choice to report. Other
  // nonzero statuses and a failed start are passed on.
  LEDVIK_TRY(ChooserRun run, run_zenity(zenity_message_arguments(options)));
  (void)run;
  return ledvik::ok();
}

ledvik::Result<bool> confirm_dialog(const ConfirmDialogOptions& options) {
  if (auto script = script_file()) {
    LEDVIK_TRY(Value answer,
               scripted(*script,
                        dump(json::Object{{"kind", "confirm"},
                                          {"title", text_value(options.title)},
                                          {"message", text_value(options.message)}}),
                        true));
    // Null is no cancel for a question: whatever is not a boolean ends in the error below.
    if (const bool* yes = answer.as_bool()) return *yes;
    return ledvik::fail("A scripted answer to a question must be true or false.");
  }
  // zenity answers yes with status 0 and no (or a closed box) otherwise,
  // which the chooser run reports as a cancel.
  LEDVIK_TRY(ChooserRun run, run_zenity({"--question", "--no-markup", "--title=" + options.title,
                                         "--text=" + options.message}));
  // Yes prints nothing, so its output is present but empty. Test for presence here, not for
  // content.
  return run.output.has_value();
}

// ---- The bridge's dialog commands ---------------------------------------------

namespace {

// A missing key and an explicit null both give empty text, so an absent title needs no special
// case. A value of another type is an error that names the key.
ledvik::Result<std::string> text_member(const Value& args, const char* key) {
  const Value* it = args.find(key);
  if (it == nullptr || it->is_null()) return std::string();
  if (!it->is_text()) return ledvik::fail(std::string("dialog argument `") + key + "` must be text");
  return *it->as_text();
}

// A missing key or null means false; the text "yes" and numbers are refused, not converted.
ledvik::Result<bool> bool_member(const Value& args, const char* key) {
  const Value* it = args.find(key);
  if (it == nullptr || it->is_null()) return false;
  if (!it->is_bool()) return ledvik::fail(std::string("dialog argument `") + key + "` must be true or false");
  return *it->as_bool();
}

// Empty text counts as no path, so defaultPath may be missing, null or "" with the same effect.
ledvik::Result<std::optional<std::filesystem::path>> path_member(const Value& args, const char* key) {
  LEDVIK_TRY(std::string text, text_member(args, key));
  if (text.empty()) return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>{std::filesystem::path(text)};
}

// No filters at all is fine, but a filter that is present must have an extensions list. Its name
// may be missing and is then empty.
ledvik::Result<std::vector<DialogFilter>> filters_member(const Value& args) {
  std::vector<DialogFilter> filters;
  const Value* it = args.find("filters");
  if (it == nullptr || it->is_null()) return filters;
  if (!it->is_array()) return ledvik::fail("dialog argument `filters` must be a list");
  for (const Value& f : *it->as_array()) {
    if (!f.is_object()) return ledvik::fail("each dialog filter must be an object");
    DialogFilter filter;
    LEDVIK_TRY(filter.name, text_member(f, "name"));
    const Value* ext = f.find("extensions");
    if (ext == nullptr || !ext->is_array()) return ledvik::fail("a dialog filter needs `extensions`");
    for (const Value& e : *ext->as_array()) {
      if (!e.is_text()) return ledvik::fail("dialog filter extensions must be text");
      filter.extensions.push_back(*e.as_text());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace

// Runs one dialog command and returns its result as JSON text, with null for a cancelled choice.
// Members are read and checked before the dialog function is called, so bad arguments neither show
// a window nor use up a scripted answer. Unknown members are ignored.
ledvik::Result<std::string> run_dialog_command(std::string_view command, std::string_view args_json) {
  auto read = json::read_strict_json_value(args_json);
  if (!read) return ledvik::fail("dialog arguments are not JSON: " + read.error());
  // The JSON value null stands for no arguments and is treated as an empty object.
  Value args = read->is_null() ? Value(json::Object{}) : std::move(*read);
  if (!args.is_object()) return ledvik::fail("dialog arguments must be an object");
  if (command == "plugin:dialog|open") {
    OpenDialogOptions options;
    LEDVIK_TRY(options.title, text_member(args, "title"));
    LEDVIK_TRY(options.filters, filters_member(args));
    LEDVIK_TRY(options.default_path, path_member(args, "defaultPath"));
    LEDVIK_TRY(options.multiple, bool_member(args, "multiple"));
    LEDVIK_TRY(options.directory, bool_member(args, "directory"));
    LEDVIK_TRY(auto chosen, open_dialog(options));
    if (!chosen) return std::string("null");
    // The reply's shape follows the request: plain text for a single choice, a list when multiple
    // was asked for, even if one path was chosen. front() is valid because open_dialog gives one
    // path when multiple is off.
    if (!options.multiple) return dump(text_value(chosen->front().string()));
    json::Array list;
    for (const auto& p : *chosen) list.push_back(text_value(p.string()));
    return dump(Value(std::move(list)));
  }
  if (command == "plugin:dialog|save") {
    SaveDialogOptions options;
    LEDVIK_TRY(options.title, text_member(args, "title"));
    LEDVIK_TRY(options.filters, filters_member(args));
    LEDVIK_TRY(options.default_path, path_member(args, "defaultPath"));
    LEDVIK_TRY(auto chosen, save_dialog(options));
    if (!chosen) return std::string("null");
    return dump(text_value(chosen->string()));
  }
  if (command == "plugin:dialog|message") {
    MessageDialogOptions options;
    LEDVIK_TRY(options.title, text_member(args, "title"));
    LEDVIK_TRY(options.message, text_member(args, "message"));
    // A missing kind arrives as empty text and means info. An unknown word is refused instead of
    // falling back to info.
    LEDVIK_TRY(std::string kind, text_member(args, "kind"));
    if (kind == "warning") options.kind = MessageKind::Warning;
    else if (kind == "error") options.kind = MessageKind::Error;
    else if (kind.empty() || kind == "info") options.kind = MessageKind::Info;
    else return ledvik::fail("dialog argument `kind` must be info, warning or error");
    LEDVIK_TRY_VOID(message_dialog(options));
    return std::string("null");
  }
  if (command == "plugin:dialog|confirm") {
    ConfirmDialogOptions options;
    LEDVIK_TRY(options.title, text_member(args, "title"));
    LEDVIK_TRY(options.message, text_member(args, "message"));
    LEDVIK_TRY(bool yes, confirm_dialog(options));
    // These words are already valid JSON, so dump is not needed.
    return std::string(yes ? "true" : "false");
  }
  return ledvik::fail("Command " + std::string(command) + " not found");
}

}  // namespace ledvik::platform
