#pragma once
// The journal-sample packet the journal picker saves into the engagement
// folder (`journal-sample.v1.json`, tagged version 1 or 2): the engagement it
// was drawn under, the selected journals by bucket and the routine journals it
// left out. `read_sample_packet` reads the text strictly, checks the tag and
// runs the receipt check on what the packet says of its source.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal_receipt/receipt_check.hpp"
#include "journal_sample/sample_line.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::records_review {

inline constexpr std::string_view kSampleTagV1 = "ledvik.journalSample.v1";
inline constexpr std::string_view kSampleTagV2 = "ledvik.journalSample.v2";

struct SampleJournal {
  std::string journal_id;
  std::optional<std::string> date;
  std::optional<std::string> posted_by;
  std::optional<std::string> posted_on;
  std::optional<std::string> source;
  std::optional<std::string> description;
  bool balances = false;
  std::vector<SampleLine> lines;
  friend bool operator==(const SampleJournal&, const SampleJournal&) = default;
};
constexpr auto record_schema(records::For<SampleJournal>) {
  namespace r = records;
  using J = SampleJournal;
  constexpr auto omit = r::Absent::Omit;
  return r::positional_schema<J>(
      "struct SampleJournal", r::Unknown::Ignore, r::required("journalId", &J::journal_id, r::text),
      r::optional("date", &J::date, r::text, omit).may_be_left_off(false),
      r::optional("postedBy", &J::posted_by, r::text, omit).may_be_left_off(false),
      r::optional("postedOn", &J::posted_on, r::text, omit), r::optional("source", &J::source, r::text, omit),
      r::optional("description", &J::description, r::text, omit),
      r::defaulted("balances", &J::balances, r::boolean, false),
      r::defaulted_list("lines", &J::lines, r::record<SampleLine>, omit));
}

struct Sample {
  std::vector<SampleJournal> material;
  std::vector<SampleJournal> year_end;
  std::vector<SampleJournal> unusual;
  std::vector<SampleJournal> kept_from_routine;
  friend bool operator==(const Sample&, const Sample&) = default;
};
constexpr auto record_schema(records::For<Sample>) {
  namespace r = records;
  using S = Sample;
  constexpr auto omit = r::Absent::Omit;
  constexpr auto journal = r::record<SampleJournal>;
  return r::positional_schema<S>("struct Sample", r::Unknown::Ignore,
                                 r::defaulted_list("material", &S::material, journal, omit),
                                 r::defaulted_list("yearEnd", &S::year_end, journal, omit),
                                 r::defaulted_list("unusual", &S::unusual, journal, omit),
                                 r::defaulted_list("keptFromRoutine", &S::kept_from_routine, journal, omit));
}

struct PacketEngagement {
  std::string entity_name;
  std::string year_end;
  // A number in currency units, a decimal text or null, as written.
  json::Value performance_materiality;
  std::vector<std::string> routine_keywords;
  friend bool operator==(const PacketEngagement&, const PacketEngagement&) = default;
};
constexpr auto record_schema(records::For<PacketEngagement>) {
  namespace r = records;
  using E = PacketEngagement;
  return r::positional_schema<E>(
      "struct PacketEngagement", r::Unknown::Ignore, r::required("entityName", &E::entity_name, r::text),
      r::required("yearEnd", &E::year_end, r::text),
      r::required("performanceMateriality", &E::performance_materiality, program_kit::json_value),
      r::defaulted_list("routineKeywords", &E::routine_keywords, r::text, r::Absent::Omit));
}

struct Packet {
  std::string schema;
  std::optional<json::Value> source;
  std::optional<PacketEngagement> engagement;
  Sample sample;
  // Each left-out routine journal as its value, read as a journal by the import.
  std::vector<json::Value> excluded_routine;
  friend bool operator==(const Packet&, const Packet&) = default;
};
constexpr auto record_schema(records::For<Packet>) {
  namespace r = records;
  using P = Packet;
  constexpr auto omit = r::Absent::Omit;
  return r::positional_schema<P>(
      "struct Packet", r::Unknown::Ignore, r::required("schema", &P::schema, r::text),
      r::optional("source", &P::source, program_kit::json_value, omit).may_be_left_off(false),
      r::optional("engagement", &P::engagement, r::record<PacketEngagement>, omit).may_be_left_off(false),
      r::required("sample", &P::sample, r::record<Sample>),
      r::defaulted_list("excludedRoutine", &P::excluded_routine, program_kit::json_value, omit));
}

struct ReadPacket {
  Packet packet;
  // The checked version 2 receipt, or none (no receipt, or an accepted version 1 one).
  std::optional<CheckedReceipt> receipt;
};

// SAMPLE_JSON_READ_FAILED: the text is not a packet; the reader's own words are dropped.
[[nodiscard]] program_kit::CommandError sample_not_a_packet();

// What the packet tells the receipt check.
struct ReceiptInputs {
  bool version_2 = false;
  std::optional<std::string> report_format;
  std::optional<json::Value> receipt_evidence;
  bool line_evidence = false;
};
[[nodiscard]] ReceiptInputs receipt_inputs(const Packet& packet);

// The packet with its receipt check's result, `sample_not_a_packet`, or the
// receipt check's refusal. Reads no file and writes nothing.
[[nodiscard]] Result<ReadPacket, program_kit::CommandError> read_sample_packet(std::string_view text);

}  // namespace ledvik::records_review
