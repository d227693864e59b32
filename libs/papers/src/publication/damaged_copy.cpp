/*
 * Keeps damaged bytes in a sibling file named with ".corrupt", and returns an earlier copy instead
 * of writing another when one already holds the same bytes.
 */
#include "ledvik/papers/publication/damaged_copy.hpp"

#include <sys/stat.h>

#include <string>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::papers {

namespace fs = std::filesystem;

Result<fs::path> keep_damaged_copy(const fs::path& file, std::string_view bytes) {
  const std::string base = file.filename().string() + ".corrupt";
  for (unsigned n = 1;; ++n) {
    // For gl.xlsx the names run gl.xlsx.corrupt, gl.xlsx.corrupt-2, gl.xlsx.corrupt-3; no "-1" is
    // made.
    const fs::path candidate = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    struct stat info {};
    // lstat counts a dangling link as a taken name.
    if (::lstat(candidate.c_str(), &info) != 0) {
      LEDVIK_TRY_VOID(files::write_file_atomic(candidate, bytes));
      return candidate;
    }
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != bytes.size()) continue;
    auto held = platform::read_regular_file(candidate, bytes.size());
    if (held && *held == bytes) return candidate;
  }
}

}  // namespace ledvik::papers
