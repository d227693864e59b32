#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"

#include <utility>

#include "engagement/framed_digest.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"

namespace ledvik::sample_planning::engagement {

namespace r = records;

namespace {

ProjectError fingerprint_failed(std::string text) {
  return field_error("AUDIT_LEDGER_FINGERPRINT_FAILED", text, "fingerprint");
}

}  // namespace

std::uint32_t expected_ledger_schema_version(const AcceptedImport& accepted) noexcept {
  if (accepted.import.legacy_alignment_population) return 3;
  if (accepted.import.signed_source_population) return 2;
  return 1;
}

Result<std::string, ProjectError> engagement_ledger_fingerprint(const EngagementLedger& ledger) {
  auto hex = framing::unsealed_digest(ledger_fingerprint_version, ledger.ledger_id, ledger);
  if (!hex) return fail(fingerprint_failed(std::move(hex).error()));
  return std::move(hex).value();
}

Result<std::string, ProjectError> engagement_ledger_fingerprint_input(const EngagementLedger& ledger) {
  auto bytes = framing::unsealed_bytes(ledger_fingerprint_version, ledger.ledger_id, ledger);
  if (!bytes) return fail(fingerprint_failed(std::move(bytes).error()));
  return std::move(bytes).value();
}

Result<void, ProjectError> verify_engagement_ledger_fingerprint(const EngagementLedger& ledger) {
  const std::uint32_t expected = expected_ledger_schema_version(ledger.accepted);
  if (ledger.schema_version != expected) {
    return fail(field_error("AUDIT_LEDGER_SCHEMA_UNSUPPORTED",
                            "Engagement ledger schema version " + std::to_string(ledger.schema_version) +
                                " is unsupported; expected " + std::to_string(expected) + ".",
                            "schemaVersion"));
  }
  if (ledger.fingerprint_version != ledger_fingerprint_version) {
    return fail(field_error("AUDIT_LEDGER_FINGERPRINT_VERSION_UNSUPPORTED",
                            "Engagement ledger fingerprint version '" + ledger.fingerprint_version +
                                "' is unsupported; expected '" + std::string(ledger_fingerprint_version) +
                                "'.",
                            "fingerprintVersion"));
  }
  LEDVIK_TRY(std::string fingerprint, engagement_ledger_fingerprint(ledger));
  if (fingerprint != ledger.fingerprint) {
    return fail(field_error("AUDIT_LEDGER_FINGERPRINT_MISMATCH",
                            "This engagement ledger no longer matches its fingerprint; it has been "
                            "changed outside Ledvik.",
                            "fingerprint"));
  }
  return validate_accepted_import(ledger.accepted);
}

Result<std::string, DocumentWriteError> write_engagement_ledger_json(const EngagementLedger& ledger) {
  const auto refused = [](std::string_view code, std::string_view message) {
    return fail(DocumentWriteError{std::string(engagement_ledger_code_prefix) + "_VALIDATION_FAILED",
                                   std::string(code) + ": " + std::string(message)});
  };
  if (auto checked = verify_engagement_ledger_fingerprint(ledger); !checked) {
    return refused(checked.error().code, checked.error().message);
  }
  auto text = r::to_pretty_text(ledger);
  if (!text) return refused("AUDIT_LEDGER_ENCODE_FAILED", text.error());
  return std::move(text).value();
}

}  // namespace ledvik::sample_planning::engagement

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::engagement::ResolvedEngagementFacts);
