#pragma once
// Where records review's papers lie: the bodies of papers_root_status and
// set_papers_root, and the folders a command names in its task before any
// disk work.
//
// The papers root is the suite's (LEDVIK_PAPERS_ROOT, then LEDVIK_RR_HOME,
// the saved setting, `Ledvik` in the documents folder). The program's own
// folder in the roaming application-data folder is its legacy home: it is
// only looked at, never created.

#include <filesystem>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"
#include "ledvik/core/result.hpp"
#include "storage/store_errors.hpp"

namespace ledvik::records_review {

struct ProgramFolders {
  std::filesystem::path documents;
  std::filesystem::path legacy;  // the identifier's folder in the roaming application-data folder
};

// ENGAGEMENT_WRITE_FAILED when either folder cannot be named.
[[nodiscard]] Result<ProgramFolders, CommandError> resolve_program_folders();

// papers_root_status's reply; PAPERS_ROOT_UNAVAILABLE when the root cannot be resolved.
[[nodiscard]] Result<PapersRootStatusReply, CommandError> build_records_review_status(const ProgramFolders& folders);

// set_papers_root's body: the chosen folder checked, probed and (unless a
// home variable decides the root) saved; any refusal is
// ENGAGEMENT_WRITE_FAILED with the setting untouched. Then the status.
[[nodiscard]] Result<PapersRootStatusReply, CommandError> set_papers_root(const ProgramFolders& folders,
                                                                          std::string_view path);

}  // namespace ledvik::records_review
