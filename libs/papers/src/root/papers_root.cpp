/*
 * Decides which folder holds the papers, remembers the choice in a small JSON setting, and checks
 * a folder before adopting it. A test session's root answers first, then environment variables,
 * then the saved setting, then a default below the caller's parent folder. Reading the setting can
 * also write, because a missing, damaged or blank setting is rebuilt from its backup where that
 * backup is usable. Setting, backup and damaged copy sit side by side in one folder, and saving a
 * new choice first preserves the old setting it could read.
 */
#include "ledvik/papers/root/papers_root.hpp"

#include "ledvik/papers/engagement/engagement_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"

namespace ledvik::papers {

// Members other than path are skipped, so a setting that carries extras still reads. A missing
// path or one that is not text fails the whole record. The array form is handled in
// read_papers_root_preference and does not pass through here.
constexpr auto record_schema(records::For<PapersRootPreference>) {
  using namespace records;
  return schema<PapersRootPreference>("struct PapersRootPreference", Unknown::Ignore,
                                      required("path", &PapersRootPreference::path, records::text));
}

namespace {

namespace fs = std::filesystem;

// The setting is a few hundred bytes; anything near this is not a setting.
constexpr std::uint64_t settings_file_limit = 16U * 1024U * 1024U;

// Given alike for an empty, a blank and a relative folder.
constexpr std::string_view no_folder_message =
    "No folder has been chosen, so a client cannot be added.";
// Also covers a backup that does not exist, since recovery treats every failed read the same.
constexpr std::string_view backup_unreadable_message =
    "The Ledvik folder setting is damaged and its backup cannot be read. Choose the existing "
    "Ledvik folder again.";
constexpr std::string_view backup_damaged_message =
    "The Ledvik folder setting and its backup are damaged. Choose the existing Ledvik folder "
    "again.";
constexpr std::string_view backup_blank_message =
    "The saved Ledvik folder is blank. Choose the existing folder again.";
constexpr std::string_view test_root_message = "Test mode cannot select a different papers root.";

Failure<std::string> fail_with(std::string_view prefix, const std::string& reason) {
  return fail(std::string(prefix) + reason);
}

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

// The error keeps its kind, which lets read_saved_papers_root tell a missing file from one that
// exists but cannot be read.
Result<std::string, platform::ReadError> read_settings_bytes(const fs::path& file) {
  return platform::read_regular_file(file, settings_file_limit);
}

// The test-session root, when a session is active; a refusal is the failure.
Result<std::optional<fs::path>> session_root() { return core::test_session_root(); }

// Whether the path names only the file-system root ("/", "//", "/./").
bool is_only_root(const std::string& native) {
  if (native.empty() || native.front() != '/') return false;
  std::size_t at = 0;
  while (at < native.size()) {
    // Walks the names between slashes. For "/./" the segments are "", "." and then the end, so the
    // answer is true; for "/Ledvik" the second segment is a real name and the answer is false.
    const std::size_t slash = native.find('/', at);
    const std::size_t end = slash == std::string::npos ? native.size() : slash;
    const std::string_view segment(native.data() + at, end - at);
    if (!segment.empty() && segment != ".") return false;
    // Without a further slash, end is the size and this steps one past it, which ends the loop.
    at = end + 1;
  }
  return true;
}

// A path's parts as text, lower-cased, for the test-session comparison:
// the root, `.` and `..` are parts like the names.
std::vector<std::string> lowered_components(const fs::path& path) {
  std::vector<std::string> out;
  // Comparing parts instead of raw text makes doubled separators vanish: "/tmp//Session" and
  // "/tmp/Session" give the same list.
  for (const fs::path& part : path) {
    const std::string text = path_text(part);
    if (text.empty()) continue;  // the empty name after a trailing separator
    out.push_back(text::lower_case(text));
  }
  return out;
}

}  // namespace

// ---- The setting record ------------------------------------------------------

Result<PapersRootPreference> read_papers_root_preference(std::string_view bytes) {
  auto read = json::read_strict_json_value(bytes);
  if (!read) return fail(std::move(read).error());
  const json::Value& value = *read;
  // A one-element array stands for the record by position, so ["/p"] reads like {"path": "/p"}.
  // Any other length is refused, and so is an element that is not text.
  if (const json::Array* array = value.as_array()) {
    if (array->size() != 1) {
      return fail(records::invalid_length(value, array->size(), "struct PapersRootPreference"));
    }
    LEDVIK_TRY(std::string path, records::text.read(array->front()));
    return PapersRootPreference{std::move(path)};
  }
  return records::read_record<PapersRootPreference>(value);
}

Result<std::string> papers_root_preference_text(const PapersRootPreference& record) {
  return records::to_pretty_text(record);
}

// ---- Folders -------------------------------------------------------------------

std::string path_text(const fs::path& path) {
  const std::string& bytes = path.native();
  if (text::is_valid_utf8(bytes)) return bytes;
  std::string out;
  // U+FFFD takes three bytes where the bad input may have been one, so the result can outgrow the
  // source. The extra eight only spare a reallocation.
  out.reserve(bytes.size() + 8);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const text::Decoded decoded = text::decode_utf8_at(bytes, at);
    if (decoded.code_point) {
      out.append(bytes, at, decoded.length);
    } else {
      text::append_utf8(out, 0xFFFD);
    }
    // The length moves the position past undecodable bytes as well, so the scan resumes right
    // behind them.
    at += decoded.length;
  }
  return out;
}

// Without a user profile the result is the relative "Documents". ensure_papers_root refuses that
// through validate_papers_folder, while resolve_papers_root builds on it unchecked.
fs::path default_papers_parent() {
  if (auto profile = platform::user_profile()) return *profile / "Documents";
  return fs::path("Documents");
}

// During a test session the settings live below the session root, which keeps the user's own
// setting out of reach. A refused session decision is returned before any folder is looked up.
Result<fs::path> shared_settings_dir() {
  LEDVIK_TRY(auto test_root, session_root());
  if (test_root) return *test_root / "localappdata" / "Ledvik" / "Shared";
  auto local = platform::local_app_data();
  if (!local) return fail("LOCALAPPDATA is not set");
  return *local / "Ledvik" / "Shared";
}

Result<fs::path> papers_root_settings_file() {
  LEDVIK_TRY(fs::path folder, shared_settings_dir());
  return folder / papers_root_settings_name;
}

// The order of names is the order of precedence; a variable that yields no value is passed over.
std::optional<std::string> first_set_env(std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    if (auto value = core::read_nonempty_env(name)) return value;
  }
  return std::nullopt;
}

// ---- Reading -----------------------------------------------------------------

Result<std::optional<fs::path>> read_saved_papers_root() {
  using Saved = std::optional<fs::path>;
  LEDVIK_TRY(auto test_root, session_root());
  if (test_root) return Saved(*test_root / "papers");
  LEDVIK_TRY(fs::path setting, papers_root_settings_file());
  const fs::path backup = setting.parent_path() / papers_root_backup_name;

  auto bytes = read_settings_bytes(setting);
  if (!bytes) {
    // Only a missing file leads on to the backup. A setting that is there but cannot be read is
    // reported instead, so it is not replaced while its contents are unknown.
    if (bytes.error().kind != platform::ReadFailure::NotFound) {
      return fail_with("Cannot read papers-root.json: ", bytes.error().message);
    }
    std::error_code ignored;
    // Neither file present is a success with an empty optional, which callers take as the cue for
    // their default.
    if (!fs::exists(backup, ignored)) return Saved();
    LEDVIK_TRY(fs::path recovered, recover_papers_root_setting(backup, setting));
    return Saved(std::move(recovered));
  }
  auto record = read_papers_root_preference(*bytes);
  // A blank path parses as a valid record but names no folder, so it is repaired in the same way
  // as damage.
  if (!record || text::is_blank(record->path)) {
    LEDVIK_TRY(fs::path recovered, recover_papers_root_setting(backup, setting));
    return Saved(std::move(recovered));
  }
  return Saved(fs::path(trimmed(record->path)));
}

Result<fs::path> recover_papers_root_setting(const fs::path& backup_file,
                                             const fs::path& setting_file) {
  // The backup is checked completely before anything is written, so an unusable one leaves the
  // setting untouched.
  auto bytes = read_settings_bytes(backup_file);
  if (!bytes) return fail(std::string(backup_unreadable_message));
  auto record = read_papers_root_preference(*bytes);
  if (!record) return fail(std::string(backup_damaged_message));
  if (text::is_blank(record->path)) return fail(std::string(backup_blank_message));

  std::error_code error;
  // The damaged setting is copied, not moved, so it stays in place until the write below replaces
  // it. If the copy fails, recovery stops before overwriting the only original. A missing setting
  // leaves nothing to preserve.
  if (fs::exists(setting_file, error)) {
    const fs::path corrupt = setting_file.parent_path() / papers_root_corrupt_name;
    if (!fs::copy_file(setting_file, corrupt, fs::copy_options::overwrite_existing, error)) {
      return fail_with("Cannot preserve damaged folder setting: ", error.message());
    }
  }
  // The path is written as stored and trimmed only in the returned value: " /backup/Ledvik " keeps
  // its spaces in the file.
  LEDVIK_TRY_VOID(files::write_json_atomic(setting_file, records::record_to_value(*record)));
  return fs::path(trimmed(record->path));
}

// Neither creates nor checks the resolved folder, and a default is returned without being saved.
// The setting itself may still be repaired on the way.
Result<fs::path> resolve_papers_root(const fs::path& default_parent,
                                     std::span<const std::string_view> extra_names) {
  LEDVIK_TRY(auto test_root, session_root());
  if (test_root) return *test_root / "papers";

  // The main variable goes first, so it beats every extra name the caller passes.
  std::vector<std::string_view> names{papers_root_variable};
  names.insert(names.end(), extra_names.begin(), extra_names.end());
  if (auto overridden = first_set_env(names)) return fs::path(*overridden);

  LEDVIK_TRY(auto saved, read_saved_papers_root());
  if (saved) return *saved;
  return default_parent / "Ledvik";
}

// Stricter than resolve_papers_root: it takes no extra names, checks a saved folder, and probes
// and saves the default on first use.
Result<fs::path> ensure_papers_root(const fs::path& default_parent) {
  LEDVIK_TRY(auto test_root, session_root());
  if (test_root) return *test_root / "papers";

  const std::string_view only_root[] = {papers_root_variable};
  if (auto overridden = first_set_env(only_root)) return fs::path(*overridden);

  LEDVIK_TRY(auto saved, read_saved_papers_root());
  if (saved) {
    // This checks the form of the path only; the saved folder is neither probed nor created here.
    LEDVIK_TRY_VOID(validate_papers_folder(*saved));
    return *saved;
  }

  // The parent is checked on its own because a parent of "/" must be refused, although "/Ledvik"
  // would pass.
  LEDVIK_TRY_VOID(validate_papers_folder(default_parent));
  const fs::path candidate = default_parent / "Ledvik";
  // Probing comes before saving, so a default that cannot be written is not recorded as the
  // choice.
  LEDVIK_TRY_VOID(probe_folder_writable(candidate));
  LEDVIK_TRY_VOID(save_papers_root_preference(candidate));
  return candidate;
}

// ---- Choosing ------------------------------------------------------------------

Result<void> validate_papers_folder(const fs::path& folder) {
  const std::string text = trimmed(path_text(folder));
  // Absoluteness is judged on the untrimmed path, so " /home/ana" is refused for its leading
  // space.
  if (folder.empty() || text.empty() || !folder.is_absolute()) {
    return fail(std::string(no_folder_message));
  }
  if (is_only_root(folder.native())) {
    return fail("The folder is " + text +
                ", which is a drive and cannot store a client. Choose a folder you can write.");
  }
  // Its store lock is named after it, and its engagements' folders and
  // documents lie below it: a folder whose name or path leaves no room for
  // them would take every client's saves only to refuse them.
  constexpr std::size_t store_lock_suffix = std::string_view(".audit-store.lock").size();
  // Each 1 is a path separator: one before the engagements folder and one before the engagement's
  // own folder.
  constexpr std::size_t engagement_room =
      1 + engagements_folder_name.size() + 1 + engagement_folder_name_limit + engagement_document_room;
  return check_name_room(folder, store_lock_suffix, engagement_room);
}

Result<void> probe_folder_writable(const fs::path& folder) {
  // Must come first, or a relative folder would be created below the working directory.
  LEDVIK_TRY_VOID(validate_papers_folder(folder));
  constexpr std::string_view prefix = "This folder cannot store a client: ";
  const fs::path engagements = folder / engagements_folder_name;
  std::error_code error;
  fs::create_directories(engagements, error);
  if (error) return fail_with(prefix, error.message());
  if (!fs::is_directory(engagements, error)) {
    return fail_with(prefix, std::generic_category().message(ENOTDIR));
  }

  const fs::path probe = engagements / folder_probe_name;
  int fd = -1;
  do {
    // O_TRUNC without O_EXCL lets a probe left behind by an interrupted run be reused instead of
    // failing the check.
    fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail_with(prefix, std::strerror(errno));
  constexpr std::string_view marker = "ok";
  ssize_t written = -1;
  do {
    written = ::write(fd, marker.data(), marker.size());
  } while (written < 0 && errno == EINTR);
  // A short write sets no errno, so anything but the marker's two bytes is reported as EIO. Both
  // errno values are taken now because the removal below may change it.
  const int write_error = written < 0 ? errno : (written == 2 ? 0 : EIO);
  const int close_error = ::close(fd) == 0 ? 0 : errno;
  fs::remove(probe, error);  // the probe has done its work either way
  if (write_error != 0) return fail_with(prefix, std::strerror(write_error));
  // EINTR from close is tolerated, since the write has already succeeded by then.
  if (close_error != 0 && close_error != EINTR) return fail_with(prefix, std::strerror(close_error));
  return ok();
}

Result<void> save_papers_root_preference(const fs::path& folder) {
  LEDVIK_TRY(auto test_root, session_root());
  // A session may save only its own papers folder, and this refuses before any file is touched.
  if (test_root) LEDVIK_TRY_VOID(require_test_papers_root(*test_root, folder));
  LEDVIK_TRY(fs::path setting, papers_root_settings_file());

  if (auto bytes = read_settings_bytes(setting)) {
    std::error_code error;
    // Only a setting that parses replaces the backup, so damage cannot push out a good one. A
    // blank path does parse and is backed up too.
    if (read_papers_root_preference(*bytes)) {
      const fs::path backup = setting.parent_path() / papers_root_backup_name;
      if (!fs::copy_file(setting, backup, fs::copy_options::overwrite_existing, error)) {
        return fail_with("Cannot back up papers-root.json: ", error.message());
      }
    } else {
      // A damaged setting is kept for inspection; losing it is no reason to
      // refuse the new choice.
      fs::rename(setting, setting.parent_path() / papers_root_corrupt_name, error);
    }
  }

  auto text = papers_root_preference_text(PapersRootPreference{path_text(folder)});
  if (!text) return fail_with("Cannot serialise papers-root.json: ", text.error());
  return files::write_file_atomic(setting, *text);
}

// Compares without regard to case and returns the path as spelled from test_root, not as given in
// folder.
Result<fs::path> require_test_papers_root(const fs::path& test_root, const fs::path& folder) {
  const fs::path papers = test_root / "papers";
  if (lowered_components(folder) != lowered_components(papers)) {
    return fail(std::string(test_root_message));
  }
  return papers;
}

Result<fs::path> confirm_papers_root_unchanged(const fs::path& given_root) {
  // Whatever goes wrong, the caller sees the same code, so an unresolvable root counts as a
  // changed one.
  auto changed = [] { return fail(std::string(setup_root_changed_code)); };
  const std::span<const std::string_view> no_extra_names;
  auto current = resolve_papers_root(default_papers_parent(), no_extra_names);
  if (!current) return changed();
  std::error_code error;
  // canonical follows symbolic links and fails on a missing path, so two spellings of one existing
  // folder match and a vanished root does not.
  const fs::path current_canonical = fs::canonical(*current, error);
  if (error) return changed();
  fs::path given_canonical = fs::canonical(given_root, error);
  if (error) return changed();
  if (current_canonical != given_canonical) return changed();
  return given_canonical;
}

}  // namespace ledvik::papers
