/*
 * Finds a company's folder below the data directory, lists and hashes the files in it that a
 * backup must keep, and deletes stored files that are not JSON data. Entries are examined without
 * following symbolic links, and the listing and the deletion share one walk that refuses links and
 * special files. resolve_company_folder builds on check_entities_folder, while the listing and the
 * deletion take the folder they are given, so a caller resolves it first. The listing clears
 * abandoned scratch files before it walks; the deletion starts only after a whole walk has
 * succeeded.
 */
#include "storage/company_folders.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <system_error>

#include "evidence/evidence_store.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;

namespace {

// info means something only when ok is true, and error only when it is false.
struct Inspected {
  bool ok = false;
  int error = 0;
  struct stat info {};
};

// lstat describes a link itself, not its target; with stat, the link tests in this code would not
// see one. errno is taken at once, before another call can change it.
Inspected inspect(const fs::path& path) {
  Inspected out;
  out.ok = ::lstat(path.c_str(), &out.info) == 0;
  if (!out.ok) out.error = errno;
  return out;
}

std::string os_text(int error) { return std::generic_category().message(error); }

// A link to a directory is not plain, because the entry was read with lstat.
bool is_plain_directory(const Inspected& entry) { return entry.ok && S_ISDIR(entry.info.st_mode); }

// Changes only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters stay as
// they are.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The text after the last dot of the name; none without a dot or when the
// only dot leads the name.
std::string extension_of(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension: ".json" gives none, while "a.b.PDF" gives
  // "PDF". A name ending in a dot gives an empty text too.
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// The texts one walk reports, the inventory's or the strip's.
struct WalkTexts {
  // The walk is the same for both callers, but each refusal must say what did not happen: the
  // company was not removed, or no files were deleted.
  std::string_view too_deep;
  std::string_view folder_not_plain;
  std::string_view symbolic_link;
  std::string_view not_regular;
};
constexpr WalkTexts inventory_texts{
    "The company folder is nested too deeply for a safe Excel backup.",
    "A company archive folder is not a regular directory; the company was not removed.",
    "A company archive entry is a symbolic link; the company was not removed.",
    "A company archive entry is not a regular file; the company was not removed."};
// "No files were deleted" holds because strip_stored_files deletes nothing until its walk has
// ended without a fault.
constexpr WalkTexts strip_texts{"The company folder is nested too deeply to strip safely.",
                                "A company archive folder is not a regular directory; no files were deleted.",
                                "A company archive entry is a symbolic link; no files were deleted.",
                                "A company archive entry is not a regular file; no files were deleted."};

// The size is the one lstat gave during the walk. The strip adds it up; the inventory counts the
// bytes it reads instead.
struct WalkedFile {
  fs::path path;
  std::uint64_t size = 0;
};

// Every regular file below `folder` in walk order (entries sorted by name at
// each level), or the first unsafe entry's text.
Result<void> walk(const fs::path& folder, int level, const WalkTexts& texts,
                  const std::function<Result<void>(const WalkedFile&)>& visit) {
  // The company folder is level 0 and each folder below adds one, which also bounds the recursion.
  if (level > max_retained_level) return fail(std::string(texts.too_deep));
  const Inspected self = inspect(folder);
  if (!self.ok) return fail("Cannot inspect the company archive folder: " + os_text(self.error));
  if (!is_plain_directory(self)) return fail(std::string(texts.folder_not_plain));
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail("Cannot read the company archive folder: " + ec.message());
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  // A failed increment turns the iterator into the end iterator, so the loop can stop as if all
  // names were read. Without this test a partial listing would pass as complete.
  if (ec) return fail("Cannot read a company archive entry: " + ec.message());
  // Directory order depends on the file system; sorting makes the visits, and so the first fault
  // reported, repeatable.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const fs::path entry = folder / name;
    const Inspected found = inspect(entry);
    // An entry that vanished since the listing fails here and ends the walk; it is not skipped.
    if (!found.ok) return fail("Cannot inspect a company archive entry: " + os_text(found.error));
    if (S_ISLNK(found.info.st_mode)) return fail(std::string(texts.symbolic_link));
    if (S_ISDIR(found.info.st_mode)) {
      LEDVIK_TRY_VOID(walk(entry, level + 1, texts, visit));
    } else if (S_ISREG(found.info.st_mode)) {
      LEDVIK_TRY_VOID(visit({entry, static_cast<std::uint64_t>(found.info.st_size)}));
    } else {
      return fail(std::string(texts.not_regular));
    }
  }
  return ok();
}

// Shared by three tests: the size lstat reports, the size met while reading, and the running total
// of the files.
const std::string sixty_mib_text = "Company files exceed the 60 MiB Excel-retention limit. The company was not removed.";

}  // namespace

// Compares whole components, so /a/data2 is not within /a/data as a text prefix would suggest.
// Equal paths count as within. Nothing is resolved here, so pass canonical paths.
bool lies_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

Result<fs::path> check_entities_folder(const fs::path& data_dir) {
  const fs::path entities = data_dir / "entities";
  const Inspected found = inspect(entities);
  if (!found.ok) return fail("Cannot inspect the Diesel entities folder: " + os_text(found.error));
  if (!is_plain_directory(found)) {
    return fail(std::string("The Diesel entities folder is not a regular directory; no company data was changed."));
  }
  std::error_code ec;
  // Both sides are made canonical before they are compared, so a data directory that is itself
  // reached through a link does not cause a false refusal.
  const fs::path data = fs::canonical(data_dir, ec);
  if (ec) return fail("Cannot verify the Diesel data directory: " + ec.message());
  const fs::path canonical = fs::canonical(entities, ec);
  if (ec) return fail("Cannot verify the Diesel entities folder: " + ec.message());
  if (canonical.parent_path() != data) {
    return fail(std::string("The Diesel entities folder is outside the Diesel data directory; no data was changed."));
  }
  // Gives the path as built from data_dir; the canonical one serves only for the check.
  return entities;
}

Result<fs::path> resolve_company_folder(const fs::path& data_dir, std::string_view company_id) {
  LEDVIK_TRY(fs::path entities, check_entities_folder(data_dir));
  const fs::path company = entities / std::string(company_id);
  const Inspected found = inspect(company);
  if (!found.ok) return fail("Cannot inspect the company folder: " + os_text(found.error));
  if (!is_plain_directory(found)) {
    return fail(std::string("The company folder is not a regular directory; no company data was changed."));
  }
  std::error_code ec;
  const fs::path data = fs::canonical(data_dir, ec);
  if (ec) return fail("Cannot verify the Diesel data directory: " + ec.message());
  const fs::path canonical = fs::canonical(company, ec);
  if (ec) return fail("Cannot verify the company folder: " + ec.message());
  // lies_within accepts equal paths, so the second test is needed: an id of ".." leads from
  // entities back to the data directory itself and is refused by it.
  if (!lies_within(canonical, data) || canonical == data) {
    return fail(std::string("The company folder is outside the Diesel data directory; no data was changed."));
  }
  return company;
}

// Goes by the last extension alone and does not open the file: "document.json.bak" ends in bak and
// gives application/json.
std::string retained_file_mime_type(const fs::path& path) {
  const std::string extension = extension_of(path.filename().string());
  if (extension.empty() || !text::decode_utf8(extension)) return "application/octet-stream";
  const std::string folded = lower_ascii(extension);
  if (folded == "pdf") return "application/pdf";
  if (folded == "json" || folded == "bak" || folded == "corrupt") return "application/json";
  if (folded == "html") return "text/html";
  return "application/octet-stream";
}

Result<std::string> portable_relative_path(const fs::path& relative) {
  if (relative.has_root_path()) return fail(std::string("A company archive filename is not safely portable."));
  std::string out;
  for (const fs::path& component : relative) {
    const std::string name = component.string();
    if (!text::decode_utf8(name)) return fail(std::string("A company archive filename is not valid UTF-8."));
    // A backslash is an ordinary character in a POSIX filename but a separator on Windows, where
    // such a name would unpack as a folder and a file.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
      return fail(std::string("A company archive filename is not safely portable."));
    }
    if (!out.empty()) out += '/';
    out += name;
  }
  // An empty path has no components, so the loop above never ran and refused nothing.
  if (out.empty()) return fail(std::string("A company archive filename is not safely portable."));
  return out;
}

Result<RetainedHash> hash_retained_file(const fs::path& path) {
  const Inspected found = inspect(path);
  if (!found.ok) return fail("Cannot inspect retained company file: " + os_text(found.error));
  if (!S_ISREG(found.info.st_mode)) return fail(std::string("A retained company file is not a regular file."));
  // Refuses a large file before reading it. The read below takes the same limit, because the file
  // can grow in between.
  if (static_cast<std::uint64_t>(found.info.st_size) > max_retained_bytes) return fail(sixty_mib_text);
  core::Sha256Stream digest;
  std::uint64_t size = 0;
  auto read = platform::read_regular_file_in_pieces(path, max_retained_bytes, platform::FollowLinks::No,
                                                    [&](std::string_view piece) {
                                                      digest.update(piece);
                                                      // Counted from the pieces hashed, so the size and
                                                      // the digest describe the same bytes even if the
                                                      // file changed after lstat.
                                                      size += piece.size();
                                                    });
  if (!read) {
    if (read.error().kind == platform::ReadFailure::TooLarge) return fail(sixty_mib_text);
    if (read.error().kind == platform::ReadFailure::NotRegular) {
      return fail(std::string("A retained company file is not a regular file."));
    }
    return fail("Cannot read retained company file: " + read.error().message);
  }
  LEDVIK_TRY(std::string hex, digest.finish());
  return RetainedHash{std::move(hex), size};
}

// Tells a scratch file by its name, trying the two naming schemes in turn; none means the name
// fits neither.
std::optional<std::uint64_t> scratch_file_owner(std::string_view name) {
  if (auto owner = incoming_copy_owner(name)) return owner;
  return files::write_temporary_owner(name);
}

// Best effort: nothing is reported. A missing evidence folder, or one that is a link, is passed
// over, since symlink_status does not follow links.
void remove_abandoned_scratch_files(const fs::path& company_folder) {
  files::remove_files_of_gone_processes(company_folder, scratch_file_owner);
  std::error_code ec;
  const fs::path evidence = company_folder / evidence_folder_name;
  if (fs::is_directory(fs::symlink_status(evidence, ec))) {
    files::remove_files_of_gone_processes(evidence, scratch_file_owner);
  }
}

void remove_abandoned_scratch_files_at_start(const fs::path& data_dir) {
  files::remove_stale_temporaries_in(data_dir);
  std::error_code ec;
  const fs::path entities = data_dir / "entities";
  if (!fs::is_directory(fs::symlink_status(entities, ec))) return;
  files::remove_stale_temporaries_in(entities);
  // The status call in the body shares ec, but increment sets it anew before it is tested. One
  // unreadable entry is therefore skipped, while a failed increment ends the sweep.
  for (fs::directory_iterator it(entities, ec), end; !ec && it != end; it.increment(ec)) {
    if (fs::is_directory(it->symlink_status(ec))) remove_abandoned_scratch_files(it->path());
  }
}

Result<std::vector<RetainedFile>> collect_retained_files(const fs::path& company_folder) {
  remove_abandoned_scratch_files(company_folder);
  std::vector<RetainedFile> out;
  std::uint64_t total = 0;
  LEDVIK_TRY_VOID(walk(company_folder, 0, inventory_texts, [&](const WalkedFile& file) -> Result<void> {
    const fs::path relative = file.path.lexically_relative(company_folder);
    if (relative.empty() || *relative.begin() == "..") {
      return fail(std::string("A company archive path escaped its entity folder."));
    }
    // Compares the whole relative path, so only the document at the top is left out;
    // evidence/document.json would be kept as a file.
    if (relative == "document.json") return ok();
    // The lock every save and load of the document takes holds nothing.
    if (relative == program_kit::guard_lock_path("document.json").filename()) return ok();
    // A write under way (or one of a live process) is no company file.
    if (scratch_file_owner(file.path.filename().string())) return ok();
    // Tested before hashing, so no file beyond the limit is read; exactly max_retained_files
    // entries are still accepted.
    if (out.size() >= max_retained_files) {
      return fail(std::string("The company contains too many files for one safe Excel backup."));
    }
    LEDVIK_TRY(std::string portable, portable_relative_path(relative));
    LEDVIK_TRY(RetainedHash hash, hash_retained_file(file.path));
    // Unsigned addition wraps, so a sum smaller than total means overflow. Each file's own limit
    // does not bound the sum, hence the second test below.
    if (total + hash.size < total) return fail(std::string("Retained company-file total overflowed."));
    total += hash.size;
    if (total > max_retained_bytes) return fail(sixty_mib_text);
    out.push_back({std::move(portable), retained_file_mime_type(file.path), std::move(hash.sha256), hash.size});
    return ok();
  }));
  // Whole paths sort differently from the walk: it visits folder a before a.txt, giving a/x first,
  // but '.' precedes '/' in byte order, so a.txt comes first here.
  std::stable_sort(out.begin(), out.end(),
                   [](const RetainedFile& a, const RetainedFile& b) { return a.relative_path < b.relative_path; });
  return out;
}

// Collects first and deletes afterwards, so a link or special file anywhere in the folder stops
// the work before a file is lost.
Result<StoredFileCleanupSummary> strip_stored_files(const fs::path& company_folder) {
  std::vector<WalkedFile> doomed;
  LEDVIK_TRY_VOID(walk(company_folder, 0, strip_texts, [&](const WalkedFile& file) -> Result<void> {
    const std::string name = file.path.filename().string();
    const std::string extension = lower_ascii(extension_of(name));
    // Applies at each level and ignores ASCII case: "old.BAK" stays, while "scan.pdf" and a name
    // without an extension go.
    if (name == "document.json" || extension == "json" || extension == "bak" || extension == "corrupt") return ok();
    doomed.push_back(file);
    return ok();
  }));
  StoredFileCleanupSummary summary;
  for (const WalkedFile& file : doomed) {
    std::error_code ec;
    fs::remove(file.path, ec);
    // Ends at the first failure. Files deleted before it stay deleted, and the caller gets the
    // error in place of a summary.
    if (ec) return fail("Cannot delete an oversized stored company file: " + ec.message());
    ++summary.removed_files;
    if (summary.removed_bytes + file.size < summary.removed_bytes) {
      return fail(std::string("Deleted stored-file total overflowed."));
    }
    summary.removed_bytes += file.size;
  }
  return summary;
}

}  // namespace ledvik::fuel_register
