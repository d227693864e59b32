#pragma once
// Choosing PDFs: the native open dialog with one "PDF" filter, then each
// chosen file read whole, in the dialog's order. VAT201 returns come under
// "Choose the VAT201 PDFs" (or "Choose the VAT201 PDF" for one); a VATSA
// statement, one at a time, under "Choose the VATSA statement PDF". A cancel
// gives no files; the first file that cannot be read fails the whole choice
// ("Cannot read <path>: <error>") and nothing is given.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/result.hpp"

namespace ledvik::vat_desk {

struct PickedPdf {
  std::string name;  // the final path component, U+FFFD for bytes that are not UTF-8
  std::string bytes;
};

// The record's name: the path's final component, "VAT201.pdf" when it has none.
[[nodiscard]] std::string picked_name(const std::filesystem::path& path);

[[nodiscard]] Result<std::vector<PickedPdf>, std::string> pick_vat201_pdfs(bool multiple);

// The one chosen statement, or nullopt when the user cancelled.
[[nodiscard]] Result<std::optional<PickedPdf>, std::string> pick_statement_pdf();

// The picked records as the page receives them: [{name, bytes: [0-255, ...]}].
[[nodiscard]] std::string picked_pdfs_json(const std::vector<PickedPdf>& picked);

// One picked record as the page receives it ({name, bytes}), or null.
[[nodiscard]] std::string picked_pdf_json(const std::optional<PickedPdf>& picked);

}  // namespace ledvik::vat_desk
