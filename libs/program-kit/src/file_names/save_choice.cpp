#include "ledvik/program_kit/file_names/save_choice.hpp"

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
  if (!*chosen) return std::optional<fs::path>();
  const fs::path& path = **chosen;
  if (!path.is_absolute() || !path.has_filename()) return fail(refused);
  return std::optional<fs::path>(path);
}

}  // namespace ledvik::program_kit
