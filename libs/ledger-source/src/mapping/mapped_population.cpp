/*
 * Reads an opened source under a layout mapping into classified rows, their summary and a list of
 * what is still needed. Control runs as numbered steps: the mapping is checked, a signed or a
 * debit and credit amount road is chosen, the rows are walked and checked, and the result is
 * assembled from them. Most problems do not stop the reading; they add a text to one growing list,
 * whose order is kept even where work runs side by side. A missing headed sheet ends it early,
 * with no rows. The helper functions at namespace scope depend on the rows alone and can be run
 * again on a finished population.
 */
#include "ledvik/ledger_source/mapping/mapped_population.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/legacy_alignment/legacy_population.hpp"
#include "ledvik/ledger_source/mapping/account_controls.hpp"
#include "ledvik/ledger_source/mapping/amount_basis.hpp"
#include "ledvik/ledger_source/mapping/layout_checks.hpp"
#include "ledvik/ledger_source/mapping/population_summary.hpp"
#include "ledvik/ledger_source/mapping/population_utilities.hpp"
#include "ledvik/ledger_source/mapping/post_walk_checks.hpp"
#include "ledvik/ledger_source/mapping/row_walk.hpp"
#include "ledvik/ledger_source/signed_source/signed_source.hpp"
#include "ledvik/ledger_source/suggest/layout_suggestion.hpp"

namespace ledvik::ledger_source {
namespace {

// Looks below the header row in the debit, credit and cumulative columns and stops at the first
// marked cell. A role given to no column or to several is left out, and with no usable column the
// answer is false without reading the sheet.
bool has_foreign_currency_prefix(const SourceSheet& sheet, const LayoutMapping& mapping) {
  std::vector<std::uint32_t> columns;
  for (AssignmentRole role : {AssignmentRole::debit, AssignmentRole::credit, AssignmentRole::cumulative}) {
    // The count of one guarantees that the optional holds a column, so it can be dereferenced
    // without a further test.
    if (count_role(mapping.columns, role) == 1) columns.push_back(*first_column_with(mapping.columns, role));
  }
  if (columns.empty()) return false;
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    // Compares the row's own number with the header's, not the loop index, so titles and captions
    // cannot trigger the finding.
    if (row.number() <= mapping.header_row) continue;
    for (std::uint32_t c : columns) {
      auto cell = row.at(c);
      if (cell && import::starts_with_foreign_currency_mark(cell->text)) return true;
    }
  }
  return false;
}

// Header and title rows count as text here, so a sheet that holds nothing but its captions is not
// reported as empty. Cells whose trimmed text is empty do not count.
bool sheet_has_text(const SourceSheet& sheet) {
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!trimmed(row[c].text).empty()) return true;
    }
  }
  return false;
}

std::vector<EvidenceColumn> basis_evidence_columns(const core::interchange::AmountBasis& basis) {
  std::vector<EvidenceColumn> columns{{basis.debit.column, basis.debit.header},
                                      {basis.credit.column, basis.credit.header}};
  if (basis.cumulative) columns.push_back({basis.cumulative->column, basis.cumulative->header});
  if (basis.denomination) columns.push_back({basis.denomination->column, basis.denomination->header});
  return columns;
}

void append(std::vector<std::string>& to, std::vector<std::string> from) {
  for (std::string& text : from) to.push_back(std::move(text));
}

}  // namespace

// Copies the leading kept rows in source order. The size is tested before a row is added, so a
// count of 0 gives an empty list, and fewer kept rows than asked for gives a shorter one.
std::vector<ClassifiedRow> first_kept(const std::vector<ClassifiedRow>& rows, std::size_t count) {
  std::vector<ClassifiedRow> out;
  for (const ClassifiedRow& row : rows) {
    if (out.size() == count) break;
    if (row.fate == RowFate::keep) out.push_back(row);
  }
  return out;
}

// The results are zero-based indexes into the given vector, not printed row numbers. They hold
// only as long as that vector is neither reordered nor shortened.
std::vector<std::size_t> kept_positions(const std::vector<ClassifiedRow>& rows) {
  std::vector<std::size_t> out;
  // Sized once: grown a row at a time it would leave its outgrown copies behind.
  out.reserve(static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [](const ClassifiedRow& row) { return row.fate == RowFate::keep; })));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].fate == RowFate::keep) out.push_back(i);
  }
  return out;
}

// Finds codes that kept rows read under more than one name. The ordered map groups names by their
// normalised form; the hash map remembers the counter for each exact code and name pair, so a
// repeated pair skips normalisation. If code 1000 is read as Bank, Bank account and then Bank
// again, the counts are 2 and 1. Results come out in code order.
std::vector<SplitCodeEntry> find_split_codes(const std::vector<ClassifiedRow>& rows) {
  // code -> normalised name -> (first raw name, postings)
  std::map<std::string, std::map<std::string, NamedPostings>> codes;
  // Where each code and name as read is counted, found once for each.
  std::unordered_map<ReadAccount, NamedPostings*, ReadAccountHash> counted;
  for (const ClassifiedRow& row : rows) {
    // Synthesised codes are made from names, not read, so they say nothing about one printed code
    // having two names.
    if (row.fate != RowFate::keep || row.account_code_synthesised || trimmed(row.account_code).empty()) continue;
    auto [slot, first] = counted.try_emplace(ReadAccount{row.account_code, row.account_name}, nullptr);
    if (first) {
      // If the normalised name is already there, try_emplace leaves it alone, so the first
      // spelling stays and later spellings add to the same counter.
      auto [it, fresh] = codes[row.account_code].try_emplace(normalise_account_name(row.account_name),
                                                             NamedPostings{row.account_name, 0});
      // Map nodes do not move when others are inserted, so this pointer stays valid while codes
      // keeps growing.
      slot->second = &it->second;
    }
    ++slot->second->postings;
  }
  std::vector<SplitCodeEntry> out;
  for (auto& [code, names] : codes) {
    if (names.size() < 2) continue;
    std::vector<NamedPostings> list;
    for (auto& [norm, named] : names) list.push_back(named);
    if (auto entry = split_code_entry(code, std::move(list))) out.push_back(std::move(*entry));
  }
  return out;
}

MappedPopulation read_mapped_population(const OpenedSource& source, const LayoutMapping& mapping,
                                        const std::vector<FateOverride>& overrides) {
  return read_mapped_population(source, mapping, overrides, ReadingOptions{.suggest = hintless_suggester()});
}

MappedPopulation read_mapped_population(const OpenedSource& source, const LayoutMapping& confirmed,
                                        const std::vector<FateOverride>& overrides, const ReadingOptions& options) {
  // 1-2. Legacy workbooks and sources open for inspection only.
  if (source.legacy_inspection) return read_legacy_population(source, confirmed, overrides);
  // Tested after the legacy case, so a source with both flags set takes the legacy road.
  if (source.inspection_only) return build_inspection_population(source);

  MappedPopulation population;
  LayoutMapping mapping = confirmed;
  // 3. Date order.
  if (mapping.date_order == DateOrder::source) {
    // The inferred order goes into the local copy of the mapping, which the later steps use. If
    // the dates decide nothing, the order stays at source.
    if (auto order = infer_source_date_order(source, mapping)) mapping.date_order = *order;
  }
  // 4. Layout checks.
  std::vector<std::string> still = list_still_needed_roles(mapping);
  // 5. Headed sheet.
  const SourceSheet* headed = source.find_sheet(mapping.sheet_name);
  // The later steps dereference the sheet, so reading ends here. The sheet question is added after
  // the role needs, and the summary is the empty one, not left unset.
  if (!headed) {
    still.push_back(describe_sheet_choice(source, options.suggest));
    population.still_needed = std::move(still);
    population.summary = empty_import_summary();
    return population;
  }
  // 6-7. Sheet checks and continuation sheets.
  std::vector<std::string> width = check_header_and_width(*headed, mapping);
  const std::optional<SummaryTotalsLayout> summary_sheet = recognise_summary_totals(*headed);
  if (summary_sheet) {
    still.emplace_back(kSummaryTotalsStillNeeded);
    population.refusal = std::string(kSummaryTotalsStillNeeded);
  } else if (!mapping.included_sheets.empty()) {
    if (auto refusal = check_continuation_sheets(source, *headed, mapping, options.suggest)) {
      // The text is copied into the list first and moved second; the reverse order would add a
      // moved-from string.
      still.push_back(*refusal);
      population.refusal = std::move(*refusal);
    }
  }
  // Must be taken before the next statement moves the list away, because the row walk needs to
  // know whether the width check found anything.
  const bool width_ok = width.empty();
  append(still, std::move(width));

  // 8. Amount road.
  population.implied_amount_basis = suggest_amount_basis(*headed, mapping);
  std::optional<SignedSourceReading> signed_reading;
  std::optional<core::interchange::AmountBasis> amount_basis;
  // The two roads exclude each other: signed_reading is filled here and amount_basis in the other
  // branch, so at most one of the version changes further down applies.
  if (takes_signed_road(mapping)) {
    signed_reading = read_signed_source(source, mapping);
    const bool own_text = !signed_reading->basis;
    append(still, signed_reading->still_needed);
    if (own_text) population.implied_amount_basis.reset();
    if (mapping.amount_basis && (*mapping.amount_basis == AmountBasisChoice::lcyAsShown || own_text)) {
      population.amount_basis_stale = true;
    }
    population.review_only = signed_reading->review_only;
  } else {
    AmountBasisOutcome outcome = establish_amount_basis(source, *headed, mapping);
    if (outcome.refusal) {
      still.push_back(std::move(*outcome.refusal));
      if (mapping.amount_basis) population.amount_basis_stale = true;
    }
    amount_basis = std::move(outcome.basis);
  }
  // 9-10. Currency prefixes and an empty sheet: two scans of the sheet that
  // only read it, made beside the walk and its checks; their needs take
  // their place in the list when both are done.
  const std::size_t scans_needed_at = still.size();
  bool foreign_prefix = false;
  bool empty_sheet = false;
  // Writes two flags that the other task does not touch; they are read after run_beside returns.
  auto scan_sheet = [&] {
    foreign_prefix = has_foreign_currency_prefix(*headed, mapping);
    empty_sheet = !sheet_has_text(*headed);
  };
  // 11. Overrides.
  const OverrideMap override_map = gather_overrides(overrides);

  // 12. Row walk.
  WalkParts parts = build_parts(source, *headed, mapping);
  append(still, std::move(parts.still_needed));
  const bool signed_built = signed_reading && signed_reading->basis;
  WalkResult walk;
  PostWalkFindings findings;
  core::run_beside(scan_sheet, [&] {
    // The walk receives pointers into signed_reading, so its index and review map must stay in
    // place until the walk ends. Its occurrences are moved out much later.
    walk = walk_rows(WalkInputs{
        .source = source, .mapping = mapping, .headed = *headed, .parts = parts.parts, .overrides = override_map,
        .signed_occurrences = signed_built ? &signed_reading->index : nullptr,
        .review_map = signed_reading && signed_reading->review_map ? &*signed_reading->review_map : nullptr,
        .roles_unique = check_role_uniqueness(mapping.columns).empty(), .width_ok = width_ok});
    // 13. Post-walk checks.
    findings = check_population(walk, PostWalkInputs{.source = source, .mapping = mapping,
                                                     .overrides = override_map, .summary_sheet = summary_sheet});
  });
  std::vector<std::string> scan_needs;
  if (foreign_prefix) scan_needs.emplace_back(kForeignCurrencyPrefix);
  if (empty_sheet) scan_needs.emplace_back(kSelectedSheetEmpty);
  // Puts the scan findings where they would stand had the scans run first. With two needs recorded
  // before the scans and one added by build_parts, they go in at index 2, ahead of that third
  // need.
  still.insert(still.begin() + static_cast<std::ptrdiff_t>(scans_needed_at),
               std::make_move_iterator(scan_needs.begin()), std::make_move_iterator(scan_needs.end()));
  // A replacement drops everything gathered so far, the scan findings included, so this must come
  // after their insertion.
  if (findings.replaces_still_needed) {
    still = std::move(findings.still_needed);
  } else {
    append(still, std::move(findings.still_needed));
  }
  population.control_cells = std::move(findings.control_cells);

  // 14. Assembly.
  population.rows = std::move(walk.rows);
  {
    // The summary and the account tallies only read the rows: side by side.
    const std::vector<ClassifiedRow>& rows = population.rows;
    core::interchange::LedgerImportSummary summary;
    // Writes to a local summary and not to the population, because the task beside it is filling
    // other members of the population. Both sides share the rows for reading alone.
    auto sum_up = [&rows, &summary, &findings] {
      summary = summarise_population(rows, findings.account_controls);
    };
    core::run_beside(sum_up, [&] {
      for (const ClassifiedRow& row : rows) {
        if (row.fate == RowFate::blocked) population.blocked.push_back(row);
      }
      population.sample_keeps = first_kept(rows, kSampleKeeps);
      population.keeps_for_review = kept_positions(rows);
      population.split_codes = find_split_codes(rows);
      population.synthesised_accounts = find_synthesised_accounts(rows);
    });
    population.summary = std::move(summary);
    // Counted in quarters of its own, so after the summary and its quarters.
    population.accounts_without_controls = count_accounts_without_controls(rows);
  }
  // Must follow the assignment of the summary above, which would otherwise overwrite the version.
  if (amount_basis) population.summary.interchange_version = std::string(core::interchange::version_amount_basis);
  if (signed_built) {
    population.summary.interchange_version = std::string(core::interchange::version_signed_amount);
    // The kept rows and the signed occurrences must name the same row numbers. The comparison
    // comes before the occurrences are moved into the signed population.
    if (kept_row_numbers(population.rows) != signed_row_numbers(signed_reading->occurrences)) {
      still.emplace_back(kSignedCompleteness);
    }
    population.signed_population =
        core::SignedPopulation{*signed_reading->basis, std::move(signed_reading->occurrences), std::string()};
  }
  if (amount_basis) {
    // Evidence is collected from the basis before the basis is moved into the population. Without
    // a header row on the sheet no evidence is gathered, but the basis is still handed over.
    if (!row_by_number(*headed, mapping.header_row)) {
      still.emplace_back(kAmountHeaderMissing);
    } else {
      const std::vector<EvidenceColumn> columns = basis_evidence_columns(*amount_basis);
      const EvidenceContext context{source, mapping.sheet_name, mapping.included_sheets, columns};
      auto evidence = collect_budgeted_evidence(context, *amount_basis, population.rows);
      if (evidence) {
        population.amount_evidence = std::move(*evidence);
      } else {
        still.push_back(std::move(evidence).error());
      }
    }
    population.amount_basis = std::move(amount_basis);
  }
  population.still_needed = std::move(still);
  return population;
}

}  // namespace ledvik::ledger_source
