/*
 * Asks the user where to save, then writes the bytes there. The first step returns an absolute
 * path, nothing when no path was picked, or the caller's own refusal; the second checks the name,
 * makes the folder and replaces the file in one atomic write. Its errors are plain text under two
 * prefixes, one for the folder and one for the file, besides the message for a name without room.
 */
#include "ledvik/program_kit/file_names/save_choice.hpp"

#include <system_error>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"

namespace ledvik::program_kit {

namespace fs = std::filesystem;

Result<std::optional<fs::path>, CommandError> choose_save_file(const SaveFileDialog& dialog,
                                                               const std::string& proposed_name,
                                                               const CommandError& refused) {
  platform::SaveDialogOptions options;
  options.title = std::string(dialog.title);
  options.filters = {{std::string(dialog.filter_name), {std::string(dialog.extension)}}};
  options.default_path = fs::path(proposed_name);
  auto chosen = platform::save_dialog(options);
  if (!chosen) return fail(refused);
  // A dialog closed without a choice is a success holding no path, so callers must test both
  // layers.
  if (!*chosen) return std::optional<fs::path>();
  const fs::path& path = **chosen;
  if (!path.is_absolute() || !path.has_filename()) return fail(refused);
  return std::optional<fs::path>(path);
}

Result<void, std::string> write_chosen_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  // A name the system would refuse is told in words before any folder is
  // made; its temporary copy beside it needs room in the name too.
  if (auto room = papers::check_name_room(path, papers::written_file_room, papers::written_file_room); !room) {
    return fail(std::move(room).error());
  }
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return fail("Cannot create directory: " + error.message());
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto written = files::write_file_atomic(path, content);
  if (written) return ok();
  const std::string& reason = written.error();
  // The atomic write can report a folder failure too; its prefix is already right.
  if (reason.starts_with("Cannot create directory: ")) return fail(reason);
  const auto colon = reason.find(": ");
  // The first prefix is swapped, so "Cannot open: denied" becomes "Cannot write file: denied".
  return fail("Cannot write file: " + (colon == std::string::npos ? reason : reason.substr(colon + 2)));
}

}  // namespace ledvik::program_kit
