#pragma once
// Postings whose narrative runs over several physical rows: a description
// ending "[continued]" followed by rows that begin "additional source
// narrative:", or a description that simply wraps onto the next row with
// every other cell blank. These tests tell the row walk and the layout
// suggestion which rows are continuations and which postings may own them.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

// Lower-cased account names, sorted, without duplicates.
using KnownAccountNames = std::vector<std::string>;

struct NarrativeContinuations {
  std::set<std::uint32_t> rows;                    // continuation rows found
  std::map<std::uint32_t, std::uint32_t> owners;   // continuation row -> posting row
};

[[nodiscard]] NarrativeContinuations find_narrative_continuations(const SourceSheet& sheet,
                                                                  const LayoutMapping& mapping);
[[nodiscard]] KnownAccountNames collect_known_account_names(const SourceSheet& sheet,
                                                            const std::vector<ColumnAssignment>& columns,
                                                            std::uint32_t shift, std::uint32_t header_row);
// `cells_from` skips the leading cells of a lined-up continuation-sheet row.
[[nodiscard]] bool is_continuation_candidate(const RowView& row, const std::vector<ColumnAssignment>& columns,
                                             const KnownAccountNames& names, std::size_t cells_from = 0);
[[nodiscard]] bool can_own_continuation(const ClassifiedRow& row);

}  // namespace ledvik::ledger_source
