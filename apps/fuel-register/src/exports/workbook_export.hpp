#pragma once
// Saving a workbook the page built (the accountant evidence workbook, the
// company backup before a removal) where the user chooses: the bytes are
// checked as an xlsx package, a native save dialog proposes a cleaned name,
// and the file is created or truncated, written whole and flushed to disk.
//
//   LEDVIK_TRY(std::optional<std::string> saved, export_evidence_workbook(bytes, "Report.XLSX"));
//   if (!saved) ...  // the user cancelled
//
// The file is written in one pass at the chosen path; a write that fails
// part-way leaves what was written.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::fuel_register {

inline constexpr std::uint64_t max_workbook_bytes = 104'857'600;  // 100 MiB
inline constexpr std::string_view default_workbook_stem = "Ledvik_Diesel_Evidence";
inline constexpr std::size_t max_workbook_stem_bytes = 200;

// "Workbook export produced no data.", "Workbook export exceeds the 100 MB
// local safety limit." or "Workbook export is not a valid XLSX package."
// unless the bytes are 1 to 100 MiB starting with the zip local-file header.
[[nodiscard]] Result<void> check_workbook_bytes(std::string_view bytes);

// The name the save dialog proposes: the suggested name cleaned as the
// weekly-sheet saves clean theirs (a final ".xlsx" or ".XLSX" dropped, an
// empty result "Ledvik_Diesel_Evidence"), cut to at most 200 bytes at a
// character boundary and trimmed, with ".xlsx" appended.
[[nodiscard]] std::string workbook_file_name(std::string_view suggested_name);

// The saved path, nullopt when the user cancelled the dialog, or the refusal.
[[nodiscard]] Result<std::optional<std::string>> export_evidence_workbook(std::span<const std::uint8_t> bytes,
                                                                          std::string_view suggested_name);

}  // namespace ledvik::fuel_register
