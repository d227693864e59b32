/*
 * Goes over the classified rows once the walk has finished, settling account codes and names,
 * blocking rows that cannot be used and writing notes on the printed controls. The steps edit the
 * walk's rows in place and never add or remove one, so positions in the vector stay valid
 * throughout. check_population runs them in an order that matters: blocking comes before the sums
 * over kept rows, and a summary sheet is rewritten before the account controls are proved. What
 * the caller must still supply, the proofs and the control-cell evidence come back in the
 * findings.
 */
#include "ledvik/ledger_source/mapping/post_walk_checks.hpp"

#include <map>
#include <set>
#include <unordered_set>

#include "ledvik/core/threads/in_blocks.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/account_controls.hpp"
#include "ledvik/ledger_source/mapping/control_formula.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"
#include "ledvik/ledger_source/mapping/population_utilities.hpp"
#include "ledvik/ledger_source/mapping/row_classification.hpp"
#include "ledvik/ledger_source/mapping/row_labels.hpp"

namespace ledvik::ledger_source {
namespace {

// Below this the packet-reader check is quicker than starting a thread.
constexpr std::size_t kRowsCheckedBeside = 16'384;
// At the threshold of 16,384 rows there are just four chunks of 4,096, so eight threads can each
// have a chunk only above 28,672 rows.
constexpr std::size_t kThreadsChecking = 8;
constexpr std::size_t kRowsInChunk = 4'096;

std::string collision_reason(const std::string& code) {
  return "Account identity collision: distinct source identities share the legacy code " + code +
         ". Review the source account mapping; these accounts cannot be combined silently.";
}

std::string no_name_reason(const std::string& code, const std::string& section) {
  return "Account " + code + " has no name of its own here. It sits under the section \"" + section +
         "\", which names a different account, and the source names " + code +
         " nowhere else. Its amount is kept. Check the source; choose Keep only if the code alone identifies this "
         "account.";
}

struct ReadCode {
  std::string name;  // the first non-blank name read with it
  // Normalised and never blank, so spellings that differ in case or spacing count as one name. A
  // size of exactly one means the code stands for a single account.
  std::set<std::string> names;
};

// Separates codes read from the source from codes synthesised out of names. A synthesised code
// that was also read is a collision and its rows are blocked; other synthesised codes are worked
// out again from each name, and the rows are moved to the result.
void settle_account_codes(WalkResult& walk) {
  std::map<std::string, ReadCode> read;
  std::map<std::string, std::set<std::string>> groups;
  // Most entries repeat an account read before, which adds nothing.
  std::unordered_set<ReadAccount, ReadAccountHash> seen[2];
  for (const AccountListEntry& e : walk.accounts) {
    // The read and synthesised entries have a set each, because the same code and name may occur
    // in both ways and each occurrence matters.
    if (!seen[e.synthesised ? 1 : 0].insert(ReadAccount{e.code, e.name}).second) continue;
    if (e.synthesised) {
      groups[e.code].insert(e.name);
      continue;
    }
    // Indexing creates the entry even when the name is blank, so a code read without a name still
    // counts as read in the collision test.
    ReadCode& code = read[e.code];
    if (code.name.empty() && !trimmed(e.name).empty()) code.name = e.name;
    if (!trimmed(e.name).empty()) code.names.insert(normalise_account_name(e.name));
  }
  std::set<std::string> collisions;
  std::map<std::pair<std::string, std::string>, std::string> renamed;
  for (const auto& [code, names] : groups) {
    if (read.contains(code) && !names.empty()) {
      collisions.insert(code);
      continue;
    }
    for (const std::string& name : names) {
      std::string fresh = synthesise_account_code(name);
      // A fresh code that was read from the source is not used, since it would put these rows
      // under somebody else's account. An unchanged code needs no move.
      if (read.contains(fresh) || fresh == code) continue;
      renamed[{code, name}] = std::move(fresh);
    }
  }
  // Spares the pass over all the rows in the usual case where nothing changes.
  if (renamed.empty() && collisions.empty()) return;
  for (ClassifiedRow& row : walk.rows) {
    // The lookup needs the raw code and name, exactly as in the account list, so one code shared
    // by two names can lead to two new codes.
    if (auto it = renamed.find({row.account_code, row.account_name}); it != renamed.end()) {
      row.account_code = it->second;
      row.account_code_synthesised = true;
    }
    // Tested on the code after any move. A moved row cannot match, because a fresh code is never
    // one that was read and each collision is. The rows that do match are blocked whether their
    // code was read or synthesised, as the code alone cannot tell them apart.
    if (collisions.contains(row.account_code) &&
        (row.fate == RowFate::keep || row.fate == RowFate::discardSectionHeading)) {
      block_row(row, collision_reason(row.account_code));
    }
  }
}

// Gives a nameless kept row the name its code has elsewhere in the source, provided there is
// exactly one. Otherwise the row is blocked, unless the user chose to keep it.
void settle_names(WalkResult& walk, const PostWalkInputs& in) {
  if (walk.nameless.empty()) return;
  std::map<std::string, ReadCode> read;
  for (const AccountListEntry& e : walk.accounts) {
    // A synthesised code was not read from the source, so it cannot bear witness to the name of a
    // code.
    if (e.synthesised) continue;
    ReadCode& code = read[e.code];
    if (code.name.empty() && !trimmed(e.name).empty()) code.name = e.name;
    if (!trimmed(e.name).empty()) code.names.insert(normalise_account_name(e.name));
  }
  // The sheet belongs in the key because row numbers start again on each sheet. The map is filled
  // after the code collisions were blocked, so those rows are not found here and keep their first
  // reason.
  std::map<std::pair<std::string, std::uint32_t>, std::size_t> kept;
  for (std::size_t i = 0; i < walk.rows.size(); ++i) {
    const ClassifiedRow& row = walk.rows[i];
    if (row.fate == RowFate::keep) kept.emplace(std::pair{row.identity.sheet_name, row.identity.original_row_number}, i);
  }
  for (const NamelessCandidate& candidate : walk.nameless) {
    auto it = kept.find({candidate.sheet, candidate.row});
    if (it == kept.end()) continue;
    ClassifiedRow& row = walk.rows[it->second];
    if (!trimmed(row.account_name).empty()) continue;
    // The test counts normalised names, but the row receives the first spelling as it was read.
    if (auto code = read.find(row.account_code); code != read.end() && code->second.names.size() == 1) {
      row.account_name = code->second.name;
      continue;
    }
    // Overrides are keyed by row number alone and so can be trusted to mean this row only on the
    // mapped sheet; the same number on another sheet is still blocked.
    const bool headed = candidate.sheet == in.mapping.sheet_name;
    auto override_fate = in.overrides.find(candidate.row);
    if (headed && override_fate != in.overrides.end() && override_fate->second == RowFate::keep) continue;
    block_row(row, no_name_reason(row.account_code, candidate.section_name));
  }
}

void check_packet_reader(WalkResult& walk) {
  // Touches nothing but the rows in its own range and leaves the vector's size alone, which is
  // what lets several threads run it side by side. A change that looks at neighbouring rows would
  // break that.
  auto check = [&rows = walk.rows](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      ClassifiedRow& row = rows[i];
      // Rows already blocked or discarded are passed over, so an earlier reason is not
      // overwritten.
      if (row.fate != RowFate::keep) continue;
      // Exclusion is tested first, so a row that fails both tests carries the packet-reader
      // reason.
      if (is_packet_reader_excluded(row)) {
        block_row(row, std::string(kPacketReaderReason));
      } else if (is_nonzero_amount(row.debit) && is_nonzero_amount(row.credit)) {
        block_row(row, std::string(kBothSidesReason));
      }
    }
  };
  // Each row is checked on its own: a large population's rows on several
  // threads side by side, each taking a chunk of rows at a time.
  const std::size_t count = walk.rows.size();
  if (count < kRowsCheckedBeside) {
    check(0, count);
    return;
  }
  core::run_in_chunks(count, kThreadsChecking, kRowsInChunk,
                      [&check](std::size_t, std::size_t from, std::size_t to) { check(from, to); });
}

// Kept postings numbered first..last on one side.
std::optional<Decimal> kept_sum(const std::vector<ClassifiedRow>& rows, std::uint32_t first, std::uint32_t last,
                                bool debit) {
  // No matching row gives zero, an unreadable amount is skipped, and only an overflow gives an
  // empty result. The fate is tested here because the caller hands over the whole population.
  Decimal total;
  for (const ClassifiedRow& row : rows) {
    if (row.fate != RowFate::keep) continue;
    const std::uint32_t n = row.identity.original_row_number;
    if (n < first || n > last) continue;
    auto value = import::parse_money(debit ? row.debit : row.credit);
    if (!value) continue;
    auto next = total.checked_add(*value);
    if (!next) return std::nullopt;
    total = *next;
  }
  return total;
}

// Tests each SUM part of a control formula against the kept rows. The first disagreement settles
// the note; if none is found the answer is still "not checked", since parts of another shape are
// passed over and agreement is not claimed.
std::string full_population_note(const ClassifiedRow& row, const std::vector<ClassifiedRow>& rows,
                                 const LayoutMapping& mapping) {
  auto debit = first_column_with(mapping.columns, AssignmentRole::debit);
  auto credit = first_column_with(mapping.columns, AssignmentRole::credit);
  const std::string debit_letters = debit ? column_letters(*debit) : std::string();
  const std::string credit_letters = credit ? column_letters(*credit) : std::string();
  // The caller must have made sure that the formula is present.
  std::string_view formula = *row.control_formula;
  while (true) {
    const std::size_t bar = formula.find(kControlSeparator);
    const std::string part = normalise_formula(formula.substr(0, bar));
    if (part.starts_with("SUM(") && part.ends_with(")")) {
      // Drops "SUM(" and the closing bracket: "SUM(E5:E20)" has 11 characters, so 6 are taken from
      // position 4, leaving "E5:E20".
      std::string_view range = std::string_view(part).substr(4, part.size() - 5);
      const std::size_t colon = range.find(':');
      if (colon != std::string_view::npos) {
        auto first = parse_cell_reference(range.substr(0, colon));
        auto last = parse_cell_reference(range.substr(colon + 1));
        // Only a range within one column can be compared with one side of the postings.
        if (first && last && first->letters == last->letters) {
          std::optional<bool> side;
          if (debit && first->letters == debit_letters) {
            side = true;
          } else if (credit && first->letters == credit_letters) {
            side = false;
          }
          if (side) {
            auto own = import::parse_money(*side ? row.debit : row.credit);
            // A range may be written backwards, as in E20:E5, so the ends are put in order first.
            auto sum = kept_sum(rows, std::min(first->row, last->row), std::max(first->row, last->row), *side);
            // An amount on the control row that cannot be read, or a sum that overflows, counts as
            // a mismatch.
            if (!own || !sum || !(*own == *sum)) return std::string(kCacheMismatchNote);
          }
        }
      }
    }
    // The last part has no separator after it, and it has already been handled by the time the
    // loop ends.
    if (bar == std::string_view::npos) break;
    formula = formula.substr(bar + kControlSeparator.size());
  }
  return std::string(kCacheNotCheckedNote);
}

// Notes only rows that have both a formula and a scope. It has to follow the blocking steps,
// because the full-population sums take in kept rows alone.
void note_report_controls(WalkResult& walk, const LayoutMapping& mapping) {
  for (ClassifiedRow& row : walk.rows) {
    if (!row.control_formula || !row.control_scope) continue;
    const std::string& scope = *row.control_scope;
    if (scope == kScopeDifference) {
      row.control_note = std::string(kDifferenceNote);
    } else if (scope == kScopeVisibleOnly) {
      row.control_note = std::string(kVisibleOnlyNote);
    } else if (scope == kScopeFullPopulation) {
      row.control_note = full_population_note(row, walk.rows, mapping);
    } else {
      row.control_note = std::string(kCacheNotCheckedNote);
    }
  }
}

// Turns the mapped sheet into a list of blocked account totals: rows down to the header become
// titles, the listed summary rows are read again from the source, and the others stay as they
// were. Requires the summary layout to be set.
void rewrite_summary_sheet(WalkResult& walk, const PostWalkInputs& in) {
  const SummaryTotalsLayout& layout = *in.summary_sheet;
  const std::set<std::uint32_t> summary_rows(layout.summary_rows.begin(), layout.summary_rows.end());
  const SourceSheet* sheet = in.source.find_sheet(in.mapping.sheet_name);
  for (ClassifiedRow& row : walk.rows) {
    if (row.identity.sheet_name != in.mapping.sheet_name) continue;
    const std::uint32_t n = row.identity.original_row_number;
    if (n <= layout.header_row) {
      row.fate = RowFate::discardTitle;
      // The row may have been blocked earlier, and a discarded title must not carry a leftover
      // reason.
      row.block_reason.reset();
      continue;
    }
    if (!summary_rows.contains(n)) continue;
    block_row(row, std::string(kSummaryTotalsStillNeeded));
    auto source_row = sheet ? row_by_number(*sheet, n) : std::nullopt;
    // A missing sheet, row or cell gives an empty text, so a short row cannot stop the rewrite.
    auto text_at = [&](std::size_t column) {
      if (!source_row) return std::string();
      auto cell = source_row->at(column);
      return cell ? std::string(trimmed(cell->text)) : std::string();
    };
    row.account_code = text_at(layout.account_code);
    row.account_name = text_at(layout.account_name);
    row.debit = text_at(layout.debit_total);
    row.credit = text_at(layout.credit_total);
    row.account_code_synthesised = false;
    // These values came from reading the row as a posting and would contradict the summary cells
    // just put in. Clearing the control fields also keeps the account notes from treating the row
    // as a printed control.
    row.date.reset();
    row.date_role.reset();
    row.reference.reset();
    row.description.reset();
    row.source_type.reset();
    row.identity.continuation_rows.clear();
    row.control_formula.reset();
    row.control_scope.reset();
    row.control_note.reset();
  }
}

// Proves the literal controls and writes the outcome on the rows concerned. Rows are found by
// their position in the vector, so the rows must not be reordered between the proof and the notes.
AccountControls note_account_controls(WalkResult& walk) {
  AccountControls controls = prove_account_controls(walk.rows);
  for (std::size_t i = 0; i < walk.rows.size(); ++i) {
    ClassifiedRow& row = walk.rows[i];
    // Rows with a formula got their note in note_report_controls, so only literal account totals
    // go on from here.
    if (row.control_formula || !row.control_scope || !row.control_scope->starts_with(kAccountSectionScopePrefix)) {
      continue;
    }
    auto check = controls.section_totals.find(i);
    if (check == controls.section_totals.end()) {
      // Both sides must agree: a credit difference alone is enough for a mismatch.
      row.control_note = std::string(kAccountTotalNotChecked);
    } else if (check->second.debit_difference.is_zero() && check->second.credit_difference.is_zero()) {
      row.control_note = std::string(kAccountTotalMatches);
    } else {
      // The difference is the control minus the postings, so a printed credit of 90.00 against
      // kept credits of 100.00 reads as minus 10.00.
      row.control_note = "Literal account total does not match the kept sides: debit difference " +
                         check->second.debit_difference.to_text() + "; credit difference " +
                         check->second.credit_difference.to_text() +
                         " (source control minus kept postings). Structural disposition is unchanged.";
    }
  }
  for (const auto& [code, pair] : controls.balance_pairs) {
    ClassifiedRow& opening = walk.rows[pair.opening];
    ClassifiedRow& closing = walk.rows[pair.closing];
    const std::string scope = "account opening at row " + std::to_string(opening.identity.original_row_number) +
                              " through closing at row " + std::to_string(closing.identity.original_row_number) +
                              " (all physical rows)";
    // Replaces any scope and note the two rows had. It comes after the loop above, which still has
    // to see the original scopes.
    opening.control_scope = scope;
    closing.control_scope = scope;
    opening.control_note = std::string(kOpeningRetainedNote);
    // An opening of 1000.00 with a movement of 150.00 and a closing of 1140.00 leaves a difference
    // of 10.00. An incomplete pair gets a suffix, so that a zero there is not read as full proof.
    closing.control_note = "Literal opening plus currently kept movement minus literal closing = " +
                           pair.difference.to_text() +
                           ". Figures retain source precision; formula-valued balance controls do not establish "
                           "this check." +
                           (pair.complete ? std::string() : std::string(kIncompleteSuffix));
  }
  return controls;
}

}  // namespace

PostWalkFindings check_population(WalkResult& walk, const PostWalkInputs& in) {
  PostWalkFindings out;
  settle_account_codes(walk);
  settle_names(walk, in);
  check_packet_reader(walk);
  note_report_controls(walk, in.mapping);
  for (const ClassifiedRow& row : walk.rows) {
    // One ambiguous date is enough to ask for the date order, and the break keeps the request from
    // being repeated for each such row.
    if (row.fate == RowFate::blocked && row.block_reason == kAmbiguousDateReason) {
      out.still_needed.emplace_back(kDateOrderStillNeeded);
      break;
    }
  }
  if (in.summary_sheet) {
    // Discards a date-order request made just above: the summary totals become the only thing
    // asked for, and the flag marks this list as a replacement.
    out.still_needed.assign(1, std::string(kSummaryTotalsStillNeeded));
    out.replaces_still_needed = true;
    rewrite_summary_sheet(walk, in);
  }
  // Runs after the last step that changes a fate or an amount, so the proofs describe the rows as
  // they are handed on.
  out.account_controls = note_account_controls(walk);
  for (const ClassifiedRow& row : walk.rows) {
    if (row.fate != RowFate::discardOpeningBalance && row.fate != RowFate::discardClosingBalance &&
        row.fate != RowFate::discardAuditTrailTotal) {
      continue;
    }
    // Evidence is gathered for opening, closing and account total rows alone, in row order. A row
    // that yields none is left out without an error.
    if (auto evidence = build_control_cell_evidence(in.source, in.mapping, row)) {
      out.control_cells.push_back(std::move(*evidence));
    }
  }
  return out;
}

}  // namespace ledvik::ledger_source
