#pragma once
// Decoding a command's arguments, one key at a time in the command's order.
//
//   ArgumentReader args("preview_layout", call.args_json);
//   auto path = args.required("path", records::text);
//   auto mapping = args.required("mapping", records::record<LayoutMapping>);
//   if (!args.ok()) return responder.reject_text(args.error());
//
// The first key that fails decides the call's rejection, a plain text the page
// shows as it stands; later keys are not looked at. The texts:
//   a required key that is missing, or any key when the arguments are JSON
//   but not an object:   "command {command} missing required key {key}"
//   a value its reader refuses:
//                        "invalid args `{key}` for command `{command}`: {reason}"
//                        where a reason placed at a line and column inside the
//                        key's value names a member below it, `{key}` is the
//                        path from the key to that member: `details.overall`,
//                        `lines[2].amount` (a name that is not a plain word is
//                        written as a JSON string in brackets, a backtick in it
//                        escaped: `custom["a b"]`)
//   any key, optional ones included, when the call carried raw bytes:
//                        "command {command} expected a value for key {key} but
//                         the IPC call used a bytes payload"
// A path argument is read with `path_text`: a text that holds a NUL character
// is refused like any bad value, and the reader says so (`path_refused`), so
// that the program answers with its own path refusal. The system's file
// calls end a path at its first NUL, so "/etc/passwd\u0000.csv" would open
// /etc/passwd while every check of the text saw a ".csv" name.
// Arguments that are not JSON at all (a repeated member included) refuse the
// first key with the reader's reason. An optional key that is missing or null
// gives no value; an optional key of arguments that are JSON but not an object
// gives no value too. Members no key names are ignored. A codec that offers
// `read_taking(json::Value)` is handed the parsed value itself rather than
// reading a copy (each key is read once, so the reader has no more use for it).
//
// The arguments text is checked whole, strictly, when the reader is made, but
// no value is built for it: each key's value is read when asked for, from
// where it stands, with the positions a reading of the whole text gives. A
// list of bytes (`required_bytes`, `optional_bytes`: integers 0 to 255, a
// file as the page sends it) is read straight from its text into bytes and
// refused with the words and positions of `records::list(records::u8)`. The
// reader refers to the arguments text: it must outlive the reader. Made from a
// call whose arguments the shell checked with the whole request, a reader by
// member takes the members from the shell's reading instead of checking the
// text again (the text was checked strictly in the request, so every answer
// is the same).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <type_traits>

#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::program_kit {

[[nodiscard]] std::string missing_key_text(std::string_view command, std::string_view key);
[[nodiscard]] std::string invalid_argument_text(std::string_view command, std::string_view key,
                                                std::string_view reason);
// The bytes-payload refusal is the shell's own text (platform::bytes_payload_text).

enum class Payload { Json, Bytes };

// Whether a path text can be handed to the file system as it stands: it holds
// no NUL character.
[[nodiscard]] bool is_usable_path_text(std::string_view path) noexcept;

// A text that names a file or folder; see above.
struct PathCodec : records::TextCodec {
  [[nodiscard]] Result<std::string> read(const json::Value& v) const {
    auto t = records::TextCodec::read(v);
    if (t && !is_usable_path_text(*t)) return fail(std::string("a path may not hold a NUL character"));
    return t;
  }
};
inline constexpr PathCodec path_text{};

// How the arguments text is read: whole into one value (every command that
// takes no list of bytes), or member by member from a text checked whole, so
// a list of bytes goes straight into bytes and never becomes a value.
enum class Reading { Whole, ByMember };

// How the reader's own texts (a missing key, a bytes payload) reach the page:
// bare, as above, or wrapped like a refused value, "invalid args `{key}` for
// command `{command}`: {text}", for a program whose page reads every argument
// refusal in that one form.
enum class ShellTexts { Bare, Wrapped };

class ArgumentReader {
 public:
  ArgumentReader(std::string_view command, std::string_view args_json, Payload payload = Payload::Json,
                 Reading reading = Reading::Whole, ShellTexts texts = ShellTexts::Bare);
  // The call's arguments (or its bytes payload). Read by member, arguments
  // the shell has already checked with the whole request are taken apart
  // from its reading, not checked again; the answers are the same.
  ArgumentReader(std::string_view command, const platform::CommandCall& call, Reading reading,
                 ShellTexts texts = ShellTexts::Bare);

  // The raw bytes sent for `key` beside the named arguments (a call's
  // bytes_key and body, as a task holds them): the bytes readers give them
  // for that key. A null body leaves the reader as it was.
  void take_raw_bytes(std::string key, std::shared_ptr<const std::string> body);

  // The value under `key`, read by `codec`; none once a key has failed.
  template <class Codec>
  std::optional<typename Codec::type> required(std::string_view key, const Codec& codec) {
    json::Value* v = look_up(key, false);
    if (v == nullptr) return std::nullopt;
    auto r = read_value(codec, *v);
    if (!r) {
      if constexpr (std::is_base_of_v<PathCodec, Codec>) note_path_refusal(*v);
      return refuse_value(key, r.error());
    }
    return std::move(r).value();
  }

  // The value under `key`, or an empty optional when missing or null; none
  // once a key has failed.
  template <class Codec>
  std::optional<std::optional<typename Codec::type>> optional(std::string_view key, const Codec& codec) {
    json::Value* v = look_up(key, true);
    if (!ok()) return std::nullopt;
    // Made in place: a moved empty inner value trips a false uninitialised warning for small types.
    if (v == nullptr || v->is_null()) return std::optional<std::optional<typename Codec::type>>(std::in_place);
    auto r = read_value(codec, *v);
    if (!r) {
      if constexpr (std::is_base_of_v<PathCodec, Codec>) note_path_refusal(*v);
      return refuse_value(key, r.error());
    }
    return std::optional<typename Codec::type>(std::move(r).value());
  }

  // The value under `key` as JSON text, not read into a value when read by
  // member (its own text as it came, checked with the whole arguments; read
  // whole, its compact text): a large document the command takes apart
  // itself. None once a key has failed.
  std::optional<std::string> required_text(std::string_view key);

  // The list of bytes under `key` (read from its text when read by member,
  // or the call's raw bytes when they were sent for `key` beside named
  // arguments); none once a key has failed.
  std::optional<std::vector<std::uint8_t>> required_bytes(std::string_view key);
  // The same, or an empty optional when missing or null.
  std::optional<std::optional<std::vector<std::uint8_t>>> optional_bytes(std::string_view key);

  // The caller gives the arguments text up once this reader is done with it
  // (it frees the text unread): a list of bytes read by member gives the
  // pages of its text back to the system as the reading passes them, so a
  // file sent as a list of numbers is not held whole beside its bytes. Only
  // pages that hold no line feed go back, so every position a later reading
  // counts from the text's start stays the whole text's.
  void give_up_text_as_read() noexcept { giving_up_ = true; }

  [[nodiscard]] bool ok() const noexcept { return error_.empty(); }
  // The rejection text of the first failed key.
  [[nodiscard]] const std::string& error() const noexcept { return error_; }
  // Whether the first failed key was a path holding a NUL character.
  [[nodiscard]] bool path_refused() const noexcept { return path_refused_; }

 private:
  enum class Shape { Object, NotObject, Unreadable, Bytes };
  ArgumentReader(std::string_view command, std::string_view args_json, Payload payload, Reading reading,
                 ShellTexts texts, const platform::CheckedArguments* checked);
  // The member named `key`, or null (refused when the key is required or the
  // arguments cannot give it at all).
  const json::MemberText* find_member(std::string_view key, bool optional_key);
  // Its value, read from the text.
  json::Value* look_up(std::string_view key, bool optional_key);
  std::optional<std::vector<std::uint8_t>> read_bytes(std::string_view key, const json::MemberText& member);
  // The list of bytes read as the call arrived that is the member's value, or null.
  platform::KeptByteList* kept_list(const json::MemberText& member) const;
  // Writes the list's text back where it stands and forgets it.
  void write_back(platform::KeptByteList& list);
  template <class Codec>
  static auto read_value(const Codec& codec, json::Value& v) {
    if constexpr (requires { codec.read_taking(std::move(v)); }) {
      return codec.read_taking(std::move(v));
    } else {
      return codec.read(std::as_const(v));
    }
  }
  std::nullopt_t refuse(std::string text);
  // Refuses the value of `key` for `reason`, naming the member refused.
  std::nullopt_t refuse_value(std::string_view key, std::string_view reason);
  // The path from `key` to the member a reason placed at `at` names: the key
  // alone when no member below it ends there.
  [[nodiscard]] std::string member_path(std::string_view key, json::SourcePos at) const;
  // A missing-key or bytes text in the reader's chosen form.
  [[nodiscard]] std::string shell_text(std::string_view key, std::string text) const;
  // Before refusing a value a path codec refused.
  void note_path_refusal(const json::Value& v) noexcept;

  std::string command_;
  std::string_view text_;
  // The call's raw bytes and the argument they stand for, when sent so.
  std::string raw_key_;
  std::shared_ptr<const std::string> raw_body_;
  // The call's lists of bytes read as it arrived, whose text is not there.
  std::vector<platform::KeptByteList>* kept_ = nullptr;
  Reading reading_ = Reading::Whole;
  ShellTexts texts_ = ShellTexts::Bare;
  Shape shape_ = Shape::Object;
  // Read whole: the arguments object.
  json::Value whole_;
  // Read by member: each member's text.
  std::vector<json::MemberText> members_;
  // The values read so far, beside members_.
  std::vector<std::optional<json::Value>> values_;
  std::string unreadable_reason_;
  std::string error_;
  bool path_refused_ = false;
  bool giving_up_ = false;
};

}  // namespace ledvik::program_kit
