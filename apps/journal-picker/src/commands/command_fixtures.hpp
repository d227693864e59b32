#pragma once
// What the journal picker's command tests share: a scratch home (documents,
// application-data folders, papers root) named by the environment the
// commands read, and a call through the real dispatcher that waits for its
// one answer.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/client/launcher_client_watch.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::journal_picker::testing {

namespace fs = std::filesystem;

using program_kit::test_support::read_text;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;

// The scratch home of one test (program_kit/testing/scratch_home.hpp). The
// user profile names the documents folder; LOCALAPPDATA and XDG_DATA_HOME
// name one folder, so the roaming application-data folder is that folder
// whichever of them it follows. The papers root is named by
// LEDVIK_PAPERS_ROOT unless a test says otherwise.
class ScratchHome : public program_kit::test_support::ScratchHome {
 public:
  // Each home its own folder, so that a scripted dialog starts at its first answer.
  explicit ScratchHome(bool papers_root_variable = true) : program_kit::test_support::ScratchHome("journal-picker") {
    if (papers_root_variable) set_env("LEDVIK_PAPERS_ROOT", papers().string());
  }

  // The program's own folder in the roaming application-data folder.
  [[nodiscard]] static fs::path legacy_home() {
    return *platform::roaming_app_data() / "com.ledvik.papersuite.journalpicker";
  }
  [[nodiscard]] fs::path engagement(std::string_view folder_name) const {
    return papers() / "engagements" / std::string(folder_name);
  }

  // An engagement folder with its engagement.json.
  fs::path add_engagement(std::string_view folder_name, std::string_view document) const {
    const fs::path folder = engagement(folder_name);
    write_text(folder / "engagement.json", document);
    return folder;
  }
};

using program_kit::test_support::Answer;
using program_kit::test_support::failure_code;

// A watch like the program's, fresh for the test.
inline papers::LauncherClientWatch fresh_watch() {
  return papers::LauncherClientWatch(program_kit::watched_papers_root, papers::decode_current_client);
}

inline Answer dispatch(CommandContext& context, const std::string& name, const std::string& args = "{}") {
  return program_kit::test_support::call_and_wait(
      [&context](platform::CommandCall& call) { return dispatch_command_in(context, call); }, name, args);
}

// A call with a watch of its own, for commands that do not use it.
inline Answer dispatch(const std::string& name, const std::string& args = "{}") {
  static papers::LauncherClientWatch watch = fresh_watch();
  static CommandContext context{watch};
  return dispatch(context, name, args);
}

// A call whose bytes are sent raw for `key` beside the named arguments, as the page sends a workbook.
inline Answer dispatch_with_bytes(const std::string& name, const std::string& args, const std::string& key,
                                  std::string bytes) {
  static papers::LauncherClientWatch watch = fresh_watch();
  static CommandContext context{watch};
  return program_kit::test_support::call_with_bytes_and_wait(
      [](platform::CommandCall& call) { return dispatch_command_in(context, call); }, name, args, key,
      std::move(bytes));
}

using program_kit::test_support::reply_value;

using program_kit::test_support::byte_list;

inline std::string json_quoted(std::string_view text) { return platform::json_quote(text); }

using program_kit::test_support::in_fresh_process;

}  // namespace ledvik::journal_picker::testing
