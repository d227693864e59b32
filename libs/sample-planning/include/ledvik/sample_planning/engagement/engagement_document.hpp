#pragma once
// The engagement document, "audit-engagement.json": the engagement header,
// the accounts under test (each may embed its section project), the expense
// plans, the reference to the sealed ledger and the fingerprint that seals
// all of it.
//
//   Engagement {schemaVersion, engagementId, revision, details, accounts,
//               expensePlans (left out when empty), ledger (null when none),
//               fingerprintVersion, fingerprint}
//
// The canonical text is the record's compact text: members in this order, no
// white space, every embedded project written in full with its rows and
// units. The fingerprint is SHA-256, in lower-case hex, of three framed parts
// (each its byte count as 8 bytes big-endian, then its bytes): the domain
// "audit-engagement-fingerprint-v1", `engagementId`, and the canonical text
// with `fingerprint` written as "". The text is streamed, never held whole.
//
//   engagement.fingerprint = *compute_engagement_fingerprint(engagement);  // sealing
//   LEDVIK_TRY_VOID(verify_engagement_fingerprint(engagement, validate));  // every decoder's last step
//   json::Value value = engagement_to_value(engagement);                   // keys in byte order
//
// The readers (engagement_loading.hpp) take the members in any order, skip
// unknown keys ("evidenceStore" among them), read a missing `expensePlans` as
// empty and a missing or null `ledger` as none; positionally the document is
// the array of its nine values.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_account.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"

namespace ledvik::sample_planning::engagement {

inline constexpr std::uint32_t engagement_schema_version = 4;
inline constexpr std::string_view engagement_fingerprint_version = "audit-engagement-fingerprint-v1";
inline constexpr std::string_view engagement_file_name = "audit-engagement.json";

struct Engagement {
  std::uint32_t schema_version = engagement_schema_version;
  std::string engagement_id;
  std::uint32_t revision = 1;
  EngagementDetails details;
  std::vector<EngagementAccount> accounts;
  std::vector<ExpensePlan> expense_plans;
  std::optional<EngagementLedgerRef> ledger;
  std::string fingerprint_version = std::string(engagement_fingerprint_version);
  std::string fingerprint;  // empty only between building and sealing

  // Compiled once, in the module's own source: the accounts hold whole projects.
  Engagement();
  Engagement(const Engagement&);
  Engagement(Engagement&&) noexcept;
  Engagement& operator=(const Engagement&);
  Engagement& operator=(Engagement&&) noexcept;
  ~Engagement();
  friend bool operator==(const Engagement&, const Engagement&);
};

constexpr auto record_schema(records::For<Engagement>) {
  using E = Engagement;
  namespace r = records;
  return r::positional_schema<E>(
      "struct Engagement", r::Unknown::Ignore,
      r::required("schemaVersion", &E::schema_version, r::u32),
      r::required("engagementId", &E::engagement_id, r::text),
      r::required("revision", &E::revision, r::u32),
      r::required("details", &E::details, r::record<EngagementDetails>),
      r::required("accounts", &E::accounts, engagement_account_list),
      r::defaulted_list("expensePlans", &E::expense_plans, r::record<ExpensePlan>, r::Absent::Omit),
      r::optional("ledger", &E::ledger, r::record<EngagementLedgerRef>, r::Absent::WriteNull),
      r::required("fingerprintVersion", &E::fingerprint_version, r::text),
      r::required("fingerprint", &E::fingerprint, r::text));
}

// Reads only (no retention check, no sharing, no verification); the reader's
// error text, which from text ends with the line and column.
[[nodiscard]] Result<Engagement> read_engagement_from_value(const json::Value& value);
[[nodiscard]] Result<Engagement> read_engagement_from_text(std::string_view text);

// The project validation an embedded project must pass: its issues in check
// order, none for a sound project.
using ProjectValidator = std::function<std::vector<ValidationIssue>(const project::AuditProject&)>;

// The fingerprint, or ENGAGEMENT_FINGERPRINT_FAILED with the writer's text
// (field `fingerprint`). The stored `fingerprint` is not read.
[[nodiscard]] Result<std::string, ValidationIssue> compute_engagement_fingerprint(const Engagement& engagement);

// The exact bytes the fingerprint hashes, built whole (to inspect them).
[[nodiscard]] Result<std::string, ValidationIssue> engagement_fingerprint_input(const Engagement& engagement);

// The canonical text itself.
[[nodiscard]] Result<std::string> engagement_canonical_text(const Engagement& engagement);

// The value form: the same members and omissions, objects in key order.
[[nodiscard]] json::Value engagement_to_value(const Engagement& engagement);

// Sets `fingerprint` to the computed one; a failure leaves the record as it was.
// The sealed engagement is remembered (proved_engagements), so a later
// command's verification of the very same engagement need not compute it again.
[[nodiscard]] Result<void, ValidationIssue> seal_engagement_fingerprint(Engagement& engagement);

// The first failure only: schema version 4 (ENGAGEMENT_SCHEMA_UNSUPPORTED),
// the fingerprint version (ENGAGEMENT_FINGERPRINT_VERSION_UNSUPPORTED), the
// recomputation, the stored fingerprint byte for byte
// (ENGAGEMENT_FINGERPRINT_MISMATCH), then each embedded project in account
// order through `validate`: its first issue's code with "The sampling project
// for '<accountName>' is not valid: <message>", field "accounts.project".
[[nodiscard]] Result<void, ValidationIssue> verify_engagement_fingerprint(const Engagement& engagement,
                                                                        const ProjectValidator& validate);

// verify_engagement_fingerprint's checks without the recomputation, for an
// engagement known to be equal to one this process sealed (so to hold the
// fingerprint that sealing computed for the same text): the same answer.
[[nodiscard]] Result<void, ValidationIssue> verify_sealed_engagement(const Engagement& engagement,
                                                                   const ProjectValidator& validate);

// The number of engagement fingerprints computed in this process (for tests).
[[nodiscard]] std::uint64_t engagement_fingerprints_computed();

// Raises the revision by one; ENGAGEMENT_REVISION_OVERFLOW (field "revision")
// at the largest unsigned 32-bit value, leaving it as it was.
[[nodiscard]] Result<void, ValidationIssue> increment_engagement_revision(Engagement& engagement);

}  // namespace ledvik::sample_planning::engagement

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::engagement::Engagement);
