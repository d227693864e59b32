#pragma once
// The command bridge between a program's page and its native core.
//
// The page calls `window.__LEDVIK__.invoke(name, args)`; the call arrives here
// as a CommandCall: the name, the arguments as JSON text, and a Responder that
// answers the call exactly once, by resolving it with a JSON value or
// rejecting it with one. Answers may come from any thread.
//
// A call may instead carry raw bytes (`invoke(name, bytes)` with a Uint8Array
// on the page): then `body` holds exactly those bytes, shared rather than
// copied, and `args_json` is "{}". A command that takes named arguments
// answers such a call with bytes_payload_text for its first key.
//
// Before a call reaches the program's handler, the CommandGate checks it
// against the window's capability: a name that is no command of this program
// is refused with "Command {name} not found", a command the capability does
// not grant with "Command {name} not allowed by ACL". Nothing is dispatched
// for a refused call.
//
//   bool handle(ledvik::platform::CommandCall& call) {
//     if (call.name != "launch_target") return false;   // shell answers "not found"
//     call.responder.resolve(R"({"clientName":null,"yearEnd":null})");
//     return true;
//   }

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/written.hpp"

namespace ledvik::platform {

// ---- Answers -------------------------------------------------------------

// That a successful answer's text is one its writer vouched for
// (ledvik/core/json/written.hpp), so that the window sends it without
// checking it again. Only the responder sets it, when resolving with a
// vouched text, and it holds for that text's own buffer only: an answer
// whose text is copied, replaced or resized since is checked as any other.
// It is no part of the answer's value (two answers compare as their texts).
class AnswerVouch {
 public:
  AnswerVouch() = default;
  [[nodiscard]] bool covers(const std::string& text) const noexcept {
    return data_ != nullptr && text.data() == data_ && text.size() == size_;
  }
  friend bool operator==(const AnswerVouch&, const AnswerVouch&) noexcept { return true; }

 private:
  friend class Responder;
  explicit AnswerVouch(const std::string& text) noexcept : data_(text.data()), size_(text.size()) {}
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

class AnswerWriting;  // answer_pieces.hpp

// A run of raw bytes in a successful answer's value: where it stands, as a
// JSON list of member names and list indexes from the value's top ("[]" for
// the value itself), and how many of the answer's bytes it takes. The page
// finds the runs' bytes in order, each as a Uint8Array at its place.
struct ByteRun {
  std::string place;
  std::size_t length = 0;
  friend bool operator==(const ByteRun&, const ByteRun&) = default;
};

struct BridgeAnswer {
  bool ok = false;
  std::string json;  // the value (ok) or the rejection value, as JSON text
  AnswerVouch vouch = {};
  // A successful answer written as it is sent: `json` is then empty.
  std::shared_ptr<AnswerWriting> writing = {};
  // A successful answer whose value carries raw bytes (a file's contents),
  // sent as bytes, never as a list of numbers: `bytes` holds the runs one
  // after another, `runs` where each goes in `json` (the value with null at
  // each run's place).
  std::string bytes = {};
  std::vector<ByteRun> runs = {};
  friend bool operator==(const BridgeAnswer&, const BridgeAnswer&) = default;
};

// Answers one call exactly once. Copies share the call: the first answer
// through any copy counts, later ones are ignored. When the last copy goes
// away unanswered, the call is rejected with step_stopped_message.
class Responder {
 public:
  explicit Responder(std::function<void(BridgeAnswer)> deliver);

  // Each returns whether this answer was the one delivered.
  bool resolve(std::string json_value) const;
  // Resolves with the text, vouched for when its writer vouched for it.
  bool resolve(json::JsonText json_value) const;
  // Resolves with a text written as it is sent (answer_pieces.hpp).
  bool resolve(std::shared_ptr<AnswerWriting> writing) const;
  // Resolves with a value that carries raw bytes (BridgeAnswer::bytes).
  bool resolve_with_bytes(std::string json_value, std::string bytes, std::vector<ByteRun> runs) const;
  // Resolves with the bytes themselves as the value.
  bool resolve_bytes(std::string bytes) const;
  bool reject(std::string json_value) const;
  // Rejects with `text` as a JSON string.
  bool reject_text(std::string_view text) const;

  [[nodiscard]] bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Resolves with {"name": name, "bytes": bytes}, the bytes raw (a file the
// user chose, as the page gets it: a Uint8Array, never a list of numbers).
bool resolve_named_file(const Responder& responder, std::string_view name, std::string bytes);

// The arguments' members as the shell's one strict reading of the whole
// request found them, as places in the call's args_json, so that a command
// can take the arguments apart without checking their text again.
struct ArgumentMember {
  std::string name;          // its escapes decoded
  std::size_t name_offset;   // its opening quote
  std::size_t value_offset;  // its value's first byte
  std::size_t value_size;
};
struct CommandCall;

// A list of numbers 0 to 255 in a request's text, in its one plain form
// (`[` digits without a sign or a leading zero, `,` between them with no white
// space, `]`), read into bytes as the request arrived. The list's text is a
// function of its bytes, so it need not be kept: the pages wholly inside
// [given_from, given_to) were given back to the system once read and read as
// zeros since. Its first element's first digit, its last element and the `]`
// always stay as received. Offsets count in the text the list stands in.
struct KeptByteList {
  std::size_t begin = 0;         // its `[`
  std::size_t last_element = 0;  // its last element's first digit
  std::size_t end = 0;           // past its `]`
  std::size_t given_from = 0;    // the stretch whose pages went back (empty when none did)
  std::size_t given_to = 0;
  std::vector<std::uint8_t> bytes;
};

// Writes a kept list's text from its first element to its last comma back
// into `text` (the text it stands in), exactly as it was received.
void write_back_list_text(char* text, const KeptByteList& list) noexcept;

// Reads, as a request's body arrives, the plain lists of bytes that stand as
// the values of the members of its `args` object, so that their text need
// not be held: see KeptByteList. It only notes what it reads; a list that
// turns out to be of another form (white space, a sign, 256, a nested
// value, ...) has its text written back at once and is read as any other
// text. Fed the body's bytes in order, in the body's own buffer, which stays
// where it is and grows only at its end.
class ListPreReader {
 public:
  // For a body of `body_size` bytes; a list's text is given back `step`
  // bytes at a time once read. A body that names, as its first member, a
  // command `wanted` does not want (when one is given) is not read further.
  explicit ListPreReader(std::size_t body_size, std::size_t step = std::size_t{4} << 20,
                         std::function<bool(std::string_view)> wanted = nullptr)
      : body_size_(body_size), step_(step), wanted_(std::move(wanted)) {}
  // Reads what it can of text[0, size): what stands in text[0, size) never
  // changes but by this reader; at most a few bytes at the end wait for the
  // next feed.
  void feed(char* text, std::size_t size);
  // The lists read whole, in the order they stand, once the whole body
  // (`text`) is fed: a list it ends in has its text written back. The reader
  // is spent.
  [[nodiscard]] std::vector<KeptByteList> take(char* text) &&;

 private:
  void abandon_list(char* text);
  std::size_t body_size_;
  std::size_t step_;
  std::function<bool(std::string_view)> wanted_;
  bool done_ = false;          // nothing more is read
  bool first_member_ = true;   // the top-level member being read is the first
  bool name_member_ = false;   // the top-level member being read is the first, `name`
  bool reading_command_ = false;
  std::size_t command_start_ = 0;
  std::size_t at_ = 0;
  // Outside a list being read: where the reading stands in the grammar.
  bool in_text_ = false;
  std::size_t depth_ = 0;
  bool outer_objects_ = true;  // the first two containers open are objects
  bool args_member_ = false;   // the top-level member being read is `args`
  bool value_next_ = false;    // at the args object's level, a member's value comes next
  bool name_next_ = false;     // at the top level, a member's name comes next
  std::size_t name_start_ = 0;
  bool reading_name_ = false;
  bool in_list_ = false;
  KeptByteList list_;
  std::vector<KeptByteList> lists_;
};

struct CheckedArguments {
  std::size_t text_size = 0;  // the size of the args_json the places stand in
  bool object = false;        // whether the arguments are an object
  std::vector<ArgumentMember> members;
  // Lists of bytes among the members' values read as the request arrived
  // (offsets in args_json), in the order they stand; see KeptByteList. Their
  // text in args_json is not there to be read until written back. A reader
  // takes a list's bytes once (they are moved out), or writes its text back.
  std::shared_ptr<std::vector<KeptByteList>> kept;
};

// Writes every kept list of `call` back into its arguments' text and forgets
// them, so the text is all there as received (for a handler that reads the
// text itself).
void write_back_kept_lists(CommandCall& call) noexcept;

struct CommandCall {
  std::string name;
  std::string args_json;  // the call's arguments, JSON text ("{}" when none or raw bytes)
  Responder responder;
  // The raw bytes of a bytes-payload call; null for an ordinary call. Copies
  // of the call share the one buffer.
  std::shared_ptr<const std::string> body = nullptr;
  // The arguments as the shell checked them; null when they were not (a
  // bytes payload, a call made in the program itself).
  std::shared_ptr<const CheckedArguments> checked_args = nullptr;
  // For a bytes payload sent with named arguments: the argument the bytes
  // are the value of (absent from args_json). Empty for a bare payload.
  std::string bytes_key = {};

  [[nodiscard]] bool bytes_payload() const noexcept { return body != nullptr; }
  // The payload's bytes (empty for an ordinary call).
  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept {
    if (!body) return {};
    return {reinterpret_cast<const std::uint8_t*>(body->data()), body->size()};
  }
};

// Returns whether it handled the call (answered it, or handed it to a task
// that will). A call reported as not handled is refused as not found.
using CommandHandler = std::function<bool(CommandCall&)>;

// ---- Permissions and capability -----------------------------------------

// One permission of the program's manifest, e.g. {"allow-launch-target", {"launch_target"}}.
struct Permission {
  std::string identifier;
  std::vector<std::string> commands;
};

// What one window's pages may call: permission identifiers, either the
// program's own or the shell's ("dialog:allow-open", ...).
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;
  // How a name that is no command at all is refused: as not found, or (for
  // a window whose allow-list is checked first) as not allowed by ACL, like
  // any name the capability does not grant.
  bool unlisted_not_allowed = false;
};

// The dialog commands the shell itself provides, and their permissions.
inline constexpr std::string_view dialog_open_command = "plugin:dialog|open";
inline constexpr std::string_view dialog_save_command = "plugin:dialog|save";
inline constexpr std::string_view dialog_message_command = "plugin:dialog|message";
inline constexpr std::string_view dialog_ask_command = "plugin:dialog|ask";
inline constexpr std::string_view dialog_confirm_command = "plugin:dialog|confirm";
// The shell plug-in's one operation: an address opened with the desktop's
// handler (`shell:allow-open`); starting processes is never offered.
inline constexpr std::string_view shell_open_command = "plugin:shell|open";

// The shell's own permission table: the dialog plug-in's permissions, the
// shell plug-in's open and the core default set (this shell has no core commands, so it grants none).
[[nodiscard]] const std::vector<Permission>& shell_permissions();

// The allow-<name> permission of a command, hyphens for underscores.
[[nodiscard]] std::string allow_permission_for(std::string_view command);

[[nodiscard]] std::string command_not_found_text(std::string_view name);
[[nodiscard]] std::string command_not_allowed_text(std::string_view name);
// The refusal of a command that takes named arguments when the call carried
// raw bytes: its first argument `key` has no value.
[[nodiscard]] std::string bytes_payload_text(std::string_view command, std::string_view key);

enum class GateVerdict { ShellCommand, ProgramCommand, NotFound, NotAllowed };

class CommandGate {
 public:
  // `program_permissions` is the program's manifest; `capability` the window's grant.
  CommandGate(const std::vector<Permission>& program_permissions, const Capability& capability,
              std::string_view window_label);

  [[nodiscard]] GateVerdict check(std::string_view name) const;

 private:
  std::set<std::string, std::less<>> shell_commands_;
  std::set<std::string, std::less<>> program_commands_;
  std::set<std::string, std::less<>> granted_;
  bool unlisted_not_allowed_ = false;
};

// ---- The bridge ----------------------------------------------------------

// Serves the shell's own commands (the dialog plug-in).
using ShellCommandHandler = std::function<void(CommandCall&)>;

class CommandBridge {
 public:
  // A program call whose command `reads_kept_lists` reads such lists is
  // handed over as it came, kept lists and all (CheckedArguments::kept); any
  // other, and the shell's own, with its text whole, its kept lists written back.
  CommandBridge(CommandGate gate, CommandHandler program_handler,
                ShellCommandHandler shell_handler,
                std::function<bool(std::string_view)> reads_kept_lists = nullptr);

  // Checks and dispatches one call; `deliver` receives its one answer, at
  // once for a refusal, else whenever the handler answers.
  void invoke(std::string name, std::string args_json,
              std::function<void(BridgeAnswer)> deliver) const;
  // The same for a call that carries raw bytes (`body` not null) or, with a
  // null `body`, an ordinary call.
  void invoke(std::string name, std::string args_json, std::shared_ptr<const std::string> body,
              std::function<void(BridgeAnswer)> deliver) const;
  // The same for raw bytes sent with named arguments: `body` is the value of
  // the argument `bytes_key`.
  void invoke_with_bytes(std::string name, std::string args_json, std::string bytes_key,
                         std::shared_ptr<const std::string> body, std::function<void(BridgeAnswer)> deliver) const;
  // The same for an ordinary call whose arguments the shell has checked.
  void invoke_checked(std::string name, std::string args_json, std::shared_ptr<const CheckedArguments> checked,
                      std::function<void(BridgeAnswer)> deliver) const;

 private:
  void dispatch(CommandCall& call) const;

  CommandGate gate_;
  CommandHandler program_handler_;
  ShellCommandHandler shell_handler_;
  std::function<bool(std::string_view)> reads_kept_lists_;
};

// `text` with every byte that is not part of well-formed UTF-8 replaced by
// U+FFFD (for texts from outside, such as paths of raw bytes, bound for JSON).
[[nodiscard]] std::string utf8_or_replacement(std::string_view text);

// `text` as a JSON string literal (quotes and escapes included); bytes that
// are not UTF-8 become U+FFFD.
[[nodiscard]] std::string json_quote(std::string_view text);

// `bytes` as a JSON list of numbers 0 to 255, the form the page reads raw
// bytes in.
[[nodiscard]] std::string json_byte_list(std::string_view bytes);

}  // namespace ledvik::platform
