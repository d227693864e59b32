#pragma once
// The journal-sample import: a packet's text made into the paper's journal
// buckets, all or nothing. With a checked receipt every sampled and every
// kept excluded journal is admitted and proved line by line first, and its
// balance flag confirmed. Reads nothing but its argument and writes nothing.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "journal_receipt/receipt_check.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "model/journals.hpp"

namespace ledvik::records_review {

struct PacketImportResult {
  // "material", "yearEnd", "unusual", and "keptFromRoutine" when it has journals.
  std::vector<JournalBucket> buckets;
  // The packet's `importEvidence` value as it stood; none for a missing or null one.
  std::optional<json::Value> source_receipt;
  // The routine journals the picker left out, capped at the largest 32-bit count.
  std::uint32_t routine_count = 0;
};

// Whether the receipt knows the journal: for a batch listing an eligible
// entry, otherwise posting rows of its own.
[[nodiscard]] bool receipt_admits_journal(const CheckedReceipt& receipt, std::string_view journal_id);

[[nodiscard]] Result<PacketImportResult, program_kit::CommandError> import_sample_packet(std::string_view text);

}  // namespace ledvik::records_review
