#pragma once
// The preparer's initials and name, kept once per papers root in
// `preparer.json` (with `.bak` and `.corrupt` beside it):
//   save_preparer   stores them, keeping a readable earlier file as `.bak`
//   load_preparer   reads them; a file that does not read is set aside
// Both hold the papers root's store lock (shared) and the file's own lock
// (exclusive), taken without waiting: a second window is refused at once.

#include <filesystem>
#include <optional>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/papers/client/current_client.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::workpapers {

// `preparer.json`'s text as the record: an object or a two-text array, a repeated key refused.
[[nodiscard]] Result<papers::Preparer> parse_preparer(std::string_view bytes);

[[nodiscard]] Result<void, program_kit::CommandError> save_preparer(const std::filesystem::path& papers_root,
                                                                    const papers::Preparer& preparer);
[[nodiscard]] Result<std::optional<papers::Preparer>, program_kit::CommandError> load_preparer(
    const std::filesystem::path& papers_root);

// Runs the command when it is one of these; false otherwise.
bool run_preparer_command(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers
