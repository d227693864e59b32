#pragma once
// Small interchange packets for the packet reading tests, the fuzz seeds and
// the benchmark: postings whose raw amount cells give their amounts, and a
// summary that agrees with them.

#include <cstdint>
#include <string>
#include <vector>

#include "ledvik/core/interchange/interchange.hpp"

namespace ledvik::sample_planning::interchange_import::testing {

namespace interchange = core::interchange;

inline const core::NativeFingerprint& fixture_fingerprint() {
  static const core::NativeFingerprint fingerprint{"1a2b"};
  return fingerprint;
}

// A posting of `debit` (or a credit when negative) on row `row`.
inline interchange::GeneralLedgerRecord posting(std::uint32_t row, std::int64_t amount = 1,
                                                std::vector<std::uint32_t> continuation = {}) {
  interchange::GeneralLedgerRecord r;
  r.account_code = "1000";
  r.account_name = "Bank";
  r.date = "2024-01-31";
  r.signed_amount = std::to_string(amount);
  r.debit_as_shown = amount >= 0 ? std::to_string(amount) : "0";
  r.credit_as_shown = amount >= 0 ? "0" : std::to_string(-amount);
  auto& id = r.source_row_identity;
  id.workbook_fingerprint = fixture_fingerprint();
  id.sheet_name = "General Ledger";
  id.original_row_number = row;
  id.continuation_rows = std::move(continuation);
  id.normalized_row_id = interchange::normalized_row_id(id.workbook_fingerprint, id.sheet_name, row);
  return r;
}

inline interchange::AmountBasis fixture_basis() {
  interchange::AmountBasis basis;
  basis.source_fingerprint = fixture_fingerprint();
  basis.source_sheet = "General Ledger";
  basis.header_row = 1;
  basis.debit = core::AmountColumn{1, "Debit (ZAR)"};
  basis.credit = core::AmountColumn{2, "Credit (ZAR)"};
  basis.currency = "ZAR";
  return basis;
}

// The raw cells of the posting's two sides.
inline interchange::GeneralLedgerRecord with_evidence(interchange::GeneralLedgerRecord r) {
  core::AmountEvidence evidence;
  evidence.source_row = r.source_row_identity.original_row_number;
  evidence.cells = {core::AmountCell{1, "Debit (ZAR)", *r.debit_as_shown},
                    core::AmountCell{2, "Credit (ZAR)", *r.credit_as_shown}};
  r.amount_evidence = evidence;
  return r;
}

// The summary the records state, totals summed exactly.
inline void settle_summary(interchange::InterchangeFile& file) {
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  for (const auto& r : file.records) {
    debit += std::stoll(r.debit_as_shown.value_or("0"));
    credit += std::stoll(r.credit_as_shown.value_or("0"));
  }
  file.summary.interchange_version = file.version;
  file.summary.accounts = 1;
  file.summary.transactions = file.records.size();
  file.summary.debit_total = std::to_string(debit);
  file.summary.credit_total = std::to_string(credit);
  file.summary.balanced = debit == credit;
}

// A packet of `version` over the records; a version 3 packet gets the basis
// and every posting its evidence.
inline interchange::InterchangeFile packet(std::string_view version,
                                           std::vector<interchange::GeneralLedgerRecord> records) {
  interchange::InterchangeFile file;
  file.version = std::string(version);
  if (version == interchange::version_amount_basis) {
    file.amount_basis = fixture_basis();
    for (auto& r : records) r = with_evidence(std::move(r));
  }
  file.records = std::move(records);
  settle_summary(file);
  return file;
}

// A balanced ledger of `count` postings, alternating debits and credits.
inline interchange::InterchangeFile ledger_packet(std::string_view version, std::uint32_t count) {
  std::vector<interchange::GeneralLedgerRecord> records;
  records.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int64_t amount = static_cast<std::int64_t>(i / 2 % 9000 + 1) * (i % 2 == 0 ? 1 : -1);
    records.push_back(posting(i + 2, amount));
  }
  return packet(version, std::move(records));
}

}  // namespace ledvik::sample_planning::interchange_import::testing
