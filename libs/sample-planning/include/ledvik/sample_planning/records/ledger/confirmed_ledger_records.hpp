#pragma once
// The `records` member of the confirmed ledger's command result: one object
// per ledger record, in ledger order, with the interchange record's first
// thirteen members (accountCode, accountName, accountCodeSynthesised, date,
// dateRole?, reference, description, sourceType, signedAmount,
// debitAsShown?, creditAsShown?, sourceRowIdentity, amountEvidence?); date,
// reference, description and sourceType are written as null when absent, the
// "?" members left out. The tidy's own extras are never written.
//
//   json::TextWriter out(json::TextStyle::Compact);
//   out.begin_object();
//   ...
//   write_confirmed_ledger_records(out, records);
//   out.end_object();

#include <span>

#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::sample_planning {

// Writes the key "records" and the array into the open object of `out`.
void write_confirmed_ledger_records(json::TextWriter& out,
                                    std::span<const core::interchange::GeneralLedgerRecord> records);

}  // namespace ledvik::sample_planning
