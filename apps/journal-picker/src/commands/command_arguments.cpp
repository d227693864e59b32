/*
 * Turns the raw arguments of three commands into typed structs, or into one error text. Each
 * function gives any raw bytes to a reader first, then takes its keys in turn, and asks only at
 * the end whether the reader met a failure. The two sample saves share the step that separates the
 * workbook from its packet, and that step must run before their other keys are read.
 */
#include "commands/command_arguments.hpp"

namespace ledvik::journal_picker {

namespace {

using program_kit::ArgumentReader;
using program_kit::Reading;

// The raw bytes sent for their key, when the call carried them.
void take_raw(ArgumentReader& reader, const program_kit::RawBytesArgument* raw) {
  // Must run before the first key is read, so that the bytes are there when their key is asked
  // for.
  if (raw != nullptr) reader.take_raw_bytes(raw->key, raw->body);
}

// Failed reads leave their fields at the defaults, so the struct may be handed on only after this
// check of the reader.
template <class T>
Result<T, std::string> finished(const ArgumentReader& reader, T&& args) {
  if (!reader.ok()) return fail(reader.error());
  return std::forward<T>(args);
}

// The workbook and the packet, the first keys of both sample saves: the
// packet's text under `json`, or the last `packetLength` of the bytes sent.
// A refusal of the pair itself (neither or both forms, a length past the
// bytes) is returned; the reader's own are left in the reader.
std::optional<std::string> read_sample_pair(ArgumentReader& reader, std::string_view command,
                                            std::vector<std::uint8_t>& xlsx_bytes, std::optional<std::string>& json) {
  // The workbook is read first because the packet may be the tail of these same bytes.
  if (auto v = reader.required_bytes("xlsxBytes")) xlsx_bytes = std::move(*v);
  auto text = reader.optional("json", records::text);
  auto length = reader.optional("packetLength", records::u64);
  // After a failed read the outcomes below may hold nothing, so they must not be dereferenced.
  // Returning nothing here is no success: the failure stays in the reader and comes out in
  // `finished`.
  if (!reader.ok()) return std::nullopt;
  // Equal means both forms or neither. Neither is reported as a missing json key, both as a wrong
  // packetLength.
  if (text->has_value() == length->has_value()) {
    if (!text->has_value()) return program_kit::missing_key_text(command, "json");
    return program_kit::invalid_argument_text(command, "packetLength", "the packet is sent once, as json or as bytes");
  }
  if (text->has_value()) {
    json = std::move(*text);
    return std::nullopt;
  }
  const std::uint64_t count = **length;
  // Keeps the split inside the buffer; a larger count would put it before the first byte. A count
  // equal to the size is accepted and leaves the workbook empty.
  if (count > xlsx_bytes.size()) {
    return program_kit::invalid_argument_text(command, "packetLength", "more bytes than were sent");
  }
  // With 10 bytes and a packetLength of 4, the last 4 become the json text and the first 6 stay as
  // the workbook. The text has to be copied before the erase, which removes those bytes.
  const auto split = xlsx_bytes.end() - static_cast<std::ptrdiff_t>(count);
  json.emplace(split, xlsx_bytes.end());
  xlsx_bytes.erase(split, xlsx_bytes.end());
  return std::nullopt;
}

}  // namespace

Result<SampleCopyArguments, std::string> read_sample_copy_arguments(std::string_view args_json,
                                                                   program_kit::Payload payload,
                                                                   const program_kit::RawBytesArgument* raw) {
  ArgumentReader reader("save_sample_copy", args_json, payload, Reading::ByMember);
  take_raw(reader, raw);
  SampleCopyArguments args;
  auto refused = read_sample_pair(reader, "save_sample_copy", args.xlsx_bytes, args.json);
  // A refusal of the pair ends the call at once, ahead of any complaint about the keys below.
  if (refused) return fail(std::move(*refused));
  if (auto v = reader.required("suggestedName", records::text)) args.suggested_name = std::move(*v);
  return finished(reader, std::move(args));
}

Result<EngagementSaveArguments, std::string> read_engagement_save_arguments(std::string_view args_json,
                                                                           program_kit::Payload payload,
                                                                   const program_kit::RawBytesArgument* raw) {
  ArgumentReader reader("save_sample_to_engagement", args_json, payload, Reading::ByMember);
  take_raw(reader, raw);
  EngagementSaveArguments args;
  auto refused = read_sample_pair(reader, "save_sample_to_engagement", args.xlsx_bytes, args.json);
  if (refused) return fail(std::move(*refused));
  if (auto v = reader.required("clientName", records::text)) args.client_name = std::move(*v);
  if (auto v = reader.required("yearEnd", records::text)) args.year_end = std::move(*v);
  // An absent key is not a failure, unlike the two required texts above.
  if (auto v = reader.optional("replaceDamaged", records::boolean)) args.replace_damaged = *v;
  return finished(reader, std::move(args));
}

Result<ReportGridArguments, std::string> read_report_grid_arguments(std::string_view args_json,
                                                                   program_kit::Payload payload,
                                                                   const program_kit::RawBytesArgument* raw) {
  ArgumentReader reader("read_journal_report_grid", args_json, payload, Reading::ByMember);
  take_raw(reader, raw);
  ReportGridArguments args;
  // This command has a single key, so a failed read leaves the bytes unset and `finished` returns
  // the reader's error.
  if (auto v = reader.required_bytes("bytes")) args.bytes = std::move(*v);
  return finished(reader, std::move(args));
}

}  // namespace ledvik::journal_picker
