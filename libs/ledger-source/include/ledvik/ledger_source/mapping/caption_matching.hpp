#pragma once
// Comparing column captions that vary in case, punctuation and spacing
// (G/L Account No., Doc. Date, Debit Amount (LCY)).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

// Lower-cased, "(if avail)" removed, only ASCII letters, digits, spaces and
// "/" kept, words joined by single spaces: "G/L Account No." -> "g/l account no".
[[nodiscard]] std::string normalise_caption(std::string_view text);

[[nodiscard]] bool caption_matches(std::string_view cell_text, std::span<const std::string_view> captions);
// The caption matches, or both texts read as the same amount word.
[[nodiscard]] bool heading_matches(std::string_view cell_text, std::string_view caption);

// The first of the first 15 rows with a cell for a caption of A and a cell
// for a caption of B (possibly the same cell); its index in the sheet.
[[nodiscard]] std::optional<std::size_t> find_header_row(const SourceSheet& sheet,
                                                         std::span<const std::string_view> a,
                                                         std::span<const std::string_view> b);

// The one cell of the row that matches; none when no cell or several do.
[[nodiscard]] std::optional<std::size_t> unique_column(const RowView& row, std::span<const std::string_view> captions);
[[nodiscard]] std::optional<std::size_t> first_matching_column(const RowView& row,
                                                               std::span<const std::string_view> captions);

}  // namespace ledvik::ledger_source
