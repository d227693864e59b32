#pragma once
// The proposed layout of one sheet of an opened general-ledger source: which
// row holds the captions, what each column is for, where the account sits,
// the date order, whether postings wrap, the amount basis and, for some
// report shapes, the client name and year end of the title lines. Shape
// recognisers are tried in a fixed order, then the data refines the result.
// A suggestion never fails, reads only fixed row budgets and changes no value.
//
//   LayoutMapping proposed = suggest_layout(source, source.sheets[0], "xero");

#include <optional>
#include <string_view>
#include <vector>

#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/sheet_choice.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"

namespace ledvik::ledger_source {

// `hint` is the engagement's accounting system, trimmed (none when blank).
[[nodiscard]] LayoutMapping suggest_layout(const OpenedSource& source, const SourceSheet& sheet,
                                           std::optional<std::string_view> hint);

// The suggestion as the population reading asks for it: no hint, and its own
// trial reading asks no further suggestion.
[[nodiscard]] SheetSuggester hintless_suggester();

// One role per cell of the header row, in column order.
[[nodiscard]] std::vector<ColumnAssignment> assign_header_roles(const RowView& header);

// 1 to 16 bytes of ASCII letters, digits, "/" and "-" with at least two digits.
[[nodiscard]] bool looks_like_account_code(std::string_view text);

[[nodiscard]] LayoutMapping empty_layout(std::string_view sheet_name);

}  // namespace ledvik::ledger_source
