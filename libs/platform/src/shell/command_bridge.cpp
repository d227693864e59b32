/*
 * Takes a command call, decides whether the window may make it, and sees that it is answered. Each
 * way of invoking wraps the caller's callback in a Responder inside a CommandCall and passes it to
 * dispatch, which asks the CommandGate before any handler runs. Copies of a Responder share one
 * State, whose atomic flag lets the first answer through and turns later ones away. A handler may
 * therefore keep a copy and answer later from another thread, and if the last copy goes
 * unanswered, State sends a rejection itself. The gate's sets are filled in its constructor, and
 * check just reads them.
 */
#include "ledvik/platform/shell/command_bridge.hpp"

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"

namespace ledvik::platform {

// Copies well-formed sequences whole and puts U+FFFD in place of each byte that starts none, then
// tries again one byte on. So "a\xFFb" comes out as five bytes: a, the three of U+FFFD, and b. The
// result can outgrow the reserved size.
std::string utf8_or_replacement(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = text::utf8_sequence_length(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

// Cleans the text first, so the writer is given valid UTF-8. If the writer still fails, the result
// is an empty JSON string, so callers can splice it into larger JSON either way.
std::string json_quote(std::string_view text) {
  json::TextWriter out(json::TextStyle::Compact);
  out.text(utf8_or_replacement(text));
  auto written = std::move(out).finish();
  return written ? std::move(*written) : std::string("\"\"");
}

std::string json_byte_list(std::string_view bytes) {
  std::string out;
  // The longest entry is three digits and a comma, so four characters a byte plus the two brackets
  // is enough without regrowing.
  out.reserve(bytes.size() * 4 + 2);
  out.push_back('[');
  char digits[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out.push_back(',');
    // Going through unsigned char matters where char is signed: 0xFF would otherwise become -1,
    // then a huge unsigned value with more digits than the buffer holds.
    unsigned value = static_cast<unsigned char>(bytes[i]);
    int n = 0;
    // Digits come out lowest first and are popped in reverse: 128 is stored as 8, 2, 1. Testing at
    // the end of the loop lets a zero byte still write its 0.
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) out.push_back(digits[--n]);
  }
  out.push_back(']');
  return out;
}

// ---- Responder -------------------------------------------------------------

struct Responder::State {
  explicit State(std::function<void(BridgeAnswer)> d) : deliver(std::move(d)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // Runs when the last Responder copy goes. Destructors are noexcept by default, so an exception
  // leaving deliver here would end the process; hence the catch of everything.
  ~State() {
    if (!answered.exchange(true)) {
      try {
        deliver({false, json_quote(step_stopped_message)});
      } catch (...) {
        // A dropped call has no one left to tell.
      }
    }
  }
  bool answer(BridgeAnswer a) {
    // One atomic step both tests and sets the flag, so of several racing threads one gets past. It
    // is set before deliver runs, so if deliver throws, the call still counts as answered and the
    // destructor stays silent.
    if (answered.exchange(true)) return false;
    deliver(std::move(a));
    return true;
  }

  std::function<void(BridgeAnswer)> deliver;
  std::atomic<bool> answered{false};
};

Responder::Responder(std::function<void(BridgeAnswer)> deliver)
    : state_(std::make_shared<State>(std::move(deliver))) {}

bool Responder::resolve(std::string json_value) const {
  return state_->answer({true, std::move(json_value)});
}
bool Responder::resolve(json::JsonText json_value) const {
  // Asked before the next line moves the value away.
  const bool vouched = json_value.vouched();
  BridgeAnswer answer{true, std::move(json_value).take()};
  // Bound to the buffer the answer now holds: moved on, it stays that buffer.
  if (vouched) answer.vouch = AnswerVouch(answer.json);
  return state_->answer(std::move(answer));
}
bool Responder::resolve(std::shared_ptr<AnswerWriting> writing) const {
  BridgeAnswer answer{true, {}};
  answer.writing = std::move(writing);
  return state_->answer(std::move(answer));
}
bool Responder::resolve_with_bytes(std::string json_value, std::string bytes, std::vector<ByteRun> runs) const {
  BridgeAnswer answer{true, std::move(json_value)};
  answer.bytes = std::move(bytes);
  answer.runs = std::move(runs);
  return state_->answer(std::move(answer));
}
bool Responder::resolve_bytes(std::string bytes) const {
  // Taken before the move below, because the order in which function arguments are evaluated is
  // not fixed.
  const std::size_t length = bytes.size();
  return resolve_with_bytes("null", std::move(bytes), {ByteRun{"[]", length}});
}
bool resolve_named_file(const Responder& responder, std::string_view name, std::string bytes) {
  const std::size_t length = bytes.size();
  // The null stands where the bytes belong, and the run's path names that member. For a.txt the
  // JSON is {"name":"a.txt","bytes":null}, with one run covering the whole buffer.
  return responder.resolve_with_bytes(R"({"name":)" + json_quote(name) + R"(,"bytes":null})", std::move(bytes),
                                      {ByteRun{R"(["bytes"])", length}});
}
bool Responder::reject(std::string json_value) const {
  return state_->answer({false, std::move(json_value)});
}
bool Responder::reject_text(std::string_view text) const { return reject(json_quote(text)); }
bool Responder::answered() const { return state_->answered.load(); }

// ---- Permissions -------------------------------------------------------------

const std::vector<Permission>& shell_permissions() {
  // Built once on first use and then left alone, so CommandGate can point at its entries while it
  // is being built.
  static const std::vector<Permission> table = {
      {"core:default", {}},
      {"dialog:default",
       {std::string(dialog_message_command), std::string(dialog_ask_command),
        std::string(dialog_confirm_command), std::string(dialog_open_command),
        std::string(dialog_save_command)}},
      {"dialog:allow-open", {std::string(dialog_open_command)}},
      {"dialog:allow-save", {std::string(dialog_save_command)}},
      {"dialog:allow-message", {std::string(dialog_message_command)}},
      {"dialog:allow-ask", {std::string(dialog_ask_command)}},
      {"dialog:allow-confirm", {std::string(dialog_confirm_command)}},
      {"shell:allow-open", {std::string(shell_open_command)}},
  };
  return table;
}

std::string allow_permission_for(std::string_view command) {
  std::string id = "allow-";
  for (char c : command) id.push_back(c == '_' ? '-' : c);
  return id;
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}
std::string command_not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

std::string bytes_payload_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

CommandGate::CommandGate(const std::vector<Permission>& program_permissions,
                         const Capability& capability, std::string_view window_label)
    : unlisted_not_allowed_(capability.unlisted_not_allowed) {
  // Holds pointers into the shell table and the caller's list, both of which outlast this
  // constructor. The sets below copy the command names, so the gate keeps no pointer to either.
  std::map<std::string, const Permission*, std::less<>> by_id;
  // The shell plug-in is served only to a window granted its open, so to any
  // other its operation is no command at all (below, with the grants).
  for (const Permission& p : shell_permissions()) {
    by_id[p.identifier] = &p;
    if (!p.identifier.starts_with("shell:")) shell_commands_.insert(p.commands.begin(), p.commands.end());
  }
  for (const Permission& p : program_permissions) {
    // Program entries go in after the shell's, so on a shared identifier the program's is the one
    // a grant finds.
    by_id[p.identifier] = &p;
    // Recorded whether granted or not, so that check can tell a refused command from an unknown
    // one.
    program_commands_.insert(p.commands.begin(), p.commands.end());
  }
  bool applies = false;
  for (const std::string& w : capability.windows) applies = applies || w == window_label;
  // Leaving here, after the known commands are recorded, makes them NotAllowed rather than
  // NotFound for a window the capability does not cover.
  if (!applies) return;
  for (const std::string& id : capability.permissions) {
    auto it = by_id.find(id);
    // An identifier that matches no permission grants nothing and is no error.
    if (it == by_id.end()) continue;
    granted_.insert(it->second->commands.begin(), it->second->commands.end());
    if (id.starts_with("shell:")) shell_commands_.insert(it->second->commands.begin(), it->second->commands.end());
  }
}

// Looks for the name among known commands first, then among grants. A name in both the shell's and
// the program's set goes to the shell.
GateVerdict CommandGate::check(std::string_view name) const {
  const bool shell = shell_commands_.contains(name);
  const bool program = program_commands_.contains(name);
  if (!shell && !program) return unlisted_not_allowed_ ? GateVerdict::NotAllowed : GateVerdict::NotFound;
  if (!granted_.contains(name)) return GateVerdict::NotAllowed;
  return shell ? GateVerdict::ShellCommand : GateVerdict::ProgramCommand;
}

// ---- Bridge ------------------------------------------------------------------

CommandBridge::CommandBridge(CommandGate gate, CommandHandler program_handler,
                             ShellCommandHandler shell_handler,
                             std::function<bool(std::string_view)> reads_kept_lists)
    : gate_(std::move(gate)),
      program_handler_(std::move(program_handler)),
      shell_handler_(std::move(shell_handler)),
      reads_kept_lists_(std::move(reads_kept_lists)) {}

void write_back_kept_lists(CommandCall& call) noexcept {
  if (!call.checked_args || !call.checked_args->kept) return;
  std::vector<KeptByteList>& kept = *call.checked_args->kept;
  // The lists are written back at their places in the text, which hold only while its length is
  // what it was when they were read.
  if (call.args_json.size() == call.checked_args->text_size) {
    for (const KeptByteList& list : kept) write_back_list_text(call.args_json.data(), list);
  }
  // Dropped whether or not they were written back. The vector is shared through checked_args, so
  // other holders see it emptied too.
  kept.clear();
}

void CommandBridge::invoke(std::string name, std::string args_json,
                           std::function<void(BridgeAnswer)> deliver) const {
  invoke(std::move(name), std::move(args_json), nullptr, std::move(deliver));
}

void CommandBridge::invoke_checked(std::string name, std::string args_json,
                                   std::shared_ptr<const CheckedArguments> checked,
                                   std::function<void(BridgeAnswer)> deliver) const {
  CommandCall call{std::move(name), std::move(args_json), Responder(std::move(deliver)), nullptr,
                   std::move(checked)};
  dispatch(call);
}

void CommandBridge::invoke(std::string name, std::string args_json,
                           std::shared_ptr<const std::string> body,
                           std::function<void(BridgeAnswer)> deliver) const {
  CommandCall call{std::move(name), std::move(args_json), Responder(std::move(deliver)),
                   std::move(body)};
  dispatch(call);
}

void CommandBridge::invoke_with_bytes(std::string name, std::string args_json, std::string bytes_key,
                                      std::shared_ptr<const std::string> body,
                                      std::function<void(BridgeAnswer)> deliver) const {
  CommandCall call{std::move(name), std::move(args_json), Responder(std::move(deliver)), std::move(body)};
  // Set before dispatch, because the handler may run to its end inside that call.
  call.bytes_key = std::move(bytes_key);
  dispatch(call);
}

void CommandBridge::dispatch(CommandCall& call) const {
  // The shell keeps its own copy of the responder so that it can still refuse
  // a call the handler reports as not handled.
  const Responder responder = call.responder;
  // Copied because the handler gets the call by mutable reference and may move its name out, while
  // the refusals below still need it.
  const std::string called = call.name;
  switch (gate_.check(called)) {
    case GateVerdict::NotFound:
      responder.reject_text(command_not_found_text(called));
      return;
    case GateVerdict::NotAllowed:
      responder.reject_text(command_not_allowed_text(called));
      return;
    case GateVerdict::ShellCommand:
      write_back_kept_lists(call);
      if (!shell_handler_) {
        responder.reject_text(command_not_found_text(called));
        return;
      }
      try {
        shell_handler_(call);
      } catch (const std::exception&) {
        // If the handler had already answered before it threw, this is turned away and the first
        // answer stands.
        responder.reject_text(step_stopped_message);
      }
      return;
    case GateVerdict::ProgramCommand: {
      bool handled = false;
      // Without a predicate, or when it says no for this command, the handler gets the argument
      // text whole and no kept lists.
      if (!reads_kept_lists_ || !reads_kept_lists_(called)) write_back_kept_lists(call);
      try {
        handled = program_handler_ && program_handler_(call);
      } catch (const std::exception&) {
        responder.reject_text(step_stopped_message);
        return;
      }
      // Reached also when there is no program handler. Returning true takes the call over, so
      // nothing is sent here; an answer can come later, or State's rejection once the last copy is
      // dropped.
      if (!handled) responder.reject_text(command_not_found_text(called));
      return;
    }
  }
}

}  // namespace ledvik::platform
