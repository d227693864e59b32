#pragma once
// Reading the open source under a layout: the quick preview of the first
// postings, the full reading that the review and the export rely on, and the
// pages of blocked or excluded source rows behind that reading.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_context.hpp"
#include "records/command_records.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

enum class ReviewKind { blocked, excluded };

// The rows a preview reads: every sheet copied, only the mapped sheet with
// rows (its first 80, the header row kept and widened to the sheet's widest
// row), CSV provenance of the kept rows.
[[nodiscard]] OpenedSource preview_copy(const OpenedSource& book, const LayoutMapping& mapping);

// The review entries of one page: at most 40 from `offset` (lowered to the total).
[[nodiscard]] SourceRowPage review_page(const SourceSheet* sheet, const std::vector<ClassifiedRow>& rows,
                                        ReviewKind kind, std::uint64_t offset);

// ---- Commands ------------------------------------------------------------------------

[[nodiscard]] Result<LayoutReading, CommandError> preview_layout(CommandContext& context, const std::string& path,
                                                                 const LayoutMapping& mapping);
[[nodiscard]] Result<LayoutReading, CommandError> apply_layout(CommandContext& context, const std::string& path,
                                                               const LayoutMapping& mapping,
                                                               const std::vector<FateOverride>& overrides,
                                                               const std::optional<std::string>& source_digest);
[[nodiscard]] Result<SourceRowPage, CommandError> review_source_rows(
    CommandContext& context, const std::string& path, const LayoutMapping& mapping,
    const std::vector<FateOverride>& overrides, const std::optional<std::string>& source_digest, ReviewKind kind,
    std::uint64_t offset);

}  // namespace ledvik::ledger_tidy
