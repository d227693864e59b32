/*
 * Carries a file from the page's raw bytes to a path the user picks. Both exports take the same
 * route: check the bytes, propose a cleaned name in the save dialog, stop with an empty optional
 * on cancel, then write and return the path. They part at the write: the workbook goes through
 * `write_workbook_file`, which rewords each failure, while the backup passes on the error of
 * `program_kit::write_chosen_file` as it is. `decode_export_frame` stands apart from that route
 * and hands out views into its input.
 */
#include "exports/exports.hpp"

#include <filesystem>
#include <system_error>

#include "ledvik/core/files/atomic_stream.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/program_kit/file_names/save_choice.hpp"
#include "printing/sheet_printing.hpp"
#include "storage/state_files.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;

namespace {

// The longest start of `text` of at most `limit` bytes that ends at a
// character boundary.
std::string_view cut_at_character(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size()) {
    // Steps over one whole decoded character at a time. With 199 one-byte letters, a two-byte
    // character and a limit of 200, `next` becomes 201, so the loop stops with `end` at 199.
    const std::size_t next = end + text::decode_utf8_at(text, end).length;
    if (next > limit) break;
    end = next;
  }
  return text.substr(0, end);
}

std::string without_prefix(const std::string& reason, std::string_view prefix) {
  return reason.starts_with(prefix) ? reason.substr(prefix.size()) : reason;
}

// The chosen path, nothing on cancel, or `refused` for an answer that is not
// a local file path.
Result<std::optional<fs::path>> ask_where(std::string_view title, std::string_view filter, std::string_view extension,
                                          const std::string& proposed, std::string_view refused) {
  platform::SaveDialogOptions options;
  options.title = std::string(title);
  options.filters = {{std::string(filter), {std::string(extension)}}};
  options.default_path = fs::path(proposed);
  auto chosen = platform::save_dialog(options);
  // The two layers mean different things: a failed result is a dialog that went wrong, an empty
  // optional inside a good one is a cancel.
  if (!chosen) return fail(chosen.error());
  if (!*chosen) return std::optional<fs::path>();
  const fs::path& path = **chosen;
  // A relative path would depend on the process's working directory, and a path ending in a
  // separator names no file.
  if (!path.is_absolute() || !path.has_filename()) return fail(std::string(refused));
  return std::optional<fs::path>(path);
}

// The workbook's write: the folder made, then the file replaced whole, each
// step's failure in its own words.
Result<void> write_workbook_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  // The `error_code` overload reports failure without throwing, and a folder that already exists
  // is no error.
  fs::create_directories(path.parent_path(), error);
  if (error) return fail("Cannot create workbook folder: " + error.message());
  auto file = files::AtomicFileWriter::open(path);
  if (!file) {
    const std::string& reason = file.error();
    // `open` can fail on the folder or on the temporary file, and only the wording of its error
    // tells which. These prefixes must match the writer's text, or the wrong message is chosen or
    // two prefixes are stacked.
    if (reason.starts_with("Cannot create directory: ")) {
      return fail("Cannot create workbook folder: " + without_prefix(reason, "Cannot create directory: "));
    }
    return fail("Cannot create workbook file: " + without_prefix(reason, "Cannot write temp file: "));
  }
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto written = file->write(content); !written) {
    return fail("Cannot write workbook file: " + without_prefix(written.error(), "Cannot write temp file: "));
  }
  // Committing consumes the writer, so `file` must not be used after this line.
  auto committed = std::move(*file).commit_stepped();
  if (committed) return ok();
  const files::AtomicFailure& failure = committed.error();
  if (failure.step == files::AtomicStep::FlushTemporary) {
    return fail("Cannot flush workbook file safely: " + failure.cause);
  }
  return fail("Cannot write workbook file: " + failure.cause);
}

}  // namespace

std::string evidence_workbook_file_name(std::string_view suggested_name) {
  const std::string stem = sanitise_file_stem(suggested_name, "xlsx", default_workbook_stem);
  // Trimming comes after the cut because the cut can leave a space at the end. The limit covers
  // the stem alone, so the full name can reach 205 bytes.
  return std::string(text::trim_white_space(cut_at_character(stem, workbook_stem_limit_bytes))) + ".xlsx";
}

std::string json_backup_file_name(std::string_view suggested_name) {
  return sanitise_file_stem(suggested_name, "json", default_backup_stem) + ".json";
}

Result<ExportFrame> decode_export_frame(std::span<const std::uint8_t> frame) {
  // The size test must come first: it keeps the four-byte view inside the frame.
  if (frame.size() < export_frame_header_size ||
      std::string_view(reinterpret_cast<const char*>(frame.data()), 4) != export_frame_magic) {
    return fail(std::string("the bytes payload is not an export frame"));
  }
  // Each byte is widened before its shift, so the top byte cannot reach the sign bit of an `int`.
  // Bytes 00 01 00 00 give 256.
  const std::uint64_t length = std::uint64_t{frame[4]} | (std::uint64_t{frame[5]} << 8) |
                               (std::uint64_t{frame[6]} << 16) | (std::uint64_t{frame[7]} << 24);
  // The header check above keeps this subtraction from wrapping. A 12-byte frame that claims a
  // 5-byte name has only 4 bytes left and is refused.
  if (length > frame.size() - export_frame_header_size) return fail(std::string("the export frame is cut short"));
  const std::string_view name(reinterpret_cast<const char*>(frame.data()) + export_frame_header_size,
                              static_cast<std::size_t>(length));
  if (!text::is_valid_utf8(name)) return fail(std::string("the export frame's name is not UTF-8"));
  return ExportFrame{name, frame.subspan(export_frame_header_size + static_cast<std::size_t>(length))};
}

Result<void> check_evidence_workbook_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return fail("Workbook export produced no data.");
  // A file of exactly the limit passes.
  if (bytes.size() > workbook_export_limit_bytes) {
    return fail("Workbook export exceeds the " + std::to_string(workbook_export_limit_bytes / (1024 * 1024)) +
                " MB local safety limit.");
  }
  // Compares the zip signature only; the size test guards the four index reads.
  if (bytes.size() < 4 || bytes[0] != 0x50 || bytes[1] != 0x4B || bytes[2] != 0x03 || bytes[3] != 0x04) {
    return fail("Workbook export is not a valid XLSX package.");
  }
  return ok();
}

Result<std::optional<std::string>> export_evidence_workbook(std::span<const std::uint8_t> bytes,
                                                            std::string_view suggested_name) {
  LEDVIK_TRY_VOID(check_evidence_workbook_bytes(bytes));
  LEDVIK_TRY(std::optional<fs::path> chosen,
             ask_where("Export accountant evidence workbook", "Excel workbook", "xlsx",
                       evidence_workbook_file_name(suggested_name), "Invalid workbook save path."));
  if (!chosen) return std::optional<std::string>();
  LEDVIK_TRY_VOID(check_evidence_workbook_bytes(bytes));
  LEDVIK_TRY_VOID(write_workbook_file(*chosen, bytes));
  return std::optional<std::string>(path_text(*chosen));
}

Result<std::optional<std::string>> export_json_backup(std::span<const std::uint8_t> bytes,
                                                      std::string_view suggested_name) {
  // Only emptiness is checked here; the content is not parsed as JSON.
  if (bytes.empty()) return fail("Export produced no data.");
  LEDVIK_TRY(std::optional<fs::path> chosen, ask_where("Export Fuel Register JSON backup", "JSON", "json",
                                                       json_backup_file_name(suggested_name), "Invalid save path."));
  if (!chosen) return std::optional<std::string>();
  auto written = program_kit::write_chosen_file(*chosen, bytes);
  if (!written) return fail(written.error());
  return std::optional<std::string>(path_text(*chosen));
}

}  // namespace ledvik::fuel_register
