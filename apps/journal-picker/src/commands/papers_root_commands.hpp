#pragma once
// Where the journal picker's papers lie and which client it works for: the
// bodies of papers_root_status and set_papers_root, and what the sample saves
// share with them (the folders resolved in a command's task, the papers root).
//
// The papers root is the suite's (LEDVIK_PAPERS_ROOT, then LEDVIK_JP_HOME,
// the saved setting, `Ledvik` in the documents folder). The program's own
// folder in the roaming application-data folder is its legacy home: it is
// only looked at, never created.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_errors.hpp"
#include "commands/command_table.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::journal_picker {

inline constexpr std::string_view journal_picker_home_variables[] = {"LEDVIK_JP_HOME"};

// The folders a command resolves in its task before any disk work.
struct ProgramFolders {
  std::filesystem::path documents;
  std::filesystem::path legacy;  // the identifier's folder in the roaming application-data folder
};

// EXPORT_FAILED when either folder cannot be named.
[[nodiscard]] Result<ProgramFolders, CommandError> resolve_program_folders();
// EXPORT_FAILED when the documents folder cannot be named.
[[nodiscard]] Result<std::filesystem::path, CommandError> resolve_documents_folder();

// The papers root; PAPERS_ROOT_UNAVAILABLE when the setting is damaged beyond
// its backup or cannot be read.
[[nodiscard]] Result<std::filesystem::path, CommandError> journal_picker_papers_root(
    const std::filesystem::path& documents);

// The launch engagement's performance materiality as text: a positive finite
// number in its shortest form without exponent, or a text trimmed and not
// blank; nothing otherwise (no launch client, no readable engagement.json, no
// `materiality.performance`, any other value).
[[nodiscard]] std::optional<std::string> launch_performance_text(const std::filesystem::path& papers_root);

// papers_root_status's reply, on the blocking pool.
[[nodiscard]] Result<PapersRootStatusReply, CommandError> build_journal_picker_status(const ProgramFolders& folders);

// set_papers_root's body, on the blocking pool: the chosen folder checked,
// probed and (unless a home variable decides the root) saved; any refusal
// is EXPORT_FAILED. Then the status.
[[nodiscard]] Result<PapersRootStatusReply, CommandError> set_papers_root(const ProgramFolders& folders,
                                                                          std::string_view path);

}  // namespace ledvik::journal_picker
