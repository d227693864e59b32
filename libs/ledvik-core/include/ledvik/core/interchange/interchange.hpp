#pragma once
// The ledger interchange packet: the typed twin of the cleaned-ledger
// workbook, written by the ledger tidy beside the workbook
// ("cleaned-gl.interchange.json") and read by the sample planner.
//
//   InterchangeFile      {signedSourcePopulation?, legacyAlignmentPopulation?,
//                         version, records, summary, amountBasis?}
//   GeneralLedgerRecord  {accountCode, accountName, accountCodeSynthesised,
//                         date|null, dateRole?, reference|null,
//                         description|null, sourceType|null, signedAmount,
//                         debitAsShown?, creditAsShown?, sourceRowIdentity,
//                         amountEvidence?, contraAccount?, transactionNumber?,
//                         enteredBy?}
//   SourceIdentity       {workbookFingerprint, sheetName, originalRowNumber,
//                         continuationRows, normalizedRowId, csvRecords?}
//   LedgerImportSummary  {interchangeVersion, accounts, transactions,
//                         periodFrom|null, periodTo|null, debitTotal,
//                         creditTotal, balanced, zeroAmountTransactions,
//                         accountsReconciled, accountsDiverged,
//                         accountsWithoutRunningBalance,
//                         reconciliationComplete, discarded, discardedTotal,
//                         blocked, synthesisedAccountCodes}
//   AmountBasis          {version, sourceFingerprint, sourceSheet, headerRow,
//                         debit, credit, cumulative?, currency, units?,
//                         denomination?, selectionReason?}
//
// Members are listed in written order. "?" marks a member left out when it
// has no value (missing or null reads as none); "|null" one always written,
// as null when it has no value. `continuationRows` is always written ([] when
// empty) and `csvRecords` left out when empty; for both a missing member reads
// as empty and null is refused. Money is decimal text and dates "YYYY-MM-DD"
// text; there is no floating-point number anywhere in a packet.
//
// The outer records (InterchangeFile, GeneralLedgerRecord, SourceIdentity,
// LedgerImportSummary) skip members they do not know; AmountBasis and every
// evidence record refuse them, naming the expected members. SourceIdentity,
// AmountBasis and the evidence records also read from an array of their
// values in written order: SourceIdentity of five or six elements (only
// csvRecords may be left off), AmountBasis of eight to eleven (cumulative
// stands in it, null for none). The texts are
// carried as read: decimal texts, dates, fingerprints, tags and the
// invariants between members are the packet checks' business.
//
//   LEDVIK_TRY(std::string bytes, write_interchange_packet(file));
//   ...
//   LEDVIK_TRY(auto value, json::read_strict_json_value(bytes));
//   LEDVIK_TRY(InterchangeFile back, read_interchange_value(value));
//
// The same record always gives the same bytes: two-space indentation, one
// member or element per line, no line break after the closing brace.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::core::interchange {

// ---- Version tags -------------------------------------------------------------

inline constexpr std::string_view version_plain = "ledvik-gl-interchange-v1";
inline constexpr std::string_view version_dates = "ledvik-gl-interchange-v2-dates";
inline constexpr std::string_view version_amount_basis = "ledvik-gl-interchange-v3-amount-basis";
inline constexpr std::string_view version_signed_amount = "ledvik-gl-interchange-v4-signed-amount";
inline constexpr std::string_view version_legacy_alignment =
    "ledvik-gl-interchange-v5-legacy-alignment";

inline constexpr std::string_view amount_basis_version = "ledvik-gl-amount-basis-v1";

// The packet path of a workbook path: the last extension of the file name
// replaced by "interchange.json", or ".interchange.json" appended to a name
// without one ("cleaned-gl.xlsx" -> "cleaned-gl.interchange.json",
// "ledger" -> "ledger.interchange.json").
[[nodiscard]] std::string packet_path_for_workbook(std::string_view workbook_path);

// ---- Records ----------------------------------------------------------------

// Where a posting physically lies in its source.
struct SourceIdentity {
  NativeFingerprint workbook_fingerprint;
  std::string sheet_name;
  std::uint32_t original_row_number = 0;       // from 1
  std::vector<std::uint32_t> continuation_rows;  // the rows directly below that continue it
  std::string normalized_row_id;               // "{fingerprint}:{sheet}:{row}"
  std::vector<CsvRecordSource> csv_records;    // a CSV source only
  friend bool operator==(const SourceIdentity&, const SourceIdentity&) = default;
};

// "{fingerprint}:{sheet}:{row}", the row in plain decimal.
[[nodiscard]] std::string normalized_row_id(const NativeFingerprint& fingerprint,
                                            std::string_view sheet_name, std::uint32_t row);

// One kept posting.
struct GeneralLedgerRecord {
  std::string account_code;
  std::string account_name;
  bool account_code_synthesised = false;
  std::optional<std::string> date;
  std::optional<std::string> date_role;  // "posting" or "document"
  std::optional<std::string> reference;
  std::optional<std::string> description;
  std::optional<std::string> source_type;
  std::string signed_amount;  // debit positive, decimal text
  std::optional<std::string> debit_as_shown;
  std::optional<std::string> credit_as_shown;
  SourceIdentity source_row_identity;
  std::optional<AmountEvidence> amount_evidence;
  std::optional<std::string> contra_account;
  std::optional<std::string> transaction_number;
  std::optional<std::string> entered_by;
  friend bool operator==(const GeneralLedgerRecord&, const GeneralLedgerRecord&) = default;
};

// Counts and totals of a population.
struct LedgerImportSummary {
  std::string interchange_version = std::string(version_plain);
  std::uint64_t accounts = 0;
  std::uint64_t transactions = 0;
  std::optional<std::string> period_from;
  std::optional<std::string> period_to;
  std::string debit_total = "0.00";
  std::string credit_total = "0.00";
  bool balanced = true;
  std::uint64_t zero_amount_transactions = 0;
  std::uint64_t accounts_reconciled = 0;
  std::uint64_t accounts_diverged = 0;
  std::uint64_t accounts_without_running_balance = 0;
  bool reconciliation_complete = false;
  // Discard kind ("AUDIT_TRAIL_TOTAL", "OPENING_BALANCE", ...) to rows; only
  // kinds that occurred. Ordered by bytes, so it is written in that order.
  std::map<std::string, std::uint64_t> discarded;
  std::uint64_t discarded_total = 0;
  std::uint64_t blocked = 0;
  std::uint64_t synthesised_account_codes = 0;
  friend bool operator==(const LedgerImportSummary&, const LedgerImportSummary&) = default;
};

// The selected debit and credit columns of a source sheet.
struct AmountBasis {
  std::string version = std::string(amount_basis_version);
  NativeFingerprint source_fingerprint;
  std::string source_sheet;
  std::uint32_t header_row = 0;  // from 1
  AmountColumn debit;
  AmountColumn credit;
  std::optional<AmountColumn> cumulative;
  std::string currency;  // "ZAR" or "LCY"
  std::optional<std::string> units;
  std::optional<AmountColumn> denomination;  // a Currency column
  std::optional<std::string> selection_reason;
  friend bool operator==(const AmountBasis&, const AmountBasis&) = default;
};

struct InterchangeFile {
  std::optional<SignedPopulation> signed_source_population;
  std::optional<LegacyPopulation> legacy_alignment_population;
  std::string version = std::string(version_plain);
  std::vector<GeneralLedgerRecord> records;
  LedgerImportSummary summary;
  std::optional<AmountBasis> amount_basis;
  friend bool operator==(const InterchangeFile&, const InterchangeFile&) = default;
};

// ---- Schemas ------------------------------------------------------------------

constexpr auto record_schema(records::For<SourceIdentity>) {
  using S = SourceIdentity;
  namespace r = records;
  // The array form has five or six elements: only csvRecords may be left off.
  return r::positional_schema<S>(
      "struct SourceIdentity", r::Unknown::Ignore,
      r::required("workbookFingerprint", &S::workbook_fingerprint, r::hex_text<NativeFingerprint>),
      r::required("sheetName", &S::sheet_name, r::text),
      r::required("originalRowNumber", &S::original_row_number, r::u32),
      r::defaulted_list("continuationRows", &S::continuation_rows, r::u32, r::Absent::WriteNull)
          .may_be_left_off(false),
      r::required("normalizedRowId", &S::normalized_row_id, r::text),
      r::defaulted_list("csvRecords", &S::csv_records, r::record<CsvRecordSource>, r::Absent::Omit));
}

constexpr auto record_schema(records::For<GeneralLedgerRecord>) {
  using G = GeneralLedgerRecord;
  namespace r = records;
  return r::schema<G>(
      "struct GeneralLedgerRecord", r::Unknown::Ignore,
      r::required("accountCode", &G::account_code, r::text),
      r::required("accountName", &G::account_name, r::text),
      r::required("accountCodeSynthesised", &G::account_code_synthesised, r::boolean),
      r::optional("date", &G::date, r::text, r::Absent::WriteNull),
      r::optional("dateRole", &G::date_role, r::text, r::Absent::Omit),
      r::optional("reference", &G::reference, r::text, r::Absent::WriteNull),
      r::optional("description", &G::description, r::text, r::Absent::WriteNull),
      r::optional("sourceType", &G::source_type, r::text, r::Absent::WriteNull),
      r::required("signedAmount", &G::signed_amount, r::text),
      r::optional("debitAsShown", &G::debit_as_shown, r::text, r::Absent::Omit),
      r::optional("creditAsShown", &G::credit_as_shown, r::text, r::Absent::Omit),
      r::required("sourceRowIdentity", &G::source_row_identity, r::record<SourceIdentity>),
      r::optional("amountEvidence", &G::amount_evidence, r::record<AmountEvidence>, r::Absent::Omit),
      r::optional("contraAccount", &G::contra_account, r::text, r::Absent::Omit),
      r::optional("transactionNumber", &G::transaction_number, r::text, r::Absent::Omit),
      r::optional("enteredBy", &G::entered_by, r::text, r::Absent::Omit));
}

constexpr auto record_schema(records::For<LedgerImportSummary>) {
  using L = LedgerImportSummary;
  namespace r = records;
  return r::schema<L>(
      "struct LedgerImportSummary", r::Unknown::Ignore,
      r::required("interchangeVersion", &L::interchange_version, r::text),
      r::required("accounts", &L::accounts, r::u64),
      r::required("transactions", &L::transactions, r::u64),
      r::optional("periodFrom", &L::period_from, r::text, r::Absent::WriteNull),
      r::optional("periodTo", &L::period_to, r::text, r::Absent::WriteNull),
      r::required("debitTotal", &L::debit_total, r::text),
      r::required("creditTotal", &L::credit_total, r::text),
      r::required("balanced", &L::balanced, r::boolean),
      r::required("zeroAmountTransactions", &L::zero_amount_transactions, r::u64),
      r::required("accountsReconciled", &L::accounts_reconciled, r::u64),
      r::required("accountsDiverged", &L::accounts_diverged, r::u64),
      r::required("accountsWithoutRunningBalance", &L::accounts_without_running_balance, r::u64),
      r::required("reconciliationComplete", &L::reconciliation_complete, r::boolean),
      r::required("discarded", &L::discarded, r::text_map(r::u64)),
      r::required("discardedTotal", &L::discarded_total, r::u64),
      r::required("blocked", &L::blocked, r::u64),
      r::required("synthesisedAccountCodes", &L::synthesised_account_codes, r::u64));
}

constexpr auto record_schema(records::For<AmountBasis>) {
  using B = AmountBasis;
  namespace r = records;
  // The array form has eight to eleven elements: cumulative stands in it
  // (null for none) because currency follows.
  return r::positional_schema<B>(
      "struct AmountBasis", r::Unknown::Refuse, r::required("version", &B::version, r::text),
      r::required("sourceFingerprint", &B::source_fingerprint, r::hex_text<NativeFingerprint>),
      r::required("sourceSheet", &B::source_sheet, r::text),
      r::required("headerRow", &B::header_row, r::u32),
      r::required("debit", &B::debit, r::record<AmountColumn>),
      r::required("credit", &B::credit, r::record<AmountColumn>),
      r::optional("cumulative", &B::cumulative, r::record<AmountColumn>, r::Absent::Omit)
          .may_be_left_off(false),
      r::required("currency", &B::currency, r::text),
      r::optional("units", &B::units, r::text, r::Absent::Omit),
      r::optional("denomination", &B::denomination, r::record<AmountColumn>, r::Absent::Omit),
      r::optional("selectionReason", &B::selection_reason, r::text, r::Absent::Omit));
}

constexpr auto record_schema(records::For<InterchangeFile>) {
  using F = InterchangeFile;
  namespace r = records;
  return r::schema<F>(
      "struct InterchangeFile", r::Unknown::Ignore,
      r::optional("signedSourcePopulation", &F::signed_source_population,
                  r::record<SignedPopulation>, r::Absent::Omit),
      r::optional("legacyAlignmentPopulation", &F::legacy_alignment_population,
                  r::record<LegacyPopulation>, r::Absent::Omit),
      r::required("version", &F::version, r::text),
      r::required("records", &F::records, r::list(r::record<GeneralLedgerRecord>)),
      r::required("summary", &F::summary, r::record<LedgerImportSummary>),
      r::optional("amountBasis", &F::amount_basis, r::record<AmountBasis>, r::Absent::Omit));
}

// ---- Writing ------------------------------------------------------------------

// The packet in its indented text form, or the writer's failure (only a text
// that is not well-formed UTF-8 can fail).
[[nodiscard]] Result<std::string> write_interchange_packet(const InterchangeFile& file);

// The packet as an in-memory value: the same members and presence rules.
[[nodiscard]] json::Value interchange_to_value(const InterchangeFile& file);

// Compact forms (no white space) for cells and fields.
[[nodiscard]] Result<std::string> amount_basis_compact_json(const AmountBasis& basis);
[[nodiscard]] json::Value amount_basis_to_value(const AmountBasis& basis);

// ---- Reading ------------------------------------------------------------------

// The typed packet from a parsed value, or the first refusal (its detail is
// for logs, never for the user).
[[nodiscard]] Result<InterchangeFile> read_interchange_value(const json::Value& value);

[[nodiscard]] Result<AmountBasis> read_amount_basis(const json::Value& value);
[[nodiscard]] Result<LedgerImportSummary> read_ledger_import_summary(const json::Value& value);
[[nodiscard]] Result<std::vector<GeneralLedgerRecord>> read_general_ledger_records(
    const json::Value& value);
[[nodiscard]] Result<SourceIdentity> read_record_source_identity(const json::Value& value);

}  // namespace ledvik::core::interchange
