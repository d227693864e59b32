#pragma once
// Saving the files the page builds for people where the user chooses: the
// accountant evidence workbook and the JSON backup of the claim document.
//
//   LEDVIK_TRY(std::optional<std::string> saved, export_evidence_workbook(bytes, "Ledvik_Diesel_Evidence_X"));
//   if (!saved) return std::string("null");  // the user cancelled
//
// Both ask through the native save dialog, make the chosen file's folder
// and replace the file whole through a temporary file beside it, so a
// failed write leaves an earlier file at that path as it was.
//
// The page sends a file as the named arguments `bytes` and `suggestedName`,
// `bytes` as raw bytes beside the name (the file as it is rather than a list
// of numbers four times its size) or as a list of numbers; or as raw bytes
// in one export frame:
//
//   offset 0   "LFX1"
//   offset 4   the suggested name's length N, unsigned 32-bit little-endian
//   offset 8   the suggested name (N bytes of UTF-8), then the file's bytes
//              to the end of the frame

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::fuel_register {

inline constexpr std::uint64_t workbook_export_limit_bytes = std::uint64_t{100} * 1024 * 1024;
inline constexpr std::string_view default_workbook_stem = "Ledvik_Diesel_Evidence";
inline constexpr std::string_view default_backup_stem = "fuel-register-backup";
inline constexpr std::size_t workbook_stem_limit_bytes = 200;

// The workbook name the save dialog proposes: the suggested name cleaned
// (`sanitise_file_stem`), an ending ".xlsx" or ".XLSX" dropped, an empty
// result "Ledvik_Diesel_Evidence", cut to 200 bytes at a character, trimmed,
// with ".xlsx" appended.
[[nodiscard]] std::string evidence_workbook_file_name(std::string_view suggested_name);
// The backup name the save dialog proposes: the same cleaning with ".json",
// "fuel-register-backup" when nothing is left.
[[nodiscard]] std::string json_backup_file_name(std::string_view suggested_name);

inline constexpr std::string_view export_frame_magic = "LFX1";
inline constexpr std::size_t export_frame_header_size = 8;

struct ExportFrame {
  std::string_view suggested_name;
  std::span<const std::uint8_t> bytes;  // may be empty; the commands check it
};

// The frame's name and file, borrowing from `frame`; or why it is no export
// frame (the command wraps the reason as its refusal of `bytes`).
[[nodiscard]] Result<ExportFrame> decode_export_frame(std::span<const std::uint8_t> frame);

// The workbook bytes' checks, made before the dialog and again before the
// write: empty, over the 100 MiB limit, or not a zip package.
[[nodiscard]] Result<void> check_evidence_workbook_bytes(std::span<const std::uint8_t> bytes);

// Asks where to save the workbook and writes it there; the path, or nothing
// when the user cancelled.
[[nodiscard]] Result<std::optional<std::string>> export_evidence_workbook(std::span<const std::uint8_t> bytes,
                                                                          std::string_view suggested_name);
// Asks where to save the backup and writes it there; the path, or nothing
// when the user cancelled.
[[nodiscard]] Result<std::optional<std::string>> export_json_backup(std::span<const std::uint8_t> bytes,
                                                                    std::string_view suggested_name);

}  // namespace ledvik::fuel_register
