#include "files/scrubber_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <system_error>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/desktop/open_with_desktop.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/random/random_bytes.hpp"
#include "ledvik/platform/sealing/sealing.hpp"

namespace ledvik::data_scrubber {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t temporary_attempts = 65536;
constexpr std::string_view name_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string errno_text(int code) { return std::strerror(code); }

// The plain components of a path: not the root, "." or "..".
bool has_plain_component(const fs::path& path, std::string_view name) {
  for (const fs::path& part : path) {
    const std::string text = part.string();
    if (text == name) return true;
  }
  return false;
}

bool has_parent_step(const fs::path& path) {
  for (const fs::path& part : path) {
    if (part == "..") return true;
  }
  return false;
}

// Seeds the names' generator from the system's random source.
std::uint64_t fresh_seed() {
  std::array<std::uint8_t, 8> bytes{};
  std::uint64_t seed = static_cast<std::uint64_t>(std::time(nullptr)) ^ static_cast<std::uint64_t>(::getpid());
  if (platform::fill_random_bytes(bytes)) {
    seed = 0;
    for (std::uint8_t b : bytes) seed = (seed << 8U) | b;
  }
  return seed;
}

// The temporary names: a fast generator, drawn afresh from the system's
// source at the first name and again after the third taken name of a write.
class TemporaryNames {
 public:
  std::string next(std::uint64_t attempt) {
    const std::lock_guard lock(mutex_);
    if (!seeded_ || attempt == 3) {
      engine_.seed(fresh_seed());
      seeded_ = true;
    }
    std::uniform_int_distribution<std::size_t> pick(0, name_alphabet.size() - 1);
    std::string name(temporary_prefix);
    for (int i = 0; i < 6; ++i) name += name_alphabet[pick(engine_)];
    return name;
  }

 private:
  std::mutex mutex_;
  std::mt19937_64 engine_;
  bool seeded_ = false;
};

TemporaryNames& temporary_names() {
  static TemporaryNames names;
  return names;
}

// The folder a target lies in, made absolute; nothing for a path without one.
std::optional<fs::path> destination_folder(const fs::path& path) {
  if (!path.has_filename()) return std::nullopt;
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec || !absolute.has_parent_path()) return std::nullopt;
  return absolute.parent_path();
}

Result<fs::path> make_destination_folder(const fs::path& path) {
  const std::optional<fs::path> folder = destination_folder(path);
  if (!folder) return fail(std::string("Could not resolve destination folder."));
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return fail("Could not create folder: " + ec.message());
  return *folder;
}

std::string read_failure_text(const platform::ReadError& error) { return error.message; }

Result<std::string> read_bytes(const fs::path& path, std::uint64_t limit = read_limit) {
  auto bytes = platform::read_regular_file(path, limit);
  if (!bytes) return fail(read_failure_text(bytes.error()));
  return std::move(*bytes);
}

Result<std::string> read_text(const fs::path& path) {
  LEDVIK_TRY(std::string text, read_bytes(path, text_read_limit));
  if (!text::is_valid_utf8(text)) return fail(std::string("stream did not contain valid UTF-8"));
  return text;
}

// The active file's name for a notice, or "project state".
std::string notice_name(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || !text::is_valid_utf8(name)) return "project state";
  return name;
}

bool is_plain_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool is_allowed_write_target(const fs::path& path) {
  if (has_parent_step(path)) return false;
  return has_plain_component(path, project_folder_name) || has_plain_component(path, output_folder_name);
}

bool is_inside_project_folder(const fs::path& path) { return has_plain_component(path, project_folder_name); }

fs::path backup_path_of(const fs::path& path) {
  fs::path out = path;
  out += ".bak";
  return out;
}

// Judged by the strict reader's own scan, building no value: a large vault is only checked.
bool is_valid_json_text(std::string_view text) { return json::scan_strict_json(text).has_value(); }

bool is_valid_previous_version(const fs::path& path, std::string_view bytes) {
  const std::string name = path.filename().string();
  if (!text::is_valid_utf8(name)) return !bytes.empty();
  if (name.ends_with(".json")) return is_valid_json_text(bytes);
  if (name.ends_with(".xlsx")) return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
  return !bytes.empty();
}

void sweep_stale_temporaries(const fs::path& folder, std::int64_t now) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(temporary_prefix)) continue;  // at least its 12 characters
    struct stat info {};
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    const std::int64_t written = info.st_mtim.tv_sec;
    if (written > now || now - written < stale_temporary_age) continue;
    ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

Result<void> write_atomically(const fs::path& path, std::string_view bytes) {
  LEDVIK_TRY(fs::path folder, make_destination_folder(path));
  const fs::path target = folder / path.filename();
  const files::TemporaryNaming naming{[](std::uint64_t attempt) { return temporary_names().next(attempt); },
                                      temporary_attempts};
  auto written = files::write_file_atomic_named(target, bytes, naming);
  if (written) return ok();
  const files::AtomicFailure& failure = written.error();
  switch (failure.step) {
    case files::AtomicStep::CreateFolder: return fail("Could not create folder: " + failure.cause);
    case files::AtomicStep::CreateTemporary:
      return fail("Could not create temporary file: " + failure.cause + " at path \"" + folder.string() + "\"");
    case files::AtomicStep::WriteTemporary: return fail("Could not write temporary file: " + failure.cause);
    case files::AtomicStep::FlushTemporary: return fail("Could not safely flush temporary file: " + failure.cause);
    case files::AtomicStep::Replace: return fail("Could not atomically replace file: " + failure.cause);
    case files::AtomicStep::FlushFolder: return ok();  // the content is in place; the folder flush is best effort
  }
  return fail(failure.cause);
}

// The current file becomes its own backup: a second name for it, put in
// the backup's place in one step (the write that follows gives the path a
// new file, so the backup keeps these very bytes); where the folder allows
// no second name, a copy of `current`, the bytes just read from it.
Result<void> keep_as_backup(const fs::path& path, std::string_view current) {
  const fs::path backup = backup_path_of(path);
  fs::path linked = path.parent_path() / (std::string(temporary_prefix) + "bak-" + std::to_string(fresh_seed()));
  struct stat info {};
  const bool regular = ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (regular && ::link(path.c_str(), linked.c_str()) == 0) {
    if (::rename(linked.c_str(), backup.c_str()) == 0) return ok();
    ::unlink(linked.c_str());
  }
  return write_atomically(backup, current);
}

Result<void> write_preserving_backup(const fs::path& path, std::string_view bytes, bool overwrite,
                                     bool keep_backup) {
  struct stat info {};
  const bool exists = ::lstat(path.c_str(), &info) == 0;
  if (exists && !overwrite) return fail("File already exists: " + path.string());
  LEDVIK_TRY(fs::path folder, make_destination_folder(path));
  sweep_stale_temporaries(folder, static_cast<std::int64_t>(std::time(nullptr)));
  if (keep_backup && is_plain_file(path)) {
    if (auto current = read_bytes(path); current && is_valid_previous_version(path, *current)) {
      if (auto kept = keep_as_backup(path, *current); !kept) {
        return fail("Could not preserve last valid backup: " + kept.error());
      }
    }
  }
  return write_atomically(path, bytes);
}

Result<std::vector<DirEntryInfo>> list_dir(const fs::path& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return fail("Could not list folder: " + errno_text(errno));
  const int dir_fd = ::dirfd(dir);
  std::vector<DirEntryInfo> out;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    out.push_back({text::with_broken_utf8_replaced(name), S_ISDIR(info.st_mode)});
  }
  ::closedir(dir);
  return out;
}

bool path_exists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Result<std::string> read_text_file(const fs::path& path) {
  auto text = read_text(path);
  if (!text) return fail("Could not read file: " + text.error());
  return text;
}

Result<std::string> read_file_b64(const fs::path& path) {
  auto bytes = platform::read_regular_file(path, workbook_read_limit);
  if (bytes) return std::move(*bytes);
  if (bytes.error().kind == platform::ReadFailure::TooLarge) {
    return fail("Could not read file: " + text::with_broken_utf8_replaced(path.filename().string()) +
                " is larger than 25 MB, the most the scrubber reads from one workbook.");
  }
  return fail("Could not read file: " + read_failure_text(bytes.error()));
}

namespace {

Result<void> guarded_write(const fs::path& path, std::string_view bytes, bool overwrite) {
  auto written = write_preserving_backup(path, bytes, overwrite, is_inside_project_folder(path));
  if (!written) return fail("Could not write file: " + written.error());
  return ok();
}

}  // namespace

Result<void> write_text_file(const fs::path& path, std::string_view contents, bool overwrite) {
  if (!is_allowed_write_target(path)) return fail(std::string(outside_folders_message));
  return guarded_write(path, contents, overwrite);
}

Result<void> write_file_b64(const fs::path& path, std::string_view bytes, bool overwrite) {
  if (!is_allowed_write_target(path)) return fail(std::string(outside_folders_message));
  return guarded_write(path, bytes, overwrite);
}

Result<void> create_dir_all(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return fail("Could not create folder: " + ec.message());
  if (!fs::is_directory(path, ec)) return fail("Could not create folder: " + errno_text(EEXIST));
  return ok();
}

namespace {

// Keeps the damaged file at `path` beside it, byte for byte, under the first
// free name of "<file>.corrupt", "<file>.corrupt.2" … "<file>.corrupt.1000"
// (a second name for the same file where the folder allows, else a copy),
// before a backup is written over it. Gives the name used, or nothing when
// there is no file to keep.
Result<std::optional<std::string>> keep_damaged_aside(const fs::path& path) {
  if (!is_plain_file(path)) return std::optional<std::string>{};
  for (int n = 1; n <= 1000; ++n) {
    fs::path aside = path;
    aside += n == 1 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
    if (::link(path.c_str(), aside.c_str()) == 0) return std::optional<std::string>{notice_name(aside)};
    if (errno == EEXIST) continue;
    std::error_code ec;
    if (fs::copy_file(path, aside, fs::copy_options::none, ec)) return std::optional<std::string>{notice_name(aside)};
    if (ec == std::errc::file_exists) continue;
    return fail("Could not keep the damaged file aside: " + ec.message());
  }
  return fail(std::string("Could not keep the damaged file aside: every name for it is taken."));
}

std::string kept_aside_sentence(const std::optional<std::string>& name) {
  return name ? " The damaged file was kept as " + *name + "." : std::string();
}

}  // namespace

Result<RecoveredText> read_text_file_recoverable(const fs::path& path) {
  auto active = read_text(path);
  if (active && is_valid_json_text(*active)) return RecoveredText{std::move(*active), false, std::nullopt};
  auto backup = read_text(backup_path_of(path));
  if (!backup) {
    const std::string reason =
        active ? std::string("active file is corrupt") : "active file could not be read: " + active.error();
    return fail("Could not open project state because the " + reason + ", and no valid backup is available (" +
                backup.error() + ").");
  }
  if (!is_valid_json_text(*backup)) {
    return fail(std::string("Could not open project state because both the active file and its backup are corrupt. "
                            "The files were preserved for manual recovery."));
  }
  auto aside = keep_damaged_aside(path);
  if (!aside) return fail("Found a valid backup but could not restore it safely: " + aside.error());
  if (auto restored = write_preserving_backup(path, *backup, true, false); !restored) {
    return fail("Found a valid backup but could not restore it safely: " + restored.error());
  }
  return RecoveredText{std::move(*backup), true,
                       "Recovered " + notice_name(path) +
                           " from its last valid backup after the active file was missing or corrupt." +
                           kept_aside_sentence(*aside)};
}

Result<RecoveredText> restore_text_file_from_backup(const fs::path& path) {
  auto backup = read_text(backup_path_of(path));
  if (!backup) return fail("Could not read the last valid backup: " + backup.error());
  if (!is_valid_json_text(*backup)) {
    return fail(std::string("The backup is also corrupt. Both files were preserved for manual recovery."));
  }
  auto aside = keep_damaged_aside(path);
  if (!aside) return fail("Could not restore the last valid backup safely: " + aside.error());
  if (auto restored = write_atomically(path, *backup); !restored) {
    return fail("Could not restore the last valid backup safely: " + restored.error());
  }
  return RecoveredText{std::move(*backup), true,
                       "Recovered " + notice_name(path) + " from its last valid backup after content validation failed." +
                           kept_aside_sentence(*aside)};
}

Result<void> show_in_folder(const fs::path& path, const platform::DesktopHandler& handler) {
  if (auto opened = platform::open_folder(path, handler); !opened) {
    return fail("Could not open folder: " + opened.error());
  }
  return ok();
}

}  // namespace ledvik::data_scrubber
