/*
 * Decides whether an import record may be accepted, and whether an accepted one still agrees with
 * its own evidence. Validation runs in numbered steps from contracts and markers through
 * fingerprints, mapping and decisions to the rows, and stops at the first failing step. The row
 * checks fill two flag arrays, which a later walk in row order reads together with the decision
 * indexes. Earlier checks on shared rows can stand in for the costly per-row work, but not for the
 * checks that depend on this import's header, ledger and totals. Acceptance validates the record
 * and then wraps it with actor, time and fingerprint.
 */
#include "ledvik/sample_planning/import/trust/validation.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/unsigned_import_markers/unsigned_import_markers.hpp"
#include "ledvik/sample_planning/records/rows/source_row_ids.hpp"
#include "ledvik/sample_planning/workbook/row_blocks.hpp"

namespace ledvik::sample_planning {

namespace {

Result<void, ProjectError> signed_source_invalid(const std::string& message) {
  return fail(field_error("SIGNED_SOURCE_INVALID", message));
}

// `rows_unmarked`: the import's rows (not an account scope's) are known to
// hold no marker, and are not looked through for one.
Result<void, ProjectError> contract_gate(const ImportResult& import, bool rows_unmarked) {
  // An import whose rows do not refuse markers goes to the signed retention check alone. The
  // legacy check and the search for unsigned markers below are for the other kind.
  if (!import_rows_refuse_markers(import)) {
    if (auto checked = import::check_signed_import_retention(import_result_to_value(import)); !checked) {
      return signed_source_invalid(checked.error());
    }
    return ok();
  }
  // Any one of the three signs is enough, so an import with a legacy population or scope is held
  // to the legacy check whatever version it states. Passing that check does not end the gate; the
  // marker search still follows.
  const bool legacy = import.legacy_alignment_population || import.legacy_alignment_account_scope ||
                      import.import_version == import_version_legacy_alignment;
  if (legacy) {
    if (auto checked = import::check_legacy_import_retention(import_result_to_value(import)); !checked) {
      return signed_source_invalid(checked.error());
    }
  }
  // Only the row list is emptied in the working copy. Everything else in the import, an account
  // scope included, is still searched for markers.
  if (rows_unmarked) {
    ImportResult members = import;  // the rows are shared, never copied
    members.rows = SharedRows();
    if (auto refused = refuse_unsigned_import_markers(members); !refused) {
      return signed_source_invalid(refused.error());
    }
    return ok();
  }
  if (auto refused = refuse_unsigned_import_markers(import); !refused) return signed_source_invalid(refused.error());
  return ok();
}

// Whether `copies` proves the per-row checks of `import`'s own rows.
bool proves_rows_of(const CheckedRowCopies* copies, const ImportResult& import) {
  // The fingerprint and sheet name must match as well as the rows, because row identities are
  // checked against both. The same rows under another sheet name would need checking again.
  return copies != nullptr && import.rows.shares_with(copies->rows) &&
         import.workbook_fingerprint == copies->workbook_fingerprint && import.sheet_name == copies->sheet_name;
}

// The row numbers met so far. Rows are stored in ascending order as a rule,
// so a set is made only when a row comes out of order.
class SeenRowNumbers {
 public:
  void reserve(std::size_t n) { ascending_.reserve(n); }
  // True when `n` is new.
  bool insert(std::uint32_t n) {
    if (!out_of_order_) {
      // Strictly greater, so a repeat also leaves the fast path. After 5, 7, 9, another 9 moves
      // all three into the set, where the insert finds it already held and returns false.
      if (ascending_.empty() || n > ascending_.back()) {
        ascending_.push_back(n);
        return true;
      }
      out_of_order_.emplace(ascending_.begin(), ascending_.end());
      // From here on the set alone holds the numbers; the emptied vector is not read again.
      ascending_ = {};
    }
    return out_of_order_->insert(n).second;
  }
  [[nodiscard]] bool contains(std::uint32_t n) const {
    if (out_of_order_) return out_of_order_->contains(n);
    // Binary search is valid here because the vector took only numbers greater than its last one.
    return std::binary_search(ascending_.begin(), ascending_.end(), n);
  }

 private:
  std::vector<std::uint32_t> ascending_;
  std::optional<std::unordered_set<std::uint32_t>> out_of_order_;
};

// The decisions the complete rows themselves carry, in row order.
ImportDecisionLedger decisions_of_rows(const std::vector<ImportedRow>& rows) {
  // Used to rebuild a ledger for the complete rows behind an account scope, whose decisions are
  // not listed apart from the rows.
  ImportDecisionLedger ledger;
  for (const ImportedRow& row : rows) {
    if (row.user_exclusion_decision) ledger.user_exclusions.push_back(*row.user_exclusion_decision);
    if (row.structural_inclusion_override) {
      ledger.structural_inclusion_overrides.push_back(*row.structural_inclusion_override);
    }
  }
  return ledger;
}

bool same_decision(const records::SharedOptional<RowDecision>& held, const DecisionIndex& index, std::uint32_t row) {
  auto at = index.find(row);
  // The row and the ledger must agree both ways: neither holds a decision, or both hold equal
  // ones. A decision on one side only is a mismatch.
  if (at == index.end()) return !held.has_value();
  return held.has_value() && *held == at->second.get();
}

}  // namespace

// Row number 0 stands for no row. The reason and actor must hold more than blanks, and the time
// must parse as RFC 3339.
bool validate_row_decision(const RowDecision& d) {
  return d.row_number != 0 && !text::is_blank(d.reason) && !text::is_blank(d.actor) &&
         records::parse_rfc3339(d.decided_at).has_value();
}

// Builds the proof that lets a later validation skip per-row work. The copies must appear among
// the checked rows in the same order, though rows may be left out. With checked rows 2, 3, 5, 7,
// copies 3, 7 pass, while 7, 3 fail because the search never goes back. Only row numbers are
// compared, so the caller must pass an import that has been validated and copies that equal its
// rows.
std::optional<CheckedRowCopies> checked_row_copies(const ImportResult& checked, const SharedRows& copies) {
  const std::vector<ImportedRow>& from = checked.rows.get();
  std::size_t at = 0;
  for (const ImportedRow& row : copies.get()) {
    const std::uint32_t n = row.identity.original_row_number;
    while (at < from.size() && from[at].identity.original_row_number != n) ++at;
    if (at == from.size()) return std::nullopt;
    // Steps past the match so that one checked row cannot vouch for two copies.
    ++at;
  }
  // The last value records whether the checked import was of the kind whose rows are searched for
  // markers; the contract gate may skip that search only when it was.
  return CheckedRowCopies{copies, checked.workbook_fingerprint, checked.sheet_name,
                          import_rows_refuse_markers(checked)};
}

Result<void, ProjectError> validate_import_record(const ImportResult& import) {
  return validate_import_record(import, nullptr);
}

Result<void, ProjectError> validate_import_record(const ImportResult& import, const CheckedRowCopies* copies) {
  // With no proof this is false and every row is checked in full.
  const bool rows_proven = proves_rows_of(copies, import);
  // 1: contracts and markers.
  LEDVIK_TRY_VOID(contract_gate(import, rows_proven && copies->markers_checked && import_rows_refuse_markers(import)));
  // 2: the complete ledger behind an account scope.
  const SignedSourceAccountScope* scope = import.signed_source_account_scope
                                              ? &*import.signed_source_account_scope
                                              : (import.legacy_alignment_account_scope
                                                     ? &*import.legacy_alignment_account_scope
                                                     : nullptr);
  if (scope != nullptr) {
    // The scoped import's summary, months and decisions describe its own rows, so they are rebuilt
    // for the complete rows. Left as they were, the row walk and step 15 would compare them with
    // the wrong rows.
    ImportResult complete = import;
    // Both scopes are cleared so that the nested validation finds none and goes no deeper than one
    // level.
    complete.signed_source_account_scope.reset();
    complete.legacy_alignment_account_scope.reset();
    complete.rows = scope->complete_rows;
    complete.summary = summarize_import_rows(complete.rows.get());
    complete.date_distribution_by_month =
        date_distribution_by_month(complete.rows.get(), import.conventions.dates.required_field);
    complete.decisions = decisions_of_rows(complete.rows.get());
    // This overload takes no proof, so the complete rows get the full checks even when the scoped
    // rows are already proven.
    LEDVIK_TRY_VOID(validate_import_record(complete));
  }
  // 3: version.
  if (import.import_version != import_version_preflight && import.import_version != import_version_legacy_alignment) {
    return fail(field_error("AUDIT_IMPORT_VERSION_UNSUPPORTED",
                            "Import version '" + import.import_version + "' is unsupported; expected '" +
                                std::string(import_version_preflight) + "'.",
                            "import.importVersion"));
  }
  // 4: fingerprints.
  if (!is_lower_sha256_hex(import.workbook_fingerprint) || !is_lower_sha256_hex(import.mapping_fingerprint)) {
    return fail(field_error("AUDIT_IMPORT_FINGERPRINT_INVALID",
                            "Workbook and mapping fingerprints must be lowercase SHA-256 values.",
                            "import.workbookFingerprint"));
  }
  // 5 to 8.
  if (auto v = require_nonblank_value("import file name", import.file_name); !v) return fail(v.error());
  if (auto v = require_nonblank_value("import sheet name", import.sheet_name); !v) return fail(v.error());
  // Header row 0 means that none was selected. Step 13 relies on a real header, since data rows
  // must lie below it.
  if (import.header_row == 0 || import.rows->empty()) {
    return fail(field_error("AUDIT_IMPORT_ROWS_INVALID",
                            "Accepted import requires a selected header and at least one source data row.",
                            "import.rows"));
  }
  if (import.header_values.empty()) {
    return fail(field_error("AUDIT_IMPORT_HEADER_EVIDENCE_MISSING",
                            "Accepted import must retain the exact selected source header values.",
                            "import.headerValues"));
  }
  // 9, 10: mapping evidence.
  auto fingerprint = compute_mapping_fingerprint(import.header_row, import.mapping, import.conventions,
                                                 import.requirements);
  if (!fingerprint) {
    return fail(field_error("AUDIT_IMPORT_MAPPING_INVALID", "Invalid column mapping: " + fingerprint.error(),
                            "import.mapping"));
  }
  if (*fingerprint != import.mapping_fingerprint || mapped_fields_of_mapping(import.mapping) != import.mapped_fields) {
    return fail(field_error("AUDIT_IMPORT_MAPPING_EVIDENCE_MISMATCH",
                            "The retained mapping, conventions, mapped fields, or mapping fingerprint no longer agree.",
                            "import.mappingFingerprint"));
  }
  // 11: decisions unique and disjoint.
  const DecisionIndex exclusions = index_decisions_by_row(import.decisions.user_exclusions);
  const DecisionIndex overrides = index_decisions_by_row(import.decisions.structural_inclusion_overrides);
  // An index keeps one entry per row number, so it comes out smaller than its list when a row is
  // repeated. Exclusions for rows 4, 4 and 9 give two entries against three decisions.
  bool overlap = exclusions.size() != import.decisions.user_exclusions.size() ||
                 overrides.size() != import.decisions.structural_inclusion_overrides.size();
  // One row cannot be both excluded by the user and included by override.
  for (const auto& [row, d] : exclusions) overlap = overlap || overrides.contains(row);
  if (overlap) {
    return fail(field_error("AUDIT_IMPORT_DECISIONS_INVALID", "Accepted import decisions are duplicated or overlap.",
                            "import.decisions"));
  }
  // 12: every decision complete.
  for (const auto* list : {&import.decisions.user_exclusions, &import.decisions.structural_inclusion_overrides}) {
    for (const RowDecision& d : *list) {
      if (!validate_row_decision(d)) {
        return fail(field_error("AUDIT_IMPORT_DECISION_INVALID",
                                "Row " + std::to_string(d.row_number) + " decision evidence is incomplete.",
                                "import.decisions"));
      }
    }
  }
  // 13, 14: rows.
  // A row's id must be the one its own number gives, and no number comes
  // twice, so no two rows share an id.
  // What each row holds is checked on its own, so a large import's rows are
  // checked in blocks at once, a chunk of rows at a time, each chunk with its
  // own digest: whether the row's identity is its sheet's and its own, and
  // whether its classification is the one its issues and decisions give.
  // Rows a proof covers were checked so before, and hold.
  const std::vector<ImportedRow>& rows = import.rows.get();
  // Flags are char, not bool: vector<bool> packs its elements into shared words, and chunks
  // running at once would then race when writing neighbouring rows.
  std::vector<char> identity_holds(rows.size(), rows_proven ? 1 : 0);
  std::vector<char> status_holds(rows.size(), rows_proven ? 1 : 0);
  if (!rows_proven) {
    core::run_in_chunks(rows.size(), workbook::row_block_count(rows.size()), 4096,
                        [&](std::size_t, std::size_t begin, std::size_t end) {
                          const SourceRowIds ids(import.workbook_fingerprint, import.sheet_name);
                          for (std::size_t i = begin; i < end; ++i) {
                            const ImportedRow& row = rows[i];
                            identity_holds[i] =
                                ids.matches(row.identity.original_row_number, row.identity.normalized_row_id) &&
                                row.identity.workbook_fingerprint.hex == import.workbook_fingerprint &&
                                row.identity.sheet_name == import.sheet_name;
                            // Only the presence of a decision counts here. Whether it equals the
                            // one in the ledger is settled in the walk below.
                            status_holds[i] = row_status(row.issues, row.user_exclusion_decision.has_value(),
                                                         row.structural_inclusion_override.has_value()) ==
                                              row.classification;
                          }
                        });
  }
  // The first row in row order that fails names the fault; the tallies that
  // step 15 compares are counted beside the walk.
  SeenRowNumbers seen_numbers;
  seen_numbers.reserve(rows.size());
  std::optional<ProjectError> row_fault;
  ImportSummary recount;
  std::map<std::string, std::uint64_t> recounted_months;
  // The two tasks share only data that neither changes. The first writes the tallies, the second
  // the seen numbers and the fault, and the results are read after both have ended. Keep that
  // split when adding to either.
  core::run_beside(
      [&] {
        recount = summarize_import_rows(rows);
        recounted_months = date_distribution_by_month(rows, import.conventions.dates.required_field);
      },
      [&] {
        // Stopping at the first fault leaves the seen numbers incomplete, which does no harm
        // because the function returns before step 15 uses them.
        for (std::size_t i = 0; i < rows.size() && !row_fault; ++i) {
          const ImportedRow& row = rows[i];
          const std::uint32_t n = row.identity.original_row_number;
          // Proven rows pass through here too, since the header, the ledger and repeated numbers
          // belong to this import and not to the proof. With the header at row 3, rows 4, 5, 5
          // fail at the second 5, and a row numbered 3 fails at once.
          const bool intact = n > import.header_row && seen_numbers.insert(n) && identity_holds[i] != 0 &&
                              same_decision(row.user_exclusion_decision, exclusions, n) &&
                              same_decision(row.structural_inclusion_override, overrides, n);
          if (!intact) {
            row_fault = field_error("AUDIT_IMPORT_ROW_INTEGRITY_INVALID",
                                    "Imported source row " + std::to_string(n) +
                                        " has inconsistent identity or decision evidence.",
                                    "import.rows");
          } else if (status_holds[i] == 0) {
            row_fault = field_error("AUDIT_IMPORT_ROW_CLASSIFICATION_INVALID",
                                    "Imported source row " + std::to_string(n) +
                                        " classification does not agree with its retained issues and decisions.",
                                    "import.rows");
          }
        }
      });
  if (row_fault) return fail(std::move(*row_fault));
  // 15: reconciliation.
  bool reconciles = recount == import.summary;
  for (const auto* index : {&exclusions, &overrides}) {
    // The walk catches a row whose decision the ledger lacks; this catches the reverse, a ledger
    // decision for a row that is not there. An exclusion for row 12 fails when the rows end at 10.
    for (const auto& [row, d] : *index) reconciles = reconciles && seen_numbers.contains(row);
  }
  reconciles = reconciles && recounted_months == import.date_distribution_by_month;
  if (!reconciles) {
    return fail(field_error("AUDIT_IMPORT_SUMMARY_INVALID",
                            "Import decisions, classification summary, or date distribution do not reconcile to "
                            "retained source rows.",
                            "import.summary"));
  }
  return ok();
}

// Looks only at the wrapper, not at the import inside, so it costs nothing per row.
Result<void, ProjectError> validate_accepted_import_header(const AcceptedImport& accepted) {
  if (accepted.accepted_import_version != accepted_import_version_tag) {
    return fail(field_error("AUDIT_IMPORT_ARCHIVE_VERSION_UNSUPPORTED",
                            "Accepted import version '" + accepted.accepted_import_version +
                                "' is unsupported; expected '" + std::string(accepted_import_version_tag) + "'.",
                            "acceptedImport.acceptedImportVersion"));
  }
  if (auto v = require_nonblank_value("accepted import actor", accepted.accepted_by); !v) return fail(v.error());
  return ok();
}

Result<void, ProjectError> validate_accepted_import(const AcceptedImport& accepted) {
  LEDVIK_TRY_VOID(validate_accepted_import_header(accepted));
  LEDVIK_TRY_VOID(validate_import_record(accepted.import));
  // Computed only once the record itself has passed, then compared with the fingerprint kept at
  // acceptance. This catches a change that leaves the record consistent in itself.
  LEDVIK_TRY(std::string fingerprint, accepted_import_fingerprint(accepted.import));
  if (fingerprint != accepted.full_import_fingerprint) {
    return fail(field_error("AUDIT_IMPORT_FINGERPRINT_MISMATCH",
                            "The accepted full-import evidence no longer matches its fingerprint.",
                            "acceptedImport.fullImportFingerprint"));
  }
  return ok();
}

// A known fingerprint is used as given and not recomputed, so it must come from this same import;
// otherwise later validation reports a mismatch. The actor is not checked here: a blank one is
// refused by the header validation.
Result<AcceptedImport, ProjectError> accept_import_record(ImportResult import, std::string actor,
                                                          records::UtcInstant at,
                                                          std::optional<std::string> known_fingerprint) {
  LEDVIK_TRY_VOID(validate_import_record(import));
  if (!known_fingerprint) {
    LEDVIK_TRY(std::string fingerprint, accepted_import_fingerprint(import));
    known_fingerprint = std::move(fingerprint);
  }
  AcceptedImport accepted;
  accepted.accepted_at = at;
  accepted.accepted_by = std::move(actor);
  accepted.full_import_fingerprint = std::move(*known_fingerprint);
  // Moved last, because validation and the fingerprint both read the import first.
  accepted.import = std::move(import);
  return accepted;
}

}  // namespace ledvik::sample_planning
