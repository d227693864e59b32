/*
 * Checks the trust layer around an imported ledger: validation of stored imports, proofs of
 * already checked rows, fingerprints, acceptance, account slices, the PPE plan, running balances,
 * evidence texts and streamed digests. Most import tests start from example_import(), copy it,
 * make one change and compare the outcome with an expected error or value. edit_rows() swaps in a
 * changed row list without refreshing the figures derived from it, so a case controls which parts
 * disagree. Tables of cases name themselves through SCOPED_TRACE where they have a name.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "import/testing/ledger_fixture.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/import/advice/layout_proposal.hpp"
#include "ledvik/sample_planning/import/hashing/digesting_reader.hpp"
#include "ledvik/sample_planning/import/hashing/pipelined_digest.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"
#include "ledvik/sample_planning/import/trust/running_balance.hpp"
#include "ledvik/sample_planning/import/trust/section_slice.hpp"
#include "ledvik/sample_planning/import/trust/unit_evidence.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"
#include "testing/legacy_ledger_fixtures.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;

// Runs the shared ledger and by default excludes row 2, so that the import carries a decision both
// in its list and on the row. In the result rows[0] is source row 2 and rows[1] is source row 3,
// which is why the messages below name those numbers. A failed run is reported and gives an empty
// import, so callers do not read a missing result.
ImportResult example_import(bool with_exclusion = true) {
  t::ExampleLedger ledger;
  if (with_exclusion) ledger.input.decisions.user_exclusions = {t::decision(2, "reversed")};
  auto result = run_ledger_import(ledger.input);
  EXPECT_TRUE(result.has_value());
  return result ? *result : ImportResult{};
}

// Row lists are shared between copies of an import, so the edit is made on a private copy and put
// in as a new list. The summary, month counts and decision lists stay as they were; a case that
// needs them to agree must change them too.
void edit_rows(ImportResult& import, const std::function<void(std::vector<ImportedRow>&)>& edit) {
  std::vector<ImportedRow> rows = import.rows.get();
  edit(rows);
  import.rows = SharedRows(std::move(rows));
}

// ---- Stored-import validation ------------------------------------------------------------

// One fault of a stored import and the refusal that names it.
struct ValidationCase {
  std::string name;
  // Applied to a fresh copy of the valid import, so it may change anything without affecting the
  // next case.
  std::function<void(ImportResult&)> change;
  std::string code;
  std::string message;
  // Empty where the refusal points at no field, which is compared as strictly as a named one.
  std::optional<std::string> field;
};

// A fault at each step of the validation, made on example_import().
std::vector<ValidationCase> validation_fault_cases() {
  using Case = ValidationCase;
  const std::string markers =
      "Signed source artifacts are not supported in this build. Their original evidence cannot be dropped or "
      "relabelled.";
  // Shared by the cases that spoil rows[1], which is source row 3.
  const std::string rows_invalid = "Imported source row 3 has inconsistent identity or decision evidence.";
  // Each fault leaves the earlier checks satisfied, so the expected code is that of the step it is
  // meant for. Changing mapping.description alone, for instance, leaves the old fingerprint well
  // formed but no longer matching the mapping.
  const std::vector<Case> cases = {
      {"signed scope without population",
       [](auto& i) { i.signed_source_account_scope = SignedSourceAccountScope{{"4000"}, i.rows}; },
       "SIGNED_SOURCE_INVALID", markers, std::nullopt},
      {"marker in one row",
       [](auto& i) { edit_rows(i, [](auto& rows) { rows[1].normalized.custom_risk["signedAmountBasis"] = "x"; }); },
       "SIGNED_SOURCE_INVALID", markers, std::nullopt},
      {"version", [](auto& i) { i.import_version = "audit-import-preflight-v2"; }, "AUDIT_IMPORT_VERSION_UNSUPPORTED",
       "Import version 'audit-import-preflight-v2' is unsupported; expected 'audit-import-preflight-v3'.",
       "import.importVersion"},
      {"upper-case mapping fingerprint",
       [](auto& i) {
         // The length and the value of the digest stay the same and just the letters change, so
         // this shows that upper case itself is refused. The cast to unsigned char is needed
         // because toupper is undefined for negative values.
         for (char& c : i.mapping_fingerprint) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       },
       "AUDIT_IMPORT_FINGERPRINT_INVALID", "Workbook and mapping fingerprints must be lowercase SHA-256 values.",
       "import.workbookFingerprint"},
      {"short workbook fingerprint", [](auto& i) { i.workbook_fingerprint.pop_back(); },
       "AUDIT_IMPORT_FINGERPRINT_INVALID", "Workbook and mapping fingerprints must be lowercase SHA-256 values.",
       "import.workbookFingerprint"},
      {"file name", [](auto& i) { i.file_name = "   "; }, "AUDIT_REQUIRED_VALUE_MISSING",
       "A nonblank import file name is required.", std::nullopt},
      {"sheet name", [](auto& i) { i.sheet_name = ""; }, "AUDIT_REQUIRED_VALUE_MISSING",
       "A nonblank import sheet name is required.", std::nullopt},
      {"header 0", [](auto& i) { i.header_row = 0; }, "AUDIT_IMPORT_ROWS_INVALID",
       "Accepted import requires a selected header and at least one source data row.", "import.rows"},
      {"no rows", [](auto& i) { i.rows = SharedRows(); }, "AUDIT_IMPORT_ROWS_INVALID",
       "Accepted import requires a selected header and at least one source data row.", "import.rows"},
      {"no header values", [](auto& i) { i.header_values.clear(); }, "AUDIT_IMPORT_HEADER_EVIDENCE_MISSING",
       "Accepted import must retain the exact selected source header values.", "import.headerValues"},
      {"mapping changed", [](auto& i) { i.mapping.description = 4; }, "AUDIT_IMPORT_MAPPING_EVIDENCE_MISMATCH",
       "The retained mapping, conventions, mapped fields, or mapping fingerprint no longer agree.",
       "import.mappingFingerprint"},
      {"mapped fields changed", [](auto& i) { i.mapped_fields.erase(i.mapped_fields.begin()); },
       "AUDIT_IMPORT_MAPPING_EVIDENCE_MISMATCH",
       "The retained mapping, conventions, mapped fields, or mapping fingerprint no longer agree.",
       "import.mappingFingerprint"},
      {"mapping that cannot be written",
       [](auto& i) { i.mapping.custom_risk_columns = {{std::string("\xFF"), 1}}; }, "AUDIT_IMPORT_MAPPING_INVALID",
       "Invalid column mapping: member name is not valid UTF-8", "import.mapping"},
      {"decision twice",
       [](auto& i) { i.decisions.user_exclusions.push_back(t::decision(2, "")); }, "AUDIT_IMPORT_DECISIONS_INVALID",
       "Accepted import decisions are duplicated or overlap.", "import.decisions"},
      {"decision in both lists",
       [](auto& i) { i.decisions.structural_inclusion_overrides = {t::decision(2)}; },
       "AUDIT_IMPORT_DECISIONS_INVALID", "Accepted import decisions are duplicated or overlap.", "import.decisions"},
      {"no offset",
       [](auto& i) { i.decisions.structural_inclusion_overrides = {RowDecision{5, "r", "a", "2024-05-01T10:00:00"}}; },
       "AUDIT_IMPORT_DECISION_INVALID", "Row 5 decision evidence is incomplete.", "import.decisions"},
      {"row 0 decision",
       [](auto& i) { i.decisions.structural_inclusion_overrides = {t::decision(0)}; },
       "AUDIT_IMPORT_DECISION_INVALID", "Row 0 decision evidence is incomplete.", "import.decisions"},
      {"row at the header",
       [](auto& i) { edit_rows(i, [](auto& rows) { rows[1].identity.original_row_number = 1; }); },
       "AUDIT_IMPORT_ROW_INTEGRITY_INVALID", "Imported source row 1 has inconsistent identity or decision evidence.",
       "import.rows"},
      {"row twice", [](auto& i) { edit_rows(i, [](auto& rows) { rows.insert(rows.begin() + 1, rows[1]); }); },
       "AUDIT_IMPORT_ROW_INTEGRITY_INVALID", rows_invalid, "import.rows"},
      {"row again after rows out of order",
       [](auto& i) {
         edit_rows(i, [](auto& rows) {
           // Source rows 2, 3, 4, 5 become 2, 4, 3, 5 and then 2, 4, 3, 5, 3. The repeat is not
           // next to its first appearance, so comparing neighbours would miss it.
           std::swap(rows[1], rows[2]);
           rows.push_back(rows[2]);
         });
       },
       "AUDIT_IMPORT_ROW_INTEGRITY_INVALID", rows_invalid, "import.rows"},
      {"foreign row id", [](auto& i) { edit_rows(i, [](auto& rows) { rows[1].identity.normalized_row_id[0] ^= 1; }); },
       "AUDIT_IMPORT_ROW_INTEGRITY_INVALID", rows_invalid, "import.rows"},
      {"other sheet", [](auto& i) { edit_rows(i, [](auto& rows) { rows[1].identity.sheet_name = "Other"; }); },
       "AUDIT_IMPORT_ROW_INTEGRITY_INVALID", rows_invalid, "import.rows"},
      {"decision time differs",
       [](auto& i) {
         edit_rows(i, [](auto& rows) {
           // The optional can be read because example_import() excludes row 2 by default.
           RowDecision changed = *rows[0].user_exclusion_decision;
           // One second later than the entry in the import's own decision list. Both are complete
           // decisions, so the fault is that the row and the list disagree.
           changed.decided_at = "2024-05-01T10:00:01.000Z";
           rows[0].user_exclusion_decision = changed;
         });
       },
       "AUDIT_IMPORT_ROW_INTEGRITY_INVALID", "Imported source row 2 has inconsistent identity or decision evidence.",
       "import.rows"},
      {"classification",
       [](auto& i) { edit_rows(i, [](auto& rows) { rows[1].classification = RowClassification::Review; }); },
       "AUDIT_IMPORT_ROW_CLASSIFICATION_INVALID",
       "Imported source row 3 classification does not agree with its retained issues and decisions.", "import.rows"},
      {"decision for a row not retained",
       [](auto& i) {
         // The ledger has source rows 2 to 5. The decision is complete in itself, so it passes the
         // evidence check and is refused when decisions are reconciled to rows.
         i.decisions.structural_inclusion_overrides = {t::decision(9)};
       },
       "AUDIT_IMPORT_SUMMARY_INVALID",
       "Import decisions, classification summary, or date distribution do not reconcile to retained source rows.",
       "import.summary"},
      {"decision for a row not retained, rows out of order",
       [](auto& i) {
         // Reversed rows are valid by themselves, so the refusal still comes from the decision for
         // row 9. This covers the lookup of decided rows when row numbers do not ascend.
         edit_rows(i, [](auto& rows) { std::reverse(rows.begin(), rows.end()); });
         i.decisions.structural_inclusion_overrides = {t::decision(9)};
       },
       "AUDIT_IMPORT_SUMMARY_INVALID",
       "Import decisions, classification summary, or date distribution do not reconcile to retained source rows.",
       "import.summary"},
      {"summary", [](auto& i) { i.summary.ready += 1; }, "AUDIT_IMPORT_SUMMARY_INVALID",
       "Import decisions, classification summary, or date distribution do not reconcile to retained source rows.",
       "import.summary"},
      {"months", [](auto& i) { i.date_distribution_by_month["2024-05"] = 1; }, "AUDIT_IMPORT_SUMMARY_INVALID",
       "Import decisions, classification summary, or date distribution do not reconcile to retained source rows.",
       "import.summary"},
  };
  return cases;
}

// Runs each fault through the full validation and compares code, message and field, so changing a
// wording or the order of the checks shows up here as well.
TEST(StoredImportValidation, EachStepHasItsCodeMessageAndField) {
  const std::vector<ValidationCase> cases = validation_fault_cases();
  const ImportResult valid = example_import();
  // If the starting import were refused, the cases below could fail for a reason that is not
  // theirs.
  ASSERT_TRUE(validate_import_record(valid).has_value());
  {
    // Stored order is not checked: the same rows reversed validate.
    ImportResult reversed = valid;
    edit_rows(reversed, [](auto& rows) { std::reverse(rows.begin(), rows.end()); });
    // With more than two rows the reversal certainly puts them in another order.
    ASSERT_GT(reversed.rows->size(), 2U);
    EXPECT_TRUE(validate_import_record(reversed).has_value());
  }
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts again from the valid import, so faults do not add up from case to case.
    ImportResult import = valid;
    c.change(import);
    auto checked = validate_import_record(import);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().code, c.code);
    EXPECT_EQ(checked.error().message, c.message);
    EXPECT_EQ(checked.error().field, c.field);
  }
}

// A proof of checked row copies changes no answer of a sound import's
// validation: each fault is refused with the same code, message and field,
// whether it lies in the proven list's import (which keeps the list) or in
// its rows (which makes another list, checked in full).
TEST(CheckedRowCopiesValidation, EveryFaultIsRefusedAsWithoutTheProof) {
  const ImportResult valid = example_import();
  ASSERT_TRUE(validate_import_record(valid).has_value());
  // The proof is made from the valid import for its own list, so copies of that import which keep
  // the list are covered by it.
  const auto copies = checked_row_copies(valid, valid.rows);
  ASSERT_TRUE(copies.has_value());
  EXPECT_TRUE(validate_import_record(valid, &*copies).has_value());
  std::vector<ValidationCase> cases = validation_fault_cases();
  // Faults the proven list's rows meet only under another sheet or workbook.
  cases.push_back({"the proven rows under another sheet", [](auto& i) { i.sheet_name = "Other"; },
                   "AUDIT_IMPORT_ROW_INTEGRITY_INVALID",
                   "Imported source row 2 has inconsistent identity or decision evidence.", "import.rows"});
  // The replacement is still 64 lowercase hex digits and so passes the format check. The refusal
  // then comes from the rows, whose identity belongs to the former workbook, and names row 2
  // because it is the first.
  cases.push_back({"the proven rows under another workbook",
                   [](auto& i) { i.workbook_fingerprint = std::string(64, 'c'); },
                   "AUDIT_IMPORT_ROW_INTEGRITY_INVALID",
                   "Imported source row 2 has inconsistent identity or decision evidence.", "import.rows"});
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.name);
    ImportResult import = valid;
    c.change(import);
    // Cases that go through edit_rows() hold a new list, so the proof does not apply to them; the
    // others keep the proven list and change something around it.
    auto checked = validate_import_record(import, &*copies);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().code, c.code);
    EXPECT_EQ(checked.error().message, c.message);
    EXPECT_EQ(checked.error().field, c.field);
    // Compares the whole error with the one given without a proof, so the two paths cannot drift
    // apart even if the table is changed.
    EXPECT_EQ(checked.error(), validate_import_record(import).error());
  }
}

// What a proof leaves out, on rows it claims: each row's identity, its
// classification and, where its import refused them, its markers. What
// depends on the import or on the rows together is checked still.
TEST(CheckedRowCopiesValidation, OnlyEachRowsOwnChecksAreLeftOutForTheProvenList) {
  const ImportResult valid = example_import();
  struct Case {
    std::string name;
    std::function<void(std::vector<ImportedRow>&)> fault;
    // Copied into the claimed proof. False stands for a proof from an import whose rows were not
    // searched for markers, so validation has to search them itself.
    bool markers_checked;
    std::optional<std::string> code_with_proof;  // nothing: passes
    // Does nothing by default. The classification case needs it, because a changed class would
    // otherwise already fail against the summary.
    std::function<void(ImportSummary&)> recount = [](ImportSummary&) {};
  };
  const std::vector<Case> cases = {
      // Counted as a review row, the summary holding it so.
      {"classification", [](auto& rows) { rows[1].classification = RowClassification::Review; }, true, std::nullopt,
       [](ImportSummary& summary) {
         // Row 3 moves from ready to review, so the total stays the same and the summary agrees
         // with the rows. The one fault left is that the class does not follow from the row's
         // issues and decisions.
         --summary.ready;
         ++summary.review;
       }},
      {"foreign row id", [](auto& rows) { rows[1].identity.normalized_row_id[0] ^= 1; }, true, std::nullopt},
      {"other sheet in a row", [](auto& rows) { rows[1].identity.sheet_name = "Other"; }, true, std::nullopt},
      {"marker, checked by the proof", [](auto& rows) { rows[1].normalized.custom_risk["signedAmountBasis"] = "x"; },
       true, std::nullopt},
      {"marker, not checked by the proof",
       [](auto& rows) { rows[1].normalized.custom_risk["signedAmountBasis"] = "x"; }, false, "SIGNED_SOURCE_INVALID"},
      {"row at the header", [](auto& rows) { rows[1].identity.original_row_number = 1; }, true,
       "AUDIT_IMPORT_ROW_INTEGRITY_INVALID"},
      {"row twice", [](auto& rows) { rows.insert(rows.begin() + 1, rows[1]); }, true,
       "AUDIT_IMPORT_ROW_INTEGRITY_INVALID"},
      {"decision time differs",
       [](auto& rows) {
         // The proof speaks for a row's own identity and class, not for its agreement with the
         // import's decision list. A decision one second off is therefore still refused.
         RowDecision changed = *rows[0].user_exclusion_decision;
         changed.decided_at = "2024-05-01T10:00:01.000Z";
         rows[0].user_exclusion_decision = changed;
       },
       true, "AUDIT_IMPORT_ROW_INTEGRITY_INVALID"},
      {"row dropped", [](auto& rows) { rows.pop_back(); }, true, "AUDIT_IMPORT_SUMMARY_INVALID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportResult import = valid;
    // The rows are changed before the proof is claimed below, since the proof has to hold this new
    // list to apply at all.
    edit_rows(import, c.fault);
    c.recount(import.summary);
    // Without a proof each of these faults is refused. A pass further down is then due to the
    // proof and not to a harmless change.
    ASSERT_FALSE(validate_import_record(import).has_value());
    // A proof for this very list, as if its rows had been checked before.
    const CheckedRowCopies claimed{import.rows, import.workbook_fingerprint, import.sheet_name, c.markers_checked};
    auto checked = validate_import_record(import, &claimed);
    if (c.code_with_proof) {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error().code, *c.code_with_proof);
      // Where the proof does not cover the fault, the error must be the very one given without it.
      EXPECT_EQ(checked.error(), validate_import_record(import).error());
    } else {
      // The message after the check is evaluated just on failure, so error() is not read from a
      // result that passed.
      EXPECT_TRUE(checked.has_value()) << checked.error().code;
    }
    // The same rows in another list are not the proven list: checked in full.
    ImportResult copied = import;
    // Builds a second list from equal rows. A proof is tied to the list itself, so equal content
    // is not enough for it to apply.
    copied.rows = SharedRows(import.rows.get());
    auto unproven = validate_import_record(copied, &claimed);
    ASSERT_FALSE(unproven.has_value());
    EXPECT_EQ(unproven.error(), validate_import_record(import).error());
  }
}

TEST(CheckedRowCopiesValidation, AProofIsMadeOnlyForRowsInTheCheckedImportsOrder) {
  const ImportResult full = example_import();
  // With three rows or more, dropping the middle ones removes something and reversing changes the
  // order, so those cases test what their names say.
  ASSERT_GE(full.rows->size(), 3U);
  // The cut leaves source rows 4 and 5, a part of the full import in the same order, which is the
  // usual use of a proof.
  auto cut = slice_import_to_codes(full, {"5000"});
  ASSERT_TRUE(cut.has_value());
  const auto made = checked_row_copies(full, cut->rows);
  ASSERT_TRUE(made.has_value());
  // The proof holds the slice's own list rather than a copy, which is what lets validation
  // recognise it later.
  EXPECT_TRUE(made->rows.shares_with(cut->rows));
  EXPECT_EQ(made->workbook_fingerprint, full.workbook_fingerprint);
  EXPECT_EQ(made->sheet_name, full.sheet_name);
  EXPECT_TRUE(made->markers_checked);
  // A proof made from the full import serves the slice, because both have the same workbook
  // fingerprint and sheet name.
  EXPECT_TRUE(validate_import_record(*cut, &*made).has_value());

  struct Case {
    std::string name;
    std::function<void(std::vector<ImportedRow>&)> change;
    // Whether a proof should come back at all; its content is checked above.
    bool made;
  };
  // The rows offered must appear in the import in the same order, without repeats, though gaps are
  // allowed. An empty list therefore qualifies, as do the first and last rows, while a reversed
  // list, a repeated row or an unknown number gives no proof.
  const std::vector<Case> cases = {
      {"all rows", [](auto&) {}, true},
      {"none", [](auto& rows) { rows.clear(); }, true},
      {"the first and last", [](auto& rows) { rows.erase(rows.begin() + 1, rows.end() - 1); }, true},
      {"reversed", [](auto& rows) { std::reverse(rows.begin(), rows.end()); }, false},
      {"a row twice", [](auto& rows) { rows.push_back(rows.back()); }, false},
      {"a row number the import lacks", [](auto& rows) { rows[0].identity.original_row_number = 99; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ImportedRow> rows = full.rows.get();
    c.change(rows);
    EXPECT_EQ(checked_row_copies(full, SharedRows(std::move(rows))).has_value(), c.made);
  }
  // A signed-source population's rows are not looked through for markers by
  // its validation, so a proof from it claims no such check.
  ImportResult signed_import = full;
  // The population is left at its defaults, as its mere presence changes what the proof may claim.
  signed_import.signed_source_population.emplace();
  EXPECT_FALSE(checked_row_copies(signed_import, full.rows)->markers_checked);
}

// An ordinary import relabelled with the legacy version is refused by the signed-source check. It
// does not get AUDIT_IMPORT_VERSION_UNSUPPORTED, which is what the unknown version in
// validation_fault_cases() gets.
TEST(StoredImportValidation, TheLegacyVersionAloneRunsTheLegacyCheck) {
  ImportResult import = example_import();
  import.import_version = std::string(import_version_legacy_alignment);
  auto checked = validate_import_record(import);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().code, "SIGNED_SOURCE_INVALID");
}

TEST(StoredImportValidation, AnAccountScopedImportValidatesTheCompleteLedgerBehindItsScope) {
  // The legacy ledger sliced to Sales (4000): its scope keeps every row, Bank's
  // (1000) among them, and those rows are checked as a ledger of their own.
  const t::LegacyLedger legacy;
  const ImportResult full = legacy.import();
  // The full ledger must be valid first, as its rows become the complete rows behind the slice.
  ASSERT_TRUE(validate_import_record(full).has_value());
  auto sliced = slice_import_to_codes(full, {"4000"});
  ASSERT_TRUE(sliced.has_value());
  // The scope is read directly below, so the test has to stop here if the slice did not get one.
  ASSERT_TRUE(sliced->legacy_alignment_account_scope.has_value());
  ASSERT_TRUE(validate_import_record(*sliced).has_value());
  // Refers into sliced, which stays unchanged from here on; the cases work on copies of it.
  const std::vector<ImportedRow>& complete = sliced->legacy_alignment_account_scope->complete_rows.get();
  const auto bank = std::find_if(complete.begin(), complete.end(),
                                 [](const ImportedRow& r) { return r.normalized.account_code == "1000"; });
  ASSERT_NE(bank, complete.end());
  // The position is kept as an index because each case edits its own copy of the rows, where the
  // iterator would not be valid.
  const std::size_t at = static_cast<std::size_t>(bank - complete.begin());
  // The messages name the source row number, which need not be the same as the index.
  const std::string n = std::to_string(bank->identity.original_row_number);
  // Confirms that the slice itself does not hold the Bank row. A refusal that names this row must
  // then come from the complete rows and not from the slice.
  for (const ImportedRow& kept : sliced->rows.get()) ASSERT_NE(kept.identity.original_row_number, bank->identity.original_row_number);

  struct Case {
    std::string name;
    std::function<void(std::vector<ImportedRow>&)> change;  // of the complete rows only
    std::string code;
    std::string message;
    std::optional<std::string> field;
  };
  const std::vector<Case> cases = {
      {"a Bank row's classification",
       [&](auto& rows) { rows[at].classification = RowClassification::Review; },
       "AUDIT_IMPORT_ROW_CLASSIFICATION_INVALID",
       "Imported source row " + n + " classification does not agree with its retained issues and decisions.",
       "import.rows"},
      {"a Bank row's identity",
       [&](auto& rows) { rows[at].identity.normalized_row_id[0] ^= 1; }, "AUDIT_IMPORT_ROW_INTEGRITY_INVALID",
       "Imported source row " + n + " has inconsistent identity or decision evidence.", "import.rows"},
      {"a Bank row excluded without a reason",
       [&](auto& rows) {
         // A single space counts as no reason. The class is changed along with the decision, so
         // that the blank reason is the fault that gets reported rather than a class that does not
         // fit.
         rows[at].user_exclusion_decision = t::decision(bank->identity.original_row_number, " ");
         rows[at].classification = RowClassification::UserExcluded;
       },
       "AUDIT_IMPORT_DECISION_INVALID", "Row " + n + " decision evidence is incomplete.", "import.decisions"},
      {"a Bank row dropped", [&](auto& rows) { rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at)); },
       "SIGNED_SOURCE_INVALID", "Legacy import cannot silently narrow its proved population.", std::nullopt},
  };
  // The slice's own rows stay untouched in each case. Without the check of the complete rows,
  // these changes would go unnoticed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportResult import = *sliced;
    // Copies the list, as complete is shared with the valid slice and must serve the next case
    // too.
    std::vector<ImportedRow> rows = complete;
    c.change(rows);
    import.legacy_alignment_account_scope->complete_rows = SharedRows(std::move(rows));
    auto checked = validate_import_record(import);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().code, c.code);
    EXPECT_EQ(checked.error().message, c.message);
    EXPECT_EQ(checked.error().field, c.field);
  }
}

// ---- Fingerprints and acceptance ---------------------------------------------------------

TEST(AcceptedImportFingerprint, HashesTheTaggedCompactRecord) {
  const ImportResult import = example_import();
  auto bytes = accepted_import_fingerprint_input(import);
  ASSERT_TRUE(bytes.has_value());
  // The hashed text is a JSON array: a version tag first, then the import as an object that starts
  // with importVersion. The tag keeps these bytes distinct from those of a bare import record.
  EXPECT_TRUE(bytes->starts_with(R"(["audit-accepted-import-v2",{"importVersion":)"));
  EXPECT_TRUE(bytes->ends_with("}]"));
  // Ties the fingerprint to exactly these bytes. Any change in how the record is written changes
  // the fingerprints of imports accepted earlier.
  EXPECT_EQ(accepted_import_fingerprint(import).value(), core::source_sha256_hex(*bytes).value());

  // Order of rows, an issue text and a decision time all count.
  std::vector<std::function<void(ImportResult&)>> changes = {
      [](auto& i) { edit_rows(i, [](auto& rows) { std::swap(rows[1], rows[2]); }); },
      [](auto& i) { edit_rows(i, [](auto& rows) { rows[0].issues[0].message += "."; }); },
      [](auto& i) { i.decisions.user_exclusions[0].decided_at = "2024-05-01T10:00:00Z"; },
      [](auto& i) { i.header_values[0].raw = "Date\"\t\x01\xC3\xA9"; },
  };
  // The fingerprint is taken without validating first, so it reacts to changes whether or not the
  // record would be accepted. Row order counts here, although validate_import_record accepts
  // reversed rows. The decision time differs in spelling alone, with the milliseconds left out,
  // and that counts too.
  for (auto& change : changes) {
    ImportResult other = import;
    change(other);
    EXPECT_NE(accepted_import_fingerprint(other).value(), accepted_import_fingerprint(import).value());
  }
  ImportResult escaped = import;
  escaped.header_values[0].raw = "\"\t\x01\xC3\xA9/";
  // The quote, tab and control byte are expected as escapes, while the two UTF-8 bytes and the
  // slash stand as they are. The literal is split because the first part is raw and keeps its
  // backslashes, whereas the second needs its hex escapes turned into bytes.
  EXPECT_NE(accepted_import_fingerprint_input(escaped).value().find(R"("raw":"\"\t\u0001)" "\xC3\xA9/\""),
            std::string::npos);
  // Re-reading the stored text in another layout leaves it unchanged.
  auto pretty = records::to_pretty_text(import).value();
  // The fingerprint is built from the values read back, not from the stored text, so spaces and
  // line breaks in a stored file do not matter.
  auto reread = read_import_result_from_text(pretty);
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ(accepted_import_fingerprint(*reread).value(), accepted_import_fingerprint(import).value());
}

// Accepting stores a fingerprint of the whole import, and verifying computes it again. The copies
// below change the import, the actor and the version one at a time, and each gets its own refusal.
TEST(AcceptedImport, AcceptsAndVerifiesAgain) {
  const ImportResult import = example_import();
  auto accepted = accept_import_record(import, "auditor@firm", records::UtcInstant{1714557600, 0});
  ASSERT_TRUE(accepted.has_value());
  EXPECT_TRUE(validate_accepted_import(*accepted).has_value());
  AcceptedImport changed = *accepted;
  edit_rows(changed.import, [](auto& rows) { rows[1].issues.push_back(rows[0].issues[0]); });
  changed.import.summary = summarize_import_rows(changed.import.rows.get());
  // After this edit row 3 has no issues and a different description. The record still passes the
  // import checks, so the stored fingerprint is what reveals the change.
  edit_rows(changed.import, [](auto& rows) {
    rows[1].issues.clear();
    rows[1].normalized.description = "Card sale (edited)";
  });
  auto checked = validate_accepted_import(changed);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().code, "AUDIT_IMPORT_FINGERPRINT_MISMATCH");
  EXPECT_EQ(checked.error().field, "acceptedImport.fullImportFingerprint");
  AcceptedImport nobody = *accepted;
  // A single space is treated like an empty actor.
  nobody.accepted_by = " ";
  EXPECT_EQ(validate_accepted_import(nobody).error().message, "A nonblank accepted import actor is required.");
  AcceptedImport older = *accepted;
  older.accepted_import_version = "audit-accepted-import-v1";
  // Compares the complete error, so code, message and field are all fixed for archives of another
  // version.
  EXPECT_EQ(validate_accepted_import(older).error(),
            (ProjectError{"AUDIT_IMPORT_ARCHIVE_VERSION_UNSUPPORTED",
                          "Accepted import version 'audit-accepted-import-v1' is unsupported; expected "
                          "'audit-accepted-import-v2'.",
                          "acceptedImport.acceptedImportVersion"}));
}

// Follows a small sheet through the whole path: proposed layout, import run, validation, then
// stored text and fingerprint. The mapping comes from the proposal instead of being written by
// hand, so a proposal that the import cannot use fails here.
TEST(EndToEnd, SmallWorkbookThroughProposalRunValidationAndFingerprint) {
  // Returns a value, so it uses EXPECT checks; the ASSERT macros return without one and would not
  // compile here. The rows are taken by value, so the caller's list can be edited and used again.
  const auto fingerprint_of = [](std::vector<SheetRow> rows) {
    const workbook::SourceSheet sheet = t::sheet(rows);
    const LayoutProposal proposal = propose_import_layout(sheet);
    EXPECT_EQ(proposal.header_row, 1U);
    ImportRunInput input;
    input.file_name = sheet.file_name;
    input.workbook_fingerprint = sheet.workbook_fingerprint;
    input.sheet_name = sheet.sheet_name;
    input.header_row = *proposal.header_row;
    input.sheet_width = sheet.column_count;
    input.scanned_rows = sheet.rows;
    input.mapping.amount = *proposal.amount;
    input.mapping.account_assignment = proposal.account_assignment;
    input.mapping.row_join = proposal.row_join;
    // at() throws when the proposal found no such column, which fails the test at once rather than
    // mapping a wrong column.
    input.mapping.transaction_date = proposal.columns.at("date");
    input.mapping.description = proposal.columns.at("description");
    input.mapping.account_code = proposal.columns.at("account_code");
    input.conventions = t::example_conventions();
    auto result = run_ledger_import(input);
    EXPECT_TRUE(result.has_value());
    EXPECT_TRUE(validate_import_record(*result).has_value());
    // Gives both the text and the digest, so the repeat run below is compared in full and not by
    // fingerprint alone.
    return std::pair{records::to_compact_text(*result).value(), accepted_import_fingerprint(*result).value()};
  };
  std::vector<SheetRow> rows = {t::row(1, {"Date", "Account", "Details", "Debit", "Credit"}),
                                t::row(2, {"2024-03-01", "4000", "Sale", "", "10.00"}),
                                t::row(3, {"2024-03-02", "5000", "Fee", "2.00", ""})};
  const auto first = fingerprint_of(rows);
  // A second run on equal rows must give the same text and fingerprint; nothing such as the time
  // of the run may enter the record.
  EXPECT_EQ(fingerprint_of(rows), first);
  // rows[2] is source row 3 and cell 3 its Debit, so 2.00 becomes 2.01. A difference of one cent
  // has to change the fingerprint.
  rows[2].cells[3] = t::text("2.01");
  EXPECT_NE(fingerprint_of(rows).second, first.second);
}

// ---- Section slices ---------------------------------------------------------------------

TEST(SectionSlice, ASliceWithoutTheExcludedAccountValidates) {
  // Row 2 (account 4000) is excluded; the slice to 5000 keeps only its own decisions.
  const ImportResult full = example_import();
  ASSERT_TRUE(validate_import_record(full).has_value());
  auto slice = slice_import_to_codes(full, {"5000"});
  ASSERT_TRUE(slice.has_value());
  // Source rows 4 and 5 are the two postings on account 5000.
  EXPECT_EQ(slice->rows->size(), 2U);
  EXPECT_TRUE(slice->decisions.user_exclusions.empty());
  EXPECT_EQ(slice->summary, (ImportSummary{2, 2, 0, 0, 0, 0}));
  // Row 4 falls in March and row 5 in April. The two March rows of account 4000 must no longer be
  // counted.
  EXPECT_EQ(slice->date_distribution_by_month, (std::map<std::string, std::uint64_t>{{"2024-03", 1}, {"2024-04", 1}}));
  EXPECT_FALSE(slice->signed_source_account_scope.has_value());
  EXPECT_TRUE(validate_import_record(*slice).has_value());
  // Cutting the same import twice has to give the same fingerprint, or a slice could not be
  // recognised when it is made again.
  auto again = slice_import_to_codes(full, {"5000"});
  EXPECT_EQ(accepted_import_fingerprint(*again).value(), accepted_import_fingerprint(*slice).value());
  // The counterpart: account 4000 holds rows 2 and 3, so the decision on row 2 comes along with
  // its row.
  auto with_4000 = slice_import_to_codes(full, {"4000"});
  EXPECT_EQ(with_4000->decisions.user_exclusions.size(), 1U);
  EXPECT_TRUE(validate_import_record(*with_4000).has_value());
}

// slice_import_to_codes shares the list when all rows are kept and copies rows otherwise. This
// test takes both ways to the same rows and requires equal results, so that the shortcut changes
// nothing but the sharing.
TEST(SectionSlice, ASliceOfEveryRowHoldsTheLedgersRowsAndEqualsTheCopiedSlice) {
  const t::LegacyLedger legacy;
  struct Case {
    std::string name;
    ImportResult full;
  };
  const std::vector<Case> cases = {
      {"with an excluded row", example_import()},
      {"without exclusions", example_import(false)},
      {"a legacy alignment ledger", legacy.import()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> codes;
    for (const ImportedRow& row : c.full.rows.get()) {
      // A row without a code could not be selected by any code, and the slice would then not keep
      // every row.
      ASSERT_TRUE(row.normalized.account_code.has_value());
      codes.insert(*row.normalized.account_code);
    }
    // The same ledger with one more row on another account: its slice to
    // the same codes copies the rows it keeps.
    ImportResult widened = c.full;
    edit_rows(widened, [](std::vector<ImportedRow>& rows) {
      // Copies the last row before changing its code. Its source number now appears twice, so
      // widened is not a valid ledger, but the slice drops the extra row again.
      ImportedRow other = rows.back();
      other.normalized.account_code = "9999";
      rows.push_back(std::move(other));
    });
    auto whole = slice_import_to_codes(c.full, codes);
    // widened has one row more than the codes cover, so the kept count falls short of the total
    // and the rows are copied.
    auto copied = slice_import_to_codes(widened, codes);
    ASSERT_TRUE(whole.has_value());
    ASSERT_TRUE(copied.has_value());
    // Equal rows would not prove this; the slice has to hold the very list of the ledger.
    EXPECT_TRUE(whole->rows.shares_with(c.full.rows));
    EXPECT_FALSE(copied->rows.shares_with(widened.rows));
    EXPECT_EQ(whole->rows.get(), copied->rows.get());
    EXPECT_EQ(whole->summary, copied->summary);
    EXPECT_EQ(whole->date_distribution_by_month, copied->date_distribution_by_month);
    EXPECT_EQ(whole->decisions, copied->decisions);
    // Just the presence of the scopes is compared. Their complete rows differ by design, since
    // widened brings its extra row along.
    EXPECT_EQ(whole->signed_source_account_scope.has_value(), copied->signed_source_account_scope.has_value());
    EXPECT_EQ(whole->legacy_alignment_account_scope.has_value(), copied->legacy_alignment_account_scope.has_value());
    EXPECT_EQ(whole->summary, summarize_import_rows(c.full.rows.get()));
    EXPECT_TRUE(validate_import_record(*whole).has_value());
  }
}

// Covers refusals for absent codes, the wording of the message, the empty code set and scopes that
// an import already has.
TEST(SectionSlice, MissingCodesAndEdges) {
  const ImportResult full = example_import();
  auto missing = slice_import_to_codes(full, {"4200", "4000", "4100", "500-0"});
  ASSERT_FALSE(missing.has_value());
  // The codes were given out of order and come back sorted, without 4000, which the ledger has.
  // \"500-0\" is missing although 5000 exists, as slices compare codes exactly.
  EXPECT_EQ(missing.error(), (std::vector<std::string>{"4100", "4200", "500-0"}));
  EXPECT_EQ(missing_account_code_message({"4100", "4200"}), "The imported ledger carries no account code 4100, 4200.");
  EXPECT_EQ(missing_account_code_message({"4100"}), "The imported ledger carries no account code 4100.");
  // A trailing space is enough to miss the account; nothing is trimmed or folded here.
  EXPECT_FALSE(slice_import_to_codes(full, {"4000 "}).has_value());
  ImportResult scoped = full;
  scoped.signed_source_account_scope = SignedSourceAccountScope{{"x"}, full.rows};
  // An empty code set returns the import unchanged, including a scope that names a code the ledger
  // lacks.
  EXPECT_EQ(*slice_import_to_codes(scoped, {}), scoped);
  // A real cut clears the old scope, and with no signed-source population in the import none is
  // put back.
  EXPECT_FALSE(slice_import_to_codes(scoped, {"4000"})->signed_source_account_scope.has_value());
  // Several rows share each account, and the set names each account once.
  EXPECT_EQ(folded_ledger_account_codes(full.rows.get(), true), (std::set<std::string>{"4000", "5000"}));
}

TEST(SectionSlice, BlockedRowsMakeTheScopeStale) {
  // The check reads nothing but the classification, so rows left at their defaults are enough.
  std::vector<ImportedRow> rows(3);
  rows[0].classification = RowClassification::Review;
  rows[1].classification = RowClassification::StructuralExcluded;
  rows[2].classification = RowClassification::UserExcluded;
  EXPECT_TRUE(check_section_scope_current(rows).has_value());
  // An empty ledger has no blocked row and passes.
  EXPECT_TRUE(check_section_scope_current({}).has_value());
  // The blocked row sits in the middle, so the check has to look beyond the first row.
  rows[1].classification = RowClassification::Blocked;
  auto stale = check_section_scope_current(rows);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), (ProjectError{"AUDIT_SECTION_SCOPE_STALE",
                                         "The imported GL contains blocked rows, so it cannot establish absence for "
                                         "TB-only accounts. Resolve the GL reading first.",
                                         "sectionScope"}));
}

// ---- PPE plan ----------------------------------------------------------------------------

TEST(PpePlan, Checks) {
  // The name, the amount and the empty text are fillers; validate_ppe_sampling_plan reads the
  // code, the role and the confirmation.
  const auto account = [](std::string code, std::string role, bool confirmed = true) {
    return PpeAccountClassification{std::move(code), "n", "0.00", std::move(role), "", confirmed};
  };
  struct Case {
    std::string name;
    PpeSamplingPlan plan;
    std::vector<std::string> selected;
    bool literal;
    // Holds the eligible codes when the plan should pass and the message when it should be
    // refused.
    std::variant<std::vector<std::string>, std::string> expected;
  };
  const std::string include = "include-accumulated-depreciation";
  const std::string exclude = "exclude-accumulated-depreciation";
  // The first case also has an empty selection, yet expects the treatment message, which fixes the
  // order of the checks. In the last one \"1200 \" finds account 1200 by folding but is returned
  // with its space, ahead of 1000, while the depreciation account drops out.
  const std::vector<Case> cases = {
      {"no treatment", {"", {}}, {}, true, "Choose the PPE sampling treatment before continuing."},
      {"empty scope", {include, {}}, {}, true, "Confirm a nonempty, unambiguous PPE section scope."},
      {"case twins", {include, {}}, {"A1", "a1"}, true, "Confirm a nonempty, unambiguous PPE section scope."},
      {"dash twins loose", {include, {account("1000", "cost"), account("10-00", "cost")}}, {"1000", "10-00"}, false,
       "Confirm a nonempty, unambiguous PPE section scope."},
      {"dash twins literal", {include, {account("1000", "cost"), account("10-00", "cost")}}, {"1000", "10-00"}, true,
       std::vector<std::string>{"1000", "10-00"}},
      {"listed twice", {include, {account("1000", "cost"), account("1000", "cost")}}, {"1000"}, true,
       "Confirm each selected PPE account's role exactly once."},
      {"not listed", {include, {account("2000", "cost")}}, {"1000"}, true,
       "Confirm each selected PPE account's role exactly once."},
      {"unconfirmed", {include, {account("1000", "cost", false)}}, {"1000"}, true,
       "Confirm cost and accumulated depreciation before continuing."},
      {"no role", {include, {account("1000", "")}}, {"1000"}, true,
       "Confirm cost and accumulated depreciation before continuing."},
      {"only depreciation excluded", {exclude, {account("1100", "accumulated-depreciation")}}, {"1100"}, true,
       "The PPE sample needs at least one eligible cost account."},
      {"only depreciation included", {include, {account("1100", "accumulated-depreciation")}}, {"1100"}, true,
       std::vector<std::string>{"1100"}},
      {"selection's spelling and order",
       {exclude, {account("1000", "cost"), account("1100", "accumulated-depreciation"), account("1200", "cost")}},
       {"1200 ", "1100", "1000"}, true, std::vector<std::string>{"1200 ", "1000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = validate_ppe_sampling_plan(c.plan, c.selected, c.literal);
    // The alternative held in expected decides whether the plan has to pass or fail.
    if (const auto* codes = std::get_if<std::vector<std::string>>(&c.expected)) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *codes);
    } else {
      ASSERT_FALSE(got.has_value());
      // Code and field are the same for all refusals of the plan, so the message is what tells
      // them apart.
      EXPECT_EQ(got.error().code, "AUDIT_SECTION_SCOPE_STALE");
      EXPECT_EQ(got.error().field, "sectionScope");
      EXPECT_EQ(got.error().message, std::get<std::string>(c.expected));
    }
  }
}

// ---- Running balance --------------------------------------------------------------------

AccountPosting post(std::uint32_t row, std::string debit, std::string credit, std::optional<std::string> balance) {
  AccountPosting p;
  p.row_number = row;
  p.debit = *Decimal::parse(debit);
  p.credit = *Decimal::parse(credit);
  if (balance) p.stated_balance = *Decimal::parse(*balance);
  return p;
}

// Writes an outcome through its codec, so one text comparison covers the kind of outcome and all
// its fields, and fixes the stored form as well.
std::string outcome_json(const RunningBalanceOutcome& o) {
  records::TextBuffer buffer;
  records::CompactWriter<records::TextBuffer> out(buffer);
  running_balance_outcome_codec.write(out, o);
  EXPECT_TRUE(out.finish().has_value());
  return buffer.bytes();
}

TEST(RunningBalance, Outcomes) {
  using P = SignConvention;
  struct Case {
    std::vector<AccountPosting> postings;
    // Decides which side raises the balance. Take a credit of 500.00 stated as 500.00 and then a
    // debit of 200.00 stated as 300.00. Credit-positive gives an opening of 0.00 and agrees.
    // Debit-positive gives an opening of 1000.00 and expects 700.00, so it diverges.
    P polarity;
    std::string json;
  };
  // In the first case row 12 fixes the opening at 0.00, row 13 agrees at 70.00, row 14 adds 50.00
  // without a balance and row 15 agrees at 125.00, hence two agreed rows. Balances are compared by
  // value, so a stated 125 equals 125.00. When several rows are out, the first is the one
  // reported.
  const std::vector<Case> cases = {
      {{post(12, "100.00", "0", "100.00"), post(13, "0", "30.00", "70.00"), post(14, "50.00", "0", {}),
        post(15, "5.00", "0", "125.00")},
       P::DebitPositive,
       R"({"outcome":"reconciled","agreedRows":2,"polarity":"debit_positive","opening":"0.00","closing":"125.00"})"},
      {{post(12, "100.00", "0", "100.00"), post(13, "0", "30.00", "70.00"), post(14, "50.00", "0", {}),
        post(15, "5.00", "0", "126.00")},
       P::DebitPositive, R"({"outcome":"diverged","firstDivergentRow":15,"expected":"125.00","stated":"126.00"})"},
      {{post(1, "100.00", "0", "100.00"), post(2, "25.00", "0", "125")}, P::DebitPositive,
       R"({"outcome":"reconciled","agreedRows":1,"polarity":"debit_positive","opening":"0.00","closing":"125.00"})"},
      {{post(1, "50.00", "0", {}), post(2, "25.00", "0", "175.00")}, P::DebitPositive,
       R"({"outcome":"reconciled","agreedRows":0,"polarity":"debit_positive","opening":"100.00","closing":"175.00"})"},
      {{post(1, "100.00", "0", {}), post(2, "50.00", "0", {}), post(3, "0", "30.00", {})}, P::CreditPositive,
       R"({"outcome":"no_running_balance","debitTotal":"150.00","creditTotal":"30.00"})"},
      {{}, P::DebitPositive, R"({"outcome":"no_running_balance","debitTotal":"0","creditTotal":"0"})"},
      {{post(1, "0", "500.00", "500.00"), post(2, "200.00", "0", "300.00")}, P::DebitPositive,
       R"({"outcome":"diverged","firstDivergentRow":2,"expected":"700.00","stated":"300.00"})"},
      {{post(1, "0", "500.00", "500.00"), post(2, "200.00", "0", "300.00")}, P::CreditPositive,
       R"({"outcome":"reconciled","agreedRows":1,"polarity":"credit_positive","opening":"0.00","closing":"300.00"})"},
      {{post(1, "1", "0", "1"), post(13, "1", "0", "5"), post(14, "1", "0", "3")}, P::DebitPositive,
       R"({"outcome":"diverged","firstDivergentRow":13,"expected":"2","stated":"5"})"},
      // Leaving the decimal range is a divergence at that row, never a wrapped sum.
      {{post(1, "79228162514264337593543950335", "0", "79228162514264337593543950335"), post(2, "1", "0", {})},
       P::DebitPositive,
       R"({"outcome":"diverged","firstDivergentRow":2,"expected":"79228162514264337593543950335","stated":""})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_json(prove_account_running_balance(c.postings, c.polarity)), c.json);
  }
}

// ---- Evidence texts ----------------------------------------------------------------------

TEST(UnitEvidence, FirstPresentMemberWins) {
  struct Case {
    std::function<void(NormalizedFields&)> fill;
    UnitEvidenceTexts expected;
  };
  // The account code goes before the name, the document number before the journal number, and the
  // transaction date before the document date even when listed after it. The last case shows that
  // presence decides: an empty account code still wins over a filled name.
  const std::vector<Case> cases = {
      {[](auto&) {}, {"Source currency", {}, {}, {}, {}, {}}},
      {[](auto& f) {
         f.account_code = "4000";
         f.account_name = "Sales";
         f.document_number = "INV-17";
         f.journal_number = std::string("J-5");
         f.currency = "ZAR";
         f.description = "Sale";
         f.dates = {{DateRole::Document, "2024-03-30"}, {DateRole::Transaction, "2024-03-29"}};
       },
       {"ZAR", "4000", "INV-17", "2024-03-29", "Sale", {}}},
      {[](auto& f) {
         f.account_name = "Sales";
         f.journal_number = std::string("J-5");
         f.dates = {{DateRole::Posting, "2024-03-31"}, {DateRole::Document, "2024-03-30"}};
       },
       {"Source currency", "Sales", "J-5", "2024-03-31", {}, {}}},
      {[](auto& f) {
         f.account_code = "";
         f.account_name = "Sales";
       },
       {"Source currency", "", {}, {}, {}, {}}},
  };
  for (const Case& c : cases) {
    // Starts from empty fields, so a value set by one case cannot fill a gap in the next.
    NormalizedFields f;
    c.fill(f);
    EXPECT_EQ(unit_evidence_text(f), c.expected);
  }
}

// ---- Digesting reader --------------------------------------------------------------------

TEST(DigestingReader, SplitReadsGiveTheWholeFilesDigest) {
  // The process id keeps test processes running at the same time from writing to one file.
  const auto path = std::filesystem::temp_directory_path() / ("digest-" + std::to_string(::getpid()) + ".json");
  std::string bytes;
  // Gives 2890 bytes: longer than the small read sizes, but shorter than the largest.
  for (int i = 0; i < 300; ++i) bytes += "{\"n\":" + std::to_string(i) + "}\n";
  for (const std::string& content : {std::string(), std::string("x"), std::string(64, 'y'), bytes}) {
    {
      // The stream lives in a block of its own, so it is closed and its bytes are written before
      // the file is opened for reading.
      std::ofstream out(path, std::ios::binary);
      out << content;
    }
    const std::string whole = core::source_sha256_hex(content).value();
    // SHA-256 works on blocks of 64 bytes, so the sizes lie just below, at and just above one
    // block, with very small and large reads besides.
    for (std::size_t piece : {1UL, 7UL, 63UL, 64UL, 65UL, 8192UL}) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      DigestingReader reader(fd);
      std::vector<char> buffer(piece);
      std::string seen;
      while (true) {
        auto got = reader.read(buffer.data(), buffer.size());
        ASSERT_TRUE(got.has_value());
        // Zero bytes means the end of the file; an error was already ruled out above.
        if (*got == 0) break;
        seen.append(buffer.data(), *got);
      }
      EXPECT_EQ(seen, content);
      // A read at the end adds nothing.
      EXPECT_EQ(reader.read(buffer.data(), buffer.size()).value(), 0U);
      // Comes after the extra read at the end, so it also shows that such a read leaves the digest
      // alone.
      EXPECT_EQ(reader.finalize().value(), whole) << piece;
    }
  }
  std::filesystem::remove(path);
}

// A read that fails must report the system's error number and leave the digest as if nothing had
// been read.
TEST(DigestingReader, AFailedReadDigestsNothing) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  DigestingReader reader(fds[1]);  // a write end cannot be read
  char buffer[4];
  auto got = reader.read(buffer, sizeof buffer);
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().error_number, 0);
  // The digest of empty input, so no bytes left in the buffer were counted by mistake.
  EXPECT_EQ(reader.finalize().value(), core::source_sha256_hex(std::string_view()).value());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

// The pipelined digest agrees with the plain one however the bytes come:
// nothing, short appends, appends across and far beyond a buffer, and
// several buffers handed over while the previous is still being digested.
TEST(PipelinedDigest, GivesTheDigestOfEveryByteAppended) {
  // Sizes are taken from the class, so the cases stay at the edges of a buffer if its size is
  // changed.
  const std::size_t buffer = PipelinedDigest::kBufferSize;
  struct Case {
    std::string name;
    std::vector<std::size_t> sizes;
  };
  // In the mixed case the first two appends come to four bytes more than a buffer, so the second
  // crosses the edge. The later ones span several buffers, and an append of zero bytes must change
  // nothing.
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"one byte", {1}},
      {"just under a buffer", {buffer - 1}},
      {"exactly a buffer", {buffer}},
      {"a buffer and a byte", {buffer, 1}},
      {"short appends over many buffers", std::vector<std::size_t>(20000, 97)},
      {"one append of several buffers", {3 * buffer + 5}},
      {"mixed", {7, buffer - 3, 2 * buffer, 1, buffer + 11, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference gets the same pieces in the same order, so a difference can come just from the
    // pipelining.
    records::DigestStream plain;
    PipelinedDigest pipelined;
    // Counts on across appends, so the pattern does not start again with each piece.
    std::size_t at = 0;
    for (std::size_t size : c.sizes) {
      // Lives for one turn of the loop, so append may not rely on the caller's memory after it
      // returns.
      std::string bytes(size, '\0');
      // Gives 0, 131, 11 for the first three positions and repeats after 251 bytes. Varied content
      // is needed because zeros alone would hide bytes taken from the wrong place.
      for (char& b : bytes) b = static_cast<char>((at++ * 131) % 251);
      plain.append(bytes.data(), bytes.size());
      pipelined.append(bytes.data(), bytes.size());
    }
    const auto expected = plain.finish();
    const auto got = pipelined.finish();
    // Both digests must exist before they are read and compared.
    ASSERT_TRUE(expected && got);
    EXPECT_EQ(*got, *expected);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
