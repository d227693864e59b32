#include "ledvik/program_kit/arguments.hpp"

#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::program_kit {

bool is_usable_path_text(std::string_view path) noexcept { return path.find('\0') == std::string_view::npos; }

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
         std::string(reason);
}

ArgumentReader::ArgumentReader(std::string_view command, std::string_view args_json, Payload payload)
    : command_(command) {
  if (payload == Payload::Bytes) {
    shape_ = Shape::Bytes;
    return;
  }
  auto value = json::read_strict_json_value(args_json);
  if (!value) {
    shape_ = Shape::Unreadable;
    unreadable_reason_ = value.error();
  } else if (!value->is_object()) {
    shape_ = Shape::NotObject;
  } else {
    value_ = std::move(value).value();
  }
}

json::Value* ArgumentReader::look_up(std::string_view key, bool optional_key) {
  if (!ok()) return nullptr;
  switch (shape_) {
    case Shape::Bytes:
      refuse(platform::bytes_payload_text(command_, key));
      return nullptr;
    case Shape::Unreadable:
      refuse(invalid_argument_text(command_, key, unreadable_reason_));
      return nullptr;
    case Shape::NotObject:
      if (!optional_key) refuse(missing_key_text(command_, key));
      return nullptr;
    case Shape::Object:
      break;
  }
  json::Value* v = nullptr;
  if (json::Object* members = value_.as_object()) {
    if (const auto found = members->find(key); found != members->end()) v = &found->second;
  }
  if (v == nullptr && !optional_key) refuse(missing_key_text(command_, key));
  return v;
}

void ArgumentReader::note_path_refusal(const json::Value& v) noexcept {
  // A path codec refuses a text only for its NUL; any other value is a bad type.
  if (ok() && v.as_text() != nullptr) path_refused_ = true;
}

std::nullopt_t ArgumentReader::refuse(std::string text) {
  if (ok()) error_ = std::move(text);
  return std::nullopt;
}

}  // namespace ledvik::program_kit
