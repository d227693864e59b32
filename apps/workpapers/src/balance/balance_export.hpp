#pragma once
// The one writer of the workbooks and PDFs the papers export (balance papers,
// file papers, GL analyser traces, disclosure checklist): the chosen file
// must keep the requested extension and the bytes must be of that format
// before anything is written, and the file is replaced whole or not at all.
//
//   LEDVIK_TRY_VOID(write_balance_export(chosen_path, "xlsx", bytes));

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

inline constexpr std::uint64_t export_size_limit = 536'870'912;  // 512 MiB

inline constexpr std::string_view export_too_large_message = "Export exceeds the size limit.";
inline constexpr std::string_view export_extension_message =
    "The export filename must keep its PDF or XLSX extension.";
inline constexpr std::string_view export_format_message = "The export bytes do not match the requested format.";

// `format`: "pdf" or "xlsx" (another format is written without a content
// check). The extension of the target's file name, ASCII-lower-cased, must
// equal it; "xlsx" bytes begin with the zip signature, "pdf" bytes with
// "%PDF-". On failure the target is as it was.
[[nodiscard]] Result<void> write_balance_export(const std::filesystem::path& target, std::string_view format,
                                                std::string_view bytes);

}  // namespace ledvik::workpapers
