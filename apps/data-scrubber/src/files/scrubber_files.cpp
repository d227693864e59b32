/*
 * Reads, lists and writes the scrubber's files so that a failed save leaves the earlier content or
 * a usable backup. The two page-facing writes first check the target's path, then go through one
 * guarded route that copies a still valid project file to its .bak before replacing it atomically.
 * Recovery runs the other way: the backup must pass the check for its file name, and the damaged
 * file is kept aside before it is overwritten. Reads and restores of the project file and the
 * vault run under a shared lock. The temporary name generator is process-wide state behind a
 * mutex.
 */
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
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "ledvik/program_kit/stored_files/damaged_file.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"
#include "vault/vault.hpp"

namespace ledvik::data_scrubber {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t temporary_attempts = 65536;
// Six draws from these 62 characters give about 57 billion names, and none of the characters needs
// care in a path.
constexpr std::string_view name_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string errno_text(int code) { return std::strerror(code); }

// The plain components of a path: not the root, "." or "..".
bool has_plain_component(const fs::path& path, std::string_view name) {
  // Whole components are compared, so a folder whose name only begins with or contains the wanted
  // name does not match.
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
  // The time and process id are only the fallback, used when the system's random source fails;
  // otherwise the seed is reset to zero and built from the eight bytes, the first one ending up
  // highest (01 02 ... gives 0x0102...).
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
    // Concurrent writes share the one generator, and neither drawing from it nor seeding it is
    // thread-safe without this lock.
    const std::lock_guard lock(mutex_);
    if (!seeded_ || attempt == 3) {
      engine_.seed(fresh_seed());
      seeded_ = true;
    }
    // Both bounds are inclusive, hence the minus one: the picks run from 0 to 61.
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
  // Built at the first call, which the language makes safe across threads, and kept until the
  // program ends so that the seed is not drawn for each write.
  static TemporaryNames names;
  return names;
}

// The folder a target lies in, made absolute; nothing for a path without one.
std::optional<fs::path> destination_folder(const fs::path& path) {
  // A path that ends in a separator, such as "a/b/", names no file and is refused here.
  if (!path.has_filename()) return std::nullopt;
  std::error_code ec;
  // Made absolute first, because a bare "a.json" has an empty parent; after this step its folder
  // is the current directory.
  const fs::path absolute = fs::absolute(path, ec);
  if (ec || !absolute.has_parent_path()) return std::nullopt;
  return absolute.parent_path();
}

Result<fs::path> make_destination_folder(const fs::path& path) {
  const std::optional<fs::path> folder = destination_folder(path);
  if (!folder) return fail(std::string("Could not resolve destination folder."));
  std::error_code ec;
  fs::create_directories(*folder, ec);
  // Judged by the error code alone: create_directories returns false without an error when the
  // folder is already there, which is the common case.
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
  // Checked once the whole file is in memory, so callers get either valid UTF-8 or a failure,
  // never a partly usable text.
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
  // stat follows links, so a link to a regular file counts as one. A missing path gives false,
  // which lets a first save skip the backup step.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Looks only at the path's text, not at the disk. The ".." test has to come first: a path like
// "<allowed>/../x" contains the allowed name yet lands outside it. Links are left to
// check_no_link_below_allowed_folder, which write_preserving_backup runs.
bool is_allowed_write_target(const fs::path& path) {
  if (has_parent_step(path)) return false;
  return has_plain_component(path, project_folder_name) || has_plain_component(path, output_folder_name);
}

// Rebuilds the parent path part by part and tests each prefix from the first allowed folder
// downwards, that folder included. For /home/u/<allowed>/sub/a.xlsx it tests /home/u/<allowed> and
// /home/u/<allowed>/sub; links higher up, such as a linked home, are accepted, and the file's own
// name is not looked at.
Result<void> check_no_link_below_allowed_folder(const fs::path& path) {
  fs::path prefix;
  bool below = false;
  const fs::path folder = path.parent_path();
  for (const fs::path& part : folder) {
    prefix /= part;
    const std::string text = part.string();
    if (text == project_folder_name || text == output_folder_name) below = true;
    if (!below) continue;
    std::error_code ec;
    // symlink_status reports on the link itself instead of following it. A part that does not
    // exist yet is reported as not found, so a folder still to be created passes.
    if (fs::symlink_status(prefix, ec).type() == fs::file_type::symlink) {
      return fail(std::string(outside_folders_message) + " " + text::with_broken_utf8_replaced(prefix.string()) +
                  " is a link to another folder.");
    }
  }
  return ok();
}

bool is_inside_project_folder(const fs::path& path) { return has_plain_component(path, project_folder_name); }

// These are the two files that guarded_write refuses and that under_project_lock reads under the
// lock; both rest on this one test, so a change here moves both.
bool is_project_pair_file(const fs::path& path) {
  const std::string name = path.filename().string();
  return is_inside_project_folder(path) && (name == project_file_name || name == vault_file_name);
}

fs::path backup_path_of(const fs::path& path) {
  fs::path out = path;
  // Appended, not swapped for the extension: "a.json" becomes "a.json.bak", so "a.json" and
  // "a.xlsx" in one folder keep separate backups.
  out += ".bak";
  return out;
}

// Judged by the strict reader's own scan, building no value: a large vault is only checked.
bool is_valid_json_text(std::string_view text) { return json::scan_strict_json(text).has_value(); }

namespace {

bool filled_text(const json::Value* value) {
  // Takes the null that a lookup gives for a missing key, so a missing key, a value that is no
  // text and an empty text all count as not filled.
  return value != nullptr && value->as_text() != nullptr && !value->as_text()->empty();
}

}  // namespace

// Returns the first fault found, worded to follow a mention of the file, or nothing when the text
// will do. The id and name are required; sourceFiles and revision may be absent but must have the
// right type when present.
std::optional<std::string> project_file_fault(std::string_view text) {
  if (!text::is_valid_utf8(text)) return "it is not UTF-8 text";
  auto value = json::read_strict_json_value(text);
  if (!value) return "it is not JSON: " + value.error();
  if (!value->is_object()) return std::string("it is not a JSON object");
  if (!filled_text(value->find("projectId"))) return std::string("its projectId is missing or empty");
  if (!filled_text(value->find("projectName"))) return std::string("its projectName is missing or empty");
  if (const json::Value* files = value->find("sourceFiles"); files != nullptr && !files->is_array()) {
    return std::string("its sourceFiles is not a list");
  }
  if (const json::Value* revision = value->find("revision"); revision != nullptr && revision->as_unsigned() == nullptr) {
    return std::string("its revision is not a whole number");
  }
  return std::nullopt;
}

std::optional<std::string> sealed_vault_fault(std::string_view text) {
  auto sealed = records::read_record_from_text<VaultFile>(text);
  if (!sealed) return "it is not a sealed vault: " + sealed.error();
  // A record can have all the right fields and still carry another format mark, so the mark is
  // compared separately.
  if (sealed->format != vault_format) return std::string("it is not a sealed vault of this program");
  return std::nullopt;
}

// Picks the check by name. The two project names are tested first, and only inside the project
// folder, so they get their full shape check; the same name elsewhere falls through to the rules
// for endings. Endings are matched case-sensitively, so "A.JSON" only has to be non-empty, like
// any name without a rule of its own.
std::optional<std::string> own_file_fault(const fs::path& path, std::string_view bytes) {
  const std::string name = path.filename().string();
  if (is_inside_project_folder(path) && name == project_file_name) return project_file_fault(bytes);
  if (is_inside_project_folder(path) && name == vault_file_name) return sealed_vault_fault(bytes);
  if (!text::is_valid_utf8(name)) return bytes.empty() ? std::optional<std::string>("it is empty") : std::nullopt;
  if (name.ends_with(".json")) {
    return is_valid_json_text(bytes) ? std::nullopt : std::optional<std::string>("it is not JSON");
  }
  if (name.ends_with(".xlsx")) {
    // A workbook is a zip archive, and this is the signature that opens one. Only those four bytes
    // are compared; the archive itself is not read.
    const bool zip = bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
    return zip ? std::nullopt : std::optional<std::string>("it is not a workbook");
  }
  return bytes.empty() ? std::optional<std::string>("it is empty") : std::nullopt;
}

bool is_valid_previous_version(const fs::path& path, std::string_view bytes) {
  return !own_file_fault(path, bytes).has_value();
}

void sweep_stale_temporaries(const fs::path& folder, std::int64_t now) {
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened is simply not swept. Failures in here are not reported, since
  // the clearing must not stop the save that called it.
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(temporary_prefix)) continue;  // at least its 12 characters
    struct stat info {};
    // Links are not followed, so a link or a folder that bears the prefix is passed over and only
    // regular files can be removed.
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    const std::int64_t written = info.st_mtim.tv_sec;
    // A recent file may belong to a write still running in another window, and one stamped later
    // than now (after the clock was set back) has no age to judge, so both stay.
    if (written > now || now - written < stale_temporary_age) continue;
    ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

Result<void> write_atomically(const fs::path& path, std::string_view bytes) {
  LEDVIK_TRY(fs::path folder, make_destination_folder(path));
  // Built on the absolute folder just made, so the write no longer depends on the current
  // directory.
  const fs::path target = folder / path.filename();
  const files::TemporaryNaming naming{[](std::uint64_t attempt) { return temporary_names().next(attempt); },
                                      temporary_attempts};
  auto written = files::write_file_atomic_named(target, bytes, naming);
  // Success means that the new content stands under the target's name. A failed folder flush also
  // ends as success below, so callers cannot tell the two apart.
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

// The current file's bytes, just read from it, become its backup: a copy,
// never a second name for the file itself.
Result<void> keep_as_backup(const fs::path& path, std::string_view current) {
  return write_atomically(backup_path_of(path), current);
}

// The order matters: the refusals come before anything on disk changes, then the folder is made
// and swept, then the backup is written, and the target is replaced last. A failure at any step
// before the last leaves the current file as it was.
Result<void> write_preserving_backup(const fs::path& path, std::string_view bytes, bool overwrite,
                                     bool keep_backup) {
  struct stat info {};
  // lstat sees a link even when its target is gone, so a dangling link counts as an existing file
  // and needs the overwrite flag.
  const bool exists = ::lstat(path.c_str(), &info) == 0;
  if (exists && !overwrite) return fail("File already exists: " + path.string());
  // Has to precede the folder's creation, which would follow a link and make folders on its far
  // side.
  LEDVIK_TRY_VOID(check_no_link_below_allowed_folder(path));
  LEDVIK_TRY(fs::path folder, make_destination_folder(path));
  sweep_stale_temporaries(folder, static_cast<std::int64_t>(std::time(nullptr)));
  if (keep_backup && is_plain_file(path)) {
    // Only content that passes its own check may replace the backup; otherwise saving over a
    // corrupt file would destroy the last good copy. A current file that is unreadable or invalid
    // does not stop the save, and the older backup stays.
    if (auto current = read_bytes(path); current && is_valid_previous_version(path, *current)) {
      if (auto kept = keep_as_backup(path, *current); !kept) {
        // A valid current file that could not be backed up stops the save, because replacing it
        // now would lose the only good version.
        return fail("Could not preserve last valid backup: " + kept.error());
      }
    }
  }
  return write_atomically(path, bytes);
}

// Entries come in the order the system gives them, unsorted.
Result<std::vector<DirEntryInfo>> list_dir(const fs::path& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return fail("Could not list folder: " + errno_text(errno));
  const int dir_fd = ::dirfd(dir);
  std::vector<DirEntryInfo> out;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // An entry removed between the listing and this look is left out instead of failing the whole
    // list.
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A link to a folder is listed as not being a folder, because links are not followed. Where
    // broken UTF-8 was replaced, the listed name differs from the one on disk.
    out.push_back({text::with_broken_utf8_replaced(name), S_ISDIR(info.st_mode)});
  }
  ::closedir(dir);
  return out;
}

bool path_exists(const fs::path& path) {
  struct stat info {};
  // Follows links, so a dangling link does not exist here, although write_preserving_backup treats
  // it as an existing file. Any other failure of stat also reads as false.
  return ::stat(path.c_str(), &info) == 0;
}

Result<std::string> read_text_file(const fs::path& path) {
  auto text = read_text(path);
  if (!text) return fail("Could not read file: " + text.error());
  return text;
}

// Returns the raw bytes; no base64 is made here, whatever the name says. Only the size refusal has
// its own wording, naming the file and the limit; other failures pass on the reader's reason.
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

// The common end of both page writes, which have checked the target by then. The project file and
// the vault are refused, and a backup is kept only inside the project folder, so output files are
// replaced without one.
Result<void> guarded_write(const fs::path& path, std::string_view bytes, bool overwrite) {
  if (is_project_pair_file(path)) return fail(std::string(project_pair_write_message));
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
  // The bytes are written as they come, with no decoding, on the same route as write_text_file.
  return guarded_write(path, bytes, overwrite);
}

Result<void> create_dir_all(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return fail("Could not create folder: " + ec.message());
  // Checked on disk afterwards, so success means that a folder really stands at the path; anything
  // else there is answered with the system's text for "already exists".
  if (!fs::is_directory(path, ec)) return fail("Could not create folder: " + errno_text(EEXIST));
  return ok();
}

namespace {

// Keeps the damaged file at `path` beside it, byte for byte, before a backup
// is written over it (a copy an earlier recovery kept stays as it is). Gives
// the name used, or nothing when there is no file to keep.
Result<std::optional<std::string>> keep_damaged_aside(const fs::path& path) {
  // The result has two layers: a failure means that the copy could not be made and the caller must
  // not overwrite, while an empty success means that there was nothing to keep.
  auto kept = program_kit::keep_damaged_file(path, text_read_limit, program_kit::DamagedFile::Copy);
  if (!kept) return fail("Could not keep the damaged file aside: " + kept.error());
  if (!*kept) return std::optional<std::string>{};
  return std::optional<std::string>{notice_name(**kept)};
}

std::string kept_aside_sentence(const std::optional<std::string>& name) {
  return name ? " The damaged file was kept as " + *name + "." : std::string();
}

}  // namespace

namespace {

// Tries the active file, then its backup. A readable JSON file is returned with the recovered flag
// false and nothing written. Otherwise the backup is checked, the damaged file is kept aside, and
// only then is the backup copied into place; each failure on the way returns before the active
// file is replaced.
Result<RecoveredText> read_recoverable_unlocked(const fs::path& path) {
  // An active file that is JSON goes to the page as it is: the page names one
  // of the wrong shape and offers its backup. Only a backup that reads as
  // the file itself may ever be copied over it.
  auto active = read_text(path);
  if (active && is_valid_json_text(*active)) return RecoveredText{std::move(*active), false, std::nullopt};
  auto backup = read_text(backup_path_of(path));
  if (!backup) {
    const std::string reason =
        active ? std::string("active file is corrupt") : "active file could not be read: " + active.error();
    return fail("Could not open project state because the " + reason + ", and no valid backup is available (" +
                backup.error() + ").");
  }
  if (own_file_fault(path, *backup)) {
    return fail(std::string("Could not open project state because both the active file and its backup are corrupt. "
                            "The files were preserved for manual recovery."));
  }
  auto aside = keep_damaged_aside(path);
  if (!aside) return fail("Found a valid backup but could not restore it safely: " + aside.error());
  // Overwriting is allowed because the damaged file may still be there, and no backup is made, so
  // the good backup being restored from is not itself rewritten.
  if (auto restored = write_preserving_backup(path, *backup, true, false); !restored) {
    return fail("Found a valid backup but could not restore it safely: " + restored.error());
  }
  return RecoveredText{std::move(*backup), true,
                       "Recovered " + notice_name(path) +
                           " from its last valid backup after the active file was missing or corrupt." +
                           kept_aside_sentence(*aside)};
}

// Unlike read_recoverable_unlocked, this does not look at the active file first: it replaces even
// one that is valid JSON, for the case where the page has rejected its content. The checks on the
// backup and the copy kept aside are the same.
Result<RecoveredText> restore_unlocked(const fs::path& path) {
  auto backup = read_text(backup_path_of(path));
  if (!backup) return fail("Could not read the last valid backup: " + backup.error());
  if (own_file_fault(path, *backup)) {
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

// A project's two files are read and restored under the lock their save
// takes, so a restore never lands in the middle of another window's save.
Result<RecoveredText> under_project_lock(const fs::path& path,
                                         Result<RecoveredText> (*step)(const fs::path&)) {
  // Other files have no paired save to wait for, so their step runs without the lock.
  if (!is_project_pair_file(path)) return step(path);
  const fs::path folder = path.parent_path();
  // Named with their backups, as the save names them, so what a killed save
  // left of either (its backup's temporary copy too) is cleared here.
  const std::vector<program_kit::OwnFile> pair = {
      {folder / project_file_name, text_read_limit, {}, program_kit::backup_path_for(folder / project_file_name)},
      {folder / vault_file_name, text_read_limit, {}, program_kit::backup_path_for(folder / vault_file_name)}};
  // The whole step runs inside the lock, from reading the active file to writing the backup over
  // it. The last function puts a failure reported by the kit into the wording the other open
  // failures use.
  return program_kit::answer_with_own_files_locked<RecoveredText>(
      pair, [&] { return step(path); },
      [](const program_kit::SaveFailure& failure) { return "Could not open project state: " + failure.reason; });
}

}  // namespace

Result<RecoveredText> read_text_file_recoverable(const fs::path& path) {
  return under_project_lock(path, &read_recoverable_unlocked);
}

Result<RecoveredText> restore_text_file_from_backup(const fs::path& path) {
  return under_project_lock(path, &restore_unlocked);
}

Result<void> show_in_folder(const fs::path& path, const platform::DesktopHandler& handler) {
  if (auto opened = platform::open_folder(path, handler); !opened) {
    return fail("Could not open folder: " + opened.error());
  }
  return ok();
}

}  // namespace ledvik::data_scrubber
