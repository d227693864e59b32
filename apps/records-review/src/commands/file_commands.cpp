/*
 * Puts workbook bytes or JSON text into a file at a place picked in a save dialog. Both entry
 * points ask for a place, return an empty optional when none was chosen, write, and answer with
 * the path as text; failures come back as a CommandError. The export parses its bytes before
 * asking, while the backup parses its text after asking but before it sets an earlier file aside.
 * No state is kept between calls, so the order of steps inside each entry point is what keeps an
 * earlier file from being lost to bad input.
 */
#include "commands/file_commands.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/file_names/save_choice.hpp"
#include "ledvik/program_kit/file_names/suggested_name.hpp"
#include "storage/paper_store.hpp"

namespace ledvik::records_review {

namespace fs = std::filesystem;

namespace {

// The tests compare the title and the filter name word for word, so a change here needs one there
// too.
constexpr program_kit::SaveFileDialog export_dialog{"Export Records Review working paper", "Excel working paper",
                                                    "xlsx"};
constexpr program_kit::SaveFileDialog backup_dialog{"Save a copy of this paper, then it will be wiped",
                                                    "Records Review backup", "json"};

bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
  // Without this check a text shorter than the ending would put the start of the comparison before
  // the text's first character.
  if (text.size() < ending.size()) return false;
  return std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) {
                      // tolower is undefined for negative values, which a plain char can hold for
                      // bytes above 127, hence the casts.
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

bool is_workbook(std::span<const std::uint8_t> bytes) {
  constexpr std::uint8_t zip_signature[] = {'P', 'K', 3, 4};
  // The size is tested first because std::equal reads four bytes from the input whatever its
  // length.
  if (bytes.size() <= 3 || !std::equal(std::begin(zip_signature), std::end(zip_signature), bytes.begin())) {
    return false;
  }
  // The signature only shows a zip, so one holding just notes.txt gets this far and is refused by
  // the full read.
  return import::workbook::read_workbook(bytes, import::SourceLimits{}).has_value();
}

Result<void, CommandError> write_workbook(const fs::path& chosen, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  fs::create_directories(chosen.parent_path(), error);
  // The error code is tested, not the return value, because create_directories returns false for a
  // folder that already exists.
  if (error) return fail(export_xlsx_failed());
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!files::write_file_atomic(chosen, text)) return fail(export_xlsx_failed());
  return ok();
}

// Keeps the file at `chosen` before it is replaced: as `<name>.bak` when it
// reads as JSON, else moved to `<name>.corrupt` (a failed move is ignored).
// A file that cannot be read is simply replaced.
Result<void, CommandError> keep_earlier_backup(const fs::path& chosen) {
  auto earlier = platform::read_regular_file(chosen, paper_file_limit);
  if (!earlier) return ok();
  std::string name = chosen.filename().string();
  // A name that is not UTF-8 gives way to the default, so the kept file becomes
  // working-paper.records-review.json.bak or .corrupt.
  if (!platform::is_valid_utf8(name)) name = std::string(default_backup_name);
  if (json::read_strict_json_value(*earlier)) {
    // Written as a second file, not renamed, so the chosen file stays in place if this step fails
    // and the backup stops.
    if (!files::write_file_atomic(chosen.parent_path() / (name + ".bak"), *earlier)) return fail(backup_write_failed());
    return ok();
  }
  std::error_code ignored;
  fs::rename(chosen, chosen.parent_path() / (name + ".corrupt"), ignored);
  return ok();
}

}  // namespace

CommandError export_xlsx_failed() {
  return {"EXPORT_XLSX_FAILED",
          "The Excel working paper could not be exported. Your saved paper is unchanged; choose another location and "
          "try again."};
}

CommandError backup_write_failed() {
  return {"BACKUP_WRITE_FAILED", "The backup could not be written. This paper was not wiped."};
}

std::string proposed_export_name(std::string_view suggested_name) {
  std::string name = program_kit::sanitize_suggested_name(suggested_name, default_export_name);
  // Added after sanitizing, so the default name, which already has the ending, stays as it is,
  // while "Acme.xls" becomes "Acme.xls.xlsx".
  if (!ends_with_ignoring_case(name, ".xlsx")) name += ".xlsx";
  return name;
}

Result<std::optional<std::string>, CommandError> export_records_review_paper(std::span<const std::uint8_t> bytes,
                                                                             std::string_view suggested_name) {
  if (!is_workbook(bytes)) return fail(export_xlsx_failed());
  LEDVIK_TRY(std::optional<fs::path> chosen,
             program_kit::choose_save_file(export_dialog, proposed_export_name(suggested_name), export_xlsx_failed()));
  if (!chosen) return std::optional<std::string>();
  // The user can type another name in the dialog, so the ending is checked again; a wrong one is
  // refused, since adding to it would write to a path the dialog never returned.
  if (!ends_with_ignoring_case(chosen->filename().string(), ".xlsx")) return fail(export_xlsx_failed());
  // The lambda borrows chosen and bytes, so both must stay alive until the pool hands back its
  // result.
  LEDVIK_TRY_VOID(program_kit::on_blocking_pool([&] { return write_workbook(*chosen, bytes); },
                                                program_kit::background_worker_failed()));
  return std::optional<std::string>(papers::path_text(*chosen));
}

Result<std::optional<std::string>, CommandError> backup_working_paper(std::string_view json_text,
                                                                      std::string_view suggested_name) {
  LEDVIK_TRY(std::optional<fs::path> chosen,
             program_kit::choose_save_file(backup_dialog,
                                           program_kit::sanitize_suggested_name(suggested_name, default_backup_name),
                                           backup_write_failed()));
  if (!chosen) return std::optional<std::string>();
  auto backup = json::read_strict_json_value(json_text);
  if (!backup) return fail(backup_write_failed());
  // Runs only once the new text has parsed, and before the write that replaces the chosen file.
  LEDVIK_TRY_VOID(keep_earlier_backup(*chosen));
  if (!files::write_json_atomic(*chosen, *backup)) return fail(backup_write_failed());
  return std::optional<std::string>(papers::path_text(*chosen));
}

}  // namespace ledvik::records_review
