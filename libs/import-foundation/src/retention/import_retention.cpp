/*
 * Checks that stored imports still match the source evidence they carry, and refuses a document at
 * the first mismatch. The stored-document check first walks the whole tree for legacy evidence,
 * then looks for signed evidence. When it finds some, it works on a copy: each verified import has
 * its signed members erased, and a signed marker that is still there at the end is refused. An
 * import narrowed to some accounts is checked by rebuilding the complete import from its scope and
 * sending that through the same entry point. Schema versions are tied to evidence in both
 * directions, so floors are checked before evidence is erased.
 */
#include <unordered_set>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"
#include "ledvik/import/sample_packets/signed_sample_packet.hpp"
#include "ledvik/import/signed_evidence/signed_evidence.hpp"
#include "retention/retention_support.hpp"

namespace ledvik::import {

using namespace retention;

namespace {

constexpr std::string_view legacy_identity_changed = "Stored legacy import changed source identity.";
constexpr std::string_view legacy_amounts_changed = "Stored legacy import changed proved amounts.";
constexpr std::string_view legacy_membership = "Legacy scope changed source membership.";
constexpr std::string_view signed_row_changed =
    "Signed normalized row changed its original evidence or derived values.";
constexpr std::string_view signed_selection =
    "Signed selected rows do not exactly reproduce their complete account scope.";

// The reader floor of a document: its `schemaVersion` when that is a JSON
// integer in the signed 64-bit range.
std::optional<std::int64_t> reader_floor(const json::Value& document) {
  const json::Value* floor = document.find("schemaVersion");
  if (floor == nullptr) return std::nullopt;
  if (const auto* i = floor->as_signed()) return *i;
  // The range test comes before the cast, so a value above INT64_MAX yields no floor instead of a
  // wrapped negative one.
  if (const auto* u = floor->as_unsigned(); u != nullptr && *u <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(*u);
  }
  return std::nullopt;
}

// Evidence and its floor appear together: with the evidence the floor is
// exactly `required`; without it the floor is anything else (or missing).
bool floor_agrees(const json::Value& document, bool has_evidence, std::int64_t required) {
  const auto floor = reader_floor(document);
  // An empty optional never equals a number, so a missing floor fails when evidence is present and
  // passes when it is absent. With `required` 9, evidence under floor 10 is refused, and so is
  // floor 9 without evidence.
  return has_evidence ? floor == required : floor != required;
}

// Follows `key`, then `import`, then `evidence`, and tests only that the last member exists.
// Whether its content holds up is left to the import checks.
bool import_carries(const json::Value* container, std::string_view key, std::string_view evidence) {
  return find(find(find(container, key), "import"), evidence) != nullptr;
}

// Finalised snapshots count as much as the current import: a project whose current import is plain
// still needs the evidence floor while one snapshot holds the evidence.
bool project_carries(const json::Value& project, std::string_view evidence) {
  if (import_carries(&project, "acceptedImport", evidence)) return true;
  if (const json::Array* snapshots = array_of(project.find("finalisedSnapshots"))) {
    for (const json::Value& snapshot : *snapshots) {
      if (import_carries(&snapshot, "acceptedImport", evidence)) return true;
    }
  }
  return false;
}

// Signed evidence in a project goes with schemaVersion 9, legacy evidence with 10. Since a project
// has one version, signed evidence in a snapshot beside legacy evidence in the current import
// fails one of the two floor checks.
Result<void> check_signed_project_reader_floor(const json::Value& project) {
  if (!floor_agrees(project, project_carries(project, "signedSourcePopulation"), 9)) {
    return refuse("Signed project evidence and its reader floor must be retained together.");
  }
  return ok();
}

// Ledgers are recognised by their `accepted` member. A document without it passes whatever its
// version, so this can be called on projects and account holders too.
Result<void> check_signed_ledger_reader_floor(const json::Value& document) {
  if (document.find("accepted") == nullptr) return ok();
  if (!floor_agrees(document, import_carries(&document, "accepted", "signedSourcePopulation"), 2)) {
    return refuse("Signed ledger evidence and its reader floor must be retained together.");
  }
  return ok();
}

// Recurses through arrays and objects at any depth. One object may meet several of the tests
// below, and its members are visited afterwards as well, so projects nested under accounts need no
// path of their own. Scalars pass.
Result<void> check_legacy_evidence_in_document(const json::Value& value) {
  if (const json::Array* array = value.as_array()) {
    for (const json::Value& element : *array) LEDVIK_TRY_VOID(check_legacy_evidence_in_document(element));
    return ok();
  }
  const json::Object* object = value.as_object();
  if (object == nullptr) return ok();
  if (value.find("accepted") != nullptr &&
      !floor_agrees(value, import_carries(&value, "accepted", "legacyAlignmentPopulation"), 3)) {
    return refuse("Legacy ledger evidence and reader floor must be retained together.");
  }
  // An object with `acceptedImport` but no version, such as an unversioned snapshot, has no floor
  // of its own to check. Its evidence is still counted by project_carries for the project that
  // holds it.
  if (value.find("acceptedImport") != nullptr && value.find("schemaVersion") != nullptr &&
      !floor_agrees(value, project_carries(value, "legacyAlignmentPopulation"), 10)) {
    return refuse("Legacy project evidence and reader floor must be retained together.");
  }
  // One of the three marks is enough, the version alone included. An import that kept its legacy
  // version but lost its population therefore still reaches check_legacy_import_retention and is
  // refused there.
  if (value.find("legacyAlignmentPopulation") != nullptr || value.find("legacyAlignmentAccountScope") != nullptr ||
      text_equals(value.find("importVersion"), legacy_import_version)) {
    if (value.find("importVersion") == nullptr) {
      return refuse("Legacy evidence occurs outside a supported complete import.");
    }
    LEDVIK_TRY_VOID(check_legacy_import_retention(value));
  }
  for (const auto& [key, member_value] : *object) {
    // The import check above has already read the population as a whole, so its inside is not
    // searched for further imports.
    if (key == "legacyAlignmentPopulation") continue;
    LEDVIK_TRY_VOID(check_legacy_evidence_in_document(member_value));
  }
  return ok();
}

// Adds the member or replaces an existing one. A value that is not an object is left untouched.
void set_member(json::Value& object_value, std::string_view key, json::Value value) {
  if (json::Object* object = object_value.as_object()) object->insert_or_assign(std::string(key), std::move(value));
}

// Gives a JSON value a text that can key a hash set, so a population line can be looked up among
// the import's rows without comparing it with each one.
std::string canonical_text(const json::Value& value) {
  auto text = json::to_compact_text(value);
  return text ? std::move(text).value() : std::string();
}

// Verifies the import under `key` and then removes its signed members, so that a final scan of the
// container meets only markers no check has accounted for. It edits the container, so the caller
// passes a copy. An import without a signed population is left as it is, with stray markers kept
// for that scan. The floor is checked here for `accepted`; for `acceptedImport`,
// check_signed_project_retention has done it.
Result<void> strip_verified_signed_import(json::Value& container, std::string_view key) {
  if (key == "accepted") LEDVIK_TRY_VOID(check_signed_ledger_reader_floor(container));
  json::Value* import = member(member(&container, key), "import");
  if (import == nullptr || !import->is_object() || import->find("signedSourcePopulation") == nullptr) {
    return ok();
  }
  LEDVIK_TRY_VOID(check_signed_import_retention(*import));
  json::Array* rows = array_of(member(import, "rows"));
  if (rows == nullptr) return refuse("Signed stored import lacks rows.");
  // Collected while the rows still hold `sourceSignedOccurrence`, because a population line must
  // match with that member included. Erasing it from the rows first would make intact lines look
  // changed.
  std::unordered_set<std::string> accepted;
  for (const json::Value& row : *rows) {
    const json::Value* normalized = row.find("normalized");
    accepted.insert(canonical_text(normalized == nullptr ? json::Value() : *normalized));
  }
  // The units are optional, but once they are an array each one needs its lines, and each line
  // needs a normalization equal to that of some import row. The order of lines does not matter.
  if (json::Array* units = array_of(member(member(&container, "population"), "units"))) {
    for (json::Value& unit : *units) {
      json::Array* lines = array_of(member(&unit, "underlyingLines"));
      if (lines == nullptr) return refuse("Signed population unit lacks underlying source lines.");
      for (json::Value& line : *lines) {
        json::Value* normalized = member(&line, "normalized");
        if (normalized == nullptr) return refuse("Signed population lacks normalization.");
        if (!accepted.contains(canonical_text(*normalized))) {
          return refuse("Signed population line changed or lost its accepted source evidence.");
        }
        erase_member(normalized, "sourceSignedOccurrence");
      }
    }
  }
  erase_member(import, "signedSourceAccountScope");
  erase_member(import, "signedSourcePopulation");
  for (json::Value& row : *rows) erase_member(member(&row, "normalized"), "sourceSignedOccurrence");
  return ok();
}

Result<void> check_signed_project_retention(json::Value& project) {
  // The floor has to come before the stripping. Once the evidence is erased, project_carries finds
  // nothing, and a correct signed project with floor 9 would look like a plain one with the wrong
  // floor.
  LEDVIK_TRY_VOID(check_signed_project_reader_floor(project));
  LEDVIK_TRY_VOID(strip_verified_signed_import(project, "acceptedImport"));
  if (json::Array* snapshots = array_of(member(&project, "finalisedSnapshots"))) {
    for (json::Value& snapshot : *snapshots) LEDVIK_TRY_VOID(strip_verified_signed_import(snapshot, "acceptedImport"));
  }
  return ok();
}

// Rows of the complete import whose `normalized.accountCode` is a code.
bool some_row_has_code(const json::Array& rows, const std::string& code) {
  for (const json::Value& row : rows) {
    if (text_equals(find(row.find("normalized"), "accountCode"), code)) return true;
  }
  return false;
}

// Compares neighbours as text, which proves order and uniqueness in one pass: "1000" before "200"
// passes, "200" twice fails. Empty and single lists pass, so callers test for empty themselves.
bool strictly_ascending(const std::vector<std::string>& codes) {
  for (std::size_t i = 1; i < codes.size(); ++i) {
    if (!(codes[i - 1] < codes[i])) return false;
  }
  return true;
}

// Order and count matter as well as content. A missing or non-array `rows` counts as different,
// even when nothing is expected.
bool rows_equal(const json::Value* rows, const std::vector<json::Value>& expected) {
  const json::Array* actual = array_of(rows);
  if (actual == nullptr || actual->size() != expected.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!records::same_json((*actual)[i], expected[i])) return false;
  }
  return true;
}

// Ties a normalized row to the one source occurrence it claims: same workbook, sheet, row number
// and row id, exactly one CSV record, no continuation rows, and the projected amounts and currency
// as text. `sourceAmountBasis` must be absent. `sourceAmountEvidence` may be missing, but if
// present it must equal the occurrence's own evidence.
bool signed_row_keeps(const json::Value& normalized, const core::SignedOccurrence& occurrence,
                      const core::SignedAmountBasis& basis) {
  const core::SignedSourceOccurrence& source = occurrence.source;
  const json::Value* identity = normalized.find("sourceRowIdentity");
  const json::Array* csv_records = array_of(find(identity, "csvRecords"));
  const auto row = non_negative_integer(find(identity, "originalRowNumber"));
  const json::Value* amount = normalized.find("amount");
  const json::Value* evidence = normalized.find("sourceAmountEvidence");
  // The id is fingerprint, sheet and row joined by colons, so fingerprint "ab12", sheet "Main" and
  // row 7 give "ab12:Main:7".
  const std::string row_id =
      source.source_fingerprint.hex + ":" + source.source_sheet + ":" + std::to_string(source.source_row);
  return identity != nullptr && identity->is_object() &&
         text_equals(identity->find("workbookFingerprint"), source.source_fingerprint.hex) &&
         text_equals(identity->find("sheetName"), source.source_sheet) && row && *row == source.source_row &&
         text_equals(identity->find("normalizedRowId"), row_id) && csv_records != nullptr &&
         csv_records->size() == 1 &&
         records::same_json((*csv_records)[0], core::csv_record_source_to_value(source.csv_record)) &&
         is_empty_array(identity->find("continuationRows")) && amount != nullptr && amount->is_object() &&
         text_equals(amount->find("signed"), occurrence.projected.signed_value) &&
         text_equals(amount->find("debit"), occurrence.projected.debit) &&
         text_equals(amount->find("credit"), occurrence.projected.credit) &&
         text_equals(normalized.find("currency"), basis.currency) &&
         normalized.find("sourceAmountBasis") == nullptr &&
         (evidence == nullptr ||
          records::same_json(*evidence, core::amount_evidence_to_value(source.amount_evidence)));
}

// Checks an import narrowed to some accounts. The scope keeps the selected codes and all rows from
// before the narrowing. The import's rows must be exactly the selection those codes make, and the
// complete rows must still satisfy the population.
Result<void> check_legacy_scope(const json::Value& import, const json::Value& scope) {
  const json::Object* members = scope.as_object();
  if (members == nullptr) return refuse("Legacy account scope is invalid.");
  // Two members with both names found means there is nothing else in the scope, so an unknown
  // extra field is refused.
  if (members->size() != 2 || scope.find("accountCodes") == nullptr || scope.find("completeRows") == nullptr) {
    return refuse("Legacy scope has unsupported fields.");
  }
  const json::Array* code_values = array_of(scope.find("accountCodes"));
  if (code_values == nullptr) return refuse("Legacy scope lacks account identities.");
  LEDVIK_TRY(const std::vector<std::string> codes, core::read_scope_codes(*code_values, "Invalid account identity."));
  if (codes.empty() || !strictly_ascending(codes)) return refuse("Legacy scope identities must be unique and ordered.");
  const json::Array* complete_rows = array_of(scope.find("completeRows"));
  if (complete_rows == nullptr) return refuse("Legacy scope lacks complete source rows.");
  if (!rows_equal(import.find("rows"), core::rows_with_sorted_account_codes(*complete_rows, codes))) {
    return refuse(legacy_membership);
  }
  // A code that matches no row would leave the selection unchanged, so the comparison above cannot
  // notice it. It needs this test of its own.
  for (const std::string& code : codes) {
    if (!some_row_has_code(*complete_rows, code)) return refuse(legacy_membership);
  }
  // Rebuilds the import as it was before narrowing. With the scope erased, the call below takes
  // the complete-import branch, so the recursion ends after one step.
  json::Value complete = import;
  erase_member(&complete, "legacyAlignmentAccountScope");
  set_member(complete, "rows", json::Value(*complete_rows));
  return check_legacy_import_retention(complete);
}

// Matches rows to proved postings by position: blocks in order, then the postings within each
// block. Account code and name come from the block, the other fields from the posting.
Result<void> check_complete_legacy_import(const json::Value& import, const json::Value& population_value) {
  LEDVIK_TRY(const core::LegacyPopulation population, read_legacy_population_evidence(population_value));
  const json::Array* rows = array_of(import.find("rows"));
  if (rows == nullptr) return refuse("Legacy import lacks complete rows.");
  std::size_t postings = 0;
  for (const core::BlockProof& block : population.proof.blocks) postings += block.postings.size();
  // Equal counts also keep the running index `i` below within the rows, since it advances once for
  // each posting.
  if (rows->size() != postings) return refuse("Legacy import cannot silently narrow its proved population.");

  std::size_t i = 0;
  for (const core::BlockProof& block : population.proof.blocks) {
    for (const core::PostingProof& posting : block.postings) {
      const json::Value* normalized = (*rows)[i++].find("normalized");
      const json::Value* identity = find(normalized, "sourceRowIdentity");
      if (!text_equals(find(normalized, "accountCode"), block.account_code) ||
          !text_equals(find(normalized, "accountName"), block.account_name) ||
          !text_equals(find(normalized, "documentNumber"), posting.reference) ||
          !text_equals(find(normalized, "description"), posting.description) ||
          !text_equals(find(find(normalized, "dates"), "transaction"), posting.date) || identity == nullptr ||
          !check_legacy_row_identity(*identity, population, posting.row)) {
        return refuse(legacy_identity_changed);
      }
      LEDVIK_TRY(const Decimal debit, parse_proved_legacy_amount(posting.debit));
      LEDVIK_TRY(const Decimal credit, parse_proved_legacy_amount(posting.credit));
      const json::Value* amount = find(normalized, "amount");
      if (absent_or_null(amount)) return refuse(legacy_amounts_changed);
      const auto signed_amount = debit.checked_sub(credit);
      // The absolute amount is the sum of both magnitudes, not the magnitude of the signed amount.
      // Debit 30 and credit 10 give signed 20 and absolute 40; no debit and credit 50 give signed
      // -50 and absolute 50.
      const auto absolute = debit.abs().checked_add(credit.abs());
      if (!signed_amount || !absolute) return refuse("Stored legacy import amounts exceed exact decimal range.");
      const std::pair<std::string_view, Decimal> expected[] = {
          {"debit", debit}, {"credit", credit}, {"signed", *signed_amount}, {"absolute", *absolute}};
      for (const auto& [key, value] : expected) {
        // A missing stated amount reads as zero, so it agrees only where the proof also gives
        // zero. The comparison is between decimals, not texts.
        LEDVIK_TRY(const Decimal stated, parse_proved_legacy_amount(amount->find(key)));
        if (stated != value) return refuse(legacy_amounts_changed);
      }
    }
  }
  return ok();
}

}  // namespace

// Chooses by the presence of the population. With it, the version must be the legacy one and the
// import is checked as narrowed or complete. Without it, the import must show no sign of ever
// having been legacy, so plain and signed imports pass.
Result<void> check_legacy_import_retention(const json::Value& import) {
  const json::Value* population = import.find("legacyAlignmentPopulation");
  if (population != nullptr) {
    // An explicit null counts as absent here, so only real signed evidence beside the legacy
    // population is refused.
    if (!absent_or_null(import.find("signedSourcePopulation")) ||
        !absent_or_null(import.find("signedSourceAccountScope"))) {
      return refuse("Legacy and signed source evidence cannot be mixed.");
    }
    if (!text_equals(import.find("importVersion"), legacy_import_version)) {
      return refuse("Legacy import evidence requires its dedicated version.");
    }
    if (const json::Value* scope = import.find("legacyAlignmentAccountScope")) return check_legacy_scope(import, *scope);
    return check_complete_legacy_import(import, *population);
  }
  if (text_equals(import.find("importVersion"), legacy_import_version) ||
      import.find("legacyAlignmentAccountScope") != nullptr) {
    return refuse("Legacy import lost original evidence.");
  }
  return ok();
}

// Proves that the rows of a signed import reproduce its population. Each row must agree with the
// occurrence it carries, the carried occurrences are then compared with the expected ones, and a
// last scan refuses signed markers outside the places checked here. Legacy rules run first, so a
// broken legacy import is refused on this path too.
Result<void> check_signed_import_retention(const json::Value& import) {
  LEDVIK_TRY_VOID(check_legacy_import_retention(import));
  const json::Value* population_value = import.find("signedSourcePopulation");
  // Without a population no signed marker may remain, so an import that lost only its population
  // is refused instead of passing as plain.
  if (population_value == nullptr) return core::refuse_signed_source_artifacts(import);
  LEDVIK_TRY(const core::SignedPopulation population, read_signed_population(*population_value));
  const json::Array* rows = array_of(import.find("rows"));
  if (rows == nullptr) return refuse("Signed import lacks complete rows.");

  // An unscoped import must account for all occurrences of the population. A scope replaces this
  // list below with the occurrences of the selected rows.
  std::vector<core::SignedOccurrence> expected = population.occurrences;
  if (const json::Value* scope = import.find("signedSourceAccountScope")) {
    const json::Object* members = scope->as_object();
    if (members == nullptr) return refuse("Signed account scope is not an object.");
    if (members->size() != 2 || scope->find("accountCodes") == nullptr || scope->find("completeRows") == nullptr) {
      return refuse("Signed account scope has missing or unsupported evidence.");
    }
    const json::Array* code_values = array_of(scope->find("accountCodes"));
    if (code_values == nullptr) return refuse("Signed account scope lacks codes.");
    LEDVIK_TRY(const std::vector<std::string> codes,
               core::read_scope_codes(*code_values, "Invalid signed account scope code."));
    if (codes.empty() || !strictly_ascending(codes)) {
      return refuse("Signed account scope codes must be nonempty, sorted and unique.");
    }
    const json::Array* complete_rows = array_of(scope->find("completeRows"));
    if (complete_rows == nullptr) return refuse("Signed account scope lost its complete rows.");
    json::Value complete = import;
    erase_member(&complete, "signedSourceAccountScope");
    set_member(complete, "rows", json::Value(*complete_rows));
    // The complete rows are proved against the population before anything is selected from them.
    // The copy has no scope, so this call does not recurse again.
    LEDVIK_TRY_VOID(check_signed_import_retention(complete));
    for (const std::string& code : codes) {
      if (!some_row_has_code(*complete_rows, code)) return refuse("Signed account scope names an absent account.");
    }
    const std::vector<json::Value> selected = core::rows_with_sorted_account_codes(*complete_rows, codes);
    if (selected.empty() || !rows_equal(import.find("rows"), selected)) return refuse(signed_selection);
    LEDVIK_TRY(expected, core::read_row_signed_occurrences(selected));
  }

  std::vector<core::SignedOccurrence> retained;
  retained.reserve(rows->size());
  for (const json::Value& row : *rows) {
    const json::Array* mapped = array_of(row.find("originalMappedValues"));
    // Starts as true for a row that is not an object or has no mapped values array, because then
    // nothing shows that the row did not come from separate debit and credit columns.
    bool claims_sides = !row.is_object() || mapped == nullptr;
    if (mapped != nullptr) {
      for (const json::Value& value : *mapped) {
        if (text_equals(value.find("field"), "debit_amount") || text_equals(value.find("field"), "credit_amount")) {
          claims_sides = true;
        }
      }
    }
    if (claims_sides) return refuse("Signed normalized imports cannot claim original raw debit/credit sides.");
    const json::Value* normalized = row.find("normalized");
    if (normalized == nullptr) return refuse("Signed row lacks normalization.");
    const json::Value* occurrence_value = normalized->find("sourceSignedOccurrence");
    if (!normalized->is_object() || occurrence_value == nullptr) {
      return refuse("Signed normalized row lost its source occurrence.");
    }
    LEDVIK_TRY(core::SignedOccurrence occurrence, core::read_signed_occurrence_exact(*occurrence_value));
    if (!signed_row_keeps(*normalized, occurrence, population.signed_amount_basis)) {
      return refuse(signed_row_changed);
    }
    retained.push_back(std::move(occurrence));
  }
  // Each row has so far been compared only with the occurrence it carries itself. This step sets
  // the carried occurrences against the expected list from the population or the scope.
  LEDVIK_TRY_VOID(check_signed_export_retention(population.signed_amount_basis, expected, retained));

  // Removes the signed members verified above from a copy, then scans the rest. What the scan
  // still finds sits in a place no check has covered.
  json::Value stripped = import;
  erase_member(&stripped, "signedSourcePopulation");
  erase_member(&stripped, "signedSourceAccountScope");
  if (json::Array* stripped_rows = array_of(member(&stripped, "rows"))) {
    for (json::Value& row : *stripped_rows) {
      json::Value* normalized = member(&row, "normalized");
      if (normalized == nullptr || !normalized->is_object()) return refuse("Signed normalization is not an object.");
      erase_member(normalized, "sourceSignedOccurrence");
    }
  }
  return core::refuse_signed_source_artifacts(stripped);
}

// Entry point for a whole stored document, which may be a project, a ledger with `accepted` or a
// holder of `accounts` with projects. It is tried as each of these, and a shape that does not
// apply passes: a signed ledger with floor 2 has no project evidence, and 2 differs from 9.
Result<void> check_stored_import_retention(const json::Value& document) {
  LEDVIK_TRY_VOID(check_legacy_evidence_in_document(document));
  const json::Array* accounts = array_of(document.find("accounts"));
  // Success means that no signed marker was found, so the document need not be copied. The floors
  // still matter: a project with version 9 or a ledger with version 2 is refused when it has no
  // signed evidence.
  if (core::refuse_signed_source_artifacts(document)) {
    LEDVIK_TRY_VOID(check_signed_project_reader_floor(document));
    LEDVIK_TRY_VOID(check_signed_ledger_reader_floor(document));
    if (accounts != nullptr) {
      for (const json::Value& account : *accounts) {
        const json::Value* project = account.find("project");
        if (!absent_or_null(project)) LEDVIK_TRY_VOID(check_signed_project_reader_floor(*project));
      }
    }
    return ok();
  }
  // The strip functions edit what they are given, so they work on a copy and the caller's document
  // stays unchanged.
  json::Value copy = document;
  LEDVIK_TRY_VOID(check_signed_project_retention(copy));
  LEDVIK_TRY_VOID(strip_verified_signed_import(copy, "accepted"));
  if (json::Array* copy_accounts = array_of(member(&copy, "accounts"))) {
    for (json::Value& account : *copy_accounts) {
      json::Value* project = member(&account, "project");
      if (project != nullptr && !project->is_null()) LEDVIK_TRY_VOID(check_signed_project_retention(*project));
    }
  }
  // Verified evidence is gone from the copy by now, so a marker found here belongs to no import
  // that was checked.
  return core::refuse_signed_source_artifacts(copy);
}

}  // namespace ledvik::import
