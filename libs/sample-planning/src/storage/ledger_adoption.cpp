/*
 * Adopts an interchange file lying beside a saved engagement as that engagement's ledger.
 * prepare_ledger_adoption comes first: it takes the locks, checks that the file on disk is the
 * engagement the caller opened, and returns a LedgerAdoption that carries the locks, the
 * engagement and its digest. The interchange is then read or hashed against that object, turned
 * into import rows, completed from the packet's postings and sealed as a ledger.
 * seal_and_attach_ledger comes last: it writes or reuses the ledger sidecar and saves the
 * engagement with a reference to it, using the digest from the preparation as the expected prior
 * state.
 */
#include "ledvik/sample_planning/storage/ledger_adoption.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"
#include "ledvik/papers/publication/pair_publication.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/ledger_reading/interchange_sheet.hpp"
#include "ledvik/sample_planning/project/kept_file_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"

namespace ledvik::sample_planning::storage {

namespace fs = std::filesystem;
namespace interchange = core::interchange;
using engagement::Engagement;
using engagement::EngagementLedger;
using engagement::EngagementLedgerRef;
using engagement::ProjectValidator;
using interchange_import::SourceDateRole;

namespace {

// The third member, which build_engagement_ledger sets to "ledgerId" for a missing value, stays
// empty for refusals made here.
AdoptionError refusal(std::string_view code, std::string message) {
  return AdoptionError{std::string(code), std::move(message), std::nullopt};
}
AdoptionError from_record(ErrorRecord error) { return AdoptionError{std::move(error.code), std::move(error.message), std::nullopt}; }
AdoptionError from_command(CommandError error) { return AdoptionError{std::move(error.code), std::move(error.message), std::nullopt}; }

// The path codes are shared by the workbook checks and the interchange checks, so the message is
// what tells the two files apart.
constexpr std::string_view path_invalid = "AUDIT_TIDY_PATH_INVALID";
constexpr std::string_view parent_unavailable = "AUDIT_TIDY_PARENT_UNAVAILABLE";
constexpr std::string_view path_mismatch = "AUDIT_TIDY_PATH_MISMATCH";
constexpr std::string_view unavailable_folder = "The Tidy folder is unavailable: ";

// Looks at whole components, so "/a/../b.xlsx" is caught while a name such as "a..b.xlsx" passes.
// It has to see the path as given, because canonicalising would resolve the dots away.
bool has_traversal(const fs::path& path) {
  return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == "." || part == ".."; });
}

// The canonical parent joined with the file name.
Result<fs::path, AdoptionError> canonical_beside(const fs::path& path) {
  // The error_code overload turns a missing or unreadable folder into a refusal instead of an
  // exception. The file name is joined back unresolved, so the file need not exist yet and a link
  // in the last component is not followed here.
  std::error_code error;
  const fs::path parent = fs::canonical(path.parent_path(), error);
  if (error) return fail(refusal(parent_unavailable, std::string(unavailable_folder) + error.message()));
  return parent / path.filename();
}

// A digest that cannot be computed comes back as an empty string, not as an error.
std::string sha256_of(std::string_view bytes) { return core::source_sha256_hex(bytes).value_or(std::string()); }

// Passed to the trial attach in seal_and_attach_ledger, which works on a throwaway copy; the real
// attach passes a callback that revokes the section scope.
void keep_no_revocation(project::AuditProject&) {}

AdoptionError rejected(const Issues& issues) {
  return refusal("AUDIT_ENGAGEMENT_LEDGER_REJECTED",
                 joined_issue_message(std::span<const ValidationIssue>(issues)).value_or(std::string()));
}

}  // namespace

// Lets go in the order the locks were taken: storage, folder, workbook, engagement document. The
// folder locks are optional because an engagement outside a managed folder has none.
void LedgerAdoption::release() noexcept {
  storage_.reset();
  if (folder_locks_) folder_locks_->release();
  tidy_lock_.remove_and_release();
  engagement_lock_.release();
}

// The entries stay in the vector; what is released is the locks they hold.
void release_lock_sets(std::vector<papers::HeldLocks>& sets) noexcept {
  for (papers::HeldLocks& set : sets) papers::release_file_locks(set);
}

// The notice is trimmed and the text is not. A blank notice yields the text alone, so no leading
// space appears; " Saved. " and "Reopened." give "Saved. Reopened."
std::string append_notice(std::string_view notice, std::string_view text) {
  const std::string_view present = text::trim_white_space(notice);
  if (present.empty()) return std::string(text);
  return std::string(present) + " " + std::string(text);
}

// ---- Preparation ---------------------------------------------------------------

Result<LedgerAdoption, AdoptionError> prepare_ledger_adoption(const fs::path& engagement_path, const Engagement& opened,
                                                              const std::optional<fs::path>& tidy_workbook,
                                                              const ProjectValidator& validate) {
  // The storage lock comes before any look at the path or the disk. This lock and the later ones
  // are moved into `adoption` as soon as they are taken, so they travel with the object the caller
  // receives.
  auto storage = lock_document_storage(engagement_document, adoption_busy_message);
  if (!storage) return fail(from_record(std::move(storage).error()));
  LedgerAdoption adoption(std::move(storage).value());

  // From here on the checked path replaces the caller's spelling. It is also the key for the
  // registry and the known-engagement lookup, so mixing in the original form could miss an entry.
  auto checked = project::validate_local_document_path(engagement_path.native(), engagement_document);
  if (!checked) return fail(from_command(std::move(checked).error()));
  adoption.engagement_path = fs::path(std::move(checked).value());
  const fs::path& path = adoption.engagement_path;

  // Success can still come without folder locks. That is accepted for an adoption with no
  // workbook, and refused just below when a workbook is given.
  auto folder = check_engagement_folder_identity(engagement_document, path, engagement_identity(opened));
  if (!folder) return fail(from_record(std::move(folder).error()));
  adoption.folder_locks_ = std::move(folder).value();

  // Without a workbook this whole block is skipped and adoption.tidy_workbook stays empty, which
  // later makes the interchange readers refuse with AUDIT_TIDY_LOCK_MISSING.
  if (tidy_workbook) {
    if (!adoption.folder_locks_) {
      return fail(refusal("AUDIT_ENGAGEMENT_NOT_MANAGED",
                          "Automatic Tidy adoption requires a saved Ledvik engagement folder."));
    }
    // The shape of the path is judged before canonical_beside touches the disk. A relative path
    // would otherwise be resolved against the process's current folder, and ".." would vanish in
    // the canonical form.
    const fs::path& given = *tidy_workbook;
    if (!given.is_absolute() || has_traversal(given)) {
      return fail(refusal(path_invalid, "Choose a local Tidy workbook path without traversal components."));
    }
    if (!given.has_filename()) return fail(refusal(path_invalid, "The Tidy workbook requires a valid filename."));
    if (!given.has_parent_path()) return fail(refusal(path_invalid, "The Tidy workbook requires a parent folder."));
    LEDVIK_TRY(fs::path workbook, canonical_beside(given));
    // The folders must be equal, so a workbook in a subfolder of the engagement's folder is
    // refused too.
    if (workbook.parent_path() != path.parent_path()) {
      return fail(refusal(path_mismatch, "The Tidy workbook must be beside this engagement."));
    }
    // path_error returns a result whose false state is the failure, so the body runs when the path
    // did not pass.
    if (auto refused = project::path_error(workbook.native(), "AUDIT_TIDY_WORKBOOK"); !refused) {
      return fail(from_record(std::move(refused).error()));
    }
    // A lock held by another party gets the "being saved" message, and any other failure names the
    // lock file, so the user can tell waiting from a file problem.
    auto lock = papers::lock_publication(papers::publication_lock_path(workbook));
    if (!lock) {
      return fail(refusal("AUDIT_TIDY_LOCK_UNAVAILABLE", lock.error() == papers::LockRefusal::HeldElsewhere
                                                              ? std::string(papers::being_saved_message)
                                                              : std::string("Cannot open document lock: ") +
                                                                    project::file_label_or_default(papers::publication_lock_path(workbook).native()) +
                                                                    " could not be opened or locked."));
    }
    adoption.tidy_lock_ = std::move(lock).value();
    // Under the publication's own lock, finish whatever a killed publication
    // of this pair left, so the pair read below is the previous one or the
    // new one, never one of each.
    const fs::path packet = interchange::packet_path_for_workbook(workbook.string());
    if (auto recovered = papers::restore_publication(workbook, packet, papers::staging_folder_for(workbook));
        !recovered) {
      return fail(refusal("AUDIT_TIDY_PACKET_READ_FAILED",
                          "The Tidy interchange could not be read: an interrupted Ledger Tidy save could not be "
                          "finished: " + recovered.error()));
    }
    // Set only once the lock is held and recovery has succeeded. The interchange readers take a
    // filled tidy_workbook as proof of both.
    adoption.tidy_workbook = std::move(workbook);
  }

  // The document lock is the last one taken. The cleanup, the read and the conflict check below
  // all run under it, so a writer that takes the same lock cannot change the file between the
  // check and the later save.
  auto document_lock = take_document_lock(engagement_document, path);
  if (!document_lock) {
    return fail(refusal("AUDIT_ENGAGEMENT_STORAGE_LOCK_UNAVAILABLE", std::move(document_lock).error().message));
  }
  adoption.engagement_lock_ = std::move(document_lock).value();

  // Must follow the document lock: before it, a temporary file found here could belong to a save
  // still in progress under that lock.
  if (auto cleared = remove_stale_temp(engagement_document, path); !cleared) {
    return fail(from_record(std::move(cleared).error()));
  }
  // The file as this process last opened or saved it is known without
  // reading it again (an engagement with its finalised runs runs to hundreds
  // of megabytes, held here beside the interchange read next); otherwise it
  // is read, and its bytes kept for the save's prior.
  Engagement on_disk;
  std::string digest;
  // On this branch engagement_bytes stays unset, so the later save has the digest alone to
  // describe the prior file; the other branch supplies both.
  if (auto known = engagement::find_known_engagement(path)) {
    on_disk = std::move(known->engagement);
    digest = std::move(known->digest);
  } else {
    auto loaded = engagement::load_engagement_document(path, validate);
    if (!loaded) return fail(refusal("AUDIT_ENGAGEMENT_READ_FAILED", std::move(loaded).error()));
    on_disk = std::move(loaded->engagement);
    digest = std::move(loaded->digest);
    adoption.engagement_bytes = std::move(loaded->bytes);
  }
  // A path with no registry entry is no conflict; an entry with a different digest is. Fingerprint
  // and revision are compared as well, so if the caller opened revision 4 and the disk now holds
  // revision 5, the adoption stops here.
  OpenDocumentRegistry& registry = adoption.registry();
  const auto recorded = registry.find(path);
  if (on_disk.fingerprint != opened.fingerprint || on_disk.revision != opened.revision ||
      (recorded != registry.end() && recorded->second != digest)) {
    return fail(refusal("AUDIT_ENGAGEMENT_SAVE_CONFLICT", std::string(adoption_conflict_message)));
  }
  // Recording comes after the comparison, since recording first would make the digest check agree
  // with itself. The registry gets a copy because the digest is moved into `adoption` two lines
  // down.
  registry.insert_or_assign(path, digest);
  adoption.engagement = std::move(on_disk);
  adoption.engagement_digest = std::move(digest);
  return adoption;
}

namespace {

// The interchange `given` names, beside the engagement and its workbook, as
// its reading checks it.
Result<fs::path, AdoptionError> tidy_interchange_path(const LedgerAdoption& adoption, const fs::path& given) {
  // Needs a LedgerAdoption prepared with a workbook; one prepared without it holds no publication
  // lock, and the pair could be replaced during the read.
  if (!adoption.tidy_workbook) {
    return fail(refusal("AUDIT_TIDY_LOCK_MISSING", "The Tidy workbook was not locked for this import."));
  }
  if (!given.has_filename()) return fail(refusal(path_invalid, "The Tidy interchange requires a valid filename."));
  if (!given.has_parent_path()) return fail(refusal(path_invalid, "The Tidy interchange requires a parent folder."));
  LEDVIK_TRY(fs::path packet, canonical_beside(given));
  // Both files are measured against the engagement's folder, so passing also proves that the
  // interchange and the workbook lie beside each other.
  const fs::path& folder = adoption.engagement_path.parent_path();
  if (packet.parent_path() != folder || adoption.tidy_workbook->parent_path() != folder) {
    return fail(refusal(path_mismatch, "The Tidy files must be beside this engagement."));
  }
  if (auto refused = project::path_error(packet.native(), "AUDIT_TIDY_PACKET"); !refused) {
    return fail(from_record(std::move(refused).error()));
  }
  return packet;
}

// The size limit and the refusal to follow links are applied by the read itself, so they hold for
// the file actually opened.
Result<std::string, AdoptionError> read_interchange_at(const fs::path& packet) {
  auto bytes = platform::read_regular_file(packet, interchange_import::max_interchange_bytes, platform::FollowLinks::No);
  if (!bytes) {
    const platform::ReadError& error = bytes.error();
    const std::string message = "The Tidy interchange could not be read: " + error.message;
    // A missing file has its own code, so callers can tell "not there" from "there but
    // unreadable".
    if (error.kind == platform::ReadFailure::NotFound) return fail(refusal("AUDIT_TIDY_PACKET_MISSING", message));
    // A link swapped in after the check above is refused by the open.
    if (error.kind == platform::ReadFailure::NotRegular && fs::is_symlink(fs::symlink_status(packet))) {
      return fail(refusal("AUDIT_TIDY_PACKET_SYMLINK_REJECTED",
                          "'" + project::file_label_or_default(packet.native()) + "' cannot be accessed through a symbolic link."));
    }
    // The remaining failures share this code, among them something that is not a regular file and
    // not a link either.
    return fail(refusal("AUDIT_TIDY_PACKET_READ_FAILED", message));
  }
  return std::move(bytes).value();
}

}  // namespace

// The path is checked anew on each call, and the bytes come back unparsed; checking the packet's
// content is the caller's next step.
Result<std::string, AdoptionError> read_tidy_interchange(const LedgerAdoption& adoption, const fs::path& given) {
  LEDVIK_TRY(fs::path packet, tidy_interchange_path(adoption, given));
  return read_interchange_at(packet);
}

// Answers from a kept digest when the file's identity matches the one it was kept under, and
// otherwise reads and hashes the whole file. The path checks run first in either case.
Result<std::string, AdoptionError> tidy_interchange_digest(const LedgerAdoption& adoption, const fs::path& given) {
  LEDVIK_TRY(fs::path packet, tidy_interchange_path(adoption, given));
  const std::optional<platform::FileIdentity> before = platform::file_identity(packet);
  // When no identity can be had, both the lookup and the keeping are skipped, and the call falls
  // back to a full read.
  if (before) {
    if (std::optional<std::string> kept = project::kept_file_digest(packet, *before)) return std::move(*kept);
  }
  LEDVIK_TRY(std::string bytes, read_interchange_at(packet));
  auto digest = core::source_sha256_hex(bytes);
  if (!digest) return fail(refusal("AUDIT_TIDY_PACKET_READ_FAILED", "The Tidy interchange could not be read."));
  // Kept for the file as it stands only where it held still while it was read.
  if (before && platform::file_identity(packet) == before) project::keep_file_digest(packet, *before, *digest);
  return std::move(digest).value();
}

// ---- Conversion ------------------------------------------------------------------

bool is_total_or_balance_posting(const interchange::GeneralLedgerRecord& posting, bool single_nonzero_side) {
  import::SummaryRowCandidate candidate;
  // Absent text fields become empty strings, so a missing field and a blank one are judged alike.
  candidate.date = posting.date.value_or("");
  candidate.entry_type = posting.source_type.value_or("");
  candidate.description = posting.description.value_or("");
  candidate.reference = posting.reference.value_or("");
  candidate.account = posting.account_code;
  candidate.account_name = posting.account_name;
  // The caller works this out from the posting's amounts as shown, because the candidate itself
  // carries no amounts.
  candidate.single_nonzero_side = single_nonzero_side;
  return import::is_summary_row(candidate);
}

namespace {

// Absent, unparsable and zero text all give false, so "0.00" and "n/a" count the same as an empty
// cell. Surrounding white space is trimmed before parsing.
bool reads_as_nonzero(const std::optional<std::string>& text) {
  if (!text) return false;
  auto value = Decimal::parse(text::trim_white_space(*text));
  return value && !value->is_zero();
}

// True when the row is structurally excluded and its structural issues are all TotalOrBalanceRow,
// with at least one present. Issues of other severities are passed over, while a single other
// structural code gives false, since removing the total issue would not free such a row.
bool only_total_rows_exclude(const ImportedRow& row) {
  if (row.classification != RowClassification::StructuralExcluded) return false;
  bool any = false;
  for (const ImportIssue& issue : row.issues) {
    if (issue.severity != ImportIssueSeverity::Structural) continue;
    if (issue.code != ImportIssueCode::TotalOrBalanceRow) return false;
    any = true;
  }
  return any;
}

// Derives the status afresh from the issues still present and from whether the user has excluded
// or forced in the row. It must follow any change to the issues, or the row keeps a status that
// its issues no longer support.
void classify_again(ImportedRow& row) {
  row.classification = row_status(row.issues, row.user_exclusion_decision.has_value(),
                                  row.structural_inclusion_override.has_value());
}

// Drops every issue with this code but leaves the classification as it was; callers run
// classify_again afterwards.
void remove_issues(ImportedRow& row, ImportIssueCode code) {
  std::erase_if(row.issues, [code](const ImportIssue& issue) { return issue.code == code; });
}

// The header sits in row 1, so the first posting is in row 2. complete_rows_from_postings relies
// on that offset to find the posting behind a row.
ImportRunInput sheet_import_input(const workbook::SourceSheet& sheet, SourceDateRole role) {
  ImportRunInput input;
  input.file_name = sheet.file_name;
  input.workbook_fingerprint = sheet.workbook_fingerprint;
  input.sheet_name = sheet.sheet_name;
  input.header_row = 1;
  input.sheet_width = sheet.column_count;
  input.scanned_rows = sheet.rows;
  input.mapping = ledger_reading::interchange_column_mapping(role);
  input.conventions = ledger_reading::interchange_import_conventions(role);
  input.from_interchange = true;
  return input;
}

// The rows of a packet whose checks passed, read with its date role.
Result<ImportResult, std::string> rows_from_checked_packet(const interchange::InterchangeFile& packet,
                                                           SourceDateRole role, std::string_view source_file_name,
                                                           std::string_view digest) {
  // An empty packet is refused before any sheet is laid out, with a message of its own, distinct
  // from the one for postings that could not be imported.
  if (packet.records.empty()) return fail(std::string(no_postings_message));

  ImportResult import;
  {
    // The sheet lives in this inner block, so it is gone before the completion step starts adding
    // evidence to the rows.
    auto sheet = ledger_reading::interchange_ledger_sheet(packet, std::string(source_file_name), std::string(digest));
    if (!sheet) return fail(std::move(sheet).error().message);
    auto imported = run_ledger_import(sheet_import_input(*sheet, role));
    if (!imported) {
      // Gets the same message that complete_rows_from_postings gives for an import without rows,
      // so both forms of "nothing importable" read alike.
      if (imported.error().kind == ImportErrorKind::NoSourceRows) return fail(std::string(none_importable_message));
      return fail(imported.error().display());
    }
    import = std::move(imported).value();
  }
  return complete_rows_from_postings(std::move(import), packet);
}

}  // namespace

// For a packet that has not been checked. The amount basis is verified first and then the
// provenance, whose result is the date role that picks the column mapping and conventions.
Result<ImportResult, std::string> ledger_rows_from_interchange(const interchange::InterchangeFile& packet,
                                                               std::string_view source_file_name,
                                                               std::string_view digest) {
  LEDVIK_TRY_VOID(interchange_import::verify_interchange_amount_basis(packet));
  LEDVIK_TRY(SourceDateRole role, interchange_import::verify_interchange_provenance(packet));
  return rows_from_checked_packet(packet, role, source_file_name, digest);
}

// A CheckedInterchange already carries its date role, so the two verifications are not repeated
// here.
Result<ImportResult, std::string> ledger_rows_from_interchange(const interchange_import::CheckedInterchange& packet,
                                                               std::string_view source_file_name,
                                                               std::string_view digest) {
  return rows_from_checked_packet(packet.packet(), packet.date_role(), source_file_name, digest);
}

// Joins each imported row back to its posting by position and copies over what the sheet layout
// could not carry: amount evidence, source identity, signed occurrences and proofs. The packet
// must be the one the rows were imported from, in the same record order.
Result<ImportResult, std::string> complete_rows_from_postings(ImportResult import,
                                                              const interchange::InterchangeFile& packet) {
  if (import.rows->empty()) return fail(std::string(none_importable_message));

  if (packet.signed_source_population) import.signed_source_population = packet.signed_source_population;
  // This population also puts its own import version on the result; a signed source population
  // leaves the version alone.
  if (packet.legacy_alignment_population) {
    import.legacy_alignment_population = packet.legacy_alignment_population;
    import.import_version = std::string(import_version_legacy_alignment);
  }

  // The last proof of a row counts.
  std::map<std::uint32_t, bool> unchanged_running;
  if (packet.legacy_alignment_population) {
    for (const core::BlockProof& block : packet.legacy_alignment_population->proof.blocks) {
      for (const core::PostingProof& proof : block.postings) {
        unchanged_running.insert_or_assign(proof.row, proof.unchanged_running_continuity);
      }
    }
  }
  std::map<std::uint32_t, const core::SignedOccurrence*> occurrences;
  // The map stores pointers into the packet, which therefore has to stay unchanged until the loop
  // below has finished.
  if (packet.signed_source_population) {
    for (const core::SignedOccurrence& occurrence : packet.signed_source_population->occurrences) {
      occurrences.emplace(occurrence.source.source_row, &occurrence);  // the first of a row
    }
  }

  // One amount basis, shared by every row.
  const records::SharedOptional<interchange::AmountBasis> amount_basis(packet.amount_basis);
  // The rows are taken out of their shared holder so they can be edited in place, and wrapped
  // again after the loop. A failure in between discards the whole import, so no half-completed
  // rows get out.
  std::vector<ImportedRow> rows = std::move(import.rows).take();
  for (ImportedRow& row : rows) {
    // Sheet row 2 is record 0 and row 5 is record 3. Rows 0 and 1 are held at index 0, because the
    // unsigned subtraction would otherwise wrap round to a huge number.
    const std::uint32_t number = row.identity.original_row_number;
    const std::size_t index = number < 2 ? 0 : number - 2;
    if (index >= packet.records.size()) return fail(std::string(unmatched_posting_message));
    const interchange::GeneralLedgerRecord& posting = packet.records[index];
    // This is the posting's row in its original source, not the sheet row used above. Proofs and
    // occurrences are keyed by it, so the two numbers must not be swapped.
    const std::uint32_t source_row = posting.source_row_identity.original_row_number;

    // A row proved to have an unchanged running balance gets explicit zeros in place of its
    // missing-amount issue, and is classified again because that issue may have excluded it. A
    // proof whose flag is false leaves the row as imported.
    if (const auto proof = unchanged_running.find(source_row); proof != unchanged_running.end() && proof->second) {
      remove_issues(row, ImportIssueCode::MissingAmount);
      row.normalized.amount = NormalizedAmount{SignConvention::DebitPositive, "0", "0", "0", "0"};
      classify_again(row);
    }

    NormalizedFields& fields = row.normalized;
    // With a signed population the debit and credit cells are dropped from the original mapped
    // values, and the signed occurrence stands as the source evidence. A row without an occurrence
    // has the field cleared.
    if (packet.signed_source_population) {
      const auto occurrence = occurrences.find(source_row);
      fields.source_signed_occurrence =
          occurrence == occurrences.end() ? std::nullopt : std::optional(*occurrence->second);
      fields.currency = packet.signed_source_population->signed_amount_basis.currency;
      row.original_mapped_values.erase(MappedField{MappedFieldKind::DebitAmount, {}});
      row.original_mapped_values.erase(MappedField{MappedFieldKind::CreditAmount, {}});
    }
    fields.source_amount_basis = amount_basis;
    fields.source_amount_evidence = posting.amount_evidence;
    // Runs after the signed population's currency was set, so when the packet has both, the amount
    // basis decides.
    if (packet.amount_basis) fields.currency = packet.amount_basis->currency;
    fields.source_row_identity = posting.source_row_identity;
    fields.account_code_synthesised = posting.account_code_synthesised;
    // Unlike the fields above, this one is filled only where the import left it empty.
    if (!fields.source_type) fields.source_type = posting.source_type;

    // Rows excluded solely as totals are judged again on the posting's own fields, and come back
    // in if those do not look like a total.
    if (only_total_rows_exclude(row)) {
      // True when exactly one side is nonzero: debit "100" with an empty credit gives true, while
      // "100" on both sides, or nothing on either, gives false.
      const bool single_side = reads_as_nonzero(posting.debit_as_shown) != reads_as_nonzero(posting.credit_as_shown);
      if (!is_total_or_balance_posting(posting, single_side)) {
        remove_issues(row, ImportIssueCode::TotalOrBalanceRow);
        classify_again(row);
      }
    }
  }
  import.summary = summarize_import_rows(rows);
  import.rows = SharedRows(std::move(rows));
  // The summary was counted after the loop, so it reflects the rows whose classification changed
  // there.
  return import;
}

// Falls back to the transaction date role when the provenance cannot be verified, so notes can
// still be produced for a packet that ledger_rows_from_interchange would refuse.
std::vector<std::string> interchange_read_disclosure(const interchange::InterchangeFile& packet) {
  const SourceDateRole role = interchange_import::verify_interchange_provenance(packet).value_or(SourceDateRole::Transaction);
  return ledger_reading::interchange_read_notes(packet, role);
}

// ---- The ledger -------------------------------------------------------------------------

Result<engagement::SealedEngagementLedger, AdoptionError> build_engagement_ledger(
    std::string_view engagement_id, const ImportResult& import, std::vector<std::string> read_disclosure,
    std::string_view actor, records::UtcInstant now) {
  // The id takes at most the first 16 characters of the workbook fingerprint, so importing the
  // same workbook again gives the same ledger id.
  const std::string ledger_id = "ledger-" + import.workbook_fingerprint.substr(0, 16);
  const std::string_view trimmed_ledger = text::trim_white_space(ledger_id);
  const std::string_view trimmed_engagement = text::trim_white_space(engagement_id);
  if (trimmed_ledger.empty() || trimmed_engagement.empty()) {
    return fail(AdoptionError{"AUDIT_LEDGER_REQUIRED_VALUE_MISSING", "A nonblank ledger id and engagement id are required.",
                              std::string("ledgerId")});
  }
  EngagementLedger draft;
  // The ids are stored trimmed. seal_and_attach_ledger later compares the engagement id exactly
  // with the engagement's own.
  draft.ledger_id = std::string(trimmed_ledger);
  draft.engagement_id = std::string(trimmed_engagement);
  draft.read_disclosure = std::move(read_disclosure);
  auto sealed = engagement::seal_engagement_ledger(std::move(draft), import, std::string(actor), now);
  if (!sealed) return fail(std::move(sealed).error());
  return std::move(sealed).value();
}

// The import fingerprint in the name gives a different import its own file and leads the same
// import back to its existing one. "audit-engagement.json" with fingerprint "ab12" gives
// "audit-engagement.ab12.ledger.json"; a path with no extension or a stem that is not UTF-8 uses
// "engagement".
std::string ledger_sidecar_name(const fs::path& engagement_path, const EngagementLedger& ledger) {
  std::string stem = engagement_path.stem().string();
  if (!engagement_path.has_extension() || stem.empty() || !text::is_valid_utf8(stem)) stem = "engagement";
  return stem + "." + ledger.accepted.full_import_fingerprint + ".ledger.json";
}

EngagementLedgerRef engagement_ledger_ref(const EngagementLedger& ledger, std::string_view sidecar_file_name) {
  const ImportResult& import = ledger.accepted.import;
  std::uint64_t accounts = 0;
  // The account count comes from the ordered movements when they can be worked out. Otherwise the
  // distinct trimmed codes of rows that are not excluded are counted, so " 1000" and "1000" are
  // one account and blank codes are none.
  if (auto movements = trialbalance::ordered_account_movements(import.rows.get())) {
    accounts = movements->size();
  } else {
    std::set<std::string_view> codes;
    for (const ImportedRow& row : import.rows.get()) {
      if (row.classification == RowClassification::StructuralExcluded ||
          row.classification == RowClassification::UserExcluded || !row.normalized.account_code) {
        continue;
      }
      const std::string_view code = text::trim_white_space(*row.normalized.account_code);
      if (!code.empty()) codes.insert(code);
    }
    accounts = codes.size();
  }
  // Counts beyond 32 bits stop at 4294967295 rather than wrapping to a small, plausible number.
  const auto narrow = [](std::uint64_t count) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
  };
  EngagementLedgerRef reference;
  reference.ledger_id = ledger.ledger_id;
  reference.ledger_fingerprint = ledger.accepted.full_import_fingerprint;
  reference.workbook_fingerprint = import.workbook_fingerprint;
  reference.source_file_name = import.file_name;
  reference.sidecar_file_name = std::string(sidecar_file_name);
  reference.imported_at = ledger.accepted.accepted_at;
  reference.imported_by = ledger.accepted.accepted_by;
  reference.account_count = narrow(accounts);
  reference.row_count = narrow(import.summary.source_rows);
  return reference;
}

// Writes the sidecar before the engagement, so a saved engagement does not name a ledger file that
// was never written. If the engagement save fails, the sidecar stays behind, and a later attempt
// with the same import finds it and checks it for reuse.
Result<SealedLedger, AdoptionError> seal_and_attach_ledger(LedgerAdoption& adoption,
                                                           const engagement::SealedEngagementLedger& sealed_here,
                                                           const ProjectValidator& validate) {
  // The ledger's own fingerprint may still be being worked out: it is
  // waited for only where it is written, after the rows, or after a reuse.
  const EngagementLedger& ledger = sealed_here.unsealed();
  if (ledger.engagement_id != adoption.engagement.engagement_id) {
    return fail(refusal("AUDIT_LEDGER_ENGAGEMENT_MISMATCH", "The imported ledger belongs to a different engagement."));
  }
  const std::string name = ledger_sidecar_name(adoption.engagement_path, ledger);
  const engagement::EngagementLedgerRef new_reference = engagement_ledger_ref(ledger, name);
  {
    // A rehearsal on a copy: an attach that would be rejected is found here, before the sidecar is
    // locked or anything is written.
    Engagement trial = adoption.engagement;
    if (auto attached = attach_ledger_to_engagement(trial, new_reference, keep_no_revocation); !attached) {
      return fail(rejected(attached.error()));
    }
  }
  auto located = section_scope::resolve_project_location((adoption.engagement_path.parent_path() / name).native());
  if (!located) return fail(std::move(located).error());
  const fs::path sidecar = std::move(located).value();
  // The sidecar's lock is released on every way out.
  auto sidecar_lock = take_document_lock(ledger_document, sidecar);
  // Held before the existence check, so the choice between reuse and writing stays valid against
  // others who take this lock.
  if (!sidecar_lock) return fail(from_record(std::move(sidecar_lock).error()));

  SealedLedger sealed;
  std::error_code error;
  // The link itself is examined, so even a dangling link counts as existing and goes to the
  // loading branch instead of being written over.
  const fs::file_status status = fs::symlink_status(sidecar, error);
  if (fs::exists(status)) {
    auto existing = engagement::load_engagement_ledger_file(sidecar);
    if (!existing) return fail(refusal("AUDIT_LEDGER_SIDECAR_INVALID", std::move(existing).error()));
    // All three must agree: engagement, ledger id and import fingerprint. A file that merely has
    // the right name is not adopted, and it is left untouched.
    const EngagementLedger& there = existing->ledger;
    if (there.engagement_id != ledger.engagement_id || there.ledger_id != ledger.ledger_id ||
        there.accepted.full_import_fingerprint != ledger.accepted.full_import_fingerprint) {
      return fail(refusal("AUDIT_LEDGER_SIDECAR_CONFLICT", std::string(sidecar_conflict_message)));
    }
    adoption.registry().insert_or_assign(sidecar, sha256_of(existing->bytes));
    // The ledger from the file replaces the one just sealed, so the earlier acceptance, with its
    // time and actor, is the one kept.
    sealed.ledger = std::move(existing->ledger);
    sealed.reused = true;
  } else {
    auto saved = save_engagement_ledger(adoption.registry(), sidecar, sealed_here);
    // Looked at before the save's own result, so a fingerprint failure is reported as such and not
    // as a storage error.
    if (auto fingerprint = sealed_here.fingerprint(); !fingerprint) return fail(std::move(fingerprint).error());
    if (!saved) return fail(from_record(std::move(saved).error()));
    sealed.ledger = sealed_here.get();
  }
  // A ledger whose fingerprint could not be worked out is refused as its
  // sealing would have been refused, with nothing written.
  if (auto fingerprint = sealed_here.fingerprint(); !fingerprint) return fail(std::move(fingerprint).error());

  // A reused ledger may have been accepted at another time or by someone else, so its reference is
  // built from the file's contents and not from the new ledger.
  sealed.reference = sealed.reused ? engagement_ledger_ref(sealed.ledger, name) : new_reference;
  // The change is made on a copy; adoption.engagement keeps its old state unless the save
  // succeeds.
  Engagement attached = adoption.engagement;
  if (auto done = attach_ledger_to_engagement(
          attached, sealed.reference, [](project::AuditProject& p) { project::revoke_native_section_scope(p); });
      !done) {
    return fail(rejected(done.error()));
  }
  auto saved = save_engagement_document(adoption.registry(), adoption.engagement_path, attached, validate,
                                        ExpectedPrior{adoption.engagement_digest, adoption.engagement_bytes});
  if (!saved) return fail(from_record(std::move(saved).error()));
  // The kept bytes describe the file as it was before this save, so they are dropped along with
  // the old engagement.
  adoption.engagement = std::move(attached);
  adoption.engagement_bytes.reset();
  return sealed;
}

}  // namespace ledvik::sample_planning::storage
