#pragma once
// Building, loading and verifying trial-balance packets.
//
// A packet carries a reading with its schema tag and a content identity, the
// SHA-256 of a version tag, a zero byte and the reading's compact written
// form after normalisation (codes checked, amounts in normal text such as
// 100.5 for 100.50, scope codes folded and sorted, measure evidence rebuilt
// and compared). Nothing in a packet is trusted because it is already there:
// every verification re-derives the normal form and the digest.
//
//   auto packet = build_trial_balance_packet(reading);      // or a fault
//   auto loaded = load_trial_balance_reading(json_text);    // verified packet
//   if (!loaded) show(fault_message(loaded.error()));

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"

namespace ledvik::import {

using core::TrialBalanceReading;
using core::TrialBalanceV2Packet;

// Why a reading or packet is refused. The loader raises the first five; the
// reconciliation and frozen-evidence checks raise the rest with the same type.
enum class TrialBalanceReadingFault : std::uint8_t {
  UnsupportedVersion = 0,
  Inconsistent = 1,
  UnreadableAmount = 2,
  BasisUnsupported = 3,
  ReferenceMismatch = 4,
  NoVerifiedReconciliation = 5,
  SamplingNotAuthorised = 6,
  DifferentReading = 7,
  NoAcceptedReference = 8,
  SampleMismatch = 9,
  ContextDiffers = 10,
};

// The message the user reads for a fault.
[[nodiscard]] std::string_view fault_message(TrialBalanceReadingFault fault) noexcept;

template <class T>
using TrialBalanceResult = Result<T, TrialBalanceReadingFault>;

// What a reconciliation stores to refer to a verified reading.
struct ReadingReference {
  std::string reading_id;
  std::string client_name;
  std::string year_end;
  std::string project_id;
  std::string account_id;
  std::string destination;
  std::string basis;
  std::vector<std::string> scope_account_codes;
  std::string accepted_import_fingerprint;
  std::uint8_t version = 3;

  friend bool operator==(const ReadingReference&, const ReadingReference&) = default;
};

// Stored with the version first; every member required, none null, unknown
// members refused; also read from an array of the ten values in this order.
constexpr auto record_schema(records::For<ReadingReference>) {
  namespace r = records;
  using R = ReadingReference;
  return r::positional_schema<R>(
      "struct ReadingReference", r::Unknown::Refuse, r::required("version", &R::version, r::u8),
      r::required("readingId", &R::reading_id, r::text),
      r::required("clientName", &R::client_name, r::text),
      r::required("yearEnd", &R::year_end, r::text),
      r::required("projectId", &R::project_id, r::text),
      r::required("accountId", &R::account_id, r::text),
      r::required("destination", &R::destination, r::text),
      r::required("basis", &R::basis, r::text),
      r::required("scopeAccountCodes", &R::scope_account_codes, r::list(r::text)),
      r::required("acceptedImportFingerprint", &R::accepted_import_fingerprint, r::text));
}

inline constexpr std::string_view kMeasureEvidenceTag = "ledvik.measure-evidence.v1";

// The reading's normal form, or the first fault found.
[[nodiscard]] TrialBalanceResult<TrialBalanceReading> check_trial_balance_reading(TrialBalanceReading reading);
// SHA-256 of the version's digest tag, a zero byte and the bytes, as 64
// lower-case hexadecimal digits; no value for a version other than 2 or 3.
[[nodiscard]] std::optional<std::string> trial_balance_reading_id(std::string_view written,
                                                                  std::uint8_t version);
[[nodiscard]] TrialBalanceResult<TrialBalanceV2Packet> build_trial_balance_packet(TrialBalanceReading reading);
[[nodiscard]] TrialBalanceResult<void> verify_trial_balance_packet(const TrialBalanceV2Packet& packet);
// Reads a packet from JSON text (nothing but white space around it) and verifies it.
[[nodiscard]] TrialBalanceResult<TrialBalanceV2Packet> load_trial_balance_reading(std::string_view json_text);
[[nodiscard]] TrialBalanceResult<ReadingReference> read_trial_balance_packet(const TrialBalanceV2Packet& packet);

// The evidence with a blank-balance convention attached, or one of its two messages.
[[nodiscard]] Result<core::SelectedEvidence> retain_blank_balance_policy(
    core::SelectedEvidence evidence, const std::optional<core::BlankBalancePolicy>& policy);

// True when the retained convention is version 1 and names exactly this
// workbook: 64 hexadecimal digits (either case) equal byte for byte to the
// workbook's fingerprint text.
[[nodiscard]] bool is_blank_balance_evidence_bound(const core::BlankBalancePolicy& evidence,
                                                   std::string_view workbook_fingerprint) noexcept;

}  // namespace ledvik::import
