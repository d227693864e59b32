#pragma once
// The receipt check: whether the receipt that came with a journal sample is
// acceptable, and for a version 2 receipt the look-up tables the journal
// checks then read. It sees the receipt and three facts of its envelope,
// never the journals, and keeps no state.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "journal_receipt/receipt.hpp"
#include "journal_receipt/value_rules.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::records_review {

enum class ReceiptGrammar : std::uint8_t { PairedReferenceListing, FlatDocumentRegister, HierarchicalBatchListing };

struct CheckedReceipt {
  ReceiptV2 receipt;
  // Every role of the selected columns, exactly as written.
  std::unordered_set<std::string> role_names;
  // The posting rows of every journal identity, ascending; never empty.
  std::unordered_map<std::string, RowSet> posting_rows_by_journal;
  // Batch listings only: every entry under its journal identity.
  std::unordered_map<std::string, EntryEvidence> entries_by_journal;
  ReceiptGrammar grammar = ReceiptGrammar::PairedReferenceListing;
};

using ReceiptCheck = Result<std::optional<CheckedReceipt>, program_kit::CommandError>;

// Nothing (no receipt, or an accepted version 1 receipt), the checked
// version 2 receipt, or `sample_evidence_mismatch`.
//   version_2_envelope  the packet or saved engagement is of version 2
//   report_format       the report format the envelope names
//   receipt_evidence    the value under `importEvidence` (none for missing or null)
//   line_evidence       some line of the envelope carries new-style evidence
[[nodiscard]] ReceiptCheck check_receipt_evidence(bool version_2_envelope,
                                                  const std::optional<std::string>& report_format,
                                                  const std::optional<json::Value>& receipt_evidence,
                                                  bool line_evidence);

// The grammar checks, given the record under construction (receipt, roles,
// posting rows and grammar filled). Only the batch listing's fills
// `entries_by_journal`.
[[nodiscard]] Result<void, program_kit::CommandError> check_paired_listing(CheckedReceipt& checked);
[[nodiscard]] Result<void, program_kit::CommandError> check_flat_register(CheckedReceipt& checked);
[[nodiscard]] Result<void, program_kit::CommandError> check_batch_listing(CheckedReceipt& checked);

// Whether a batch or entry status reads posted: white space and U+FEFF
// trimmed, then "posted" in any ASCII case.
[[nodiscard]] bool is_posted_status(const std::optional<std::string>& status);
// Empty once white space and U+FEFF are trimmed from both ends.
[[nodiscard]] bool is_status_blank(std::string_view status);
// The reason an excluded entry must give for being left out.
[[nodiscard]] std::string exclusion_reason_text(const std::optional<std::string>& batch_status,
                                                const std::optional<std::string>& entry_status);

}  // namespace ledvik::records_review
