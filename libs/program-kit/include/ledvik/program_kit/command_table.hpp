#pragma once
// A program's commands, declared once.
//
// Each entry names the command, where its body runs, its argument record and
// the page type of its reply; the permission that grants it is allow-<name>,
// or a named group permission that several entries share.
// From the table come the program's permission manifest, the lookup by name,
// the decoding of each call's arguments (the argument record's members, in
// their order and kinds) and the page's command types, which a program
// keeps as a generated file that its tests compare with the table.
//
//   struct OpenArguments { std::string path; };
//   constexpr auto record_schema(records::For<OpenArguments>) {
//     return records::schema<OpenArguments>("struct OpenArguments", records::Unknown::Ignore,
//                                           records::required("path", &OpenArguments::path, path_text));
//   }
//   command<OpenArguments>("open_source_workbook", RunsOn::BlockingPool, "OpenedWorkbook");
//
//   auto args = read_arguments<OpenArguments>(call);
//   if (!args) return call.responder.reject_text(args.error().text);

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/arguments.hpp"

namespace ledvik::program_kit {

// Where a command's body runs: on the thread that delivered the call (quick
// answers that touch no file), or as a task whose long work goes to the
// blocking pool.
enum class RunsOn { WindowThread, BlockingPool };

// One member of a command's arguments as the page sends it.
struct PageArgument {
  std::string key;
  std::string type;  // TypeScript type, e.g. "string", "FateOverride[]", "string | null"
  friend bool operator==(const PageArgument&, const PageArgument&) = default;
};

struct CommandEntry {
  std::string_view name;
  RunsOn runs = RunsOn::BlockingPool;
  std::vector<PageArgument> arguments;  // in decoding order
  std::string_view reply = "void";      // TypeScript type of the reply
  // The group permission that grants it ("allow-file-paper"); empty: its
  // own allow-<name>.
  std::string_view permission = {};
};

// A command without arguments (any that are sent are ignored).
struct NoArguments {
  friend bool operator==(const NoArguments&, const NoArguments&) = default;
};
constexpr auto record_schema(records::For<NoArguments>) {
  return records::schema<NoArguments>("struct NoArguments", records::Unknown::Ignore);
}

// The arguments several programs' commands share: a path, and a client by
// name and year end.
struct PathArguments {
  std::string path;
};
constexpr auto record_schema(records::For<PathArguments>) {
  return records::schema<PathArguments>("struct PathArguments", records::Unknown::Ignore,
                                        records::required("path", &PathArguments::path, path_text));
}

struct ClientArguments {
  std::string client_name;
  std::string year_end;
};
constexpr auto record_schema(records::For<ClientArguments>) {
  return records::schema<ClientArguments>(
      "struct ClientArguments", records::Unknown::Ignore,
      records::required("clientName", &ClientArguments::client_name, records::text),
      records::required("yearEnd", &ClientArguments::year_end, records::text));
}

// A JSON value carried as it stands (objects in their name order): an
// argument whose record a later body reads, a document passed through, or a
// stored member kept as it came (read from text as the strict reader reads
// it: a repeated key refuses the whole document, and its nesting counts
// toward the document's limit).
struct JsonValueCodec {
  using type = json::Value;
  [[nodiscard]] constexpr std::string_view expected() const { return "any JSON value"; }
  [[nodiscard]] Result<json::Value> read(const json::Value& v) const { return v; }
  template <class Out>
  void write(Out& out, const json::Value& v) const {
    out.value(v);
  }
  [[nodiscard]] json::Value to_value(const json::Value& v) const { return v; }
};
inline constexpr JsonValueCodec json_value{};

// ---- Page types of the toolkit's kinds ------------------------------------------

[[nodiscard]] inline std::string page_type(const JsonValueCodec&) { return "unknown"; }

[[nodiscard]] std::string page_type(const records::TextCodec&);
[[nodiscard]] std::string page_type(const records::BooleanCodec&);
[[nodiscard]] inline std::string page_type(const records::FloatCodec&) { return "number"; }
template <class I>
[[nodiscard]] std::string page_type(const records::IntegerCodec<I>&) {
  return "number";
}
template <class E, std::size_t N>
[[nodiscard]] std::string page_type(const records::TextEnumCodec<E, N>& codec) {
  std::string out;
  for (std::string_view name : codec.names) {
    if (!out.empty()) out += " | ";
    out += "'" + std::string(name) + "'";
  }
  return out;
}
// A record's page type is its schema's name without "struct ".
[[nodiscard]] std::string record_page_type(std::string_view schema_name);
template <class T>
[[nodiscard]] std::string page_type(const records::RecordCodec<T>& codec) {
  return record_page_type(codec.expected());
}
// A codec read from the call's value is typed as the codec it wraps.
template <class C>
[[nodiscard]] std::string page_type(const records::PlainReadingCodec<C>& codec) {
  return page_type(codec.codec);
}
template <class C>
[[nodiscard]] std::string page_type(const records::ListCodec<C>& codec) {
  std::string element = page_type(codec.element);
  if (element.find(' ') != std::string::npos) element = "(" + element + ")";
  return element + "[]";
}

// The argument record's members as the page sends them: required members as
// their kind, optional ones as their kind or null.
template <class Args>
[[nodiscard]] std::vector<PageArgument> page_arguments() {
  std::vector<PageArgument> out;
  records::detail::for_each_indexed(records::detail::schema_of<Args>().members, [&](auto, const auto& m) {
    std::string type = page_type(m.codec);
    if constexpr (!std::remove_cvref_t<decltype(m)>::is_required) type += " | null";
    out.push_back({std::string(m.key), std::move(type)});
  });
  return out;
}

template <class Args>
[[nodiscard]] CommandEntry command(std::string_view name, RunsOn runs, std::string_view reply) {
  return {name, runs, page_arguments<Args>(), reply};
}

// The same, granted by the group permission `permission`.
template <class Args>
[[nodiscard]] CommandEntry grouped_command(std::string_view name, RunsOn runs, std::string_view reply,
                                           std::string_view permission) {
  return {name, runs, page_arguments<Args>(), reply, permission};
}

// ---- Decoding a call ------------------------------------------------------------

// Why a call's arguments were refused: the first failing member's text, and
// whether that member was a path holding a NUL character, which a program
// answers with its own path refusal instead of the text.
struct ArgumentRefusal {
  std::string text;
  bool path = false;
};

// The call's arguments as the record, read member by member in the record's
// order with the shell's argument-error texts (see ArgumentReader); the
// first failing member's refusal otherwise.
// A call's raw bytes that stand for one of its arguments (CommandCall::bytes_key):
// a member of bytes under that key takes them, never read from the text.
struct RawBytesArgument {
  std::string key;
  std::shared_ptr<const std::string> body;
};

template <class Args>
[[nodiscard]] Result<Args, ArgumentRefusal> read_arguments(std::string_view command, std::string_view args_json,
                                                           Payload payload = Payload::Json,
                                                           ShellTexts texts = ShellTexts::Bare,
                                                           const RawBytesArgument* raw = nullptr) {
  ArgumentReader reader(command, args_json, payload, Reading::Whole, texts);
  Args out{};
  records::detail::for_each_indexed(records::detail::schema_of<Args>().members, [&](auto, const auto& m) {
    using Member = std::remove_cvref_t<decltype(out.*(m.member))>;
    if constexpr (std::is_same_v<Member, std::vector<std::uint8_t>> ||
                  std::is_same_v<Member, std::optional<std::vector<std::uint8_t>>>) {
      if (raw != nullptr && raw->body && m.key == raw->key) {
        if (reader.ok()) out.*(m.member) = std::vector<std::uint8_t>(raw->body->begin(), raw->body->end());
        return;
      }
    }
    if constexpr (std::remove_cvref_t<decltype(m)>::is_required) {
      if (auto v = reader.required(m.key, m.codec)) out.*(m.member) = std::move(*v);
    } else {
      if (auto v = reader.optional(m.key, m.codec)) out.*(m.member) = std::move(*v);
    }
  });
  if (!reader.ok()) return fail(ArgumentRefusal{reader.error(), reader.path_refused()});
  return out;
}

// How the call carried its arguments: a call with raw bytes refuses the
// record's first member, optional or not (a record without members reads).
// Bytes sent with named arguments read as named arguments (raw_bytes_of).
[[nodiscard]] inline Payload payload_of(const platform::CommandCall& call) noexcept {
  return call.bytes_payload() && call.bytes_key.empty() ? Payload::Bytes : Payload::Json;
}

// The argument a call's bytes stand for, when it was sent with named arguments.
[[nodiscard]] inline std::optional<RawBytesArgument> raw_bytes_of(const platform::CommandCall& call) {
  if (!call.bytes_payload() || call.bytes_key.empty()) return std::nullopt;
  return RawBytesArgument{call.bytes_key, call.body};
}

// The call's arguments as the record; see above.
template <class Args>
[[nodiscard]] Result<Args, ArgumentRefusal> read_arguments(const platform::CommandCall& call,
                                                           ShellTexts texts = ShellTexts::Bare) {
  const std::optional<RawBytesArgument> raw = raw_bytes_of(call);
  return read_arguments<Args>(call.name, call.args_json, payload_of(call), texts, raw ? &*raw : nullptr);
}

// Runs a task command: the call's arguments are decoded inside the task (a
// refusal is the task's answer) and `body(args, responder)` answers; a task
// that cannot run answers step_stopped_message.
template <class Args, class Body>
void run_task(const platform::CommandCall& call, Body body, ShellTexts texts = ShellTexts::Bare) {
  platform::spawn_task(
      [name = call.name, args = call.args_json, responder = call.responder, body, payload = payload_of(call),
       raw = raw_bytes_of(call), texts]() {
        auto decoded = read_arguments<Args>(name, args, payload, texts, raw ? &*raw : nullptr);
        if (!decoded) return (void)responder.reject_text(decoded.error().text);
        body(*decoded, responder);
      },
      [responder = call.responder] { responder.reject_text(platform::step_stopped_message); });
}

// ---- What comes from the table --------------------------------------------------

// The manifest in table order: allow-<name> for each entry without a group;
// one permission per group, where its first entry stands, allowing its
// entries in table order.
[[nodiscard]] std::vector<platform::Permission> permission_table(std::span<const CommandEntry> entries);

// The entry with exactly this name (no trimming, no case folding), or null.
[[nodiscard]] const CommandEntry* find_command(std::span<const CommandEntry> entries, std::string_view name);

// The page's TypeScript module of the table: an interface `table_type` with
// one member per command, {args, reply}, the command-name type and the names
// in table order. `records_module` is where the page's record types are
// imported from; `origin` names in a comment the file that declares the table.
[[nodiscard]] std::string page_command_module(std::span<const CommandEntry> entries, std::string_view table_type,
                                              std::string_view records_module, std::string_view origin);

}  // namespace ledvik::program_kit
