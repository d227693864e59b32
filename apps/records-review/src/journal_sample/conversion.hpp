#pragma once
// A sampled journal made into the paper's journal: its document number text
// (built from the receipt's evidence when the sample carried one), posting
// dates, user, lines with exact amounts, and with a receipt the provenance
// that keeps the packet's own values beside the paper's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "journal_receipt/receipt_check.hpp"
#include "journal_sample/packet.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "model/journals.hpp"

namespace ledvik::records_review {

// A line amount as written: null is 0, a number its exact shortest decimal,
// a text its plain or exponent decimal; anything else `sample_not_a_packet`.
[[nodiscard]] Result<Decimal, program_kit::CommandError> sample_amount(const json::Value& amount);

// The same amount in whole cents: `sample_not_a_packet` for what is no amount
// at all, `sample_evidence_mismatch` for a fraction of a cent, more than the
// safe range or a figure too large to hold.
[[nodiscard]] Result<std::int64_t, program_kit::CommandError> sample_amount_cents(const json::Value& amount);

// The text under which the paper shows the journal.
[[nodiscard]] std::string sample_document_number(const SampleJournal& journal, const CheckedReceipt* receipt);

//   posted_on  the packet is of version 2: posting dates come from the journal's `postedOn`
[[nodiscard]] Result<JournalLine, program_kit::CommandError> convert_sample_line(const SampleLine& line,
                                                                                 std::string_view journal_id,
                                                                                 std::string_view posting_date,
                                                                                 std::string_view user_id,
                                                                                 bool posted_on,
                                                                                 const CheckedReceipt* receipt);

[[nodiscard]] Result<Journal, program_kit::CommandError> convert_sample_journal(const SampleJournal& journal,
                                                                                bool posted_on,
                                                                                const CheckedReceipt* receipt);

}  // namespace ledvik::records_review
