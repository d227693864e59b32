#include "ledvik/program_kit/arguments.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/memory/large_block.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::program_kit {

namespace {

// How much of a list's text is read between two hand-backs of its pages.
constexpr std::ptrdiff_t give_back_step = std::ptrdiff_t{4} << 20;

// The pages of [from, to), read and never to be read again, given back
// unless a line feed stands among them.
void give_back_read_text(const char* from, const char* to) noexcept {
  const auto size = static_cast<std::size_t>(to - from);
  if (std::memchr(from, '\n', size) == nullptr) platform::give_back_pages(from, size);
}

// The place a reason ends with, " at line L column C"; none when it ends otherwise.
std::optional<json::SourcePos> reason_place(std::string_view reason) {
  const std::size_t at = reason.rfind(" at line ");
  if (at == std::string_view::npos) return std::nullopt;
  const auto number = [](std::string_view digits) -> std::optional<std::uint32_t> {
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    std::uint32_t n = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return n;
  };
  const std::string_view rest = reason.substr(at + 9);
  const std::size_t column = rest.find(" column ");
  if (column == std::string_view::npos) return std::nullopt;
  const auto line = number(rest.substr(0, column));
  const auto col = number(rest.substr(column + 8));
  if (!line || !col || *line == 0) return std::nullopt;
  return json::SourcePos{*line, *col};
}

// A member name as a step of a path: ".name" for a plain word, else
// `["..."]`, the name as a JSON string with any backtick escaped.
void append_step(std::string& path, const std::string& name) {
  const bool word = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  }) && !(name.front() >= '0' && name.front() <= '9');
  if (word) {
    path += '.';
    path += name;
    return;
  }
  auto quoted = json::to_compact_text(json::Value(name));
  std::string text = quoted ? std::move(quoted).value() : std::string("\"?\"");
  std::string escaped;
  for (const char c : text) {
    if (c == '`') {
      escaped += "\\u0060";
    } else {
      escaped += c;
    }
  }
  path += '[';
  path += escaped;
  path += ']';
}

// Appends to `path` the steps from `value` down to the member that ends at
// `at` (or whose name does); false when none below `value` does.
bool find_place(const json::Value& value, json::SourcePos at, std::string& path) {
  const std::size_t mark = path.size();
  if (const json::Object* members = value.as_object()) {
    for (const auto& [name, member] : *members) {
      append_step(path, name);
      if (member.end == at || member.key_end == at || find_place(member, at, path)) return true;
      path.resize(mark);
    }
  } else if (const json::Array* elements = value.as_array()) {
    for (std::size_t i = 0; i < elements->size(); ++i) {
      path += '[' + std::to_string(i) + ']';
      if ((*elements)[i].end == at || find_place((*elements)[i], at, path)) return true;
      path.resize(mark);
    }
  }
  return false;
}

}  // namespace

bool is_usable_path_text(std::string_view path) noexcept { return path.find('\0') == std::string_view::npos; }

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
         std::string(reason);
}

ArgumentReader::ArgumentReader(std::string_view command, std::string_view args_json, Payload payload,
                               Reading reading, ShellTexts texts)
    : ArgumentReader(command, args_json, payload, reading, texts, nullptr) {}

ArgumentReader::ArgumentReader(std::string_view command, const platform::CommandCall& call, Reading reading,
                               ShellTexts texts)
    : ArgumentReader(command, call.args_json,
                     call.bytes_payload() && call.bytes_key.empty() ? Payload::Bytes : Payload::Json, reading, texts,
                     call.checked_args.get()) {
  if (call.bytes_payload() && !call.bytes_key.empty()) {
    raw_key_ = call.bytes_key;
    raw_body_ = call.body;
  }
}

ArgumentReader::ArgumentReader(std::string_view command, std::string_view args_json, Payload payload,
                               Reading reading, ShellTexts texts, const platform::CheckedArguments* checked)
    : command_(command), text_(args_json), reading_(reading), texts_(texts) {
  if (payload == Payload::Bytes) {
    shape_ = Shape::Bytes;
    return;
  }
  if (checked != nullptr && checked->kept && !checked->kept->empty() && checked->text_size == args_json.size()) {
    kept_ = checked->kept.get();
    if (reading == Reading::Whole) {
      // Read whole, the text must all be there.
      while (!kept_->empty()) write_back(kept_->front());
      kept_ = nullptr;
    }
  }
  if (reading == Reading::Whole) {
    auto value = json::read_strict_json_value(args_json);
    if (!value) {
      shape_ = Shape::Unreadable;
      unreadable_reason_ = value.error();
    } else if (!value->is_object()) {
      shape_ = Shape::NotObject;
    } else {
      whole_ = std::move(value).value();
    }
    return;
  }
  if (checked != nullptr && checked->text_size == args_json.size()) {
    // Checked strictly with the request the text came in: its places stand.
    if (!checked->object) {
      shape_ = Shape::NotObject;
      return;
    }
    members_.reserve(checked->members.size());
    for (const platform::ArgumentMember& member : checked->members) {
      members_.push_back(json::MemberText{member.name, member.name_offset,
                                          args_json.substr(member.value_offset, member.value_size)});
    }
  } else {
    auto parts = json::scan_object_parts(args_json);
    if (!parts) {
      shape_ = Shape::Unreadable;
      unreadable_reason_ = parts.error();
      return;
    }
    if (!parts->is_object) {
      shape_ = Shape::NotObject;
      return;
    }
    members_ = std::move(parts->members);
  }
  values_.resize(members_.size());
}

const json::MemberText* ArgumentReader::find_member(std::string_view key, bool optional_key) {
  if (!ok()) return nullptr;
  switch (shape_) {
    case Shape::Bytes:
      refuse(shell_text(key, platform::bytes_payload_text(command_, key)));
      return nullptr;
    case Shape::Unreadable:
      refuse(invalid_argument_text(command_, key, unreadable_reason_));
      return nullptr;
    case Shape::NotObject:
      if (!optional_key) refuse(shell_text(key, missing_key_text(command_, key)));
      return nullptr;
    case Shape::Object:
      break;
  }
  for (const json::MemberText& member : members_) {
    if (member.name == key) return &member;
  }
  if (!optional_key) refuse(shell_text(key, missing_key_text(command_, key)));
  return nullptr;
}

json::Value* ArgumentReader::look_up(std::string_view key, bool optional_key) {
  if (reading_ == Reading::Whole) {
    if (!ok() || shape_ != Shape::Object) {
      (void)find_member(key, optional_key);  // refuses as the shape requires
      return nullptr;
    }
    if (json::Object* members = whole_.as_object()) {
      if (const auto found = members->find(key); found != members->end()) return &found->second;
    }
    if (!optional_key) refuse(shell_text(key, missing_key_text(command_, key)));
    return nullptr;
  }
  const json::MemberText* member = find_member(key, optional_key);
  if (member == nullptr) return nullptr;
  std::optional<json::Value>& value = values_[static_cast<std::size_t>(member - members_.data())];
  if (platform::KeptByteList* list = kept_list(*member)) write_back(*list);
  if (!value) {
    // Read from the member's name on, as the whole text's reading would: the
    // value's positions and its name's end are those of the whole text. The
    // text was checked whole, so this reading cannot fail.
    json::Lexer lexer = json::lexer_at(text_, member->name_offset);
    std::string name;
    lexer.read_text(name);
    const json::SourcePos name_end = lexer.here();
    lexer.skip_white_space();
    lexer.advance();  // the `:`
    value.emplace();
    json::read_value_at(lexer, *value, 1, json::ReadOptions{}, name);
    value->key_end = name_end;
  }
  return &*value;
}

std::optional<std::string> ArgumentReader::required_text(std::string_view key) {
  if (reading_ == Reading::Whole) {
    const json::Value* v = look_up(key, false);
    if (v == nullptr) return std::nullopt;
    auto text = json::to_compact_text(*v);
    if (!text) return refuse(invalid_argument_text(command_, key, text.error()));
    return std::move(text).value();
  }
  const json::MemberText* member = find_member(key, false);
  if (member == nullptr) return std::nullopt;
  if (platform::KeptByteList* list = kept_list(*member)) write_back(*list);
  return std::string(member->value);
}

void ArgumentReader::take_raw_bytes(std::string key, std::shared_ptr<const std::string> body) {
  if (!body) return;
  raw_key_ = std::move(key);
  raw_body_ = std::move(body);
}

std::optional<std::vector<std::uint8_t>> ArgumentReader::required_bytes(std::string_view key) {
  if (raw_body_ && key == raw_key_) {
    if (!ok()) return std::nullopt;
    return std::vector<std::uint8_t>(raw_body_->begin(), raw_body_->end());
  }
  if (reading_ == Reading::Whole) return required(key, records::list(records::u8));
  const json::MemberText* member = find_member(key, false);
  if (member == nullptr) return std::nullopt;
  return read_bytes(key, *member);
}

std::optional<std::optional<std::vector<std::uint8_t>>> ArgumentReader::optional_bytes(std::string_view key) {
  if (raw_body_ && key == raw_key_) {
    if (!ok()) return std::nullopt;
    return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(raw_body_->begin(), raw_body_->end()));
  }
  if (reading_ == Reading::Whole) return optional(key, records::list(records::u8));
  const json::MemberText* member = find_member(key, true);
  if (!ok()) return std::nullopt;
  if (member == nullptr || member->value == "null") return std::optional<std::vector<std::uint8_t>>();
  auto bytes = read_bytes(key, *member);
  if (!bytes) return std::nullopt;
  return std::optional<std::vector<std::uint8_t>>(std::move(*bytes));
}

platform::KeptByteList* ArgumentReader::kept_list(const json::MemberText& member) const {
  if (kept_ == nullptr) return nullptr;
  const auto at = static_cast<std::size_t>(member.value.data() - text_.data());
  for (platform::KeptByteList& list : *kept_) {
    if (list.begin == at && list.end - list.begin == member.value.size()) return &list;
  }
  return nullptr;
}

void ArgumentReader::write_back(platform::KeptByteList& list) {
  // The text's own bytes, given back unread when the call arrived, written
  // again as they were received.
  platform::write_back_list_text(const_cast<char*>(text_.data()), list);
  kept_->erase(kept_->begin() + (&list - kept_->data()));
}

std::optional<std::vector<std::uint8_t>> ArgumentReader::read_bytes(std::string_view key,
                                                                    const json::MemberText& member) {
  if (platform::KeptByteList* list = kept_list(member)) {
    // Read, in its one plain form, as the call arrived: its bytes are those
    // a reading of its text gives.
    if (!giving_up_) return list->bytes;
    std::vector<std::uint8_t> bytes = std::move(list->bytes);
    kept_->erase(kept_->begin() + (list - kept_->data()));
    return bytes;
  }
  if (member.value.front() != '[') {
    // Not a list at all: refused as the list codec refuses it.
    auto r = records::list(records::u8).read(*look_up(key, false));
    if (!r) return refuse(invalid_argument_text(command_, key, r.error()));
    return std::move(r).value();
  }
  // One pass over the text straight into the bytes while every element is
  // a plain integer 0 to 255. The whole list was checked strictly, so the
  // commas stand where they should and the list's last byte is its `]`: no
  // run of digits or white space goes past it, and no bound is looked at but
  // that one. Each element takes at least two bytes of the text (itself and
  // a comma or the `]`), which bounds the count: the buffer is sized once
  // and only the bytes written are ever touched. The first element of any
  // other form is read from its place as below, so a refusal keeps the
  // codec's words and position.
  const std::string_view list = member.value;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(list.size() / 2);
  const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const char* const close = list.data() + list.size() - 1;  // the `]`
  const char* at = list.data() + 1;                          // past the `[`
  const char* given_back = at;  // the list's text before it was given back
  while (white(*at)) ++at;
  if (at == close) return bytes;
  for (;;) {
    while (white(*at)) ++at;
    unsigned value = static_cast<unsigned char>(*at - '0');
    if (value > 9) break;
    const char* next = at + 1;
    if (const unsigned second = static_cast<unsigned char>(*next - '0'); second <= 9) {
      if (value == 0) break;  // a leading zero
      value = value * 10 + second;
      ++next;
      if (const unsigned third = static_cast<unsigned char>(*next - '0'); third <= 9) {
        value = value * 10 + third;
        ++next;
        if (value > 255 || static_cast<unsigned char>(*next - '0') <= 9) break;
      }
    }
    while (white(*next)) ++next;
    if (*next == ',') {
      bytes.push_back(static_cast<std::uint8_t>(value));
      at = next + 1;
      if (giving_up_ && at - given_back >= give_back_step) {
        give_back_read_text(given_back, at);
        given_back = at;
      }
    } else if (next == close) {
      bytes.push_back(static_cast<std::uint8_t>(value));
      return bytes;
    } else {
      break;
    }
  }
  const std::size_t at_offset = static_cast<std::size_t>(at - list.data());
  // Each element from here is read as the reader reads it, one at a time into
  // the same value, and judged by the byte codec itself, so a refusal (256,
  // -1, 1.0, "1", a nested list) has the codec's words at the element's
  // position.
  json::Lexer lexer = json::lexer_at(text_, static_cast<std::size_t>(list.data() - text_.data()) + at_offset);
  json::Value element;
  for (;;) {
    lexer.skip_white_space();
    const char c = lexer.peek();
    if (c == '[' || c == '{') {
      json::read_value_at(lexer, element, 2, json::ReadOptions{});
    } else {
      lexer.read_scalar(element);
    }
    auto byte = records::u8.read(element);
    if (!byte) {
      // Named by its place in the list, as the list codec's refusal is.
      return refuse(invalid_argument_text(command_, std::string(key) + '[' + std::to_string(bytes.size()) + ']',
                                          byte.error()));
    }
    bytes.push_back(*byte);
    lexer.skip_white_space();
    if (lexer.peek() == ']') return bytes;
    lexer.advance();  // the `,`
  }
}

void ArgumentReader::note_path_refusal(const json::Value& v) noexcept {
  // A path codec refuses a text only for its NUL; any other value is a bad type.
  if (ok() && v.as_text() != nullptr) path_refused_ = true;
}

std::string ArgumentReader::shell_text(std::string_view key, std::string text) const {
  if (texts_ == ShellTexts::Wrapped) return invalid_argument_text(command_, key, text);
  return text;
}

std::nullopt_t ArgumentReader::refuse_value(std::string_view key, std::string_view reason) {
  if (!ok()) return std::nullopt;
  const std::optional<json::SourcePos> at = reason_place(reason);
  return refuse(invalid_argument_text(command_, at ? member_path(key, *at) : std::string(key), reason));
}

std::string ArgumentReader::member_path(std::string_view key, json::SourcePos at) const {
  std::string path(key);
  // The key's value read again from the text, with the places a reading of
  // the whole text gives (the value handed to its reader may have been
  // taken apart by it).
  json::Value value;
  if (reading_ == Reading::Whole) {
    auto whole = json::read_strict_json_value(text_);
    if (!whole) return path;
    const json::Value* found = whole->find(key);
    if (found == nullptr) return path;
    value = *found;
  } else {
    const auto member = std::find_if(members_.begin(), members_.end(),
                                     [&](const json::MemberText& m) { return m.name == key; });
    if (member == members_.end() || kept_list(*member) != nullptr) return path;
    json::Lexer lexer = json::lexer_at(text_, member->name_offset);
    std::string name;
    lexer.read_text(name);
    lexer.skip_white_space();
    lexer.advance();  // the `:`
    json::read_value_at(lexer, value, 1, json::ReadOptions{}, name);
  }
  if (value.end == at) return path;
  return find_place(value, at, path) ? path : std::string(key);
}

std::nullopt_t ArgumentReader::refuse(std::string text) {
  if (ok()) error_ = std::move(text);
  return std::nullopt;
}

}  // namespace ledvik::program_kit
