#pragma once
// The page's two files written where the user chooses: the Excel working
// paper and the backup document. Each asks with the native save dialog from
// the command's task (null when the user cancels) and may write anywhere
// the user can; neither takes a lock.
//
// The workbook must open as one before the dialog shows, and is written in
// one step on the blocking pool (files::write_file_atomic), so a failed
// write leaves an earlier file at the chosen path whole. The backup's text
// is read strictly (a repeated key is refused like text that is not JSON)
// after the dialog and before the chosen file is touched; the file it
// replaces is kept beside it as `<name>.bak` when it reads as JSON, else
// moved to `<name>.corrupt`. The backup is written from its value: keys in
// ascending byte order, two spaces of indentation.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "storage/store_errors.hpp"

namespace ledvik::records_review {

inline constexpr std::string_view default_export_name = "Records Review WP.xlsx";
inline constexpr std::string_view default_backup_name = "working-paper.records-review.json";

// EXPORT_XLSX_FAILED: not a workbook, a chosen place that is not an xlsx
// file path, or a write that failed.
[[nodiscard]] CommandError export_xlsx_failed();
// BACKUP_WRITE_FAILED: a chosen place that is not a file path, text that is
// not JSON, an earlier file that could not be kept, or a write that failed.
[[nodiscard]] CommandError backup_write_failed();

// The name the export's dialog proposes: the suggestion made safe (or the
// default), ending in `.xlsx` in any letter case.
[[nodiscard]] std::string proposed_export_name(std::string_view suggested_name);

// The written path, or nothing when the user cancels.
[[nodiscard]] Result<std::optional<std::string>, CommandError> export_records_review_paper(
    std::span<const std::uint8_t> bytes, std::string_view suggested_name);
[[nodiscard]] Result<std::optional<std::string>, CommandError> backup_working_paper(std::string_view json_text,
                                                                                    std::string_view suggested_name);

}  // namespace ledvik::records_review
