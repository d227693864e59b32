#include "commands/command_arguments.hpp"

namespace ledvik::journal_picker {

namespace {

using program_kit::ArgumentReader;
using program_kit::Reading;

// The raw bytes sent for their key, when the call carried them.
void take_raw(ArgumentReader& reader, const program_kit::RawBytesArgument* raw) {
  if (raw != nullptr) reader.take_raw_bytes(raw->key, raw->body);
}

template <class T>
Result<T, std::string> finished(const ArgumentReader& reader, T&& args) {
  if (!reader.ok()) return fail(reader.error());
  return std::forward<T>(args);
}

// The workbook and the packet, the first two keys of both sample saves.
void read_sample_pair(ArgumentReader& reader, std::vector<std::uint8_t>& xlsx_bytes, std::string& json) {
  if (auto v = reader.required_bytes("xlsxBytes")) xlsx_bytes = std::move(*v);
  if (auto v = reader.required("json", records::text)) json = std::move(*v);
}

}  // namespace

Result<SampleCopyArguments, std::string> read_sample_copy_arguments(std::string_view args_json,
                                                                   program_kit::Payload payload,
                                                                   const program_kit::RawBytesArgument* raw) {
  ArgumentReader reader("save_sample_copy", args_json, payload, Reading::ByMember);
  take_raw(reader, raw);
  SampleCopyArguments args;
  read_sample_pair(reader, args.xlsx_bytes, args.json);
  if (auto v = reader.required("suggestedName", records::text)) args.suggested_name = std::move(*v);
  return finished(reader, std::move(args));
}

Result<EngagementSaveArguments, std::string> read_engagement_save_arguments(std::string_view args_json,
                                                                           program_kit::Payload payload,
                                                                   const program_kit::RawBytesArgument* raw) {
  ArgumentReader reader("save_sample_to_engagement", args_json, payload, Reading::ByMember);
  take_raw(reader, raw);
  EngagementSaveArguments args;
  read_sample_pair(reader, args.xlsx_bytes, args.json);
  if (auto v = reader.required("clientName", records::text)) args.client_name = std::move(*v);
  if (auto v = reader.required("yearEnd", records::text)) args.year_end = std::move(*v);
  if (auto v = reader.optional("replaceDamaged", records::boolean)) args.replace_damaged = *v;
  return finished(reader, std::move(args));
}

Result<ReportGridArguments, std::string> read_report_grid_arguments(std::string_view args_json,
                                                                   program_kit::Payload payload,
                                                                   const program_kit::RawBytesArgument* raw) {
  ArgumentReader reader("read_journal_report_grid", args_json, payload, Reading::ByMember);
  take_raw(reader, raw);
  ReportGridArguments args;
  if (auto v = reader.required_bytes("bytes")) args.bytes = std::move(*v);
  return finished(reader, std::move(args));
}

}  // namespace ledvik::journal_picker
