/*
 * Builds an example lease import workbook and hands it out either as raw xlsx bytes or as a file
 * the user saves. One builder serves both routes: it fills a single sheet with a heading row, an
 * example lease and column formats, closes the workbook and reads back the finished bytes. The
 * first step that fails ends the build with its own message. The saving route then asks for a
 * path, writes the bytes there and answers in JSON text.
 */
#include "import/lease_import_template.hpp"

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "import/lease_import.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/xlsx/memory_workbook.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "storage/files.hpp"

namespace ledvik::lease {

namespace {
namespace LEDVIK_UNITY_ID {

// Turns the writer's status code into a Result so that LEDVIK_TRY_VOID can stop at the first
// failure, giving "Cannot write header: " and then the library's own text.
Result<void> template_step(lxw_error error, std::string_view message) {
  if (error == LXW_NO_ERROR) return ok();
  return fail(std::string(message) + ": " + lxw_strerror(error));
}

constexpr std::string_view heading_error = "Cannot write header";
constexpr std::string_view example_error = "Cannot write example row";
constexpr std::string_view width_error = "Cannot set column width";

}  // namespace LEDVIK_UNITY_ID
using namespace LEDVIK_UNITY_ID;
}  // namespace

Result<std::string> build_lease_import_template() {
  platform::xlsx::MemoryFile file("ledvik-lease-import-template");
  if (!file.open()) return fail("Cannot create worksheet: " + std::string(std::strerror(errno)));
  // Declared after the file, so on an early return the book is destroyed first, while the file it
  // writes to still exists.
  platform::xlsx::Book book(file.path());
  lxw_worksheet* sheet =
      book.get() == nullptr ? nullptr : workbook_add_worksheet(book.get(), std::string(lease_import_sheet_name).c_str());
  if (sheet == nullptr) return fail(std::string("Cannot create worksheet: the workbook writer could not add the sheet"));

  lxw_format* heading = workbook_add_format(book.get());
  format_set_bold(heading);
  lxw_format* date = workbook_add_format(book.get());
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_format* amount = workbook_add_format(book.get());
  format_set_num_format(amount, "#,##0.00");
  lxw_format* rate = workbook_add_format(book.get());
  format_set_num_format(rate, "0.00");

  // The headings come from the array the importer requires, but the example cells, formats and
  // widths below use fixed column numbers, so reordering that array means changing them too.
  for (std::size_t c = 0; c < lease_import_headings.size(); ++c) {
    const std::string text(lease_import_headings[c]);
    LEDVIK_TRY_VOID(template_step(
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), text.c_str(), heading), heading_error));
  }
  // Dates are written as strings, so the cells hold ISO text rather than serial numbers.
  const std::pair<const char*, lxw_format*> example[] = {
      {"LEASE-001", nullptr}, {"Example Lessor Ltd", nullptr}, {"2024-01-01", date}, {"2029-12-31", date},
      {"2026-06-30", date}};
  for (std::size_t c = 0; c < std::size(example); ++c) {
    LEDVIK_TRY_VOID(template_step(
        worksheet_write_string(sheet, 1, static_cast<lxw_col_t>(c), example[c].first, example[c].second),
        example_error));
  }
  LEDVIK_TRY_VOID(template_step(worksheet_write_number(sheet, 1, 5, 450000, amount), "Cannot write example liability"));
  LEDVIK_TRY_VOID(template_step(worksheet_write_number(sheet, 1, 6, 440000, amount), "Cannot write example ROU"));
  LEDVIK_TRY_VOID(template_step(worksheet_write_number(sheet, 1, 7, 8.5, rate), "Cannot write example rate"));

  LEDVIK_TRY_VOID(template_step(worksheet_set_column(sheet, 0, 0, 16, nullptr), width_error));
  LEDVIK_TRY_VOID(template_step(worksheet_set_column(sheet, 1, 1, 24, nullptr), width_error));
  LEDVIK_TRY_VOID(template_step(worksheet_set_column(sheet, 2, 4, 14, nullptr), width_error));
  for (const lxw_col_t column : {lxw_col_t{5}, lxw_col_t{6}}) {
    LEDVIK_TRY_VOID(template_step(worksheet_set_column(sheet, column, column, LXW_DEF_COL_WIDTH, amount),
                                  "Cannot set currency format"));
    // Setting a column again replaces its earlier settings, so the amount format is passed once
    // more along with the width.
    LEDVIK_TRY_VOID(template_step(worksheet_set_column(sheet, column, column, 18, amount), width_error));
  }
  LEDVIK_TRY_VOID(template_step(worksheet_set_column(sheet, 7, 7, 12, nullptr), width_error));

  // The writer assembles the xlsx on closing, so the contents can be read only after this
  // succeeds.
  auto closed = book.close();
  if (!closed) return fail("Cannot build Excel template: " + closed.error());
  auto bytes = file.contents();
  if (!bytes) return fail("Cannot build Excel template: " + bytes.error());
  return std::move(*bytes);
}

Result<std::string> generate_lease_import_template() { return build_lease_import_template(); }

Result<std::string> save_lease_import_template() {
  // Built before the dialog opens, so a failed build is reported without asking for a path.
  LEDVIK_TRY(std::string bytes, build_lease_import_template());
  platform::SaveDialogOptions options;
  options.title = "Save lease import template";
  options.filters = {{"Excel", {"xlsx"}}};
  options.default_path = std::filesystem::path(std::string(lease_import_template_file_name));
  LEDVIK_TRY(std::optional<std::filesystem::path> chosen, platform::save_dialog(options));
  // A cancelled dialog is a success with JSON null; a saved file answers with its path as a JSON
  // string.
  if (!chosen) return std::string("null");
  if (!chosen->is_absolute()) return fail(std::string("Invalid save path."));
  LEDVIK_TRY_VOID(write_file_bytes(*chosen, bytes));
  return platform::json_quote(chosen->string());
}

}  // namespace ledvik::lease
