/*
 * Turns the text of a packet into its record together with the outcome of the receipt check. The
 * text is read first and its tag compared next; only then are the check's inputs gathered from the
 * source, the sample's four lists and the left-out journals. A failed read and an unknown tag give
 * the same error, while a refusal by the receipt check is passed on as it is.
 */
#include "journal_sample/packet.hpp"

#include <utility>

namespace ledvik::records_review {

program_kit::CommandError sample_not_a_packet() {
  return {"SAMPLE_JSON_READ_FAILED",
          "That file is not a Journal Picker packet or a saved engagement. Open the JSON Journal Picker wrote."};
}

namespace {

// Needed only for left-out journals, which stay raw JSON; the sample's lines answer through
// has_line_evidence.
constexpr std::string_view kEvidenceKeys[] = {"companionEvidence", "flatRegisterEvidence", "hierarchicalEvidence"};

bool journals_carry_evidence(const std::vector<SampleJournal>& journals) {
  for (const SampleJournal& journal : journals) {
    for (const SampleLine& line : journal.lines) {
      if (line.has_line_evidence()) return true;
    }
  }
  return false;
}

// An excluded journal is not a record yet: only an object with an array of
// lines, one of which is an object with a non-null evidence value, counts.
bool excluded_carries_evidence(const json::Value& journal) {
  const json::Value* lines = journal.find("lines");
  if (lines == nullptr || !lines->is_array()) return false;
  for (const json::Value& line : *lines->as_array()) {
    if (!line.is_object()) continue;
    for (std::string_view key : kEvidenceKeys) {
      const json::Value* evidence = line.find(key);
      // Any value but null counts, even 0 or an empty object.
      if (evidence != nullptr && !evidence->is_null()) return true;
    }
  }
  return false;
}

}  // namespace

ReceiptInputs receipt_inputs(const Packet& packet) {
  ReceiptInputs inputs;
  inputs.version_2 = packet.schema == kSampleTagV2;
  if (packet.source && packet.source->is_object()) {
    // A format that is not text, such as 2, is left unset and refuses nothing here.
    if (const json::Value* format = packet.source->find("format"); format != nullptr && format->as_text() != nullptr) {
      inputs.report_format = *format->as_text();
    }
    if (const json::Value* evidence = packet.source->find("importEvidence"); evidence != nullptr && !evidence->is_null()) {
      inputs.receipt_evidence = *evidence;
    }
  }
  const Sample& s = packet.sample;
  inputs.line_evidence = journals_carry_evidence(s.material) || journals_carry_evidence(s.year_end) ||
                         journals_carry_evidence(s.unusual) || journals_carry_evidence(s.kept_from_routine);
  // The left-out journals are searched only while no evidence has been found, and the search ends
  // at the first hit.
  for (std::size_t i = 0; !inputs.line_evidence && i < packet.excluded_routine.size(); ++i) {
    inputs.line_evidence = excluded_carries_evidence(packet.excluded_routine[i]);
  }
  return inputs;
}

Result<ReadPacket, program_kit::CommandError> read_sample_packet(std::string_view text) {
  // Repeated keys are refused everywhere, inside kept values too; nesting
  // stops at 127 levels counting the packet itself.
  auto packet = records::read_record_from_text<Packet>(text, records::TextReading{json::kNestingLimit});
  if (!packet) return fail(sample_not_a_packet());
  // The tag must match exactly, including case and trailing spaces.
  if (packet->schema != kSampleTagV1 && packet->schema != kSampleTagV2) return fail(sample_not_a_packet());
  // Copies what the check needs, and must run before the packet is moved into the result.
  ReceiptInputs inputs = receipt_inputs(*packet);
  auto checked =
      check_receipt_evidence(inputs.version_2, inputs.report_format, inputs.receipt_evidence, inputs.line_evidence);
  if (!checked) return fail(std::move(checked).error());
  return ReadPacket{std::move(packet).value(), std::move(checked).value()};
}

}  // namespace ledvik::records_review
