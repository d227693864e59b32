#pragma once
// The one writer of the workbooks and PDFs the papers export (balance papers,
// file papers, GL analyser traces, disclosure checklist): the chosen file
// must keep the requested extension and the bytes must be of that format
// before anything is written, and the file is replaced whole or not at all.
//
//   LEDVIK_TRY_VOID(write_balance_export(chosen_path, "xlsx", bytes));

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/desktop/open_with_desktop.hpp"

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

// ---- The export commands -------------------------------------------------------
//
// `balance_export` and `trade_export` are one command with two settings: the
// page names the file ("<stem>.xlsx" or "<stem>.pdf", lower case) and hands
// over its bytes; the user chooses the place in the save dialog; the bytes
// are written there through write_balance_export.
//
//   LEDVIK_TRY(std::optional<fs::path> written, export_working_paper(trade_export_settings, name, bytes));
//   if (!written) ...   // the user cancelled; nothing was written

struct ExportSettings {
  std::uint64_t size_limit = 0;   // checked before the dialog opens
  std::string_view default_stem;  // for a name that leaves no stem
};

inline constexpr ExportSettings balance_export_settings{67'108'864, "balance-working-paper"};
inline constexpr ExportSettings trade_export_settings{export_size_limit, "trade-working-paper"};

inline constexpr std::string_view export_format_unsupported_message = "Unsupported export format.";
inline constexpr std::string_view export_local_file_message = "Choose a local file.";
inline constexpr std::string_view export_worker_failed_message = "Export worker failed.";
inline constexpr std::string_view export_filter_name = "Working paper";
inline constexpr std::size_t export_stem_characters = 150;

// The file's format and the name the dialog proposes.
struct ExportName {
  std::string format;  // "xlsx" or "pdf"
  std::string file_name;
};

// The format from the name's exact ending, and the stem made safe: control
// characters (U+0000 to U+001F, U+007F to U+009F) and each of / \ : * ? " < > |
// become "_", at most 150 characters kept, surrounding white space removed,
// the default stem when nothing is left.
[[nodiscard]] Result<ExportName> export_file_name(std::string_view name, std::string_view default_stem);

// The whole export: the size and name checked, the save dialog shown (one
// filter "Working paper" of the format), the chosen local file written on
// the blocking pool. None when the user cancels.
[[nodiscard]] Result<std::optional<std::filesystem::path>> export_working_paper(const ExportSettings& settings,
                                                                                std::string_view name,
                                                                                std::span<const std::uint8_t> bytes);

inline constexpr std::string_view exported_file_missing_message = "The exported file is not there.";
inline constexpr std::string_view folder_not_opened_message = "The folder could not be opened.";

// Opens the folder that holds an exported file with the desktop's handler,
// without waiting for it: refused unless `file` is an existing regular file.
[[nodiscard]] Result<void> reveal_exported_file(const std::filesystem::path& file,
                                                const platform::DesktopHandler& handler = {});

}  // namespace ledvik::workpapers
