#pragma once
// The lease import template: an xlsx workbook with the eight import
// headings (bold) over one example lease, built in memory on every call,
// answered as bytes or saved where the user chooses.
//
//   LEDVIK_TRY(std::string xlsx, build_lease_import_template());
//   auto answer = save_lease_import_template();   // the path, "null" when cancelled

#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::string_view lease_import_sheet_name = "Lease Import";
inline constexpr std::string_view lease_import_template_file_name = "Ledvik_Lease_Import_Template.xlsx";

// The file's bytes, or the failing step's message with the writer's text
// ("Cannot create worksheet: {e}", "Cannot write header: {e}", ...).
[[nodiscard]] Result<std::string> build_lease_import_template();

// The bytes as the command answers them (sent raw, never as a list of numbers).
[[nodiscard]] Result<std::string> generate_lease_import_template();

// Builds the template (its failure shows no dialog), asks for a place in
// the save dialog and writes the file there: the chosen path as JSON text,
// "null" when the dialog is cancelled (nothing written), "Invalid save
// path." for a choice that is no absolute path, or the write's text.
[[nodiscard]] Result<std::string> save_lease_import_template();

}  // namespace ledvik::lease
