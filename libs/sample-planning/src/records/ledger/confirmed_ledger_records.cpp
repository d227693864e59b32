#include "ledvik/sample_planning/records/ledger/confirmed_ledger_records.hpp"

#include "ledvik/core/records/record.hpp"

namespace ledvik::sample_planning {

void write_confirmed_ledger_records(
    json::TextWriter& out, std::span<const core::interchange::GeneralLedgerRecord> records) {
  out.key("records");
  out.begin_array();
  for (const auto& record : records) {
    // The interchange record's table, without the members the tidy adds.
    core::interchange::GeneralLedgerRecord shown = record;
    shown.contra_account.reset();
    shown.transaction_number.reset();
    shown.entered_by.reset();
    ledvik::records::write_record(out, shown);
  }
  out.end_array();
}

}  // namespace ledvik::sample_planning
