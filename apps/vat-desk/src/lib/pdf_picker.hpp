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
#include "ledvik/platform/shell/command_bridge.hpp"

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

// An answer whose files' bytes go raw: the value with null at each `bytes`,
// the files' bytes one after another, and where each stands.
struct PickedPdfsAnswer {
  std::string json;
  std::string bytes;
  std::vector<platform::ByteRun> runs;
};

// The picked records as the page receives them: [{name, bytes}], each
// file's bytes raw (a Uint8Array on the page).
[[nodiscard]] PickedPdfsAnswer picked_pdfs_answer(std::vector<PickedPdf> picked);

// One picked record as the page receives it ({name, bytes}), or null.
[[nodiscard]] PickedPdfsAnswer picked_pdf_answer(std::optional<PickedPdf> picked);

}  // namespace ledvik::vat_desk
