/*
 * Copies a register that reads into a folder of stamped backups and trims that folder, and builds
 * the notice shown when the register does not read. Both jobs first look at the register through
 * the same reader, then gather the backups with their last-write times. They sort in opposite
 * directions: oldest first to delete, newest first to find one to recommend. A failed file
 * operation ends the backup with an error, while the notice goes on and treats a folder it cannot
 * list as holding no backup.
 */
#include "storage/register_backup.hpp"

#include <time.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "ledvik/platform/files/regular_file.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace fs = std::filesystem;

namespace {

// The time is read once per file and kept beside its path, so sorting compares fixed values and
// does not go back to the disk.
struct Candidate {
  fs::path path;
  fs::file_time_type written;
};

// The last-write time, or 1970 when it cannot be read.
fs::file_time_type written_time(const fs::path& path) {
  std::error_code error;
  const fs::file_time_type written = fs::last_write_time(path, error);
  // An unreadable time thus sorts as very old: first in line for deletion, last to be recommended.
  if (error) return std::chrono::file_clock::from_sys(std::chrono::sys_seconds{});
  return written;
}

}  // namespace

std::string register_backup_name(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  std::array<char, 32> stamp{};
  // The stamp is 15 characters, such as 20260529_081502. Each part is zero-padded, so sorting
  // names also sorts their stamps.
  const std::size_t size = std::strftime(stamp.data(), stamp.size(), "%Y%m%d_%H%M%S", &local);
  return "register_backup_" + std::string(stamp.data(), size) + ".json";
}

Result<std::optional<std::string>> create_automatic_register_backup(std::chrono::system_clock::time_point now) {
  LEDVIK_TRY(fs::path register_path, lease_register_path());
  std::error_code error;
  const fs::file_status status = fs::status(register_path, error);
  // A status that cannot be read ends like a missing register: an empty success, not an error.
  if (error || !fs::exists(status)) return std::optional<std::string>();
  // Only a register that reads is copied: a copy of one that does not is no
  // backup, and would push a readable backup out. The register read here is
  // the one the first command is then answered from.
  if (!look_at_lease_register([](const LeasePortfolio&) -> Result<void> { return ok(); })) {
    return std::optional<std::string>();
  }

  const fs::path folder = register_path.parent_path() / register_backups_folder_name;
  fs::create_directories(folder, error);
  // is_directory also returns false when it fails itself; the last check keeps that failure's own
  // message from being replaced.
  if (!error && !fs::is_directory(folder, error) && !error) error = std::make_error_code(std::errc::not_a_directory);
  if (error) return fail("Cannot create backups directory: " + error.message());

  std::string name = register_backup_name(now);
  const fs::path backup = folder / name;
  fs::copy_file(register_path, backup, fs::copy_options::overwrite_existing, error);
  // The copy carries the register's last-write time: pruning goes by it.
  if (!error) {
    const fs::file_time_type written = fs::last_write_time(register_path, error);
    if (!error) fs::last_write_time(backup, written, error);
  }
  if (error) return fail("Cannot create register backup: " + error.message());

  // Listed after the copy, so the new backup counts towards the number kept.
  fs::directory_iterator listing(folder, error);
  if (error) return fail("Cannot read backups directory: " + error.message());
  // All paths are collected before any file is removed, so the folder does not change under the
  // iterator.
  std::vector<fs::path> names;
  while (std::optional<fs::path> found = list_register_backups(listing)) names.push_back(std::move(*found));
  // A directory listing comes in no set order; this gives the stable sort below its order for
  // equal times.
  std::sort(names.begin(), names.end());
  std::vector<Candidate> candidates;
  candidates.reserve(names.size());
  for (fs::path& path : names) {
    // Read before the path is moved into the candidate, which leaves it unusable.
    const fs::file_time_type written = written_time(path);
    candidates.push_back({std::move(path), written});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.written < b.written; });
  // The sizes are unsigned, so subtracting without this check would wrap when fewer are present.
  // With 32 backups the surplus is 2, and indexes 0 and 1, the oldest, go.
  if (candidates.size() > register_backups_kept) {
    const std::size_t surplus = candidates.size() - register_backups_kept;
    for (std::size_t i = 0; i < surplus; ++i) {
      fs::remove(candidates[i].path, error);
      if (error) {
        return fail("Cannot delete old register backup '" + candidates[i].path.string() + "': " + error.message());
      }
    }
  }
  return std::optional<std::string>(std::move(name));
}

std::optional<std::string> unreadable_register_notice() {
  // Lent, not copied: a register that reads is not held twice to say so.
  auto read = look_at_lease_register([](const LeasePortfolio&) -> Result<void> { return ok(); });
  if (read) return std::nullopt;
  auto register_path = lease_register_path();
  if (!register_path) return std::nullopt;
  std::string reason = read.error();
  // Closes the reader's text as a sentence, since another follows it.
  if (!reason.ends_with('.')) reason += '.';
  std::string out = "The lease register could not be read, so no leases are shown and nothing can be saved to it: " +
                    reason + " The file " + register_path->string() +
                    " is kept exactly as it is; the program writes nothing over it.";
  // The latest backup that reads, newest first by last-write time.
  std::error_code error;
  const fs::path folder = register_path->parent_path() / register_backups_folder_name;
  std::vector<Candidate> candidates;
  if (fs::directory_iterator listing(folder, error); !error) {
    while (std::optional<fs::path> found = list_register_backups(listing)) {
      const fs::file_time_type written = written_time(*found);
      candidates.push_back({std::move(*found), written});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    // Equal times put the greater path first, so of stamps ending 081502 and 081503 the latter is
    // tried first.
    return a.written != b.written ? a.written > b.written : a.path > b.path;
  });
  for (const Candidate& candidate : candidates) {
    auto bytes = platform::read_regular_file(candidate.path, lease_register_file_limit);
    // A backup that is over the size limit or does not parse is passed over for the next older
    // one.
    if (!bytes || !read_lease_register_text(*bytes)) continue;
    return out + " Its latest backup that can be read is " + candidate.path.string() +
           ": to go back to it, close the program, keep the damaged file elsewhere, and copy the backup to " +
           register_path->string() + ".";
  }
  return out + " No backup of it can be read.";
}

}  // namespace ledvik::lease
