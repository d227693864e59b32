/*
 * Opens stored documents under locks and screens their JSON before anything else uses it. The
 * preflight reads a file while hashing it, applies the retention rule and may hand the parsed
 * value on with its digest, so that later steps know which bytes it came from. Locks are taken in
 * a fixed order: storage, engagement folder, then document. The ledger opening at the end follows
 * that order, runs the recovering open while the locks are held, and accepts the ledger only if
 * its fingerprint is the one the engagement recorded.
 */
#include "ledvik/sample_planning/storage/document_opening.hpp"

#include <cerrno>
#include <utility>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"
#include "ledvik/sample_planning/import/hashing/digesting_reader.hpp"
#include "ledvik/sample_planning/project/active_ledger_value.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "storage/recovery.hpp"

namespace ledvik::sample_planning::storage {

namespace fs = std::filesystem;

namespace {

std::string too_large_message(const fs::path& path) {
  return "Cannot read '" + project::file_label_or_default(path.native()) + "': larger than " +
         std::to_string(project::stored_document_limit) + " bytes";
}

// Step 3 of the preflight: the retention rule, then the value when wanted.
Result<std::optional<Preflighted>, ErrorRecord> parsed(std::string digest, json::Value value, bool want_value) {
  // The retention rule comes before the test for a wanted value, so callers that only want errors
  // still get this one.
  if (auto kept = import::check_stored_import_retention(value); !kept) {
    return fail(error_record(std::string_view("SIGNED_SOURCE_INVALID"), kept.error()));
  }
  const json::Object* object = value.as_object();
  // An empty result is a success meaning that there is no value to reuse. It is returned when the
  // value is not wanted, when the root is not an object, and when evidenceStore is missing or is
  // not an object.
  if (!want_value || object == nullptr) return std::optional<Preflighted>();
  const auto store = object->find("evidenceStore");
  if (store == object->end() || store->second.as_object() == nullptr) return std::optional<Preflighted>();
  std::optional<Preflighted> out(std::in_place);
  // The digest travels with the value it was computed for, so the two must always be set together.
  out->digest = std::move(digest);
  out->value = std::move(value);
  return out;
}

// The backup has the document's name with the "bak" form from project_file_path. A read failure is
// passed on as its message, so the caller receives it as a result and not as a preflight error.
Result<std::string> backup_text(const fs::path& path) {
  auto bytes = platform::read_user_file(project_file_path(path, "bak"), project::stored_document_limit);
  if (!bytes) return fail(bytes.error().message);
  return std::move(bytes).value();
}

}  // namespace

// The first pass parses and hashes in one read. Only when that gives no value is the file read
// again in full, to obtain the parser's error text, and the digests tie both reads to the same
// bytes.
Result<std::optional<Preflighted>, ErrorRecord> json_preflight(const DocumentKind& kind, const fs::path& path,
                                                               bool want_value) {
  const std::optional<Preflighted> nothing;
  // Opened once without following a link at the name; the digest is of the
  // bytes of that one open file.
  auto opened = platform::open_user_file(path);
  // A file that cannot be opened is not an error at this stage; the preflight just has nothing to
  // report.
  if (!opened) return nothing;
  DigestingReader reader(opened->release());

  auto first = project::read_strict_json_value(reader, project::stored_document_limit);
  if (!first) {
    // An error number of zero marks the size limit as the cause, and that is reported. Failures
    // with a system error number give an empty result instead.
    if (first.error().error_number == 0) {
      return fail(error_record(std::string(kind.code_prefix) + "_READ_FAILED", too_large_message(path)));
    }
    return nothing;
  }
  if (first->value) return parsed(std::move(first->sha256), std::move(first->value).value(), want_value);

  // The hook sits between the two reads, the one moment at which the file could change unnoticed.
  // Whatever it returns is ignored.
  if (auto injected = injected_fault("preflight")) (void)injected;
  const auto changed = [] {
    return fail(error_record(std::string_view("AUDIT_JSON_PREFLIGHT_CHANGED"), preflight_changed_message));
  };
  // A file that can no longer be read counts as changed, since the first read did succeed.
  auto again = platform::read_user_file(path, project::stored_document_limit);
  if (!again) return changed();
  auto digest = core::source_sha256_hex(*again);
  // Without this comparison the error text below could describe different bytes from those the
  // first read rejected.
  if (!digest || *digest != first->sha256) return changed();
  auto value = json::read_strict_json_value(*again);
  // If this parser accepts the same bytes, the value is used as though the first pass had produced
  // it.
  if (value) return parsed(std::move(digest).value(), std::move(value).value(), want_value);
  const std::string reader_text = project::json_error_text(value.error());
  // Malformed JSON is reported here only when the file or its backup has a signed source boundary,
  // or when a key is duplicated. Other syntax errors give an empty result. The tests
  // short-circuit, so the backup is read only if the document itself shows no boundary.
  if (core::read_signed_source_boundary(*again) || project::backup_has_signed_source_boundary(backup_text(path)) ||
      reader_text.find("Duplicate JSON object key") != std::string::npos) {
    return fail(error_record(std::string_view("AUDIT_JSON_INVALID"), reader_text));
  }
  return nothing;
}

// Runs the same checks with the value not wanted, so only errors can come out.
Result<void, ErrorRecord> json_preflight_errors(const DocumentKind& kind, const fs::path& path) {
  LEDVIK_TRY(std::optional<Preflighted> ignored, json_preflight(kind, path, false));
  (void)ignored;
  return ok();
}

Result<std::optional<papers::HeldLocks>, ErrorRecord> check_engagement_folder_identity(
    const DocumentKind& kind, const fs::path& document_path, const std::optional<EngagementIdentity>& expected) {
  // The rule applies only to documents two levels below a folder named "engagements", such as
  // engagements/a/file.json. Elsewhere the result is empty: no lock is taken and no identity is
  // compared.
  const fs::path folder = document_path.parent_path();
  const std::string parent_name = folder.parent_path().filename().string();
  if (!text::is_valid_utf8(parent_name) || parent_name != "engagements") return std::optional<papers::HeldLocks>();
  const std::string changed = std::string(kind.code_prefix) + "_ENGAGEMENT_CHANGED";
  // The locks come before the engagement document is read, so the identity is checked while they
  // are held. On success they pass to the caller, which keeps them for as long as the document is
  // in use.
  auto locks = papers::open_engagement_locks(folder);
  if (!locks) return fail(error_record(changed, locks.error()));
  auto bytes = platform::read_regular_file(folder / papers::engagement_document_name, project::stored_document_limit);
  if (!bytes) {
    if (bytes.error().kind == platform::ReadFailure::TooLarge) {
      return fail(error_record(std::string(kind.code_prefix) + "_READ_FAILED",
                               too_large_message(folder / papers::engagement_document_name)));
    }
    return fail(error_record(changed, engagement_unreadable_message));
  }
  auto value = json::read_strict_json_value(*bytes);
  if (!value) return fail(error_record(changed, engagement_unreadable_message));
  // Without an expected identity, the engagement document need only be readable, strict JSON.
  if (expected) {
    const json::Object* object = value->as_object();
    // A root that is not an object, a missing key and a value that is not text all give null, and
    // the comparison below treats null as a different engagement.
    const auto text_member = [object](std::string_view key) -> const std::string* {
      if (object == nullptr) return nullptr;
      const auto at = object->find(key);
      return at == object->end() ? nullptr : at->second.as_text();
    };
    const std::string* client = text_member("clientName");
    const std::string* year_end = text_member("yearEnd");
    if (client == nullptr || *client != expected->client_name || year_end == nullptr ||
        *year_end != expected->year_end) {
      return fail(error_record(changed, different_engagement_message));
    }
  }
  return std::optional<papers::HeldLocks>(std::move(locks).value());
}

// Each step returns at once on failure, so a hold is made only when all three succeed. Keep the
// order in line with load_active_ledger: two callers taking the same locks in opposite orders
// could block each other.
Result<DocumentHold, ErrorRecord> hold_document(const DocumentKind& kind, const fs::path& path,
                                                std::string_view busy_message,
                                                const std::optional<EngagementIdentity>& expected) {
  LEDVIK_TRY(StorageHold storage, lock_document_storage(kind, busy_message));
  LEDVIK_TRY(std::optional<papers::HeldLocks> folder, check_engagement_folder_identity(kind, path, expected));
  LEDVIK_TRY(platform::FileLock document, take_document_lock(kind, path));
  return DocumentHold{std::move(storage), std::move(folder), std::move(document)};
}

namespace {

// The entries are positional and must stay in the order OpenCodec declares them. The two lambdas
// adapt the loaders to one result type: the first keeps only the ledger from what was loaded, the
// second reduces the error to its message.
detail::OpenCodec<engagement::EngagementLedger> ledger_codec() {
  using engagement::EngagementLedger;
  return {ledger_document,
          [](const fs::path& path) -> Result<EngagementLedger, std::string> {
            LEDVIK_TRY(engagement::LoadedEngagementLedger loaded, engagement::load_engagement_ledger_file(path));
            return std::move(loaded.ledger);
          },
          [](json::Value value, const fs::path& path) -> Result<EngagementLedger, std::string> {
            auto ledger = project::load_active_ledger_from_value(std::move(value), path);
            if (!ledger) return fail(std::move(ledger).error().message);
            return std::move(ledger).value();
          },
          engagement::find_cached_engagement_ledger,
          engagement::remember_engagement_ledger,
          store_engagement_ledger,
          engagement::read_engagement_ledger_quickly,
          engagement::holds_cached_engagement_ledger};
}

}  // namespace

Result<OpenOutcome<engagement::EngagementLedger>, ErrorRecord> load_active_ledger(
    const fs::path& engagement_path, const engagement::EngagementLedgerRef& reference) {
  const fs::path sidecar = engagement_path.parent_path() / reference.sidecar_file_name;
  // Starts as a failure because the result is assigned inside the block but needed after it. The
  // block sets how long the locks last.
  Result<OpenOutcome<engagement::EngagementLedger>, ErrorRecord> opened = fail(ErrorRecord{});
  {
    // The storage lock comes before the path check, as with every open.
    LEDVIK_TRY(StorageHold storage, lock_document_storage(ledger_document, storage_busy_message));
    auto checked = project::validate_local_document_path(sidecar.native(), ledger_document);
    if (!checked) return fail(ErrorRecord{checked.error().code, checked.error().message});
    // From here on the path returned by the validation is used, not the one joined from the
    // reference.
    const fs::path path = *checked;
    LEDVIK_TRY(std::optional<papers::HeldLocks> folder_locks,
               check_engagement_folder_identity(ledger_document, path, std::nullopt));
    LEDVIK_TRY(platform::FileLock document_lock, take_document_lock(ledger_document, path));
    // The three locks move into one hold that lives to the end of the block, so they cover the
    // whole open, including any recovery.
    DocumentHold held{std::move(storage), std::move(folder_locks), std::move(document_lock)};
    opened = detail::open_with_recovery(held.registry(), path, ledger_codec());
  }
  if (!opened) return opened;
  // A ledger can open without error and still belong to another import, so its full import
  // fingerprint must equal the one in the reference. This needs only the opened value, so it runs
  // after the locks are gone.
  if (opened->document.accepted.full_import_fingerprint != reference.ledger_fingerprint) {
    const CommandError mismatch =
        coded_error("AUDIT_LEDGER_SIDECAR_MISMATCH",
                    "The ledger file next to this engagement is not the one the engagement recorded. Re-import the GL.");
    return fail(ErrorRecord{mismatch.code, mismatch.message});
  }
  return opened;
}

}  // namespace ledvik::sample_planning::storage
