#pragma once
// The journal check: one journal about to be imported, proved line by line
// against the checked receipt of its sample, by the grammar the report was
// read with. Every disagreement is the one evidence refusal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal_receipt/receipt_check.hpp"
#include "journal_receipt/value_rules.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "model/provenance.hpp"

namespace ledvik::records_review {

// One line of the journal under check, borrowing its evidence from the
// caller's line; amounts in whole cents as the caller computed them.
struct LineEvidenceRecord {
  std::optional<std::uint32_t> source_row;
  const std::vector<std::uint32_t>* continuation_rows = nullptr;
  const PairedLineEvidence* companion_evidence = nullptr;
  const FlatRegisterLineEvidence* flat_register_evidence = nullptr;
  const HierarchicalLineEvidence* hierarchical_evidence = nullptr;
  const std::optional<std::string>* date = nullptr;
  const std::optional<std::string>* account_code = nullptr;
  const std::optional<std::string>* reference = nullptr;
  std::int64_t debit_cents = 0;
  std::int64_t credit_cents = 0;
};

struct JournalEvidenceRecord {
  std::string_view journal_key;
  const std::optional<std::string>* date = nullptr;
  const std::optional<std::string>* posted_on = nullptr;
  std::vector<LineEvidenceRecord> lines;
};

// Success, or `sample_evidence_mismatch`. Adds the journal's source rows to
// `used_source_rows`, which one import shares across all its journals.
[[nodiscard]] Result<void, program_kit::CommandError> check_journal_evidence(const CheckedReceipt& receipt,
                                                                             const JournalEvidenceRecord& journal,
                                                                             RowSet& used_source_rows);

}  // namespace ledvik::records_review
