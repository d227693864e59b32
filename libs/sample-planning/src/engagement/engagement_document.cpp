/*
 * Seals and verifies engagements by fingerprint, converts them to and from JSON and raises their
 * revision. Sealing computes the fingerprint, stores it in the engagement and then remembers the
 * engagement as sealed. Verification checks the two versions, then the fingerprint, then each
 * account's project, and stops at the first problem. An engagement known to equal a sealed one can
 * skip the recomputation but none of the other checks.
 */
#include "ledvik/sample_planning/engagement/engagement_document.hpp"

#include <atomic>
#include <limits>
#include <utility>
#include <vector>

#include "engagement/framed_digest.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/engagement/proved_engagements.hpp"

namespace ledvik::sample_planning::engagement {

namespace r = records;

// ---- The document --------------------------------------------------------------------


namespace {

ValidationIssue fingerprint_failed(std::string_view text) {
  return field_error("ENGAGEMENT_FINGERPRINT_FAILED", text, "fingerprint");
}

// Atomic, so that computations on several threads are all counted.
std::atomic<std::uint64_t> fingerprints_computed{0};

}  // namespace

std::uint64_t engagement_fingerprints_computed() { return fingerprints_computed.load(); }

// The result must not depend on the fingerprint already stored: sealing stores the value
// afterwards, and verification computes it again with that value in place. The counter rises
// before the work, so failed attempts count too.
Result<std::string, ValidationIssue> compute_engagement_fingerprint(const Engagement& engagement) {
  fingerprints_computed.fetch_add(1);
  // The projects' lists, whose lengths an earlier fingerprint of the same
  // lists counted: the count before the text takes them as kept.
  Engagement copy = engagement;
  // The copy serves only to collect these lists; the digest below is taken of `engagement` itself.
  std::vector<framing::CountedList> lists;
  for (EngagementAccount& account : copy.accounts) {
    if (!account.project) continue;
    for (const EvidenceSlot& slot : collect_project_evidence_slots(*account.project)) {
      // A slot without rows is taken to have units, which are dereferenced unchecked, so each
      // collected slot must have one of the two.
      if (slot.rows != nullptr) {
        lists.emplace_back(*slot.rows);
      } else {
        lists.emplace_back(*slot.units);
      }
    }
  }
  auto hex = framing::unsealed_digest(engagement_fingerprint_version, engagement.engagement_id, engagement, &lists);
  if (!hex) return fail(fingerprint_failed(hex.error()));
  return std::move(hex).value();
}

// Gives the bytes for the same version, identifier and engagement that the digest is made from,
// without raising the counter of computed fingerprints.
Result<std::string, ValidationIssue> engagement_fingerprint_input(const Engagement& engagement) {
  auto bytes = framing::unsealed_bytes(engagement_fingerprint_version, engagement.engagement_id, engagement);
  if (!bytes) return fail(fingerprint_failed(bytes.error()));
  return std::move(bytes).value();
}

Result<std::string> engagement_canonical_text(const Engagement& engagement) {
  return r::compact_text_buffer(engagement);
}

json::Value engagement_to_value(const Engagement& engagement) { return r::record_to_value(engagement); }

Result<Engagement> read_engagement_from_value(const json::Value& value) {
  return r::read_record_from_value<Engagement>(value);
}

Result<Engagement> read_engagement_from_text(std::string_view text) {
  return r::read_record_from_text<Engagement>(text);
}

// If the computation fails, the old fingerprint stays in place and nothing is remembered.
Result<void, ValidationIssue> seal_engagement_fingerprint(Engagement& engagement) {
  LEDVIK_TRY(std::string fingerprint, compute_engagement_fingerprint(engagement));
  engagement.fingerprint = std::move(fingerprint);
  // Has to follow the assignment, so that the engagement is remembered with its new fingerprint.
  remember_sealed_engagement(engagement);
  return ok();
}

namespace {

// `sealed`: the engagement is equal to one this process sealed, so its
// fingerprint is the one computed then for the same text.
Result<void, ValidationIssue> verify_engagement(const Engagement& engagement, const ProjectValidator& validate,
                                                bool sealed) {
  // Both versions are checked before the fingerprint, so a document of another version is reported
  // as unsupported and not as changed.
  if (engagement.schema_version != engagement_schema_version) {
    return fail(field_error("ENGAGEMENT_SCHEMA_UNSUPPORTED",
                            "Engagement schema version " + std::to_string(engagement.schema_version) +
                                " is unsupported; expected " + std::to_string(engagement_schema_version) + ".",
                            "schemaVersion"));
  }
  if (engagement.fingerprint_version != engagement_fingerprint_version) {
    return fail(field_error("ENGAGEMENT_FINGERPRINT_VERSION_UNSUPPORTED",
                            "Engagement fingerprint version '" + engagement.fingerprint_version +
                                "' is unsupported; expected '" + std::string(engagement_fingerprint_version) + "'.",
                            "fingerprintVersion"));
  }
  // Skips only the recomputation; the version checks above and the project checks below still run.
  if (!sealed) {
    LEDVIK_TRY(std::string fingerprint, compute_engagement_fingerprint(engagement));
    if (fingerprint != engagement.fingerprint) {
      return fail(field_error("ENGAGEMENT_FINGERPRINT_MISMATCH",
                              "This engagement no longer matches its fingerprint; it has been changed outside Ledvik.",
                              "fingerprint"));
    }
  }
  for (const EngagementAccount& account : engagement.accounts) {
    if (!account.project) continue;
    // Only the first issue of the first invalid project is reported. It keeps its own code, while
    // the message gains the account's name and the field becomes "accounts.project".
    const std::vector<ValidationIssue> issues = validate(*account.project);
    if (issues.empty()) continue;
    return fail(field_error(issues.front().code,
                            "The sampling project for '" + account.account_name +
                                "' is not valid: " + issues.front().message,
                            "accounts.project"));
  }
  return ok();
}

}  // namespace

Result<void, ValidationIssue> verify_engagement_fingerprint(const Engagement& engagement,
                                                          const ProjectValidator& validate) {
  return verify_engagement(engagement, validate, false);
}

// Only for an engagement already known to equal a sealed one, since a mismatch between content and
// fingerprint is not detected here.
Result<void, ValidationIssue> verify_sealed_engagement(const Engagement& engagement, const ProjectValidator& validate) {
  return verify_engagement(engagement, validate, true);
}

// Refuses at 4294967295, where adding one would wrap to zero and make the newest revision look
// like the oldest. Callers raise the revision before they store a change, so this refusal leaves
// nothing half done.
Result<void, ValidationIssue> increment_engagement_revision(Engagement& engagement) {
  if (engagement.revision == std::numeric_limits<std::uint32_t>::max()) {
    return fail(field_error("ENGAGEMENT_REVISION_OVERFLOW", "Engagement revision cannot be incremented.", "revision"));
  }
  ++engagement.revision;
  return ok();
}

}  // namespace ledvik::sample_planning::engagement

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::engagement::Engagement);
