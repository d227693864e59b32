#pragma once
// Saving the tax computation workbook the page built.
//
//   LEDVIK_TRY(std::optional<fs::path> saved, export_tax_workbook(bytes, "Acme_TaxWorkbook_2026.xlsx"));
//
// Empty bytes are refused before any dialog; the page's name is cleaned
// (falling back to "Tax Computation"), the save dialog asks where, and the
// bytes replace the chosen file whole, so a failed write leaves an earlier
// file there as it was. The saved path, or nothing when the user cancelled.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::tax_return_builder {

inline constexpr std::string_view export_no_data = "Export produced no data.";
inline constexpr std::string_view export_invalid_path = "Invalid save path.";
inline constexpr std::string_view export_fallback_name = "Tax Computation";
inline constexpr std::string_view export_dialog_title = "Export tax computation to Excel";

[[nodiscard]] Result<std::optional<std::filesystem::path>, std::string> export_tax_workbook(
    std::span<const std::uint8_t> bytes, std::string_view suggested_name);

}  // namespace ledvik::tax_return_builder
