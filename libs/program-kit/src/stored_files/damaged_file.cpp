/*
 * Keeps a damaged file under another name and returns that path. A file within the limit is read
 * and copied, then removed if the caller asked for a move; a larger one is renamed whatever the
 * caller asked. A missing file gives an empty optional, not an error.
 */
#include "ledvik/program_kit/stored_files/damaged_file.hpp"

#include <sys/stat.h>

#include <string>
#include <system_error>

#include "ledvik/papers/publication/damaged_copy.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::program_kit {

namespace fs = std::filesystem;

namespace {

// Uses lstat, so a dangling symbolic link also counts as taken.
bool is_taken(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Moves a file too large to copy through memory to the first free name of
// the damaged-copy sequence.
Result<fs::path, std::string> move_to_free_name(const fs::path& file) {
  const std::string base = file.filename().string() + ".corrupt";
  for (unsigned n = 1;; ++n) {
    // For data.json the names tried are data.json.corrupt, data.json.corrupt-2,
    // data.json.corrupt-3. Staying in the same folder lets rename work without copying the
    // contents.
    const fs::path candidate = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    if (is_taken(candidate)) continue;
    std::error_code error;
    fs::rename(file, candidate, error);
    if (error) return fail(error.message());
    return candidate;
  }
}

}  // namespace

Result<std::optional<fs::path>, std::string> keep_damaged_file(const fs::path& file, std::uint64_t limit,
                                                               DamagedFile how) {
  auto bytes = platform::read_regular_file(file, limit, platform::FollowLinks::No);
  if (!bytes) {
    switch (bytes.error().kind) {
      case platform::ReadFailure::NotFound: return std::optional<fs::path>();
      case platform::ReadFailure::TooLarge: {
        auto moved = move_to_free_name(file);
        if (!moved) return fail(std::move(moved.error()));
        return std::optional<fs::path>(std::move(*moved));
      }
      default: return fail(std::move(bytes.error().message));
    }
  }
  auto kept = papers::keep_damaged_copy(file, *bytes);
  if (!kept) return fail(std::move(kept.error()));
  // The original is removed only after the copy has been kept, so a failed copy leaves it in
  // place.
  if (how == DamagedFile::Move) {
    std::error_code error;
    fs::remove(file, error);
    if (error) return fail(error.message());
  }
  return std::optional<fs::path>(std::move(*kept));
}

}  // namespace ledvik::program_kit
