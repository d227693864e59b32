/*
 * Puts a backup archive back onto this computer and tells beforehand what that would change. A
 * restore settles any interrupted one, checks the backup, keeps a snapshot of the current data,
 * then takes the tools one by one in the manifest's order. A tool's entries are selected and
 * checked, written whole into a staging folder, and only then exchanged with the live folder, with
 * journals written before the swap. Page stores are the exception and are written file by file.
 * The audit folder's lock is held throughout, and one tool's failure does not stop the others.
 */
#include "backup/restore.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>

#include "backup/backup_envelope.hpp"
#include "backup/file_io.hpp"
#include "backup/restore_journal.hpp"
#include "backup/suite_backup.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/shell/page_store.hpp"
#include "ledvik/platform/files/file_lock.hpp"

namespace ledvik::launcher {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t copy_buffer_size = 8192;
constexpr std::string_view unsafe_path_message = "Backup contains an unsafe path; restore aborted for this tool.";
constexpr std::string_view outside_audit_scope_message =
    "The audit backup contains a file outside the supported audit scope.";
constexpr std::string_view not_enough_space_message =
    "There is not enough free disk space to restore this data; nothing was changed.";
constexpr std::array<std::string_view, 4> audit_items = {"engagements", "preparer.json", "preparer.json.bak",
                                                         "preparer.json.corrupt"};

std::string restore_errno_text(int code) { return std::strerror(code); }

// Looks at the name itself: a link whose target is gone still counts as present, because it would
// still be in the way of a new file or folder.
bool exists_no_follow(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Used only to make folder names differ between runs. A clock set before the epoch gives 0 instead
// of wrapping to a huge number.
std::uint64_t nanoseconds_now() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

// Whether a stored relative path could reach outside its folder.
bool unsafe_relative_path(std::string_view relative) {
  // The path is split at "/" and compared part by part, so "a/../b" is refused while "a..b"
  // passes. Backslashes and drive letters such as "C:" are refused here too, since on Windows they
  // would lead to another folder.
  if (relative.empty()) return true;
  if (relative.find('\\') != std::string_view::npos) return true;
  if (relative.find('\0') != std::string_view::npos) return true;
  const auto first = static_cast<unsigned char>(relative[0]);
  if (relative.size() >= 2 && ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) &&
      relative[1] == ':') {
    return true;
  }
  if (relative[0] == '/') return true;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    if (relative.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// An entry's name as the screen shows it: a NUL as "\0", broken bytes replaced.
std::string shown_entry_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '\0') out += "\\0";
    else out += c;
  }
  return text::with_broken_utf8_replaced(out);
}

// Why no restore may take the entry, naming it; none when one may.
std::optional<std::string> unrestorable_entry(const platform::ZipEntryInfo& info) {
  // The system reads a path only up to its first NUL, so "a\0b" would be written as "a".
  if (info.name.find('\0') != std::string::npos) {
    return "The backup holds an entry whose name has a NUL character in it, \"" + shown_entry_name(info.name) +
           "\". No file can be named that way, so this backup cannot be restored. Nothing was changed.";
  }
  if (info.is_link) {
    return "The backup holds a link, \"" + shown_entry_name(info.name) +
           "\", where a file or folder belongs. A restore puts back files and folders only, so this backup "
           "cannot be restored. Nothing was changed.";
  }
  return std::nullopt;
}

// One file entry chosen for restoring. The index is good only for the archive it was chosen from;
// `relative` is the name with the data folder and identifier cut off; the declared size is the
// directory's claim, which is enforced while copying.
struct Selected {
  std::size_t index = 0;
  std::string relative;
  std::uint64_t declared_size = 0;
};

// The first pass: every entry opens, and the identifier's entries are safe.
Result<std::vector<Selected>> select_entries(const platform::ZipArchive& archive, std::string_view identifier) {
  // The closing slash keeps one identifier from matching a longer one that begins the same. For
  // com.ledvik.vatdesk, "data/com.ledvik.vatdesk/vat.json" yields "vat.json".
  const std::string prefix = "data/" + std::string(identifier) + "/";
  std::vector<Selected> selection;
  for (std::size_t i = 0; i < archive.entry_count(); ++i) {
    auto info = archive.entry(i);
    if (!info) return fail("Backup archive error: " + info.error());
    // Opened and dropped at once, to find a damaged entry before anything is written. This comes
    // before the prefix test, so an entry of another tool that cannot be opened refuses this one
    // too.
    auto opened = archive.open_entry(i);
    if (!opened) return fail("Backup archive error: " + opened.error());
    if (auto refused = unrestorable_entry(*info)) return fail(std::move(*refused));
    const std::string& name = info->name;
    // Folder entries carry no data. The folders that files need are made while staging, so an
    // empty folder in the backup is not put back.
    if (!name.empty() && name.back() == '/') continue;
    if (!name.starts_with(prefix)) continue;
    std::string relative = name.substr(prefix.size());
    // One bad path refuses the whole identifier; dropping just that entry would restore the tool's
    // data with a file missing.
    if (unsafe_relative_path(relative)) return fail(std::string(unsafe_path_message));
    if (identifier == audit_papers_identifier && !is_audit_scope_path(fs::path(relative))) {
      return fail(std::string(outside_audit_scope_message));
    }
    if (identifier == page_stores_identifier && !is_page_store_path(fs::path(relative))) {
      return fail(std::string(unsafe_path_message));
    }
    selection.push_back(Selected{i, std::move(relative), info->declared_size});
  }
  return selection;
}

// Whether the selection fits the free space of the folder that will hold it.
bool fits_free_space(const std::vector<Selected>& selection, const fs::path& near) {
  std::uint64_t needed = 0;
  for (const Selected& entry : selection) {
    // Sizes come from the archive and may be absurd. A sum that would wrap past 64 bits counts as
    // not fitting, instead of coming out small.
    if (needed > UINT64_MAX - entry.declared_size) return false;
    needed += entry.declared_size;
  }
  fs::path probe = near;
  struct statvfs space {};
  // The folder may not exist yet, so the probe climbs to the nearest ancestor the system can
  // measure. If even the top cannot be measured the check passes, leaving a full disk to show up
  // as a write error.
  while (::statvfs(probe.c_str(), &space) != 0) {
    if (!probe.has_parent_path() || probe.parent_path() == probe) return true;
    probe = probe.parent_path();
  }
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  return needed <= free_bytes;
}

// Streams one entry into `fd`, which the caller opened and still has to close. It succeeds only if
// the entry yields exactly its declared size and the flush worked, so a cut-off entry does not
// pass for a whole file.
Result<void> copy_entry(platform::ZipEntryReader& reader, int fd, std::uint64_t declared) {
  char buffer[copy_buffer_size];
  std::uint64_t total = 0;
  for (;;) {
    auto got = reader.read(buffer, sizeof buffer);
    if (!got) return fail("Restore write error: " + got.error());
    if (*got == 0) break;
    total += *got;
    // An entry never yields more than its directory says it holds.
    if (total > declared) return fail(std::string("Restore write error: the entry is larger than it declares"));
    if (auto wrote = write_all(fd, std::string_view(buffer, *got)); !wrote) {
      return fail("Restore write error: " + wrote.error());
    }
  }
  if (total != declared) return fail(std::string("Restore write error: the entry is shorter than it declares"));
  if (::fsync(fd) != 0) return fail("Restore write error: " + restore_errno_text(errno));
  return ok();
}

// The second pass: the selection written whole into the new folder `stage`,
// every file and folder flushed.
Result<std::uint64_t> write_stage(const platform::ZipArchive& archive, const std::vector<Selected>& selection,
                                  const fs::path& stage) {
  std::set<fs::path> folders{stage};
  std::error_code error;
  // Makes one level only, so the callers create the parent first.
  fs::create_directory(stage, error);
  if (error) return fail("Cannot create restored directory: " + error.message());
  std::uint64_t count = 0;
  for (const Selected& entry : selection) {
    auto reader = archive.open_entry(entry.index);
    if (!reader) return fail("Backup archive error: " + reader.error());
    const fs::path destination = stage / entry.relative;
    const fs::path parent = destination.parent_path();
    fs::create_directories(parent, error);
    if (error) return fail("Cannot create restored directory: " + error.message());
    // The body is empty because the condition does the work. "registers/deep/a/b.json" adds a,
    // deep and registers and stops at the stage; a later "registers/main.json" stops at once,
    // since a folder already in the set has its ancestors there too.
    for (fs::path f = parent; f != stage && f.has_parent_path() && folders.insert(f).second; f = f.parent_path()) {
    }
    // O_NOFOLLOW makes the open fail if a link has the file's name, where it would otherwise write
    // through to the link's target.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail("Cannot write restored file: " + restore_errno_text(errno));
    auto copied = copy_entry(*reader, fd, entry.declared_size);
    ::close(fd);
    if (!copied) return fail(copied.error());
    ++count;
  }
  // A folder sorts before what lies in it, so the reverse order flushes the deepest folders first
  // and the stage last.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (!flush_path(*it)) return fail("Restore write error: " + restore_errno_text(errno));
  }
  flush_path(stage.parent_path());
  return count;
}

// Keeps data set aside earlier from being overwritten: if the wanted name is taken, it is tried
// with "-2", then "-3" and so on until one is free.
fs::path free_aside_name(const fs::path& wanted) {
  if (!exists_no_follow(wanted)) return wanted;
  for (int n = 2;; ++n) {
    fs::path candidate = wanted;
    candidate += "-" + std::to_string(n);
    if (!exists_no_follow(candidate)) return candidate;
  }
}

// A lock file that exists but that nobody holds does not block the restore. A lock that cannot be
// checked does, because the tool might be running.
Result<void> check_tool_lock(const fs::path& file, std::string_view running, std::string_view cannot_check) {
  // No lock file: the tool is not running.
  if (!exists_no_follow(file)) return ok();
  auto held = platform::file_lock_held_elsewhere(file);
  if (!held) return fail(std::string(cannot_check) + held.error().message);
  if (*held) return fail(std::string(running));
  return ok();
}

Result<void> check_running_tools(const fs::path& root) {
  LEDVIK_TRY_VOID(check_fuel_register_lock(root));
  return check_loan_book_lock(root);
}

}  // namespace

// Finds, reads and checks the manifest, so callers may rely on its format and version once this
// succeeds. The format is tested before the version, so that a foreign document is called no
// backup rather than a newer one.
Result<Manifest> read_backup_manifest(const platform::ZipArchive& archive) {
  if (archive.entry_count() > backup_entry_limit) return fail(std::string(not_a_backup_message));
  std::optional<std::size_t> index;
  std::uint64_t declared = 0;
  for (std::size_t i = 0; i < archive.entry_count(); ++i) {
    auto info = archive.entry(i);
    // An entry whose details cannot be read is passed over here. If two entries have the
    // manifest's name, the first one counts.
    if (info && info->name == manifest_entry_name) {
      index = i;
      declared = info->declared_size;
      break;
    }
  }
  const std::string no_manifest = std::string(not_a_backup_message.substr(0, not_a_backup_message.size() - 1)) +
                                  " (no manifest).";
  if (!index) return fail(no_manifest);
  auto reader = archive.open_entry(*index);
  if (!reader) return fail(no_manifest);
  if (declared > manifest_size_limit) {
    return fail(std::string("Cannot read backup manifest: the manifest is larger than 1 MiB"));
  }
  std::string text;
  char buffer[copy_buffer_size];
  for (;;) {
    auto got = reader->read(buffer, sizeof buffer);
    if (!got) return fail("Cannot read backup manifest: " + got.error());
    if (*got == 0) break;
    // The declared size has passed the limit above, so holding the text to it bounds the memory
    // used even when the entry unpacks to more.
    if (text.size() + *got > declared) {
      return fail(std::string("Cannot read backup manifest: the manifest is longer than it declares"));
    }
    text.append(buffer, *got);
  }
  if (!platform::is_valid_utf8(text)) return fail(std::string("Cannot read backup manifest: the text is not UTF-8"));
  auto manifest = records::read_record_from_text<Manifest>(text);
  if (!manifest) return fail(std::string("The backup manifest is damaged."));
  if (manifest->format != manifest_format) return fail(std::string(not_a_backup_message));
  if (manifest->version > manifest_version) return fail(std::string(newer_backup_message));
  return std::move(*manifest);
}

namespace {

bool is_known_tool(std::string_view identifier) {
  return identifier == audit_papers_identifier || identifier == page_stores_identifier ||
         std::find(backup_tool_identifiers.begin(), backup_tool_identifiers.end(), identifier) !=
             backup_tool_identifiers.end();
}

// Why no tool's restore takes the entry, or none when one does.
std::optional<std::string> skipped_reason(std::string_view name, const Manifest& manifest) {
  // The first test that fits gives the reason. The path rules mirror those of select_entries, so a
  // rule changed there has to change here too, or the notes will disagree with what the restore
  // does.
  if (name.find('\0') != std::string_view::npos) return "Its name holds a NUL character, which no file name can.";
  constexpr std::string_view data = "data/";
  if (!name.starts_with(data)) return "It lies outside the tools' folders of the backup.";
  const std::string_view rest = name.substr(data.size());
  const std::size_t slash = rest.find('/');
  // Catches both a file right under the data folder ("data/x.json") and an empty identifier
  // ("data//x.json").
  if (slash == std::string_view::npos || slash == 0) return "It lies outside the tools' folders of the backup.";
  const std::string_view identifier = rest.substr(0, slash);
  const std::string_view relative = rest.substr(slash + 1);
  const bool listed = std::any_of(manifest.tools.begin(), manifest.tools.end(),
                                  [&](const ManifestTool& tool) { return tool.identifier == identifier; });
  if (!is_known_tool(identifier)) {
    return "It belongs to a tool this Ledvik does not know (" + std::string(identifier) + ").";
  }
  if (!listed) return "It belongs to a tool the backup's list of contents does not name.";
  if (unsafe_relative_path(relative)) {
    return "Its path could reach outside the tool's folder, so this tool's data is not restored.";
  }
  if (identifier == audit_papers_identifier && !is_audit_scope_path(fs::path(relative))) {
    return std::string("It is not an audit paper the backup keeps, so the audit papers are not restored.");
  }
  if (identifier == page_stores_identifier && !is_page_store_path(fs::path(relative))) {
    return std::string("It is not a program's remembered choices, so those are not restored.");
  }
  return std::nullopt;
}

// Every file under `folder` (not following links), as paths relative to `base`.
void list_files_under(const fs::path& folder, const fs::path& base, std::vector<std::string>& out) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(folder, error);
  if (error || !fs::exists(status)) return;
  if (!fs::is_directory(status)) {
    out.push_back(folder.lexically_relative(base).generic_string());
    return;
  }
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code entry_error;
    // is_directory follows links, so the second test is what lets a link to a folder be listed as
    // itself. The walk does not enter it.
    if (it->is_directory(entry_error) && !it->is_symlink(entry_error)) continue;
    out.push_back(it->path().lexically_relative(base).generic_string());
  }
}

// The files a restore of `identifier` into `target` would set aside that the
// backup does not hold: for the audit papers, those under the audit items the
// backup replaces; for a tool, everything in its folder.
void append_removed_files(const platform::ZipArchive& archive, std::string_view identifier, const fs::path& target,
                          bool audit, std::vector<RemovedFile>& removed) {
  // Works from the same selection the restore will use. If that fails or is empty, the restore
  // leaves this tool's data alone, so there is nothing to report as removed.
  auto selection = select_entries(archive, identifier);
  if (!selection || selection->empty()) return;
  std::set<std::string> held;
  for (const Selected& entry : *selection) held.insert(entry.relative);
  std::vector<std::string> current;
  if (audit) {
    for (std::string_view item : audit_items) {
      // The added slash matters: a backup that holds only "preparer.json.bak" must not count as
      // replacing "preparer.json", though the one name begins with the other.
      const bool replaced = std::any_of(held.begin(), held.end(), [&](const std::string& relative) {
        return relative == item || relative.starts_with(std::string(item) + "/");
      });
      if (replaced) list_files_under(target / item, target, current);
    }
  } else {
    list_files_under(target, target, current);
  }
  std::sort(current.begin(), current.end());
  for (std::string& path : current) {
    if (!held.contains(path)) removed.push_back(RemovedFile{std::string(identifier), std::move(path)});
  }
}

}  // namespace

// Compares the archive, the manifest and the data now on the computer, and writes nothing. It must
// run before the first swap, because the removed files are read from the folders a restore
// replaces.
RestoreNotes restore_notes(const platform::ZipArchive& archive, const Manifest& manifest, const fs::path& root,
                           const fs::path& audit_folder) {
  RestoreNotes notes;
  for (std::size_t i = 0; i < archive.entry_count(); ++i) {
    auto info = archive.entry(i);
    if (!info) continue;
    const std::string& name = info->name;
    if (name == manifest_entry_name || (!name.empty() && name.back() == '/')) continue;
    if (auto reason = skipped_reason(name, manifest)) notes.skipped.push_back({shown_entry_name(name), std::move(*reason)});
  }
  for (const BackupSource& source : list_backup_sources(root, audit_folder)) {
    const bool listed = std::any_of(manifest.tools.begin(), manifest.tools.end(),
                                    [&](const ManifestTool& tool) { return tool.identifier == source.identifier; });
    if (!listed) notes.left.push_back({source.identifier, std::string(not_in_backup_reason)});
  }
  for (const ManifestTool& tool : manifest.tools) {
    const bool known = std::find(backup_tool_identifiers.begin(), backup_tool_identifiers.end(), tool.identifier) !=
                       backup_tool_identifiers.end();
    if (tool.identifier == audit_papers_identifier) {
      append_removed_files(archive, tool.identifier, audit_folder, true, notes.removed);
    } else if (known) {
      fs::path target = root / tool.identifier;
      // The same choice of folder as apply_backup_restore makes; were they to differ, the list
      // would name files of a folder the restore does not replace.
      if (auto source = tool_data_folder(root, tool.identifier)) target = source->folder;
      append_removed_files(archive, tool.identifier, target, false, notes.removed);
    }
  }
  return notes;
}

// Looks at entries whichever tool they belong to, and leaves those whose details cannot be read
// for select_entries to refuse. Its messages end in "Nothing was changed", which holds only while
// it is called before any data is replaced.
Result<void> refuse_unrestorable_entries(const platform::ZipArchive& archive) {
  for (std::size_t i = 0; i < archive.entry_count(); ++i) {
    auto info = archive.entry(i);
    if (!info) continue;
    if (auto refused = unrestorable_entry(*info)) return fail(std::move(*refused));
  }
  return ok();
}

// Opens and checks the backup much as a restore would, but only reads. `backup` is declared before
// `archive` and so outlives it, since the reader draws on the backup's file or bytes.
Result<RestorePreview> restore_preview_with_notes(const fs::path& path, const std::optional<std::string>& passphrase,
                                                  const fs::path& root, const fs::path& audit_folder) {
  LEDVIK_TRY(OpenedBackup backup, open_backup_file(path, passphrase));
  LEDVIK_TRY(platform::ZipArchive archive, backup.archive());
  LEDVIK_TRY(Manifest manifest, read_backup_manifest(archive));
  LEDVIK_TRY_VOID(refuse_unrestorable_entries(archive));
  // Taken before the manifest's members are moved out below, as it still reads the list of tools.
  RestoreNotes notes = restore_notes(archive, manifest, root, audit_folder);
  return RestorePreview{std::move(manifest.format),           manifest.version,
                        std::move(manifest.created_at_utc),   std::move(manifest.machine),
                        std::move(manifest.launcher_version), std::move(manifest.tools),
                        std::move(notes.skipped),             std::move(notes.left),
                        std::move(notes.removed)};
}

Result<Manifest> restore_preview(const fs::path& path, const std::optional<std::string>& passphrase) {
  LEDVIK_TRY(OpenedBackup backup, open_backup_file(path, passphrase));
  LEDVIK_TRY(platform::ZipArchive archive, backup.archive());
  return read_backup_manifest(archive);
}

// Turns a time such as T10:20:30Z into -10-20-30, free of the colons that some file systems refuse
// in names.
std::string restore_stamp() {
  std::string stamp = utc_timestamp_text();
  for (char& c : stamp) {
    if (c == ':' || c == 'T') c = '-';
  }
  if (!stamp.empty() && stamp.back() == 'Z') stamp.pop_back();
  return stamp;
}

// The name is only chosen here and nothing is created. A second snapshot with the same stamp gets
// "-2" before its ".zip".
fs::path unique_snapshot_path(const fs::path& folder, std::string_view stamp) {
  const std::string base = "pre-restore-" + std::string(stamp);
  fs::path candidate = folder / (base + ".zip");
  for (int n = 2; exists_no_follow(candidate); ++n) candidate = folder / (base + "-" + std::to_string(n) + ".zip");
  return candidate;
}

Result<void> check_fuel_register_lock(const fs::path& root) {
  return check_tool_lock(root / "com.ledvik.fuelregister" / ".diesel-storage.lock",
                         "Fuel Register appears to be running. Close it and try again.",
                         "Cannot check the Fuel Register lock: ");
}

Result<void> check_loan_book_lock(const fs::path& root) {
  return check_tool_lock(root / "com.ledvik.loanbook" / ".ledvik-loans.lock",
                         "Loan Book appears to be running. Close it and try again.",
                         "Cannot check the Loan Book lock: ");
}

// Replaces one tool's folder in a single exchange and returns how many files were written, or 0
// with the current data untouched when the backup holds none for the tool. On a failure up to the
// exchange the staging folder is deleted. `run` may be null, and then the swap is recorded only in
// its own journal.
Result<std::uint64_t> restore_tool_folder(const platform::ZipArchive& archive, std::string_view identifier,
                                          const fs::path& target, std::string_view stamp, RestoreRunJournal* run) {
  LEDVIK_TRY(std::vector<Selected> selection, select_entries(archive, identifier));
  if (selection.empty()) return std::uint64_t{0};
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fits_free_space(selection, parent)) return fail(std::string(not_enough_space_message));
  // The stage lies beside the target, not in a temporary folder elsewhere, because a rename cannot
  // cross file systems. The process number and the time keep its name apart from those of other
  // runs.
  const fs::path stage =
      parent / ("." + std::string(identifier) + ".restore-stage-" + std::to_string(::getpid()) + "-" +
                std::to_string(nanoseconds_now()));
  const fs::path aside = free_aside_name(parent / (std::string(identifier) + ".pre-restore-" + std::string(stamp)));
  const bool had_target = exists_no_follow(target);
  const std::string put_back = had_target ? " The tool's previous data was put back." : "";

  // Begun before the stage is created, so a run that stops at a later step leaves a record of the
  // three paths.
  auto journal = SwapJournal::begin(target, stage, aside);
  if (!journal) return fail("Cannot set the current data aside: " + journal.error());
  std::error_code ignored;
  fs::create_directories(parent, ignored);
  auto written = write_stage(archive, selection, stage);
  // Marked only after write_stage has flushed its files and folders, so that the mark does not
  // stand for a partly written stage.
  if (written) {
    if (auto marked = journal->mark_complete(); !marked) written = fail("Restore write error: " + marked.error());
  }
  if (!written) {
    fs::remove_all(stage, ignored);
    journal->finish();
    return fail(written.error() + put_back);
  }
  if (run != nullptr) {
    // Recorded before the exchange; the other way round, a stop between the two would leave a swap
    // that the run does not know of and could not roll back.
    if (auto recorded = run->record_swap(target, aside, exists_no_follow(target)); !recorded) {
      fs::remove_all(stage, ignored);
      journal->finish();
      return fail("Cannot set the current data aside: " + recorded.error());
    }
  }
  bool existed = false;
  // The cleanup below is right only when the exchange failed. After it succeeds, deleting the
  // stage would delete the user's previous data.
  if (auto swapped = exchange_into_place(stage, target, existed); !swapped) {
    fs::remove_all(stage, ignored);
    journal->finish();
    return fail("Cannot set the current data aside: " + swapped.error());
  }
  if (existed) {
    // The previous data now sits under the staging name; a failure here
    // leaves it there for the journal to move on the next run.
    if (::rename(stage.c_str(), aside.c_str()) != 0) return *written;
    flush_path(parent);
  }
  journal->finish();
  return *written;
}

// A program the backup holds no page store for keeps its own.
Result<std::uint64_t> restore_page_stores(const platform::ZipArchive& archive, const fs::path& folder) {
  // Writes file by file into the live folder instead of swapping it, because a swap would take
  // away the stores the backup does not hold. An empty selection writes nothing and returns 0.
  LEDVIK_TRY(std::vector<Selected> selection, select_entries(archive, page_stores_identifier));
  if (!fits_free_space(selection, folder)) return fail(std::string(not_enough_space_message));
  std::uint64_t count = 0;
  for (const Selected& entry : selection) {
    if (entry.declared_size > platform::page_store_request_limit) {
      return fail(std::string("Restore write error: a remembered page store is larger than a page keeps"));
    }
    auto reader = archive.open_entry(entry.index);
    if (!reader) return fail("Backup archive error: " + reader.error());
    std::string bytes;
    char buffer[copy_buffer_size];
    for (;;) {
      auto got = reader->read(buffer, sizeof buffer);
      if (!got) return fail("Restore write error: " + got.error());
      if (*got == 0) break;
      if (bytes.size() + *got > entry.declared_size) {
        return fail(std::string("Restore write error: the entry is larger than it declares"));
      }
      bytes.append(buffer, *got);
    }
    // The whole entry is in memory and its length checked before the file is touched, so a cut-off
    // entry does not replace a good store.
    if (bytes.size() != entry.declared_size) {
      return fail(std::string("Restore write error: the entry is shorter than it declares"));
    }
    const fs::path destination = folder / entry.relative;
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    if (error) return fail("Cannot create restored directory: " + error.message());
    if (auto written = files::write_file_atomic(destination, bytes); !written) {
      return fail("Restore write error: " + written.error());
    }
    ++count;
  }
  return count;
}

// Swaps the audit items one at a time, because the audit folder can also hold files that are no
// part of a backup and must stay. The selection is first staged and flushed whole; if a swap then
// fails, those already made are undone. apply_backup_restore holds the audit folder's lock around
// this call.
Result<std::uint64_t> restore_audit_papers(const platform::ZipArchive& archive, const fs::path& audit_folder,
                                           std::string_view stamp, RestoreRunJournal* run) {
  const std::uint64_t ns = nanoseconds_now();
  const fs::path stage = audit_folder / (".audit-restore-stage-" + std::to_string(::getpid()) + "-" + std::to_string(ns));
  const fs::path aside = audit_folder / (".audit-pre-restore-" + std::string(stamp) + "-" + std::to_string(ns));

  LEDVIK_TRY(std::vector<Selected> selection, select_entries(archive, audit_papers_identifier));
  if (selection.empty()) return std::uint64_t{0};
  if (!fits_free_space(selection, audit_folder)) return fail(std::string(not_enough_space_message));
  // The staging folder is cleared away by the next run if this one stops.
  LEDVIK_TRY(SwapJournal stage_journal, SwapJournal::begin(fs::path(), stage, fs::path()));
  std::error_code ignored;
  fs::create_directories(audit_folder, ignored);
  auto written = write_stage(archive, selection, stage);
  if (!written) {
    fs::remove_all(stage, ignored);
    stage_journal.finish();
    return fail(written.error());
  }
  // mkdir fails on a name that exists, so the folder is new and holds nothing from another
  // restore.
  if (::mkdir(aside.c_str(), 0755) != 0) {
    // Kept before the cleanup, which may change errno.
    const int code = errno;
    fs::remove_all(stage, ignored);
    stage_journal.finish();
    return fail("Cannot prepare audit restore: " + restore_errno_text(code));
  }

  // What undoing one swap needs. `moved_aside` says that an item stood there before; when none
  // did, `previous` is empty.
  struct Move {
    std::string item;
    bool moved_aside = false;
    bool placed = false;
    fs::path previous;  // where the previous item is once placed
  };
  std::vector<Move> moves;
  std::optional<std::string> failure;
  for (std::string_view item_name : audit_items) {
    const std::string item(item_name);
    // An item the backup does not hold is passed over, and the current one stays.
    if (!exists_no_follow(stage / item)) continue;
    auto journal = SwapJournal::begin(audit_folder / item, stage / item, aside / item);
    if (!journal || !journal->mark_complete()) {
      if (journal) journal->finish();
      failure = "Cannot restore audit data: " + (journal ? std::string("the journal cannot be written") : journal.error());
      break;
    }
    if (run != nullptr) {
      if (auto recorded = run->record_swap(audit_folder / item, aside / item, exists_no_follow(audit_folder / item));
          !recorded) {
        journal->finish();
        failure = "Cannot restore audit data: " + recorded.error();
        break;
      }
    }
    bool existed = false;
    if (auto swapped = exchange_into_place(stage / item, audit_folder / item, existed); !swapped) {
      journal->finish();
      failure = "Cannot restore audit data: " + swapped.error();
      break;
    }
    // Added before the rename, so that a failing rename is undone like the other swaps. Until the
    // rename works, the previous item is found under the staging name.
    moves.push_back(Move{item, existed, true, existed ? stage / item : fs::path()});
    if (existed) {
      if (::rename((stage / item).c_str(), (aside / item).c_str()) != 0) {
        failure = "Cannot set current audit data aside: " + restore_errno_text(errno);
        journal->finish();
        break;
      }
      moves.back().previous = aside / item;
      flush_path(aside);
    }
    journal->finish();
  }

  if (failure) {
    bool complete = true;
    // Undone last swap first: if engagements and preparer.json were placed and the next item
    // fails, preparer.json goes back before engagements.
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
      const fs::path current = audit_folder / it->item;
      if (it->moved_aside) {
        // One exchange puts the previous item back; the restored one goes.
        bool present = false;
        if (!exchange_into_place(it->previous, current, present)) {
          complete = false;
          continue;
        }
        fs::remove_all(it->previous, ignored);
      } else {
        // Nothing stood here before, so removing the restored item brings the former state back.
        fs::remove_all(current, ignored);
        if (ignored) complete = false;
      }
    }
    fs::remove_all(stage, ignored);
    stage_journal.finish();
    if (complete) {
      fs::remove_all(aside, ignored);
      return fail(*failure + " The previous audit data was put back.");
    }
    return fail(*failure + " Previous audit data is retained at " + aside.string() + ".");
  }

  fs::remove_all(stage, ignored);
  stage_journal.finish();
  std::error_code error;
  // Empty when the restore replaced no existing item, as on a computer without audit papers;
  // otherwise it is kept with the previous items in it.
  if (fs::is_empty(aside, error) && !error) fs::remove(aside, ignored);
  flush_path(audit_folder);
  return *written;
}

// Carries out a restore from start to end. An error up to the beginning of the run journal ends it
// before this backup has replaced any data. After that, each tool's result goes in its own row,
// and the call succeeds even when rows hold errors.
Result<RestoreOutcome> apply_backup_restore(const fs::path& path, const std::optional<std::string>& passphrase,
                                            const fs::path& root, const fs::path& audit_folder,
                                            const fs::path& snapshot_folder) {
  LEDVIK_TRY(platform::FileLock lock, lock_audit_folder(audit_folder));
  // Must come after the lock and before the current data is listed, or the snapshot could take in
  // a half-finished restore.
  finish_interrupted_restores();
  LEDVIK_TRY_VOID(check_running_tools(root));
  LEDVIK_TRY(OpenedBackup backup, open_backup_file(path, passphrase));
  Manifest manifest;
  {
    LEDVIK_TRY(platform::ZipArchive archive, backup.archive());
    LEDVIK_TRY(manifest, read_backup_manifest(archive));
    LEDVIK_TRY_VOID(refuse_unrestorable_entries(archive));
  }

  RestoreOutcome outcome;
  const std::vector<BackupSource> current = list_backup_sources(root, audit_folder);
  {
    LEDVIK_TRY(platform::ZipArchive archive, backup.archive());
    RestoreNotes notes = restore_notes(archive, manifest, root, audit_folder);
    outcome.skipped = std::move(notes.skipped);
    outcome.left = std::move(notes.left);
    outcome.removed = std::move(notes.removed);
  }
  // A snapshot that cannot be written ends the restore here, before any data is replaced. With no
  // current data there is nothing to keep, and no snapshot is made.
  if (!current.empty()) {
    std::error_code error;
    fs::create_directories(snapshot_folder, error);
    if (error) return fail("Cannot create snapshot directory: " + error.message());
    const fs::path snapshot = unique_snapshot_path(snapshot_folder, restore_stamp());
    LEDVIK_TRY_VOID(write_backup_archive(current, snapshot, machine_name()));
    outcome.snapshot_path = snapshot.string();
  }

  auto archive = backup.archive();
  if (!archive) return fail(std::string(not_a_backup_message));
  const std::string stamp = restore_stamp();
  // Checked a second time because writing the snapshot can take long enough for the user to open
  // one of these tools.
  LEDVIK_TRY_VOID(check_running_tools(root));
  // Every swap of this restore is recorded, so that a restore stopped part
  // way is rolled back as a whole rather than leaving some tools restored.
  auto begun = RestoreRunJournal::begin();
  if (!begun) return fail("Cannot set the current data aside: " + begun.error());
  RestoreRunJournal run = std::move(begun).value();

  for (const ManifestTool& tool : manifest.tools) {
    // A failure is kept in the tool's row, and the loop goes on to the next tool.
    Result<std::uint64_t> restored = std::uint64_t{0};
    const bool known = std::find(backup_tool_identifiers.begin(), backup_tool_identifiers.end(), tool.identifier) !=
                       backup_tool_identifiers.end();
    if (tool.identifier == audit_papers_identifier) {
      restored = restore_audit_papers(*archive, audit_folder, stamp, &run);
    } else if (tool.identifier == page_stores_identifier) {
      restored = restore_page_stores(*archive, root / page_stores_folder_name);
    } else if (known) {
      // The asset ledger's data goes back where the backup reads it from.
      fs::path target = root / tool.identifier;
      if (auto source = tool_data_folder(root, tool.identifier)) target = source->folder;
      restored = restore_tool_folder(*archive, tool.identifier, target, stamp, &run);
    } else {
      restored = fail(std::string("Unknown tool in backup; skipped."));
    }
    if (restored) outcome.tools.push_back(ToolRestoreResult{tool.identifier, *restored, std::nullopt});
    else outcome.tools.push_back(ToolRestoreResult{tool.identifier, 0, restored.error()});
  }
  run.finish();
  // Only a tool that was restored set its files aside.
  std::erase_if(outcome.removed, [&](const RemovedFile& file) {
    // Keeps a note only if its tool has a row with no error and at least one file restored. If a
    // tool's restore failed, the 3 files noted for it, say, are dropped, as they are still in
    // place.
    return !std::any_of(outcome.tools.begin(), outcome.tools.end(), [&](const ToolRestoreResult& row) {
      return row.identifier == file.identifier && !row.error && row.files_restored > 0;
    });
  });
  return outcome;
}

// Returns None when the lock cannot be had, because a restore may be running and its journals are
// then not leftovers. The lock is held until the settling is done.
InterruptedRestore settle_interrupted_restore(const fs::path& audit_folder) {
  auto lock = lock_audit_folder(audit_folder);
  if (!lock) return InterruptedRestore::None;
  return finish_interrupted_restores();
}

}  // namespace ledvik::launcher
