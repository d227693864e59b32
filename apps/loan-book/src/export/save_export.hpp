#pragma once
// Saving a generated report where the user chooses, and opening the two
// published rate pages.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/desktop/open_with_desktop.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "rates/rate_sources.hpp"

namespace ledvik::loan_book {

// One of the two pages in the user's browser (the bank's page or the
// revenue authority's tables page), waiting for the handler.
[[nodiscard]] Result<void, std::string> open_rate_page(std::string_view url, const platform::DesktopHandler& handler);

// The proposed file name of a report: unsafe characters become spaces,
// white space is collapsed, a short ASCII extension is lower-cased, and an
// empty name becomes "Loan Book report".
[[nodiscard]] std::string clean_report_name(std::string_view suggested);

// The save dialog's request for a cleaned name: title, name and the PDF or
// Excel filter by its extension.
[[nodiscard]] platform::SaveDialogOptions report_save_options(const std::string& cleaned);

// Asks where to save and writes the bytes there (whole, through a
// temporary file); the path saved, or nothing when the user cancelled.
[[nodiscard]] Result<std::optional<std::filesystem::path>, std::string> save_report(
    std::string_view suggested, std::span<const std::uint8_t> bytes);

}  // namespace ledvik::loan_book
