#pragma once
// Opening a source into the workbook cache, forgetting it, and cutting
// windows of its rows.
//
// An opening reads the file (at most 52,428,800 bytes; a path with ".." is
// refused), opens it as a workbook, a CSV file or a raw legacy worksheet,
// proposes a layout for the whole book and one for every sheet, cuts the
// first window around the proposed header row and keeps the book. Only the
// opening that began last may store its book; an earlier one answers
// REVIEW_CHANGED.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_context.hpp"
#include "records/command_records.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

// Reads and opens the file; on the blocking pool.
[[nodiscard]] Result<OpenSourceEntry, CommandError> reopen_source(const SourceServices& services,
                                                                  const std::string& path);

// `accountingSystem` of the launch client's engagement.json, trimmed, or nothing.
[[nodiscard]] std::optional<std::string> read_launch_accounting_system(const ShellFolders& folders);

// The reply for an entry (without its digest), as the opening assembles it.
[[nodiscard]] Result<OpenedWorkbook, CommandError> describe_opened_source(
    const SourceServices& services, const OpenSourceEntry& entry,
    const std::optional<std::string>& accounting_system);

// At most 20 rows of the first sheet named `name`, from the first row
// numbered at least the anchor (raised to the first row, lowered to the last
// row less 19); nothing when no sheet has that name.
[[nodiscard]] std::optional<SheetPreview> source_window(const std::vector<SourceSheet>& sheets,
                                                       std::string_view name, std::uint32_t anchor);

// ---- Commands ------------------------------------------------------------------------

void clear_workbook(BookCache& cache);
[[nodiscard]] Result<OpenedWorkbook, CommandError> open_source_workbook(CommandContext& context,
                                                                        const std::string& path);
// Nothing when the dialog is cancelled.
[[nodiscard]] Result<std::optional<OpenedWorkbook>, CommandError> pick_source_workbook(CommandContext& context);
[[nodiscard]] Result<SourceWindow, CommandError> preview_source_window(CommandContext& context,
                                                                       const std::string& path,
                                                                       const std::string& source_digest,
                                                                       const std::string& sheet_name,
                                                                       std::uint32_t anchor);

}  // namespace ledvik::ledger_tidy
