#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"

#include <optional>
#include <utility>

#include "engagement/framed_digest.hpp"
#include "ledvik/sample_planning/engagement/stored_text_sink.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/threads/run_beside.hpp"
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

namespace {

// The schema version the import calls for and the fingerprint version.
Result<void, ProjectError> verify_ledger_versions(const EngagementLedger& ledger) {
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
  return ok();
}

Failure<DocumentWriteError> writer_refused(std::string_view code, std::string_view message) {
  return fail(DocumentWriteError{std::string(engagement_ledger_code_prefix) + "_VALIDATION_FAILED",
                                 std::string(code) + ": " + std::string(message)});
}

Failure<DocumentWriteError> writer_refused(const ProjectError& issue) {
  return writer_refused(issue.code, issue.message);
}

}  // namespace

Result<void, ProjectError> verify_engagement_ledger_fingerprint(const EngagementLedger& ledger) {
  LEDVIK_TRY_VOID(verify_ledger_versions(ledger));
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
  if (auto checked = verify_engagement_ledger_fingerprint(ledger); !checked) return writer_refused(checked.error());
  auto text = r::to_pretty_text(ledger);
  if (!text) return writer_refused("AUDIT_LEDGER_ENCODE_FAILED", text.error());
  return std::move(text).value();
}

Result<SealedEngagementLedger, ProjectError> seal_engagement_ledger(EngagementLedger draft, const ImportResult& import,
                                                                    std::string actor, records::UtcInstant at) {
  // The ledger's fingerprint frames the length of its text, which does not
  // hang on the import's fingerprint (always 64 hex digits): the text is
  // counted, over a stand-in of that length, while the import is accepted.
  constexpr std::size_t fingerprint_digits = 64;
  EngagementLedger counted = draft;  // the rows are shared, never copied
  counted.accepted.accepted_by = actor;
  counted.accepted.accepted_at = at;
  counted.accepted.full_import_fingerprint = std::string(fingerprint_digits, '0');
  counted.accepted.import = import;
  counted.schema_version = expected_ledger_schema_version(counted.accepted);
  counted.fingerprint_version = std::string(ledger_fingerprint_version);
  std::optional<Result<framing::FramedCount>> count;
  Result<AcceptedImport, ProjectError> accepted = fail(fingerprint_failed("not accepted"));
  core::run_beside([&] { count = framing::count_unsealed(counted); },
                   [&] { accepted = accept_import_record(import, std::move(actor), at); });
  LEDVIK_TRY(draft.accepted, std::move(accepted));
  draft.schema_version = expected_ledger_schema_version(draft.accepted);
  draft.fingerprint_version = std::string(ledger_fingerprint_version);
  if (count && *count && draft.accepted.full_import_fingerprint.size() == fingerprint_digits) {
    auto hex = framing::unsealed_digest_counted(ledger_fingerprint_version, draft.ledger_id, draft, **count);
    if (!hex) return fail(fingerprint_failed(std::move(hex).error()));
    draft.fingerprint = std::move(hex).value();
  } else {
    LEDVIK_TRY(draft.fingerprint, engagement_ledger_fingerprint(draft));
  }
  const bool rows_checked = import_rows_refuse_markers(import);
  SealedEngagementLedger sealed(std::move(draft));
  if (rows_checked) sealed.rows_found_unsigned_ = import.rows;
  return sealed;
}

Result<void, DocumentWriteError> check_engagement_ledger_for_storing(const EngagementLedger& ledger) {
  if (auto checked = verify_engagement_ledger_fingerprint(ledger); !checked) return writer_refused(checked.error());
  return ok();
}

Result<void, DocumentWriteError> check_engagement_ledger_for_storing(const SealedEngagementLedger& sealed) {
  const EngagementLedger& ledger = sealed.get();
  if (auto checked = verify_ledger_versions(ledger); !checked) return writer_refused(checked.error());
  if (auto checked = validate_accepted_import_header(ledger.accepted); !checked) return writer_refused(checked.error());
  return ok();
}

Result<std::string, DocumentWriteError> write_engagement_ledger_stored_json(const EngagementLedger& ledger) {
  LEDVIK_TRY_VOID(check_engagement_ledger_for_storing(ledger));
  return engagement_ledger_stored_bytes(ledger);
}

Result<std::string, DocumentWriteError> write_engagement_ledger_stored_json(const SealedEngagementLedger& sealed) {
  LEDVIK_TRY_VOID(check_engagement_ledger_for_storing(sealed));
  return engagement_ledger_stored_bytes(sealed);
}

}  // namespace ledvik::sample_planning::engagement

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::engagement::ResolvedEngagementFacts);
