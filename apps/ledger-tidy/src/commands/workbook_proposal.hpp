#pragma once
// One starting layout for a whole opened book: which sheet holds the ledger,
// which further sheets continue it, the CSV fallbacks for captions the
// per-sheet suggestion does not understand, and the layouts of legacy
// worksheets. Ambiguity gives the empty mapping, never an error.

#include <optional>
#include <string>

#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "services/source_services.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

[[nodiscard]] LayoutMapping propose_workbook_layout(const SourceServices& services, const OpenedSource& book,
                                                    const std::optional<std::string>& accounting_system);

// A suggestion with a date column, a debit or credit column and a header row.
[[nodiscard]] bool is_qualifying_suggestion(const LayoutMapping& mapping);

// Whether a continuation sheet with this shift carries the account in its
// leading cells: at least 8 counted rows, at least 5 counted rows per change.
[[nodiscard]] bool leading_is_account(const SourceSheet& sheet, std::uint32_t shift);

}  // namespace ledvik::ledger_tidy
