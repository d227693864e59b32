#pragma once
// Trial-balance packets: the confirmed reading of a client's trial balance for
// one section of the audit, as it travels between the audit programs.
//
//   TrialBalanceV2Packet     {schema, readingId, reading}
//   TrialBalanceReading      {version, valueSemantics, clientName, yearEnd,
//                             sourcePath, sheetName, skippedRows, lines,
//                             measureEvidence, origin}
//   SharedTrialBalanceLine   {accountCode, accountName, balance, priorBalance?}
//   TrialBalanceOrigin       {projectId, accountId, destination, basis,
//                             scopeAccountCodes, acceptedImportFingerprint,
//                             actor, recordedAt}
//
// Keys in written order. Every member of the packet, the reading and the
// origin is required and not null, and they refuse unknown members. A line
// drops unknown members; its `accountName` reads missing or null as absent and
// is written as null when absent, `priorBalance` likewise but left out when
// absent. Balances are exact decimals kept as the text they were written in;
// the version is u8 and skipped rows u32. The packet's `readingId` and the
// origin's `acceptedImportFingerprint` are 64 hex digits of SHA-256.
//
// The written form is compact JSON, byte for byte what the reading
// identity is computed over; the trial-balance loader checks the values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"

namespace ledvik::core {

// ---- Records ----------------------------------------------------------------

struct SharedTrialBalanceLine {
  std::string account_code;
  std::optional<std::string> account_name;
  std::string balance;
  std::optional<std::string> prior_balance;
  friend bool operator==(const SharedTrialBalanceLine&, const SharedTrialBalanceLine&) = default;
};

struct TrialBalanceOrigin {
  std::string project_id;
  std::string account_id;
  std::string destination;  // "revenue", "ppe", "cash-and-bank", ...
  std::string basis;        // "movement" or "opening_plus_movement"
  std::vector<std::string> scope_account_codes;
  Sha256Fingerprint accepted_import_fingerprint;
  std::string actor;
  std::string recorded_at;  // RFC 3339
  friend bool operator==(const TrialBalanceOrigin&, const TrialBalanceOrigin&) = default;
};

struct TrialBalanceReading {
  std::uint8_t version = 3;
  std::string value_semantics;  // "selectedSourceValues"
  std::string client_name;
  std::string year_end;
  std::string source_path;
  std::string sheet_name;
  std::vector<std::uint32_t> skipped_rows;
  std::vector<SharedTrialBalanceLine> lines;
  SelectedEvidence measure_evidence;
  TrialBalanceOrigin origin;
  friend bool operator==(const TrialBalanceReading&, const TrialBalanceReading&) = default;
};

struct TrialBalanceV2Packet {
  std::string schema;  // "ledvik.trialBalance.v2" or "ledvik.trialBalance.v3"
  Sha256Fingerprint reading_id;
  TrialBalanceReading reading;
  friend bool operator==(const TrialBalanceV2Packet&, const TrialBalanceV2Packet&) = default;
};

// ---- Schemas ------------------------------------------------------------------

constexpr auto record_schema(records::For<SharedTrialBalanceLine>) {
  using L = SharedTrialBalanceLine;
  using records::Absent;
  return records::schema<L>(
      "struct SharedTrialBalanceLine", records::Unknown::Ignore,
      records::required("accountCode", &L::account_code, records::text),
      records::optional("accountName", &L::account_name, records::text, Absent::WriteNull),
      records::required("balance", &L::balance, records::text),
      records::optional("priorBalance", &L::prior_balance, records::text, Absent::Omit));
}

constexpr auto record_schema(records::For<TrialBalanceOrigin>) {
  using O = TrialBalanceOrigin;
  return records::schema<O>(
      "struct TrialBalanceOrigin", records::Unknown::Refuse,
      records::required("projectId", &O::project_id, records::text),
      records::required("accountId", &O::account_id, records::text),
      records::required("destination", &O::destination, records::text),
      records::required("basis", &O::basis, records::text),
      records::required("scopeAccountCodes", &O::scope_account_codes, records::list(records::text)),
      records::required("acceptedImportFingerprint", &O::accepted_import_fingerprint,
                        records::hex_text<Sha256Fingerprint>),
      records::required("actor", &O::actor, records::text),
      records::required("recordedAt", &O::recorded_at, records::text));
}

constexpr auto record_schema(records::For<TrialBalanceReading>) {
  using R = TrialBalanceReading;
  return records::schema<R>(
      "struct TrialBalanceReading", records::Unknown::Refuse,
      records::required("version", &R::version, records::u8),
      records::required("valueSemantics", &R::value_semantics, records::text),
      records::required("clientName", &R::client_name, records::text),
      records::required("yearEnd", &R::year_end, records::text),
      records::required("sourcePath", &R::source_path, records::text),
      records::required("sheetName", &R::sheet_name, records::text),
      records::required("skippedRows", &R::skipped_rows, records::list(records::u32)),
      records::required("lines", &R::lines, records::list(records::record<SharedTrialBalanceLine>)),
      records::required("measureEvidence", &R::measure_evidence, records::record<SelectedEvidence>),
      records::required("origin", &R::origin, records::record<TrialBalanceOrigin>));
}

constexpr auto record_schema(records::For<TrialBalanceV2Packet>) {
  using P = TrialBalanceV2Packet;
  return records::schema<P>(
      "struct TrialBalanceV2Packet", records::Unknown::Refuse,
      records::required("schema", &P::schema, records::text),
      records::required("readingId", &P::reading_id, records::hex_text<Sha256Fingerprint>),
      records::required("reading", &P::reading, records::record<TrialBalanceReading>));
}

// ---- Reading and writing ----------------------------------------------------------

// Each reads one JSON text holding the value (strictly, as every document).
[[nodiscard]] Result<TrialBalanceReading> read_trial_balance_reading_from_text(
    std::string_view text);
[[nodiscard]] Result<std::vector<SharedTrialBalanceLine>> read_shared_trial_balance_lines_from_text(
    std::string_view text);
[[nodiscard]] Result<TrialBalanceOrigin> read_trial_balance_origin_from_text(std::string_view text);
[[nodiscard]] Result<TrialBalanceV2Packet> read_trial_balance_packet_from_text(
    std::string_view text);

[[nodiscard]] Result<TrialBalanceReading> trial_balance_reading_from_value(
    const json::Value& value);
[[nodiscard]] Result<TrialBalanceV2Packet> trial_balance_packet_from_value(
    const json::Value& value);

// Append the compact form to `buffer` (unchanged on failure).
[[nodiscard]] Result<void> write_trial_balance_reading_json(const TrialBalanceReading& reading,
                                                            std::string& buffer);
[[nodiscard]] Result<void> write_trial_balance_packet_json(const TrialBalanceV2Packet& packet,
                                                           std::string& buffer);

}  // namespace ledvik::core
