#pragma once
// A project's two files, `project.json` and the sealed vault
// `vault.enc.json` in its ".ledvik-scrubber" folder, saved as one through
// the program kit's save guard: another window's save since this one read
// the project is refused, a file that does not read is kept as it is and
// never becomes a backup, and either both new files reach the disk or
// neither does (a failure, a full disk or a kill leaves the earlier pair).
//
//   LEDVIK_TRY(std::uint64_t saved, save_project_files(dir, passphrase, vault_text, meta_text, read_revision));
//
// The project file's `revision` member (0 when absent) is the pair's
// revision; a window that read no project sends none, which holds only
// while there is none.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::data_scrubber {


inline constexpr std::string_view stale_project_save_message =
    "Another window saved this project after this window opened it, so this save was refused and nothing was written. "
    "Your changes are kept in this window; the other window's work is in the project's files. Open the project "
    "again to see it.";

// Whether `folder` is a project folder that resolves to itself: its last
// component is ".ledvik-scrubber" and neither it nor anything inside the
// path from it down is a link (a link there could lead a write outside).
[[nodiscard]] Result<void> check_project_folder(const std::filesystem::path& folder);

// Seals `vault_text` and saves it with `meta_text` as the project's pair;
// answers the pair's new revision.
[[nodiscard]] Result<std::uint64_t> save_project_files(const std::filesystem::path& folder,
                                                       std::string_view passphrase, std::string_view vault_text,
                                                       std::string_view meta_text,
                                                       std::optional<std::uint64_t> read_revision);

}  // namespace ledvik::data_scrubber
