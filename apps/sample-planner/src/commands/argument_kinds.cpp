#include "commands/argument_kinds.hpp"

#include "ledvik/core/records/record.hpp"
#include "ledvik/program_kit/arguments.hpp"

namespace ledvik::sample_planner {

namespace {

namespace r = ledvik::records;

// An object whose member values are all strings: a reader's answers.
struct AnswersCodec {
  using type = std::map<std::string, std::string>;
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Object* object = v.as_object();
    if (object == nullptr) return fail(r::invalid_type(v, "a map"));
    type out;
    for (const auto& [key, member] : *object) {
      const std::string* text = member.as_text();
      if (text == nullptr) return fail(r::invalid_type(member, "a string"));
      out.emplace(key, *text);
    }
    return out;
  }
};

// Any JSON object, kept for the body, under the record's name.
struct PendingRecordCodec {
  using type = PendingRecord;
  std::string_view name;
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    if (!v.is_object()) return fail(r::invalid_type(v, "struct " + std::string(name)));
    return PendingRecord{v};
  }
};

struct PendingListCodec {
  using type = std::vector<PendingRecord>;
  std::string_view name;
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Array* array = v.as_array();
    if (array == nullptr) return fail(r::invalid_type(v, "a sequence"));
    type out;
    out.reserve(array->size());
    for (const json::Value& element : *array) {
      if (!element.is_object()) return fail(r::invalid_type(element, "struct " + std::string(name)));
      out.push_back(PendingRecord{element});
    }
    return out;
  }
};

constexpr auto append_mode_codec =
    r::text_enum<AppendMode>("enum AppendMode", "continuation_sheets", "consecutive_periods");
constexpr auto bytes_codec = r::list(r::u8);
constexpr auto text_list_codec = r::list(r::text);

template <class T>
ArgumentValue given(std::optional<T> value) {
  if (!value) return std::monostate{};
  return ArgumentValue(std::move(*value));
}

template <class T>
ArgumentValue maybe(std::optional<std::optional<T>> value) {
  if (!value || !*value) return std::monostate{};
  return ArgumentValue(std::move(**value));
}

}  // namespace

Result<DecodedArguments> decode_arguments(const PlannerCommand& command, const platform::CommandCall& call) {
  DecodedArguments decoded;
  if (command.raw_frame) return decoded;
  program_kit::ArgumentReader args(command.name, call.args_json,
                                   call.bytes_payload() ? program_kit::Payload::Bytes : program_kit::Payload::Json);
  for (const ArgumentSpec& spec : command.arguments) {
    ArgumentValue value;
    switch (spec.kind) {
      case ArgKind::Text: value = given(args.required(spec.key, r::text)); break;
      case ArgKind::OptionalText: value = maybe(args.optional(spec.key, r::text)); break;
      case ArgKind::TextList: value = given(args.required(spec.key, text_list_codec)); break;
      case ArgKind::OptionalTextList: value = maybe(args.optional(spec.key, text_list_codec)); break;
      case ArgKind::Bytes: value = given(args.required(spec.key, bytes_codec)); break;
      case ArgKind::OptionalBytes: value = maybe(args.optional(spec.key, bytes_codec)); break;
      case ArgKind::OptionalBoolean: value = maybe(args.optional(spec.key, r::boolean)); break;
      case ArgKind::Answers: value = given(args.required(spec.key, AnswersCodec{})); break;
      case ArgKind::AppendMode: value = given(args.required(spec.key, append_mode_codec)); break;
      case ArgKind::Record: value = given(args.required(spec.key, PendingRecordCodec{spec.record})); break;
      case ArgKind::OptionalRecord: value = maybe(args.optional(spec.key, PendingRecordCodec{spec.record})); break;
      case ArgKind::RecordList: value = given(args.required(spec.key, PendingListCodec{spec.record})); break;
      case ArgKind::OptionalRecordList:
        value = maybe(args.optional(spec.key, PendingListCodec{spec.record}));
        break;
    }
    if (!args.ok()) return fail(args.error());
    decoded.values.push_back(std::move(value));
  }
  return decoded;
}

}  // namespace ledvik::sample_planner
