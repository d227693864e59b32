/*
 * Exports a working paper as xlsx or pdf to a place the user picks. export_working_paper checks
 * the size, cleans the proposed name, shows the save dialog and then runs write_balance_export on
 * the blocking pool. That function checks the chosen path and the content again, since the user
 * may have typed another extension, and writes only when every check has passed.
 * reveal_exported_file stands apart and opens the folder of a finished export.
 */
#include "balance/balance_export.hpp"

#include <string>
#include <system_error>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/file_names/save_choice.hpp"

namespace ledvik::workpapers {

namespace {

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The text after the last dot of the file name; empty for none (a name
// without a dot, or a dot file such as ".xlsx").
std::string file_extension(const std::filesystem::path& target) {
  // "paper.final.xlsx" gives "xlsx"; a name ending in a bare dot gives an empty text.
  const std::string extension = target.filename().extension().string();
  return extension.empty() ? std::string() : extension.substr(1);
}

bool starts_with(std::string_view bytes, std::string_view signature) {
  return bytes.size() >= signature.size() && bytes.substr(0, signature.size()) == signature;
}

}  // namespace

Result<void> write_balance_export(const std::filesystem::path& target, std::string_view format,
                                  std::string_view bytes) {
  if (bytes.size() > export_size_limit) return fail(std::string(export_too_large_message));
  const std::string extension = file_extension(target);
  // Only the extension is lowered, so "Report.XLSX" fits "xlsx", while `format` itself must arrive
  // in lower case.
  if (extension.empty() || !text::is_valid_utf8(extension) || ascii_lower(extension) != format) {
    return fail(std::string(export_extension_message));
  }
  using namespace std::string_view_literals;
  // The content must begin as its format does; export_file_name yields no format besides these
  // two.
  if ((format == "xlsx" && !starts_with(bytes, "PK\x03\x04"sv)) || (format == "pdf" && !starts_with(bytes, "%PDF-"))) {
    return fail(std::string(export_format_message));
  }
  // A place the system cannot name is refused in words before anything is made.
  LEDVIK_TRY_VOID(papers::check_name_room(target, papers::written_file_room, papers::written_file_room));
  return files::write_file_atomic(target, bytes);
}

namespace {

bool replaced_in_stem(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || std::u32string_view(U"/\\:*?\"<>|").find(c) != std::u32string_view::npos;
}

}  // namespace

Result<ExportName> export_file_name(std::string_view name, std::string_view default_stem) {
  std::string format;
  // Unlike the check on the chosen path, this match is case-sensitive: "a.XLSX" is refused.
  if (name.ends_with(".xlsx")) format = "xlsx";
  else if (name.ends_with(".pdf")) format = "pdf";
  else return fail(std::string(export_format_unsupported_message));
  // For "Loans.xlsx" this keeps 10 - 4 - 1 = 5 characters, "Loans".
  const std::string_view stem = name.substr(0, name.size() - format.size() - 1);
  // A command's text is well-formed UTF-8; anything else keeps no stem.
  const std::u32string characters = text::decode_utf8(stem).value_or(U"");
  std::string safe;
  // The limit counts code points, not bytes, and applies before the trimming below.
  for (std::size_t i = 0; i < characters.size() && i < export_stem_characters; ++i) {
    text::append_utf8(safe, replaced_in_stem(characters[i]) ? U'_' : characters[i]);
  }
  // Trimming follows the replacement, so a stem of " a:b " becomes "a_b". The name ".xlsx" leaves
  // nothing and takes the default stem.
  std::string kept(text::trim_white_space(safe));
  if (kept.empty()) kept = default_stem;
  // A stem of few characters may still be too many bytes to name a file.
  LEDVIK_TRY_VOID(papers::check_name_room(std::filesystem::path(kept + "." + format), papers::written_file_room));
  return ExportName{format, kept + "." + format};
}

Result<std::optional<std::filesystem::path>> export_working_paper(const ExportSettings& settings,
                                                                  std::string_view name,
                                                                  std::span<const std::uint8_t> bytes) {
  if (bytes.size() > settings.size_limit) return fail(std::string(export_too_large_message));
  LEDVIK_TRY(ExportName proposed, export_file_name(name, settings.default_stem));
  const program_kit::SaveFileDialog dialog{"Save the working paper", export_filter_name, proposed.format};
  auto chosen = program_kit::choose_save_file(dialog, proposed.file_name,
                                              {"EXPORT_LOCATION_REFUSED", std::string(export_local_file_message)});
  if (!chosen) return fail(std::move(chosen).error().message);
  // No choice is a success without a path, which the caller can tell apart from a failure.
  if (!*chosen) return std::optional<std::filesystem::path>();
  // A view of the caller's bytes, not a copy, so they must stay alive until the write has
  // finished.
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  LEDVIK_TRY_VOID(program_kit::on_blocking_pool_or(
      [&] { return write_balance_export(**chosen, proposed.format, content); },
      Result<void>(fail(std::string(export_worker_failed_message)))));
  return std::move(chosen).value();
}

Result<void> reveal_exported_file(const std::filesystem::path& file, const platform::DesktopHandler& handler) {
  std::error_code ec;
  // With `ec` passed, a failed check does not throw but counts as a missing file.
  if (!std::filesystem::is_regular_file(file, ec)) return fail(std::string(exported_file_missing_message));
  if (!platform::open_folder(file.parent_path(), handler)) return fail(std::string(folder_not_opened_message));
  return ok();
}

}  // namespace ledvik::workpapers
