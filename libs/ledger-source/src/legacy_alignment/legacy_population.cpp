/*
 * Turns a legacy worksheet into a mapped population, from its alignment proof when that proof can
 * be used and as wholly blocked rows when it cannot. The reader first checks that the proof, the
 * retained bytes, the requested layout and the opened source agree; a mismatch gives a refusal
 * built on the blocked population. Otherwise it lays down one placeholder per physical row,
 * overwrites those the proof names as openings, closings or postings, and derives controls,
 * summary and evidence from the finished rows. Row n sits at index n - 1 throughout, so the
 * placeholders must come first and the derived figures last.
 */
#include "ledvik/ledger_source/legacy_alignment/legacy_population.hpp"

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/account_controls.hpp"
#include "ledvik/ledger_source/mapping/control_formula.hpp"
#include "ledvik/ledger_source/mapping/population_summary.hpp"
#include "ledvik/ledger_source/mapping/population_utilities.hpp"

namespace ledvik::ledger_source {
namespace {

// Bounds the blocked list of an inspection population; its full row list still holds a row for
// each stored row of the source.
constexpr std::size_t kInspectionBlockedShown = 40;

Decimal sum_side(const std::vector<core::BlockProof>& blocks, bool debit) {
  Decimal total;
  for (const core::BlockProof& block : blocks) {
    for (const core::PostingProof& posting : block.postings) {
      const std::optional<std::string>& side = debit ? posting.debit : posting.credit;
      if (!side) continue;
      if (auto sum = total.checked_add(amount_or_zero(*side))) total = *sum;
    }
  }
  return total;
}

// The column counts from 0. A row the sheet does not hold, a row too short for the column and an
// empty cell all give the same empty text. The result is a copy, since a cell's view lives only as
// long as its sheet.
std::string cell_text_at(const SourceSheet& sheet, std::uint32_t row, std::uint32_t column) {
  auto found = row_by_number(sheet, row);
  if (!found) return {};
  auto cell = found->at(column);
  return cell ? std::string(cell->text) : std::string();
}

std::string orientation_text(std::int8_t orientation) { return std::to_string(static_cast<int>(orientation)); }

}  // namespace

// The stop sentence is added only when the proof stopped, and it supplies its own full stop after
// the reason. A stop at row 57 with reason "date missing" appends " Source proof stopped at
// physical row 57: date missing."
std::string inspection_status_text(const LegacyInspection& inspection) {
  if (!inspection.proof_stop) return inspection.status_text;
  return inspection.status_text + " Source proof stopped at physical row " +
         std::to_string(inspection.proof_stop->row) + ": " + inspection.proof_stop->reason + ".";
}

// Works with or without an inspection, falling back to a fixed text when there is none. That one
// text serves as the refusal, the sole still-needed entry and the block reason of each row, so the
// three agree.
MappedPopulation build_inspection_population(const OpenedSource& source) {
  const std::string text = source.legacy_inspection ? inspection_status_text(*source.legacy_inspection)
                                                    : std::string(kLegacyInspectionText);
  MappedPopulation population;
  population.summary = empty_import_summary();
  population.still_needed = {text};
  for (const SourceSheet& sheet : source.sheets) {
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
      ClassifiedRow row = new_classified_row(make_source_identity(source.native_fingerprint, sheet.name(),
                                                                  sheet.row(r).number()),
                                             RowFate::blocked, "", "", false);
      row.block_reason = text;
      // Both sides become empty texts, so a blocked row shows no amount.
      row.debit.clear();
      row.credit.clear();
      population.rows.push_back(std::move(row));
    }
  }
  population.blocked = first_rows(population.rows, kInspectionBlockedShown);
  population.refusal = text;
  return population;
}

// The layout must equal the one the proof itself yields, except for year end and client name,
// which are copied from the request before comparing. Changing the year end therefore still fits,
// while any other difference does not. A proof without header rows is turned down before a layout
// is derived from it.
bool mapping_fits_legacy_proof(const core::AlignmentProof& proof, const LayoutMapping& mapping) {
  if (proof.header_rows.empty()) return false;
  LayoutMapping expected = mapping_from_alignment_proof(proof);
  expected.year_end = mapping.year_end;
  expected.client_name = mapping.client_name;
  return expected == mapping;
}

// Gives the rows first to last inclusive, so 3 to 5 gives three rows; a first of 0 or a last below
// first gives none.
std::vector<ClassifiedRow> placeholder_rows(const OpenedSource& source, std::uint32_t first, std::uint32_t last) {
  std::vector<ClassifiedRow> rows;
  for (std::uint32_t n = first; n <= last && n != 0; ++n) {
    rows.push_back(new_classified_row(make_source_identity(source.native_fingerprint, kLegacySheetName, n),
                                      RowFate::discardTitle, "", "", false));
    // Leaves before the increment, so that a last row at the largest 32-bit number cannot wrap the
    // counter round to 0.
    if (n == last) break;
  }
  return rows;
}

// Expects rows to start at physical row 1 without gaps, because the identity for row n is taken
// from index n - 1.
std::vector<ControlCellEvidence> build_legacy_control_cells(const LegacyControlRows& control_rows,
                                                            const std::vector<ClassifiedRow>& rows,
                                                            std::uint32_t debit_column, std::uint32_t credit_column) {
  std::vector<ControlCellEvidence> out;
  for (const auto& [number, cells] : control_rows) {
    if (number == 0 || number > rows.size()) continue;  // the proof names no such row
    ControlCellEvidence evidence;
    evidence.identity = rows[number - 1].identity;
    evidence.selected_debit_cell = column_letters(debit_column) + std::to_string(number);
    evidence.selected_credit_cell = column_letters(credit_column) + std::to_string(number);
    evidence.scope = std::string(kLegacyControlScope);
    evidence.cells = cells;
    out.push_back(std::move(evidence));
  }
  return out;
}

Decimal legacy_debit_total(const std::vector<core::BlockProof>& blocks) { return sum_side(blocks, true); }
Decimal legacy_credit_total(const std::vector<core::BlockProof>& blocks) { return sum_side(blocks, false); }

// The source must carry a legacy inspection, which is dereferenced at once. Without a proof,
// source path or bytes the result keeps the inspection's own status text; the fixed refusal is for
// a proof that is present but does not match the request.
MappedPopulation read_legacy_population(const OpenedSource& source, const LayoutMapping& mapping,
                                        const std::vector<FateOverride>& overrides) {
  const LegacyInspection& inspection = *source.legacy_inspection;
  if (!inspection.proof || !inspection.source_path || !inspection.bytes) return build_inspection_population(source);
  const core::AlignmentProof& proof = *inspection.proof;
  const std::vector<std::uint8_t>& bytes = *inspection.bytes;
  const core::NativeFingerprint native = core::native_source_fingerprint(bytes);
  auto digest = core::source_sha256_hex(bytes);
  // Replaces only the population's refusal and still-needed text; the rows keep the inspection
  // text as their block reason.
  auto refuse = [&] {
    MappedPopulation population = build_inspection_population(source);
    population.still_needed = {std::string(kLegacyRefusal)};
    population.refusal = std::string(kLegacyRefusal);
    return population;
  };
  // Fate overrides are not accepted beside a proof. The fingerprint is computed afresh from the
  // retained bytes, which ties the proof's source to the opened one, and the digest must exist
  // because the legacy population stores it at the end.
  if (!overrides.empty() || !mapping_fits_legacy_proof(proof, mapping) || source.native_fingerprint != native.hex ||
      !digest) {
    return refuse();
  }
  // A proof names only rows of the worksheet it was made from; one that
  // names a row beyond it is not usable.
  for (const core::BlockProof& block : proof.blocks) {
    if (block.opening_row == 0 || block.closing_row > inspection.row_count) return refuse();
    for (const core::PostingProof& posting : block.postings) {
      if (posting.row == 0 || posting.row > inspection.row_count) return refuse();
    }
  }
  const SourceSheet& sheet = source.sheets.front();
  const std::uint32_t debit_column = proof.physical_amount_columns[0];
  const std::uint32_t credit_column = proof.physical_amount_columns[1];

  MappedPopulation population;
  // Rows the proof does not mention keep this title fate; the loops below change the others in
  // place at index number - 1.
  population.rows = placeholder_rows(source, 1, inspection.row_count);
  LegacyControlRows control_rows;
  for (const core::BlockProof& block : proof.blocks) {
    const std::string scope = "Complete original account rows " + std::to_string(block.opening_row) + " through " +
                              std::to_string(block.closing_row) + "; source-proved running orientation " +
                              orientation_text(block.displayed_running_orientation);
    for (auto [number, fate] : {std::pair{block.opening_row, RowFate::discardOpeningBalance},
                                std::pair{block.closing_row, RowFate::discardClosingBalance}}) {
      ClassifiedRow& row = population.rows[number - 1];
      row.fate = fate;
      row.account_code = block.account_code;
      row.account_name = block.account_name;
      // Balance rows show their amounts as the sheet's cells print them, whereas posting rows
      // further down take theirs from the proof.
      row.debit = cell_text_at(sheet, number, debit_column);
      row.credit = cell_text_at(sheet, number, credit_column);
      row.control_scope = scope;
      row.control_note = std::string(kLegacyBlockNote);
      // Creates the entry even if the sheet has no such row, so the balance row still gets control
      // evidence, with an empty cell list.
      std::vector<ControlCell>& cells = control_rows[number];
      if (auto found = row_by_number(sheet, number)) {
        for (std::size_t c = 0; c < found->size(); ++c) {
          CellView cell = (*found)[c];
          if (cell.text.empty()) continue;
          cells.push_back(ControlCell{column_letters(static_cast<std::uint32_t>(c)) + std::to_string(number),
                                      std::string(cell.text), std::nullopt, std::nullopt});
        }
      }
    }
    for (const core::PostingProof& posting : block.postings) {
      ClassifiedRow& row = population.rows[posting.row - 1];
      row.fate = RowFate::keep;
      row.account_code = block.account_code;
      row.account_name = block.account_name;
      row.date = posting.date;
      row.reference = posting.reference;
      row.description = posting.description;
      // A side the proof leaves out becomes empty text, not a zero.
      row.debit = posting.debit.value_or("");
      row.credit = posting.credit.value_or("");
      if (posting.unchanged_running_continuity) row.control_note = std::string(kLegacyContinuityNote);
    }
  }
  // Needs the final fates, accounts and amounts, so it follows both loops over the blocks.
  const AccountControls controls = prove_account_controls(population.rows);
  population.summary = summarise_population(population.rows, controls);
  // The alignment proof has proved every posting against its printed running balance.
  population.summary.accounts_without_running_balance = 0;
  // These three replace what the general summary worked out from the rows: the version marks the
  // legacy alignment form, and the totals come straight from the proof's postings.
  population.summary.interchange_version = std::string(core::interchange::version_legacy_alignment);
  population.summary.debit_total = legacy_debit_total(proof.blocks).to_text();
  population.summary.credit_total = legacy_credit_total(proof.blocks).to_text();
  population.keeps_for_review = kept_positions(population.rows);
  population.sample_keeps = first_kept(population.rows, kSampleKeeps);
  population.accounts_without_controls = count_accounts_without_controls(population.rows);
  for (const ClassifiedRow& row : population.rows) {
    if (row.fate == RowFate::blocked) population.blocked.push_back(row);
  }
  population.control_cells = build_legacy_control_cells(control_rows, population.rows, debit_column, credit_column);
  population.legacy_population = core::LegacyPopulation{
      1, *inspection.source_path,
      core::SourceIdentity{native, core::SourceDigest{core::DigestAlgorithm::Sha256, *digest}}, proof};
  return population;
}

}  // namespace ledvik::ledger_source
