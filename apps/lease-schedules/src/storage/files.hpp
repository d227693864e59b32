#pragma once
// Files the user receives: the write-path guard for paths a page names, and
// the file write every export, archive and template save uses.
//
//   LEDVIK_TRY_VOID(write_guarded_file(path, bytes));   // a path from the page
//   LEDVIK_TRY_VOID(write_file_bytes(chosen, bytes));   // a path from a save dialog
//
// A file is never truncated in place: the new bytes replace it through the
// core's atomic writer, so a write that fails leaves the earlier file as it
// was. A symbolic link at the file's name stays a link: the file it names is
// the one written.

#include <filesystem>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// The guard, in this order: the path begins with "/"; no component is "..";
// it has a parent folder; that folder resolves (links followed) to an
// existing folder; and that folder, or for a link at the last name the
// folder of the file the link names, lies in the user folder (USERPROFILE,
// else HOME, resolved) or the temporary folder (resolved), compared
// component by component. Each refusal is one sentence beginning "Refused to
// write: ". The environment and the folders are read afresh on every call.
[[nodiscard]] Result<void> check_write_path(std::string_view path);

// Creates the path's missing folders ("Cannot create directory: {e}") and
// replaces the file with exactly `bytes` ("Cannot write file: {e}").
[[nodiscard]] Result<void> write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

// The guard, then the write in the folder the guard checked: the file is put
// there by name, so a link put at that name after the check is replaced, not
// followed. The guard's refusals, or the write's texts.
[[nodiscard]] Result<void> write_guarded_file(std::string_view path, std::string_view bytes);

}  // namespace ledvik::lease
