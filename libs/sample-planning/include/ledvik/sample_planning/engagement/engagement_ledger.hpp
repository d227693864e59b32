#pragma once
// The engagement-ledger sidecar: the accepted import sealed beside the
// engagement document, with the ledger's identity, the reading disclosure and
// a fingerprint over the whole.
//
//   EngagementLedger {schemaVersion, ledgerId, engagementId, readDisclosure,
//                     accepted, fingerprintVersion, fingerprint}
//
// The fingerprint is SHA-256, in lower-case hex, of three framed parts (each
// its byte count as 8 bytes big-endian, then its bytes): the domain
// "audit-engagement-ledger-fingerprint-v1", `ledgerId`, and the document's
// compact text with `fingerprint` written as "". The text is never built to
// be hashed: a counting pass gives its length frame, then the text is
// streamed into the digest.
//
//   ledger.fingerprint = *engagement_ledger_fingerprint(ledger);   // sealing
//   LEDVIK_TRY_VOID(verify_engagement_ledger_fingerprint(ledger)); // the check
//   LEDVIK_TRY(std::string bytes, write_engagement_ledger_json(ledger));
//
// The check, first failure only: the schema version the accepted import calls
// for (3 with a legacy-alignment population, else 2 with a signed-source
// population, else 1), the fingerprint version, the recomputed fingerprint,
// then the accepted import's own check (its version, a nonblank actor, the
// import record and its full-import fingerprint). The engagement storage's
// ledger check and the sidecar writer both run this one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning::engagement {

inline constexpr std::string_view ledger_fingerprint_version = "audit-engagement-ledger-fingerprint-v1";

struct EngagementLedger {
  std::uint32_t schema_version = 1;
  std::string ledger_id;  // "ledger-" and the first 16 digits of the workbook fingerprint
  std::string engagement_id;
  std::vector<std::string> read_disclosure;  // how the source was read, in order
  AcceptedImport accepted;
  std::string fingerprint_version = std::string(ledger_fingerprint_version);
  std::string fingerprint;
  friend bool operator==(const EngagementLedger&, const EngagementLedger&) = default;
};

constexpr auto record_schema(records::For<EngagementLedger>) {
  using L = EngagementLedger;
  namespace r = records;
  return r::positional_schema<L>(
      "struct EngagementLedger", r::Unknown::Ignore,
      r::required("schemaVersion", &L::schema_version, r::u32),
      r::required("ledgerId", &L::ledger_id, r::text),
      r::required("engagementId", &L::engagement_id, r::text),
      r::required("readDisclosure", &L::read_disclosure, r::list(r::text)),
      r::required("accepted", &L::accepted, r::record<AcceptedImport>),
      r::required("fingerprintVersion", &L::fingerprint_version, r::text),
      r::required("fingerprint", &L::fingerprint, r::text));
}

// 3 for an import with a legacy-alignment population, else 2 for one with a
// signed-source population, else 1.
[[nodiscard]] std::uint32_t expected_ledger_schema_version(const AcceptedImport& accepted) noexcept;

// The sidecar's fingerprint (its stored `fingerprint` is not read);
// AUDIT_LEDGER_FINGERPRINT_FAILED with the writer's text (field
// `fingerprint`) when the document cannot be written, "Serialized length
// overflow" among them.
[[nodiscard]] Result<std::string, ProjectError> engagement_ledger_fingerprint(
    const EngagementLedger& ledger);

// The exact bytes the fingerprint hashes, built whole (for inspection and
// for measuring against the streamed form).
[[nodiscard]] Result<std::string, ProjectError> engagement_ledger_fingerprint_input(
    const EngagementLedger& ledger);

// Nothing, or the first failing check as one issue {code, message, field}.
[[nodiscard]] Result<void, ProjectError> verify_engagement_ledger_fingerprint(
    const EngagementLedger& ledger);

// The checked sidecar's bytes, indented by two spaces with no line break
// after the closing brace. A failed check is AUDIT_LEDGER_VALIDATION_FAILED
// with the message "<issue code>: <issue message>"; a document that cannot be
// written, AUDIT_LEDGER_VALIDATION_FAILED with "AUDIT_LEDGER_ENCODE_FAILED:
// <writer's text>".
[[nodiscard]] Result<std::string, DocumentWriteError> write_engagement_ledger_json(
    const EngagementLedger& ledger);

}  // namespace ledvik::sample_planning::engagement
