/*
 * Turns population records into JSON text and reads them back, leaving the layout to the shared
 * record codecs. Writers fill a buffer of their own and append to the caller's string once the
 * write has succeeded, so a failure leaves that string as it was. Readers come in two forms, one
 * for text and one for an already parsed value.
 */
#include "ledvik/sample_planning/population/population.hpp"

namespace ledvik::sample_planning {

bool blocks_finalisation(const ControlTotalStatus& status) noexcept {
  return std::holds_alternative<ControlTotalDifferenceUnresolved>(status);
}

Result<void> write_population_definition_member_json(std::string& result, std::string_view name,
                                                     const PopulationDefinition& definition) {
  records::TextBuffer buffer;
  records::CompactWriter<records::TextBuffer> out(buffer);
  out.begin_object();
  out.key(name);
  records::write_record(out, definition);
  out.end_object();
  LEDVIK_TRY_VOID(out.finish());
  const std::string& bytes = buffer.bytes();
  // For a member a holding 1 the buffer is {"a":1}, 7 bytes; starting at 1 and taking 5 leaves
  // "a":1. The caller supplies the enclosing braces and the commas.
  result.append(bytes, 1, bytes.size() - 2);  // the member without the braces
  return ok();
}

void write_sampling_unit_member_json(json::TextWriter& out, SamplingUnitKind kind) {
  out.key("samplingUnit");
  sampling_unit_codec.write(out, kind);
}

Result<SamplingUnitKind> read_sampling_unit_kind_from_ipc(const json::Value& value) {
  return records::read_from_value(sampling_unit_codec, value);
}

Result<ImportRequirements> read_import_requirements_from_text(std::string_view text) {
  return records::read_record_from_text<ImportRequirements>(text,
                                                            population_documents::text_reading);
}

Result<ImportRequirements> read_import_requirements_from_ipc(const json::Value& value) {
  return records::read_record_from_value<ImportRequirements>(value);
}

Result<void> serialize_account_summary(std::string& result,
                                       const std::vector<ImportAccountSummary>& list) {
  records::TextBuffer buffer;
  LEDVIK_TRY_VOID(records::write_compact_with(
      buffer, records::list(records::record<ImportAccountSummary>), list));
  // Appends, so text already in result stays in front of the list.
  result += buffer.bytes();
  return ok();
}

}  // namespace ledvik::sample_planning

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::PopulationDefinition);

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::PopulationResult);
