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

// The argument records read in full, by the name the table gives them; the
// arguments of a command come as one parsed text, so a refusal carries the
// position of the value it concerns.
enum class Known {
  None,
  ImportFileRequest,
  CreateAuditProjectInput,
  ExceptionInput,
  FirmPolicyOverrideInput,
  TrialBalanceResult,
  EngagementAccount
};

Known known_record(std::string_view name) {
  if (name == "ImportFileRequest") return Known::ImportFileRequest;
  if (name == "CreateAuditProjectInput") return Known::CreateAuditProjectInput;
  if (name == "ExceptionInput") return Known::ExceptionInput;
  if (name == "FirmPolicyOverrideInput") return Known::FirmPolicyOverrideInput;
  if (name == "TrialBalanceResult") return Known::TrialBalanceResult;
  if (name == "EngagementAccount") return Known::EngagementAccount;
  return Known::None;
}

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

// A named record argument, required or optional.
template <class Codec>
ArgumentValue read_record_argument(program_kit::ArgumentReader& args, const ArgumentSpec& spec, const Codec& codec) {
  if (spec.kind == ArgKind::OptionalRecord) return maybe(args.optional(spec.key, codec));
  return given(args.required(spec.key, codec));
}

ArgumentValue read_named_record(program_kit::ArgumentReader& args, const ArgumentSpec& spec) {
  switch (known_record(spec.record)) {
    case Known::ImportFileRequest: return read_record_argument(args, spec, r::record<ImportFileRequest>);
    case Known::CreateAuditProjectInput: return read_record_argument(args, spec, r::record<CreateAuditProjectInput>);
    case Known::ExceptionInput: return read_record_argument(args, spec, r::record<ExceptionInput>);
    case Known::FirmPolicyOverrideInput: return read_record_argument(args, spec, r::record<FirmPolicyOverrideInput>);
    case Known::TrialBalanceResult: return read_record_argument(args, spec, r::record<TrialBalanceResult>);
    case Known::EngagementAccount:
      return read_record_argument(args, spec, r::record<sample_planning::engagement::EngagementAccount>);
    case Known::None: break;
  }
  return read_record_argument(args, spec, PendingRecordCodec{spec.record});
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
      case ArgKind::Path: value = given(args.required(spec.key, program_kit::path_text)); break;
      case ArgKind::OptionalPath: value = maybe(args.optional(spec.key, program_kit::path_text)); break;
      case ArgKind::TextList: value = given(args.required(spec.key, text_list_codec)); break;
      case ArgKind::OptionalTextList: value = maybe(args.optional(spec.key, text_list_codec)); break;
      case ArgKind::Bytes: value = given(args.required(spec.key, bytes_codec)); break;
      case ArgKind::OptionalBytes: value = maybe(args.optional(spec.key, bytes_codec)); break;
      case ArgKind::OptionalBoolean: value = maybe(args.optional(spec.key, r::boolean)); break;
      case ArgKind::Answers: value = given(args.required(spec.key, AnswersCodec{})); break;
      case ArgKind::AppendMode: value = given(args.required(spec.key, append_mode_codec)); break;
      case ArgKind::Record:
      case ArgKind::OptionalRecord: value = read_named_record(args, spec); break;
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
