#pragma once
// One starting layout for a whole opened book: the source layout of the
// ledger-source library (suggest_source_layout), taken through the program's
// source services and steered by the engagement's accounting system.

#include <optional>
#include <string>

#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "ledvik/ledger_source/suggest/source_layout.hpp"
#include "services/source_services.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

[[nodiscard]] LayoutMapping propose_workbook_layout(const SourceServices& services, const OpenedSource& book,
                                                    const std::optional<std::string>& accounting_system);

}  // namespace ledvik::ledger_tidy
