#pragma once
// Moving a file to a new name without ever replacing what is already there.

#include <filesystem>

namespace ledvik::platform {

// Renames `from` to `to` in one step unless something (a file, a folder, a
// link, even a dangling one) already has the name `to`. Where the file
// system cannot rename that way, a hard link (which refuses a taken name
// too) and the removal of the old name do the same. 0 when moved, else the
// system's error number (EEXIST when the name is taken).
[[nodiscard]] int rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace ledvik::platform
