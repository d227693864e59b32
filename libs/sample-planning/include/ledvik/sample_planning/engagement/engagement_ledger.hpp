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
// The stored form (what the storage writes to disk) is made in one pass from
// the record, never by way of the indented text:
//
//   LEDVIK_TRY(SealedEngagementLedger sealed,
//              seal_engagement_ledger(std::move(draft), import, actor, now));
//   LEDVIK_TRY(std::string stored, write_engagement_ledger_stored_json(sealed));
//
// The check, first failure only: the schema version the accepted import calls
// for (3 with a legacy-alignment population, else 2 with a signed-source
// population, else 1), the fingerprint version, the recomputed fingerprint,
// then the accepted import's own check (its version, a nonblank actor, the
// import record and its full-import fingerprint). The engagement storage's
// ledger check and the sidecar writer both run this one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// A ledger sealed in this process by `seal_engagement_ledger`: its import
// validated and fingerprinted as it was accepted, its schema version set and
// its own fingerprint computed over exactly these members. It cannot be
// changed (its rows are shared and immutable), so what the sealing proved
// still holds when it is written and neither fingerprint is computed again.
//
// The ledger's own fingerprint may still be being worked out, on a thread of
// its own, when the sealing returns (the text it hashes was counted first,
// so nothing it writes can fail): `unsealed` gives every other member at
// once, `fingerprint` and `get` wait for it. A writer of the stored text,
// which reaches `fingerprint` only after the rows, thus hashes the ledger
// while the rows are written. Copies share the one fingerprint.
class SealedEngagementLedger {
 public:
  // The whole ledger, once its fingerprint is known (an empty fingerprint
  // where it could not be worked out, which `fingerprint` then gives).
  [[nodiscard]] const EngagementLedger& get() const;
  operator const EngagementLedger&() const { return get(); }  // NOLINT: read as the plain record
  const EngagementLedger* operator->() const { return &get(); }
  // Every member but `fingerprint`, which is empty here; never waits.
  [[nodiscard]] const EngagementLedger& unsealed() const noexcept;
  // The ledger's fingerprint, or the failure the sealing would have given
  // (AUDIT_LEDGER_FINGERPRINT_FAILED, field `fingerprint`).
  [[nodiscard]] Result<std::string, ProjectError> fingerprint() const;
  // Whether the accepted import's rows are the very list its acceptance
  // found free of signed-source markers (it refuses an import whose rows
  // hold one), so a writer need not look for them again.
  [[nodiscard]] bool rows_found_unsigned() const noexcept;

  struct Sealing;  // the ledger and its fingerprint, shared by copies

 private:
  explicit SealedEngagementLedger(std::shared_ptr<Sealing> sealing) : sealing_(std::move(sealing)) {}
  friend Result<SealedEngagementLedger, ProjectError> seal_engagement_ledger(EngagementLedger draft,
                                                                             const ImportResult& import,
                                                                             std::string actor,
                                                                             records::UtcInstant at);
  std::shared_ptr<Sealing> sealing_;
};

// `draft` (its ledger id, engagement id and read disclosure) with the import
// accepted by `actor` at `at` (`accept_import_record`: validated and
// fingerprinted), the schema version it calls for, and its fingerprint. The
// acceptance's and the fingerprint's failures are returned as they are.
[[nodiscard]] Result<SealedEngagementLedger, ProjectError> seal_engagement_ledger(EngagementLedger draft,
                                                                                  const ImportResult& import,
                                                                                  std::string actor,
                                                                                  records::UtcInstant at);

// The sidecar's stored bytes: compact, every object's members in byte order
// of their names, the accepted import's rows moved into the top-level
// `evidenceStore` under its full-import fingerprint (leaving `rowCount`), and
// the units of any population beside its `populationFingerprint` likewise;
// a document holding signed-source artifacts anywhere keeps every array in
// place. These are exactly the bytes `write_engagement_ledger_body_json`
// makes of `write_engagement_ledger_json`'s text, made without that text:
// the document without its rows is built as one small value, and the rows
// are written into their place one by one. Nothing is checked: the two
// writers below check first. A text that is not well-formed UTF-8 is
// AUDIT_LEDGER_VALIDATION_FAILED, "AUDIT_LEDGER_ENCODE_FAILED: <writer's text>".
[[nodiscard]] Result<std::string, DocumentWriteError> engagement_ledger_stored_bytes(const EngagementLedger& ledger);
// The same bytes of a sealed ledger, its rows not looked through for
// markers again where its acceptance found them unsigned.
[[nodiscard]] Result<std::string, DocumentWriteError> engagement_ledger_stored_bytes(
    const SealedEngagementLedger& ledger);

// The stored bytes of a ledger checked as `write_engagement_ledger_json`
// checks it, with its failures.
[[nodiscard]] Result<std::string, DocumentWriteError> write_engagement_ledger_stored_json(
    const EngagementLedger& ledger);
// The same for a sealed ledger: only the checks its sealing did not make
// (the schema and fingerprint versions, the accepted import's version and
// actor) run again; both fingerprints and the import's validation stand.
[[nodiscard]] Result<std::string, DocumentWriteError> write_engagement_ledger_stored_json(
    const SealedEngagementLedger& ledger);

}  // namespace ledvik::sample_planning::engagement
