#pragma once
// One journal line as the journal picker writes it into a sample: the report
// rows it came from, any line evidence, its texts as the report showed them
// and its two amounts kept as the JSON values written, for the import to
// turn into cents. The evidence records are the paper's own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "model/provenance.hpp"

namespace ledvik::records_review {

struct SampleLine {
  std::optional<std::uint32_t> source_row;
  std::vector<std::uint32_t> continuation_rows;
  std::optional<PairedLineEvidence> companion_evidence;
  std::optional<FlatRegisterLineEvidence> flat_register_evidence;
  std::optional<HierarchicalLineEvidence> hierarchical_evidence;
  std::optional<std::string> date;
  std::optional<std::string> account_code;
  std::optional<std::string> account_name;
  std::optional<std::string> description;
  std::optional<std::string> reference;
  json::Value debit;
  json::Value credit;
  friend bool operator==(const SampleLine&, const SampleLine&) = default;

  [[nodiscard]] bool has_line_evidence() const {
    return companion_evidence.has_value() || flat_register_evidence.has_value() || hierarchical_evidence.has_value();
  }
};
constexpr auto record_schema(records::For<SampleLine>) {
  namespace r = records;
  using L = SampleLine;
  constexpr auto null = r::Absent::WriteNull;
  // The positional form holds all twelve elements: every one from `date` on
  // is needed, so none may be left off the end.
  return r::positional_schema<L>(
      "struct SampleLine", r::Unknown::Ignore, r::optional("sourceRow", &L::source_row, r::u32, null),
      r::defaulted_list("continuationRows", &L::continuation_rows, r::u32, r::Absent::Omit).may_be_left_off(false),
      r::optional("companionEvidence", &L::companion_evidence, r::record<PairedLineEvidence>, null),
      r::optional("flatRegisterEvidence", &L::flat_register_evidence, r::record<FlatRegisterLineEvidence>, null),
      r::optional("hierarchicalEvidence", &L::hierarchical_evidence, r::record<HierarchicalLineEvidence>, null),
      r::optional("date", &L::date, r::text, null), r::optional("accountCode", &L::account_code, r::text, null),
      r::optional("accountName", &L::account_name, r::text, null),
      r::optional("description", &L::description, r::text, null),
      r::optional("reference", &L::reference, r::text, null),
      r::required("debit", &L::debit, program_kit::json_value),
      r::required("credit", &L::credit, program_kit::json_value));
}

// The lines of a journal held as a value (an excluded routine journal): an
// array of lines in object or positional form; a repeated key has already
// kept its later value.
[[nodiscard]] Result<std::vector<SampleLine>> read_sample_lines(const json::Value& lines);

}  // namespace ledvik::records_review
