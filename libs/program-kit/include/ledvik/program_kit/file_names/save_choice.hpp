#pragma once
// Asking the user where to save a file the page hands over.
//
//   constexpr SaveFileDialog dialog{"Save the engagement", "Journal Picker engagement", "json"};
//   LEDVIK_TRY(std::optional<fs::path> chosen,
//              choose_save_file(dialog, sanitize_suggested_name(suggested, "engagement.json"), export_failed()));
//   if (!chosen) return cancelled();
//
// The native save dialog, titled as given, with the one filter, proposing
// the name. Nothing when the user cancels; `refused` when the dialog cannot
// be shown or its answer is not an absolute path with a file name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::program_kit {

struct SaveFileDialog {
  std::string_view title;
  std::string_view filter_name;
  std::string_view extension;  // without the dot
};

[[nodiscard]] Result<std::optional<std::filesystem::path>, CommandError> choose_save_file(
    const SaveFileDialog& dialog, const std::string& proposed_name, const CommandError& refused);

// Writes the bytes to the chosen path: its folder (and any missing above it)
// is made first, then the file is replaced whole through a temporary file
// beside it, so a failed write leaves an earlier file as it was. Failures
// are "Cannot create directory: <system text>" and "Cannot write file:
// <system text>".
[[nodiscard]] Result<void, std::string> write_chosen_file(const std::filesystem::path& path,
                                                          std::span<const std::uint8_t> bytes);

}  // namespace ledvik::program_kit
