#pragma once
// One starting layout for a whole opened source, as the ledger tidy proposes
// it when the source is opened: which sheet holds the ledger, which further
// sheets continue it, the CSV fallbacks for captions the per-sheet
// suggestion does not understand, and the layouts of legacy worksheets.
// Ambiguity gives the empty mapping, never an error.
//
//   LayoutMapping layout = suggest_source_layout(source);   // no accounting-system hint
//
// The steps it takes are a table, so that a program can steer or stand in
// for one of them; `library_layout_steps` is the table of this library.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/ledger_source/mapping/amount_basis.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"

namespace ledvik::ledger_source {

struct SourceLayoutSteps {
  // The layout suggested for one sheet of the source.
  std::function<LayoutMapping(const OpenedSource& source, const SourceSheet& sheet)> suggest_sheet;
  // One assignment per cell of a header row, "ignore" where no caption is known.
  std::function<std::vector<ColumnAssignment>(const RowView& row)> header_row_roles;
  std::function<std::optional<AmountBasisChoice>(const SourceSheet& sheet, const LayoutMapping& mapping)>
      suggest_amount_basis;
  // The column shift of a continuation sheet, or nothing when it is refused.
  std::function<std::optional<std::uint32_t>(const SourceSheet& main, const LayoutMapping& main_mapping,
                                             const SourceSheet& other)>
      continuation_column_shift;
  // The alignment proof of a legacy worksheet, when it held.
  std::function<std::optional<core::AlignmentProof>(const OpenedSource& source)> legacy_proof;
  std::function<LayoutMapping(const core::AlignmentProof& proof)> legacy_proof_mapping;
};

// This library's steps; `hint` steers the per-sheet suggestion (the
// engagement's accounting system, none when blank).
[[nodiscard]] SourceLayoutSteps library_layout_steps(std::optional<std::string> hint = std::nullopt);

[[nodiscard]] LayoutMapping suggest_source_layout(const OpenedSource& source, const SourceLayoutSteps& steps);
// With this library's steps and no hint.
[[nodiscard]] LayoutMapping suggest_source_layout(const OpenedSource& source);

// A suggestion with a date column, a debit or credit column and a header row.
[[nodiscard]] bool is_qualifying_suggestion(const LayoutMapping& mapping);

// Whether a continuation sheet with this shift carries the account in its
// leading cells: at least 8 counted rows, at least 5 counted rows per change.
[[nodiscard]] bool leading_is_account(const SourceSheet& sheet, std::uint32_t shift);

// A sheet has content when some cell's text is not blank.
[[nodiscard]] bool sheet_has_content(const SourceSheet& sheet);

// A continuation sheet is taken at the first column shift where it reads as
// dated amounts under the main sheet's layout, unless it repeats them.
[[nodiscard]] std::optional<std::uint32_t> continuation_column_shift(const SourceSheet& main,
                                                                   const LayoutMapping& main_mapping,
                                                                   const SourceSheet& other);

}  // namespace ledvik::ledger_source
