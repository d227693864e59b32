/*
 * Lets the user choose PDFs in the native dialog, reads them whole into memory and packs them into
 * one answer for the page. Picking gives either all the chosen files or an error. Packing keeps
 * file bytes out of the JSON, which holds null in their place; the runs, added in the same order
 * as the bytes, give each file's place and length.
 */
#include "lib/pdf_picker.hpp"

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::vat_desk {

namespace fs = std::filesystem;

namespace {

// A chosen PDF larger than this is refused rather than read.
constexpr std::uint64_t picked_file_limit = std::uint64_t{256} << 20;

// A cancelled dialog is a success with an empty list, while a dialog that fails is an error. The
// size limit holds for each file alone, not for their sum.
Result<std::vector<PickedPdf>, std::string> pick_pdfs(std::string title, bool multiple) {
  platform::OpenDialogOptions options;
  options.title = std::move(title);
  options.filters = {{"PDF", {"pdf"}}};
  options.multiple = multiple;
  auto chosen = platform::open_dialog(options);
  if (!chosen) return fail(std::move(chosen.error()));
  std::vector<PickedPdf> out;
  if (!*chosen) return out;
  for (const fs::path& path : **chosen) {
    if (path.empty() || !path.is_absolute()) return fail(std::string("That file path could not be read."));
    auto bytes = platform::read_user_file(path, picked_file_limit);
    if (!bytes && bytes.error().kind == platform::ReadFailure::TooLarge) {
      return fail(picked_name(path) + " is larger than 256 MB, the largest PDF the VAT desk reads. Nothing was read.");
    }
    if (!bytes) return fail("Cannot read " + path.string() + ": " + bytes.error().message);
    out.push_back({picked_name(path), std::move(*bytes)});
  }
  return out;
}

// The run's length must be taken before the bytes are moved away. Files of 3 and 5 bytes give runs
// of 3 and 5 over 8 joined bytes.
void append_record(PickedPdfsAnswer& out, std::string_view place, PickedPdf& picked) {
  out.json += R"({"name":)" + platform::json_quote(picked.name) + R"(,"bytes":null})";
  out.runs.push_back({std::string(place), picked.bytes.size()});
  if (out.bytes.empty()) out.bytes = std::move(picked.bytes);
  else out.bytes += picked.bytes;
  // Swapping with a temporary frees the buffer at once, so a copied file is not held twice while
  // later ones are added.
  std::string().swap(picked.bytes);
}

}  // namespace

std::string picked_name(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty()) return "VAT201.pdf";
  return text::with_broken_utf8_replaced(name);
}

Result<std::vector<PickedPdf>, std::string> pick_vat201_pdfs(bool multiple) {
  return pick_pdfs(multiple ? "Choose the VAT201 PDFs" : "Choose the VAT201 PDF", multiple);
}

Result<std::optional<PickedPdf>, std::string> pick_statement_pdf() {
  LEDVIK_TRY(std::vector<PickedPdf> picked, pick_pdfs("Choose the VATSA statement PDF", false));
  if (picked.empty()) return std::optional<PickedPdf>();
  return std::optional<PickedPdf>(std::move(picked.front()));
}

// The sizes are summed first because append_record empties each file as it goes. An empty list
// gives "[]" with no runs.
PickedPdfsAnswer picked_pdfs_answer(std::vector<PickedPdf> picked) {
  PickedPdfsAnswer out;
  std::size_t total = 0;
  for (const PickedPdf& one : picked) total += one.bytes.size();
  out.json = "[";
  for (std::size_t i = 0; i < picked.size(); ++i) {
    if (i > 0) out.json += ',';
    // Room for every file's bytes is made once, after the first moves in.
    if (i == 1) out.bytes.reserve(total);
    append_record(out, "[" + std::to_string(i) + R"(,"bytes"])", picked[i]);
  }
  out.json += ']';
  return out;
}

// The place is ["bytes"] without an index, since the record itself is the whole answer.
PickedPdfsAnswer picked_pdf_answer(std::optional<PickedPdf> picked) {
  PickedPdfsAnswer out;
  if (!picked) {
    out.json = "null";
    return out;
  }
  append_record(out, R"(["bytes"])", *picked);
  return out;
}

}  // namespace ledvik::vat_desk
