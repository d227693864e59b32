#pragma once
// Keeping a damaged stored file: before a program puts anything in the place
// of one of its own files that does not read (its backup restored over it, a
// fresh file started there), the file is kept beside it, and a copy kept by
// an earlier recovery is never replaced.
//
//   auto kept = program_kit::keep_damaged_file(file, limit, program_kit::DamagedFile::Copy);
//   if (!kept) return fail("Cannot preserve the damaged workbook before recovery: " + kept.error());
//
// The copy is named as papers::keep_damaged_copy names it: "<name>.corrupt",
// or while that holds other bytes the first free of "<name>.corrupt-2",
// "<name>.corrupt-3", ...; a copy already holding the same bytes is the
// answer itself. A file past `limit` (one the program refuses unread) is
// moved whole to the first free of those names rather than read into
// memory. Run it under the guard's lock of the file
// (with_own_files_locked), so no save runs beside it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "ledvik/core/result.hpp"

namespace ledvik::program_kit {

enum class DamagedFile : std::uint8_t {
  Copy,  // the file stays where it is (until the program writes over it)
  Move,  // the file is gone from its place afterwards
};

// Where the damaged file is kept; none when no file is there. Failures are
// the system's reason, for the program's own sentence.
[[nodiscard]] Result<std::optional<std::filesystem::path>, std::string> keep_damaged_file(
    const std::filesystem::path& file, std::uint64_t limit, DamagedFile how);

}  // namespace ledvik::program_kit
