#pragma once
// The structured arguments of two trade-paper commands, as the page sends
// them: the monetary-unit sampling request of `trade_sample` (the balance
// papers send the same record) and the age-analysis reader options of
// `trade_import_ageing`, which that command passes on to the reader.
//
//   LEDVIK_TRY(MusRequest request, records::read_record_from_value<MusRequest>(arguments.request));
//   LEDVIK_TRY(ReaderOptions options, records::read_record_from_value<ReaderOptions>(arguments.options));
//   records::write_record(reader_request, options);   // {sheet, thresholdDays, dateOrder (null when absent), reviewed}
//
// Every record skips keys it does not know, refuses a key given twice and
// names a missing one; each is also read from the array of its values in
// member order. A unit's amount is exact: a decimal string, a JSON integer as
// it stands, or a JSON float through its shortest round-trip digits.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"

namespace ledvik::workpapers {

// One balance of the population to sample: the paper item's id and its exposure.
struct MusUnit {
  std::string unit_id;
  Decimal amount;
  friend bool operator==(const MusUnit& a, const MusUnit& b) {
    return a.unit_id == b.unit_id && a.amount.identical(b.amount);
  }
};

constexpr auto record_schema(records::For<MusUnit>) {
  namespace r = records;
  return r::positional_schema<MusUnit>("struct MusUnit", r::Unknown::Ignore,
                                       r::required("unitId", &MusUnit::unit_id, r::text),
                                       r::required("amount", &MusUnit::amount, r::decimal));
}

// The residual population in the page's order, the specific materiality as
// exact decimal text, the assertion judgements and the selection seed.
struct MusRequest {
  std::vector<MusUnit> units;
  std::string specific_materiality;
  std::vector<sample_planning::mus::AssertionJudgement> judgements;
  std::string seed;
  friend bool operator==(const MusRequest&, const MusRequest&) = default;
};

constexpr auto record_schema(records::For<MusRequest>) {
  namespace r = records;
  using R = MusRequest;
  return r::positional_schema<R>("struct MusRequest", r::Unknown::Ignore,
                                 r::required("units", &R::units, r::list(r::record<MusUnit>)),
                                 r::required("specificMateriality", &R::specific_materiality, r::text),
                                 r::required("judgements", &R::judgements, sample_planning::mus::kAssertionJudgements),
                                 r::required("seed", &R::seed, r::text));
}

// Which worksheet of the age analysis to read, the long-outstanding
// threshold in days, the date order the auditor chose (if any) and the
// overrides the auditor reviewed, kept as the JSON value sent.
struct ReaderOptions {
  std::string sheet;
  std::uint32_t threshold_days = 0;
  std::optional<std::string> date_order;
  json::Value reviewed;
  friend bool operator==(const ReaderOptions&, const ReaderOptions&) = default;
};

constexpr auto record_schema(records::For<ReaderOptions>) {
  namespace r = records;
  using O = ReaderOptions;
  return r::positional_schema<O>("struct ReaderOptions", r::Unknown::Ignore,
                                 r::required("sheet", &O::sheet, r::text),
                                 r::required("thresholdDays", &O::threshold_days, r::u32),
                                 r::optional("dateOrder", &O::date_order, r::text, r::Absent::WriteNull),
                                 r::required("reviewed", &O::reviewed, program_kit::json_value));
}

}  // namespace ledvik::workpapers
