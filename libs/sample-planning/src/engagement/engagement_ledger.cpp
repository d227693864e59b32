/*
 * Fingerprints, seals, checks and writes engagement ledgers. Sealing accepts the import while its
 * fingerprint is worked out beside it, then usually leaves the ledger's own fingerprint to a
 * further thread, so the caller can go on. That thread and the callers share one state object: the
 * unsealed ledger can be read at once, while the whole ledger and its fingerprint first wait for
 * the thread. A plain ledger is verified against its fingerprint before it is written; a sealed
 * one gets lighter checks, as its import was validated during sealing.
 */
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"

#include <memory>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "engagement/framed_digest.hpp"
#include "engagement/rows_in_blocks.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/engagement/stored_text_sink.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"

namespace ledvik::sample_planning::engagement {

namespace r = records;

// The sealed ledger's state: written once by the sealing (and the
// fingerprint's thread), then only read.
struct SealedEngagementLedger::Sealing {
  // Neither copied nor moved: the worker thread holds a plain pointer to this object and writes
  // its outcome here.
  Sealing() = default;
  Sealing(const Sealing&) = delete;
  Sealing& operator=(const Sealing&) = delete;
  ~Sealing();
  // Waits for the fingerprint and makes the whole ledger; once.
  void settle();

  // Complete before the worker starts and unchanged afterwards, which is why the worker and
  // unsealed() can read it without the mutex.
  EngagementLedger unsealed;  // `fingerprint` empty
  // The rows the acceptance found unsigned, held so that the list stays
  // the same object and cannot be moved from.
  std::optional<SharedRows> rows_found_unsigned;
  std::thread worker;  // working out `outcome` while it is joinable
  // The worker writes this without taking the mutex. Read it only after the join in settle(),
  // which makes the write visible.
  Result<std::string, ProjectError> outcome = std::string();
  std::mutex mutex;                       // over `worker` and `sealed`
  // get() hands out references to this ledger, so it must not be assigned again once filled.
  std::optional<EngagementLedger> sealed;  // the whole ledger, once settled
};

namespace {

ProjectError fingerprint_failed(std::string text) {
  return field_error("AUDIT_LEDGER_FINGERPRINT_FAILED", text, "fingerprint");
}

// `accepted_import_fingerprint` of the import, its rows written in blocks at
// once; `rows_length` is given the byte count of their text.
Result<std::string, ProjectError> accepted_import_fingerprint_in_blocks(const ImportResult& import,
                                                                        std::optional<std::uint64_t>& rows_length) {
  // Bound to this import's row list before writing begins; the same import has to be the one
  // written into it below.
  BlockedRowsDigest digest(import.rows);
  if (auto written = write_accepted_import_input(digest, import); !written) {
    return fail(field_error("AUDIT_IMPORT_FINGERPRINT_FAILED", written.error()));
  }
  auto hex = digest.finish();
  if (!hex) return fail(field_error("AUDIT_IMPORT_FINGERPRINT_FAILED", hex.error()));
  // Set on success only. Sealing treats an absent length as a sign to count the whole text in the
  // ordinary way.
  rows_length = digest.rows_length();
  return std::move(hex).value();
}

}  // namespace

// The order of the tests matters: an import with both populations gets version 3, not 2. One with
// neither gets version 1.
std::uint32_t expected_ledger_schema_version(const AcceptedImport& accepted) noexcept {
  if (accepted.import.legacy_alignment_population) return 3;
  if (accepted.import.signed_source_population) return 2;
  return 1;
}

// Sealing calls this while the fingerprint member is empty, verification when it is filled in, and
// both must reach the same digest. A change to what is framed here therefore makes ledgers already
// stored fail verification.
Result<std::string, ProjectError> engagement_ledger_fingerprint(const EngagementLedger& ledger) {
  auto hex = framing::unsealed_digest(ledger_fingerprint_version, ledger.ledger_id, ledger);
  if (!hex) return fail(fingerprint_failed(std::move(hex).error()));
  return std::move(hex).value();
}

// Gives the framed bytes themselves, with the same version, id and ledger as the digest above. The
// whole text is held in memory, so a large import costs much more here than in the digest.
Result<std::string, ProjectError> engagement_ledger_fingerprint_input(const EngagementLedger& ledger) {
  auto bytes = framing::unsealed_bytes(ledger_fingerprint_version, ledger.ledger_id, ledger);
  if (!bytes) return fail(fingerprint_failed(std::move(bytes).error()));
  return std::move(bytes).value();
}

namespace {

// The schema version the import calls for and the fingerprint version.
Result<void, ProjectError> verify_ledger_versions(const EngagementLedger& ledger) {
  // The version follows from the content and is not free to choose: a ledger that says 1 but whose
  // import has a signed source population is refused with "expected 2".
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

// Every refusal gets the same document code, and the precise cause moves into the message as
// "CODE: message", so callers can still tell the causes apart.
Failure<DocumentWriteError> writer_refused(std::string_view code, std::string_view message) {
  return fail(DocumentWriteError{std::string(engagement_ledger_code_prefix) + "_VALIDATION_FAILED",
                                 std::string(code) + ": " + std::string(message)});
}

Failure<DocumentWriteError> writer_refused(const ProjectError& issue) {
  return writer_refused(issue.code, issue.message);
}

}  // namespace

Result<void, ProjectError> verify_engagement_ledger_fingerprint(const EngagementLedger& ledger) {
  // Versions are checked first, so that a ledger of an unsupported version is reported as such and
  // not as one changed outside the program. It also spares the digest over all rows.
  LEDVIK_TRY_VOID(verify_ledger_versions(ledger));
  LEDVIK_TRY(std::string fingerprint, engagement_ledger_fingerprint(ledger));
  if (fingerprint != ledger.fingerprint) {
    return fail(field_error("AUDIT_LEDGER_FINGERPRINT_MISMATCH",
                            "This engagement ledger no longer matches its fingerprint; it has been "
                            "changed outside Ledvik.",
                            "fingerprint"));
  }
  // A matching fingerprint shows only that the content is unchanged since it was sealed; whether
  // the import itself is valid is checked separately.
  return validate_accepted_import(ledger.accepted);
}

Result<std::string, DocumentWriteError> write_engagement_ledger_json(const EngagementLedger& ledger) {
  // Verification comes before encoding, so a ledger that fails it produces no text at all.
  if (auto checked = verify_engagement_ledger_fingerprint(ledger); !checked) return writer_refused(checked.error());
  auto text = r::to_pretty_text(ledger);
  if (!text) return writer_refused("AUDIT_LEDGER_ENCODE_FAILED", text.error());
  return std::move(text).value();
}

Result<SealedEngagementLedger, ProjectError> seal_engagement_ledger(EngagementLedger draft, const ImportResult& import,
                                                                    std::string actor, records::UtcInstant at) {
  // The import is accepted (validated) while its fingerprint is worked out
  // beside it, the acceptance holding a stand-in of the fingerprint's length
  // until then; the rows' text is written in blocks at once, and its length
  // then frames the ledger's text without counting the rows again.
  constexpr std::size_t fingerprint_digits = 64;
  // Both results start as failures, so neither can be taken for a success before its task has
  // assigned it.
  Result<std::string, ProjectError> import_fingerprint = fail(fingerprint_failed("not fingerprinted"));
  std::optional<std::uint64_t> rows_length;
  Result<AcceptedImport, ProjectError> accepted = fail(fingerprint_failed("not accepted"));
  // The two tasks write to different variables, the first to the fingerprint and the row length,
  // the second to the accepted record, and so need no lock. Both only read the import.
  core::run_beside([&] { import_fingerprint = accepted_import_fingerprint_in_blocks(import, rows_length); },
                   [&] {
                     accepted = accept_import_record(import, std::move(actor), at,
                                                     std::string(fingerprint_digits, '0'));
                   });
  // The record has to be in place before the real fingerprint is put into it. If both tasks
  // failed, the acceptance error is the one the caller sees.
  LEDVIK_TRY(draft.accepted, std::move(accepted));
  LEDVIK_TRY(draft.accepted.full_import_fingerprint, std::move(import_fingerprint));
  // Derived from the accepted import, so it cannot be set any earlier. Whatever versions and
  // fingerprint the draft came with are overwritten.
  draft.schema_version = expected_ledger_schema_version(draft.accepted);
  draft.fingerprint_version = std::string(ledger_fingerprint_version);
  draft.fingerprint.clear();

  auto sealing = std::make_shared<SealedEngagementLedger::Sealing>();
  // A second handle on the same list, not a copy of the rows; rows_found_unsigned() later compares
  // the two.
  if (import_rows_refuse_markers(import)) sealing->rows_found_unsigned = import.rows;
  // Without a known row length the fingerprint is worked out here and no thread is started. A
  // failure is then returned from sealing itself instead of being kept in the outcome.
  if (!rows_length) {
    LEDVIK_TRY(std::string fingerprint, engagement_ledger_fingerprint(draft));
    sealing->outcome = std::move(fingerprint);
    sealing->unsealed = std::move(draft);
    return SealedEngagementLedger(std::move(sealing));
  }
  // Counted here, the text cannot fail to be written: its digest is worked
  // out on a thread of its own, while the caller goes on.
  auto length = framing::count_with_known_rows(draft, *rows_length);
  if (!length) return fail(fingerprint_failed(std::move(length).error()));
  // The ledger moves to its final place before the thread is started, because the thread reads it
  // there.
  sealing->unsealed = std::move(draft);
  // A plain pointer, so that the thread does not own the state. If it held a shared pointer it
  // could be the last owner, and the destructor would then try to join the thread from within
  // itself.
  SealedEngagementLedger::Sealing* const work = sealing.get();
  const auto digest = [work, length = *length] {
    try {
      auto hex = framing::framed_digest_counted({ledger_fingerprint_version, work->unsealed.ledger_id}, work->unsealed,
                                                work->unsealed.accepted.import.rows, length);
      if (hex) {
        work->outcome = std::move(hex).value();
      } else {
        work->outcome = fail(fingerprint_failed(std::move(hex).error()));
      }
    } catch (const std::exception& error) {  // kept for the caller, never lost on this thread
      work->outcome = fail(fingerprint_failed(error.what()));
    }
  };
  try {
    sealing->worker = std::thread(digest);
  } catch (const std::system_error&) {
    digest();  // no thread: worked out here
  }
  return SealedEngagementLedger(std::move(sealing));
}

// May be called from several threads and any number of times: the mutex lets one caller join and
// fill the ledger, and later ones return early. If the fingerprint failed, the ledger is still
// made but its fingerprint stays empty, so the failure has to be read from fingerprint().
void SealedEngagementLedger::Sealing::settle() {
  std::lock_guard lock(mutex);
  if (worker.joinable()) worker.join();
  if (sealed) return;
  sealed = unsealed;
  if (outcome) sealed->fingerprint = *outcome;
}

SealedEngagementLedger::Sealing::~Sealing() {
  // A std::thread destroyed while joinable ends the process, and the worker still writes into this
  // object. Dropping a sealed ledger early therefore waits for the digest to finish.
  if (worker.joinable()) worker.join();
}

// The first call can block until the digest is done. The reference belongs to the shared state and
// is good only while a sealed ledger holding that state lives.
const EngagementLedger& SealedEngagementLedger::get() const {
  sealing_->settle();
  return *sealing_->sealed;
}

// Never waits. Its fingerprint is empty even after the worker has finished.
const EngagementLedger& SealedEngagementLedger::unsealed() const noexcept { return sealing_->unsealed; }

Result<std::string, ProjectError> SealedEngagementLedger::fingerprint() const {
  sealing_->settle();
  return sealing_->outcome;
}

// Compares the lists by identity, not by content, and so costs the same for any number of rows.
// False when sealing did not record the list.
bool SealedEngagementLedger::rows_found_unsigned() const noexcept {
  return sealing_->rows_found_unsigned &&
         sealing_->unsealed.accepted.import.rows.shares_with(*sealing_->rows_found_unsigned);
}

Result<void, DocumentWriteError> check_engagement_ledger_for_storing(const EngagementLedger& ledger) {
  if (auto checked = verify_engagement_ledger_fingerprint(ledger); !checked) return writer_refused(checked.error());
  return ok();
}

// Reads the unsealed ledger, so it does not wait for the fingerprint, and checks just the versions
// and the import's header. The rows are not validated again, as sealing refuses an import that
// cannot be accepted.
Result<void, DocumentWriteError> check_engagement_ledger_for_storing(const SealedEngagementLedger& sealed) {
  const EngagementLedger& ledger = sealed.unsealed();
  if (auto checked = verify_ledger_versions(ledger); !checked) return writer_refused(checked.error());
  if (auto checked = validate_accepted_import_header(ledger.accepted); !checked) return writer_refused(checked.error());
  return ok();
}

Result<std::string, DocumentWriteError> write_engagement_ledger_stored_json(const EngagementLedger& ledger) {
  LEDVIK_TRY_VOID(check_engagement_ledger_for_storing(ledger));
  return engagement_ledger_stored_bytes(ledger);
}

// The check passes without the fingerprint; the sealed ledger itself is then handed on, so the
// stored bytes can still get it from there.
Result<std::string, DocumentWriteError> write_engagement_ledger_stored_json(const SealedEngagementLedger& sealed) {
  LEDVIK_TRY_VOID(check_engagement_ledger_for_storing(sealed));
  return engagement_ledger_stored_bytes(sealed);
}

}  // namespace ledvik::sample_planning::engagement

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::engagement::ResolvedEngagementFacts);
