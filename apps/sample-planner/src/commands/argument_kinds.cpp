#include "commands/argument_kinds.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/sample_transfer/sample_transfer.hpp"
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

namespace sp = ledvik::sample_planning;

// A project as the page sends it back: its lists counted, restored here from
// the evidence cache before anything reads the project.
struct ProjectArgumentCodec {
  using type = sp::project::AuditProject;
  [[nodiscard]] Result<type> read(const json::Value& v) const { return read_taking(v); }
  // The value is changed on the way (its lists' counts become empty lists).
  [[nodiscard]] Result<type> read_taking(json::Value value) const {
    std::array<json::Value*, 1> one{&value};
    LEDVIK_TRY(auto refs, sp::engagement::collect_project_evidence_refs(one));
    LEDVIK_TRY(type project, r::record<type>.read(value));
    LEDVIK_TRY_VOID(sp::engagement::restore_project_evidence(project, refs.front()));
    sp::engagement::share_identical_project_evidence(project);
    return project;
  }
};

struct EngagementArgumentCodec {
  using type = sp::engagement::Engagement;
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    return sp::engagement::read_engagement_argument(v);
  }
  [[nodiscard]] Result<type> read_taking(json::Value value) const {
    return sp::engagement::read_engagement_argument(std::move(value));
  }
};

constexpr auto append_mode_codec =
    r::text_enum<AppendMode>("enum AppendMode", "continuation_sheets", "consecutive_periods");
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

// A named record argument, required or optional.
template <class Codec>
ArgumentValue read_record_argument(program_kit::ArgumentReader& args, const ArgumentSpec& spec, const Codec& codec) {
  if (spec.kind == ArgKind::OptionalRecord || spec.kind == ArgKind::OptionalRecordList) {
    return maybe(args.optional(spec.key, codec));
  }
  return given(args.required(spec.key, codec));
}

template <class T>
ArgumentValue read_table(program_kit::ArgumentReader& args, const ArgumentSpec& spec) {
  return read_record_argument(args, spec, r::record<T>);
}

template <class T>
ArgumentValue read_table_list(program_kit::ArgumentReader& args, const ArgumentSpec& spec) {
  return read_record_argument(args, spec, r::list(r::record<T>));
}

// The record the table names, read by its own table. The names are the
// command table's; one it does not know is a fault of the table itself.
ArgumentValue read_named_record(program_kit::ArgumentReader& args, const ArgumentSpec& spec) {
  const std::string_view name = spec.record;
  if (name == "AuditProject") return read_record_argument(args, spec, ProjectArgumentCodec{});
  if (name == "Engagement") return read_record_argument(args, spec, EngagementArgumentCodec{});
  if (name == "ImportFileRequest") return read_table<ImportFileRequest>(args, spec);
  if (name == "CreateAuditProjectInput") return read_table<CreateAuditProjectInput>(args, spec);
  if (name == "ExceptionInput") return read_table<ExceptionInput>(args, spec);
  if (name == "FirmPolicyOverrideInput") return read_table<FirmPolicyOverrideInput>(args, spec);
  if (name == "TrialBalanceResult") return read_table<TrialBalanceResult>(args, spec);
  if (name == "EngagementAccount") return read_table<sp::engagement::EngagementAccount>(args, spec);
  if (name == "RiskConfig") return read_table<sp::RiskConfig>(args, spec);
  if (name == "SamplingPlan") return read_table<sp::plan::SamplingPlan>(args, spec);
  if (name == "PopulationDefinition") return read_table<sp::PopulationDefinition>(args, spec);
  if (name == "AuditProjectDetails") return read_table<sp::project::AuditProjectDetails>(args, spec);
  if (name == "EngagementDetails") return read_table<sp::engagement::EngagementDetails>(args, spec);
  if (name == "ExpensePlan") return read_table<sp::engagement::ExpensePlan>(args, spec);
  if (name == "EngagementLedgerRef") return read_table<sp::engagement::EngagementLedgerRef>(args, spec);
  if (name == "Selection") return read_table<core::Selection>(args, spec);
  if (name == "TbOnlyScopeReview") return read_table<sp::section_scope::TbOnlyScopeReview>(args, spec);
  std::abort();
}

ArgumentValue read_named_list(program_kit::ArgumentReader& args, const ArgumentSpec& spec) {
  const std::string_view name = spec.record;
  if (name == "AssertionJudgement") return read_table_list<sp::mus::AssertionJudgement>(args, spec);
  if (name == "ImportResult") return read_table_list<sp::ImportResult>(args, spec);
  std::abort();
}

// The named arguments of `command` read from `args`, its lists of bytes from `bytes`.
template <class BytesReader>
Result<DecodedArguments> read_arguments(const PlannerCommand& command, program_kit::ArgumentReader& args,
                                        BytesReader&& bytes) {
  DecodedArguments decoded;
  for (const ArgumentSpec& spec : command.arguments) {
    ArgumentValue value;
    switch (spec.kind) {
      case ArgKind::Text: value = given(args.required(spec.key, r::text)); break;
      case ArgKind::OptionalText: value = maybe(args.optional(spec.key, r::text)); break;
      case ArgKind::Path: value = given(args.required(spec.key, program_kit::path_text)); break;
      case ArgKind::OptionalPath: value = maybe(args.optional(spec.key, program_kit::path_text)); break;
      case ArgKind::TextList: value = given(args.required(spec.key, text_list_codec)); break;
      case ArgKind::OptionalTextList: value = maybe(args.optional(spec.key, text_list_codec)); break;
      case ArgKind::Bytes:
      case ArgKind::OptionalBytes: value = bytes(spec); break;
      case ArgKind::OptionalBoolean: value = maybe(args.optional(spec.key, r::boolean)); break;
      case ArgKind::Answers: value = given(args.required(spec.key, AnswersCodec{})); break;
      case ArgKind::AppendMode: value = given(args.required(spec.key, append_mode_codec)); break;
      case ArgKind::Record:
      case ArgKind::OptionalRecord: value = read_named_record(args, spec); break;
      case ArgKind::RecordList:
      case ArgKind::OptionalRecordList: value = read_named_list(args, spec); break;
    }
    if (!args.ok()) return fail(args.error());
    decoded.values.push_back(std::move(value));
  }
  return decoded;
}


}  // namespace

bool reads_bytes_by_member(const PlannerCommand& command) {
  if (command.raw_frame) return false;
  return std::any_of(command.arguments.begin(), command.arguments.end(), [](const ArgumentSpec& spec) {
    return spec.kind == ArgKind::Bytes || spec.kind == ArgKind::OptionalBytes;
  });
}

Result<DecodedArguments> decode_arguments(const PlannerCommand& command, const platform::CommandCall& call,
                                          CallText text) {
  DecodedArguments decoded;
  if (command.raw_frame) {  // the body itself: its bytes where they stand, or its JSON text
    decoded.values.emplace_back(call.bytes_payload() ? ArgumentValue(FrameBytes{call.body, call.bytes()})
                                                     : ArgumentValue(call.args_json));
    return decoded;
  }
  // The files as they are, after the other arguments' text; bytes of another
  // kind are refused below as any keyed command refuses them.
  namespace st = sp::sample_transfer;
  Result<st::ExportTransfer> transfer = command.arguments_frame && call.bytes_payload()
                                            ? st::decode_export_transfer(call.bytes())
                                            : Result<st::ExportTransfer>(fail(std::string(st::unsupported_transfer)));
  if (!transfer && transfer.error() != st::unsupported_transfer) return fail(std::move(transfer).error());
  if (transfer) {
    program_kit::ArgumentReader args(command.name, transfer->arguments, program_kit::Payload::Json,
                                     program_kit::Reading::Whole);
    // The frame's files stand for the command's lists of bytes, in order.
    const std::array parts{transfer->workbook, transfer->packet};
    std::size_t next = 0;
    return read_arguments(command, args, [&](const ArgumentSpec& spec) -> ArgumentValue {
      const auto part = next < parts.size() ? parts[next] : std::span<const std::uint8_t>();
      ++next;
      if (spec.kind == ArgKind::OptionalBytes && part.empty()) return std::monostate{};
      return FrameBytes{call.body, part};
    });
  }
  // A command taking a list of bytes reads its arguments member by member, so
  // the list never becomes a value of millions of numbers; any other reads
  // them whole.
  program_kit::ArgumentReader args(command.name, call,
                                   reads_bytes_by_member(command) ? program_kit::Reading::ByMember
                                                                  : program_kit::Reading::Whole);
  if (text == CallText::GivenUp) args.give_up_text_as_read();
  return read_arguments(command, args, [&](const ArgumentSpec& spec) -> ArgumentValue {
    // A file as a list of numbers: read straight from its text.
    if (spec.kind == ArgKind::Bytes) return given(args.required_bytes(spec.key));
    return maybe(args.optional_bytes(spec.key));
  });
}

}  // namespace ledvik::sample_planner
