#pragma once
// The saved trial-balance reconciliation of a project or finalised snapshot,
// held under "trialBalanceReconciliation":
//
//   StoredTrialBalanceRecon {readingReference?, measureEvidence?, report,
//                            sourceFile, sheetName, reconciledAt, actor,
//                            acceptedImportFingerprint?, scopeAccountCodes?,
//                            exception?}
//
// Absent "?" members are left out by every writer, never written as null; a
// missing member and null both read as absent. Empty texts and lists are
// values. Unknown members are dropped. The record is also read from an array
// of its values in table order, whose last three may be left off; a short
// array names at least position 2 (the report). Texts are kept as they are:
// nothing is trimmed or checked here.
//
// The compact text is binding byte for byte: the document fingerprints cover
// it, and the reconciliation fingerprint an accepted exception stores is the
// SHA-256 of the compact text of the record without its exception.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/sample_planning/trialbalance/exception_records.hpp"
#include "ledvik/sample_planning/trialbalance/reading_reference_records.hpp"
#include "ledvik/sample_planning/trialbalance/report_records.hpp"

namespace ledvik::sample_planning::trialbalance {

struct StoredTrialBalanceRecon {
  std::optional<ReadingReference> reading_reference;
  std::optional<core::SelectedEvidence> measure_evidence;
  TrialBalanceReport report;
  std::string source_file;
  std::string sheet_name;
  std::string reconciled_at;  // local time, RFC 3339 with its offset
  std::string actor;
  std::optional<std::string> accepted_import_fingerprint;
  std::optional<std::vector<std::string>> scope_account_codes;
  std::optional<ReconciliationException> exception;
  friend bool operator==(const StoredTrialBalanceRecon&, const StoredTrialBalanceRecon&) = default;
};

constexpr auto record_schema(records::For<StoredTrialBalanceRecon>) {
  namespace r = records;
  using S = StoredTrialBalanceRecon;
  using r::Absent;
  return r::positional_schema<S>(
      "struct StoredTrialBalanceRecon", r::Unknown::Ignore,
      r::optional("readingReference", &S::reading_reference, r::record<ReadingReference>,
                  Absent::Omit),
      r::optional("measureEvidence", &S::measure_evidence, r::record<core::SelectedEvidence>,
                  Absent::Omit),
      r::required("report", &S::report, r::record<TrialBalanceReport>),
      r::required("sourceFile", &S::source_file, r::text),
      r::required("sheetName", &S::sheet_name, r::text),
      r::required("reconciledAt", &S::reconciled_at, r::text),
      r::required("actor", &S::actor, r::text),
      r::optional("acceptedImportFingerprint", &S::accepted_import_fingerprint, r::text,
                  Absent::Omit),
      r::optional("scopeAccountCodes", &S::scope_account_codes, r::list(r::text), Absent::Omit),
      r::optional("exception", &S::exception, r::record<ReconciliationException>, Absent::Omit));
}

inline constexpr std::string_view kTrialBalanceReconciliationKey = "trialBalanceReconciliation";

// ---- Writing ------------------------------------------------------------------------

// Appends the compact text to a TextBuffer, LengthCounter or DigestStream.
template <class Sink>
[[nodiscard]] Result<void> write_stored_trial_balance_recon_compact(
    Sink& sink, const StoredTrialBalanceRecon& recon) {
  return records::write_compact(sink, recon);
}

// The byte length of the compact text, counted without writing it.
[[nodiscard]] Result<std::uint64_t> stored_trial_balance_recon_length(
    const StoredTrialBalanceRecon& recon);

// The indented document's member: the key "trialBalanceReconciliation" and the
// record (null when there is none; callers leave the member out instead).
template <class Out>
void write_stored_trial_balance_recon_json(Out& out,
                                           const std::optional<StoredTrialBalanceRecon>& recon) {
  out.key(kTrialBalanceReconciliationKey);
  if (recon) {
    records::write_record(out, *recon);
  } else {
    out.null();
  }
}

// The parsed-value form for command results (keys in byte order).
[[nodiscard]] json::Value stored_trial_balance_recon_to_value(const StoredTrialBalanceRecon& recon);

// ---- Reading ------------------------------------------------------------------------
// Null reads as no reconciliation.

[[nodiscard]] Result<std::optional<StoredTrialBalanceRecon>>
read_stored_trial_balance_recon_from_text(std::string_view text);
[[nodiscard]] Result<std::optional<StoredTrialBalanceRecon>>
read_stored_trial_balance_recon_from_value(const json::Value& value);
[[nodiscard]] Result<std::optional<StoredTrialBalanceRecon>>
read_stored_trial_balance_recon_from_ipc(const json::Value& argument);

// ---- Fingerprint --------------------------------------------------------------------

// SHA-256, 64 lower-case hex digits, of the compact text of a copy of the
// record without its exception; no domain, no length.
[[nodiscard]] Result<std::string> reconciliation_fingerprint(const StoredTrialBalanceRecon& recon);

}  // namespace ledvik::sample_planning::trialbalance

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::trialbalance::StoredTrialBalanceRecon);
