#pragma once
// A program's configuration from the values it names: its names, its
// window's title and sizes, its page's policy and files, and the commands the
// window is granted. The rest is the suite's: the one window is "main" on
// "index.html", and the bundle's icons are the suite's five.
//
//   platform::AppConfig build_application_config() {
//     return program_kit::program_config({
//         .product_name = "Ledvik Journal Picker", .version = "1.1.1",
//         .identifier = "com.ledvik.journalpicker", .package_name = "ledvik-journal-picker",
//         .title = "Ledvik Journal Picker", .assets = &embedded_assets(),
//         .permissions = program_kit::permission_table(journal_picker_commands())});
//
// The window's sizes, the page's policy and the shell's permissions are the
// audit programs' (below) unless the program names its own.
//   }
//
// A program adds what only it has (script hashes, a page fallback, more
// browser arguments) to the configuration this gives.

#include <span>
#include <string_view>
#include <vector>

#include "ledvik/platform/shell/application.hpp"
#include "ledvik/program_kit/startup/startup.hpp"

namespace ledvik::program_kit {

// The native message, open-file and save-file dialogs.
inline constexpr std::string_view file_dialog_permissions[] = {"dialog:allow-message", "dialog:allow-open",
                                                              "dialog:allow-save"};

// The folder of the suite's icons, beside the program's own folder.
inline constexpr std::string_view suite_icon_folder = "../engagement-setup/icons";

struct ProgramWindow {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;    // e.g. "com.ledvik.papersuite.ledgertidy"
  std::string_view package_name;  // names the program's data folder
  std::string_view title;
  // The restored size and the least one, logical pixels, and whether the
  // window opens maximised: the audit programs' unless the program names
  // its own.
  int width = 1280;
  int height = 860;
  int min_width = 880;
  int min_height = 640;
  bool maximized = true;
  std::string_view content_security_policy = program_content_security_policy;
  const platform::AssetTable* assets = nullptr;
  std::vector<platform::Permission> permissions;  // the program's commands
  // The shell's permissions the window holds besides core:default.
  std::span<const std::string_view> shell_permissions = file_dialog_permissions;
  // Where the five icon files lie, from the program's folder.
  std::string_view icon_folder = suite_icon_folder;
};

// The configuration, with the commands granted (grant_commands).
[[nodiscard]] platform::AppConfig program_config(ProgramWindow window);

}  // namespace ledvik::program_kit
