/*
 * Proposes one layout for a whole opened source, choosing between three paths. A legacy or
 * inspection-only source takes its layout from an alignment proof or a default, a source with at
 * most one filled sheet gets that sheet's suggestion with a CSV fallback, and a source with
 * several filled sheets needs one main sheet that the others continue. The work on a single sheet
 * goes through the functions in SourceLayoutSteps, which library_layout_steps fills with the
 * library's own, so a caller can replace a step. When several sheets cannot be joined without
 * doubt, the result is an empty layout and not a partial one.
 */
#include "ledvik/ledger_source/suggest/source_layout.hpp"

#include <limits>
#include <utility>

#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "ledvik/ledger_source/mapping/continuation_repeat.hpp"
#include "ledvik/ledger_source/mapping/population_utilities.hpp"
#include "ledvik/ledger_source/suggest/layout_suggestion.hpp"

namespace ledvik::ledger_source {

namespace {

// Folds only A to Z, independent of the locale; other bytes must match exactly.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Relies on row numbers ascending: the search stops at the first number above 1. A sheet whose
// first stored row is row 3 therefore gives no value, even though it has rows.
std::optional<RowView> row_numbered_one(const SourceSheet& sheet) {
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    if (row.number() == 1) return row;
    if (row.number() > 1) break;
  }
  return std::nullopt;
}

// Handles two amount forms that have no debit and credit columns: one signed column, or an Amount
// column beside a D/C column. Each caption must occur exactly once, as a duplicate leaves open
// which column is meant. With two Amount columns and one D/C, for example, there is no result. A
// single signed column wins when both forms are present.
std::optional<LayoutMapping> csv_fallback(const SourceLayoutSteps& steps, const SourceSheet& sheet) {
  std::optional<RowView> header = row_numbered_one(sheet);
  if (!header) return std::nullopt;
  std::vector<std::size_t> signed_cells, amount_cells, side_cells;
  for (std::size_t c = 0; c < header->size(); ++c) {
    std::string_view text = (*header)[c].text;
    // This caption is compared in any letter case but with its surrounding spaces, while Amount
    // and D/C below are trimmed and must match in case.
    if (ascii_equal_ignoring_case(text, "Net Amount (debit positive)")) signed_cells.push_back(c);
    std::string_view t = trimmed(text);
    if (t == "Amount") amount_cells.push_back(c);
    if (t == "D/C") side_cells.push_back(c);
  }
  std::vector<ColumnAssignment> columns = steps.header_row_roles(*header);
  // Changes only columns that header_row_roles has already listed; it adds none.
  auto set_role = [&columns](std::size_t at, AssignmentRole role) {
    for (ColumnAssignment& a : columns) {
      if (a.column == at) a.role = role;
    }
  };
  if (signed_cells.size() == 1) {
    set_role(signed_cells[0], AssignmentRole::signedAmount);
  } else if (amount_cells.size() == 1 && side_cells.size() == 1) {
    set_role(amount_cells[0], AssignmentRole::amountMagnitude);
    set_role(side_cells[0], AssignmentRole::sideIndicator);
  } else {
    return std::nullopt;
  }
  LayoutMapping mapping = empty_layout(sheet.name());
  mapping.columns = std::move(columns);
  // Comes after the columns are in place, because the step is handed the mapping and may read the
  // roles from it.
  mapping.amount_basis = steps.suggest_amount_basis(sheet, mapping);
  return mapping;
}

}  // namespace

SourceLayoutSteps library_layout_steps(std::optional<std::string> hint) {
  SourceLayoutSteps steps;
  // The closure owns the hint text and makes a fresh view of it on each call, so the caller's
  // string need not outlive the steps.
  steps.suggest_sheet = [hint = std::move(hint)](const OpenedSource& source, const SourceSheet& sheet) {
    std::optional<std::string_view> steer;
    if (hint) steer = *hint;
    return suggest_layout(source, sheet, steer);
  };
  steps.header_row_roles = [](const RowView& row) { return assign_header_roles(row); };
  steps.suggest_amount_basis = [](const SourceSheet& sheet, const LayoutMapping& mapping) {
    return suggest_amount_basis(sheet, mapping);
  };
  steps.continuation_column_shift = continuation_column_shift;
  steps.legacy_proof = [](const OpenedSource& source) -> std::optional<core::AlignmentProof> {
    if (!source.legacy_inspection) return std::nullopt;
    return source.legacy_inspection->proof;
  };
  steps.legacy_proof_mapping = [](const core::AlignmentProof& proof) { return mapping_from_alignment_proof(proof); };
  return steps;
}

// Signed or magnitude amounts do not count here, which is why a CSV with only such columns goes on
// to csv_fallback.
bool is_qualifying_suggestion(const LayoutMapping& mapping) {
  return has_role(mapping.columns, AssignmentRole::date) &&
         (has_role(mapping.columns, AssignmentRole::debit) || has_role(mapping.columns, AssignmentRole::credit)) &&
         mapping.header_row != 0;
}

// Tells whether the extra columns left of the shifted layout hold an account that stays the same
// over runs of rows. It samples up to 80 non-blank rows, takes the first filled cell among the
// first `shift` columns and counts how often that value changes, the first value included. The
// rows must number at least five times the changes: 40 rows with 8 changes pass (40 >= 40), with 9
// they fail (40 < 45). Fewer than 8 rows are too few to judge.
bool leading_is_account(const SourceSheet& sheet, std::uint32_t shift) {
  if (shift == 0) return false;
  std::uint64_t counted = 0;
  std::uint64_t changes = 0;
  std::string previous;
  for (std::size_t r = 0; r < sheet.row_count() && counted < 80; ++r) {
    RowView row = sheet.row(r);
    bool any = false;
    for (std::size_t c = 0; c < row.size() && !any; ++c) any = !trimmed(row[c].text).empty();
    if (!any) continue;
    ++counted;
    std::string leading;
    for (std::size_t c = 0; c < row.size() && c < shift; ++c) {
      std::string_view t = trimmed(row[c].text);
      if (!t.empty()) {
        leading = std::string(t);
        break;
      }
    }
    if (leading != previous) ++changes;
    previous = std::move(leading);
  }
  if (counted < 8) return false;
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t needed = changes > max / 5 ? max : changes * 5;
  return counted >= needed;
}

bool sheet_has_content(const SourceSheet& sheet) {
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!trimmed(row[c].text).empty()) return true;
    }
  }
  return false;
}

// Finding a shift is not enough. A sheet that repeats the dated amounts of the main one is
// refused, since including it would count the same postings twice.
std::optional<std::uint32_t> continuation_column_shift(const SourceSheet& main, const LayoutMapping& main_mapping,
                                                       const SourceSheet& other) {
  std::optional<std::uint32_t> shift = first_dated_amount_shift(main, main_mapping, other);
  if (!shift) return std::nullopt;
  if (repeats_dated_amounts(main, main_mapping, other) == RepeatAnswer::repeated) return std::nullopt;
  return shift;
}

LayoutMapping suggest_source_layout(const OpenedSource& source, const SourceLayoutSteps& steps) {
  if (source.legacy_inspection || source.inspection_only) {
    std::optional<core::AlignmentProof> proof = steps.legacy_proof(source);
    if (proof) return steps.legacy_proof_mapping(*proof);
    // Stands in when there are no sheets, and is static so that the reference passed on stays
    // valid.
    static const SourceSheet no_sheet;
    return legacy_default_layout(source.sheets.empty() ? no_sheet : source.sheets.front(), true);
  }
  std::vector<const SourceSheet*> content;
  for (const SourceSheet& sheet : source.sheets) {
    if (sheet_has_content(sheet)) content.push_back(&sheet);
  }
  if (content.size() < 2) {
    if (source.sheets.empty()) return empty_layout("");
    // With no filled sheet at all, the first sheet is still put through the suggestion, so the
    // caller gets a layout for it.
    const SourceSheet& main = content.empty() ? source.sheets.front() : *content.front();
    LayoutMapping suggestion = steps.suggest_sheet(source, main);
    if (is_qualifying_suggestion(suggestion)) return suggestion;
    // Tried only after the ordinary suggestion fell short; if it finds nothing either, that
    // suggestion is returned as it is.
    if (has_csv_extension(source.file_name)) {
      if (auto fallback = csv_fallback(steps, main)) return *fallback;
    }
    return suggestion;
  }
  const SourceSheet* main = nullptr;
  LayoutMapping main_suggestion;
  std::size_t qualifying = 0;
  for (const SourceSheet* sheet : content) {
    LayoutMapping suggestion = steps.suggest_sheet(source, *sheet);
    if (is_qualifying_suggestion(suggestion)) {
      ++qualifying;
      main = sheet;
      main_suggestion = std::move(suggestion);
    }
  }
  // With none qualifying there is no main sheet, and with two or more the choice would be a guess.
  // Past this line `main` is set and main_suggestion belongs to it.
  if (qualifying != 1) return empty_layout("");
  std::vector<IncludedSheet> included;
  for (const SourceSheet* sheet : content) {
    if (sheet->name() == main->name()) continue;
    std::optional<std::uint32_t> shift = steps.continuation_column_shift(*main, main_suggestion, *sheet);
    // One filled sheet that cannot be placed gives up the whole proposal, so that its rows are not
    // left out silently.
    if (!shift) return empty_layout("");
    included.push_back({sheet->name(), *shift, leading_is_account(*sheet, *shift)});
  }
  main_suggestion.included_sheets = std::move(included);
  return main_suggestion;
}

// The steps carry no hint and are built once, on the first call.
LayoutMapping suggest_source_layout(const OpenedSource& source) {
  static const SourceLayoutSteps steps = library_layout_steps();
  return suggest_source_layout(source, steps);
}

}  // namespace ledvik::ledger_source
