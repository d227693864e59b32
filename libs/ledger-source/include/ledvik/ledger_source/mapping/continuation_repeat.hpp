#pragma once
// Whether a headerless continuation sheet repeats dated amounts that the
// headed sheet already holds (a copy, a filtered view, a second report over
// the same postings), tried at column shifts 0 to 3, so that no posting is
// counted twice.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

enum class RepeatAnswer : std::uint8_t { repeated, notRepeated, notApplicable };

[[nodiscard]] RepeatAnswer repeats_dated_amounts(const SourceSheet& headed, const LayoutMapping& mapping,
                                                 const SourceSheet& continuation);

// The first column shift, 0 to 3, at which the continuation sheet looks like
// dated amounts under the headed sheet's mapping; nothing when none does or
// when the mapping has no date, debit or credit column or no header row.
[[nodiscard]] std::optional<std::uint32_t> first_dated_amount_shift(const SourceSheet& headed,
                                                                    const LayoutMapping& mapping,
                                                                    const SourceSheet& continuation);

// The date part (day number or trimmed text) and "|" + each amount cell's
// trimmed text; nothing when the date is blank or no amount cell reads as one.
[[nodiscard]] std::optional<std::string> dated_amount_key(const RowView& row, std::uint32_t date_column,
                                                          std::span<const std::uint32_t> amount_columns,
                                                          std::uint32_t shift);

}  // namespace ledvik::ledger_source
