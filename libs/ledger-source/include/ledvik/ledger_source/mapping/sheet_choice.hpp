#pragma once
// What the population reading settles about a source as a whole before any
// row is classified: which sheet holds the headed postings, in which order
// text dates are read when the user left it to the source, and whether the
// headerless continuation sheets the user included join the headed sheet as
// one population.
//
// The sheet-choice text and the continuation check ask the layout suggestion
// whether another sheet has a posting header of its own; the suggestion is
// passed in, so that the suggestion's own trial reading can run without it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"

namespace ledvik::ledger_source {

// The layout the suggestion proposes for one sheet of the source, without a hint.
using SheetSuggester = std::function<LayoutMapping(const OpenedSource&, const SourceSheet&)>;

// Nothing when the order stays undecided.
[[nodiscard]] std::optional<DateOrder> infer_source_date_order(const OpenedSource& source,
                                                               const LayoutMapping& mapping);

// The still-needed text that asks the user to choose the sheet.
[[nodiscard]] std::string describe_sheet_choice(const OpenedSource& source, const SheetSuggester& suggest);

// Nothing, or the first refusal of the included sheets.
[[nodiscard]] std::optional<std::string> check_continuation_sheets(const OpenedSource& source,
                                                                   const SourceSheet& headed,
                                                                   const LayoutMapping& mapping,
                                                                   const SheetSuggester& suggest);

// True when a suggested layout has a posting header: a date column and a
// debit or credit column under a header row.
[[nodiscard]] bool has_posting_header(const LayoutMapping& suggestion) noexcept;

// One sheet of the walk.
struct WalkPart {
  const SourceSheet* sheet = nullptr;  // as the workbook holds it
  std::uint32_t column_shift = 0;
  std::uint32_t header_row = 0;
  bool leading_is_account = false;
  bool headed = false;
};

struct WalkParts {
  std::vector<WalkPart> parts;
  std::vector<std::string> still_needed;  // included sheets the workbook lacks
};

[[nodiscard]] WalkParts build_parts(const OpenedSource& source, const SourceSheet& headed,
                                    const LayoutMapping& mapping);

// A continuation sheet lined up under the headed sheet's columns: each row
// keeps its number and its cells from the shift on.
[[nodiscard]] SourceSheet line_up_continuation_sheet(const SourceSheet& sheet, std::uint32_t shift);

// The first non-blank cell before the shift, trimmed, when the part's leading
// cells name the account.
[[nodiscard]] std::optional<std::string> leading_account_text(const RowView& row, std::uint32_t shift);

}  // namespace ledvik::ledger_source
