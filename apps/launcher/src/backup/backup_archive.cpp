/*
 * Writes one zip backup from a list of source folders, with a manifest that counts what went in.
 * write_backup_archive opens a staging file beside the destination and passes its descriptor to
 * write_backup_archive_to, which gets a sorted file list per source from files_of, reads each file
 * whole and adds it under data/. The finished zip is flushed and then renamed into place. A
 * failure to list, read or write stops the run and the staging file is removed, so an unfinished
 * archive does not take the destination's name.
 */
#include "backup/backup_archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "backup/file_io.hpp"
#include "backup/zip_writer.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/shell/page_store.hpp"
#include "update_check/update_check.hpp"

namespace ledvik::launcher {

namespace fs = std::filesystem;

namespace {

// The length test comes first: with a tail longer than the text the subtraction would wrap round
// and substr would throw.
bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::vector<std::string> components(const fs::path& path) {
  std::vector<std::string> out;
  for (const fs::path& part : path) out.push_back(part.string());
  return out;
}

std::string errno_text(int code) { return std::strerror(code); }

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int value) : fd(value) {}
  // A copy would close the same descriptor number twice, the second time perhaps on a file opened
  // since.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// A source file's bytes: opened without following a link, regular files
// only, refused at 4 GiB before anything is read.
Result<std::string> read_source_file(const fs::path& path, std::string& zip_reason) {
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the S_ISREG test then
  // turns the pipe down. That test works on the open descriptor, so it judges the very file that
  // will be read, even if the path is replaced meanwhile.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.fd < 0) return fail("Cannot read " + path.string() + ": " + errno_text(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return fail("Cannot read " + path.string() + ": " + errno_text(errno));
  if (!S_ISREG(info.st_mode)) return fail("Cannot read " + path.string() + ": not a regular file");
  ReadEnd end = ReadEnd::Complete;
  auto bytes = read_to_end(file.fd, static_cast<std::uint64_t>(info.st_size), 0xFFFFFFFEull, end);
  if (bytes) return bytes;
  // Size is a limit of the zip, not a read failure: the reason goes out through zip_reason and the
  // error text stays empty, which tells the caller to word it as a zip write error.
  if (end == ReadEnd::TooLarge) {
    zip_reason = "a single file of 4 GiB or more cannot be stored";
    return fail(std::string());
  }
  return fail("Cannot read " + path.string() + ": " + bytes.error());
}

// Walks depth first and appends to out in whatever order the system lists entries; files_of sorts
// later. One unreadable folder or entry fails the whole walk instead of being left out.
Result<void> collect_into(const fs::path& folder, std::vector<fs::path>& out) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return fail("Cannot read " + folder.string() + ": " + error.message());
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return fail("Cannot read directory entry: " + error.message());
    const fs::file_status status = it->symlink_status(error);
    if (error) return fail("Cannot read directory entry: " + error.message());
    if (fs::is_directory(status)) {
      LEDVIK_TRY_VOID(collect_into(it->path(), out));
    } else if (fs::is_regular_file(status)) {
      out.push_back(it->path());
    }
    // Links are not followed; pipes, sockets and devices are not data.
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops without running
  // its body again and the error can only be seen here.
  if (error) return fail("Cannot read directory entry: " + error.message());
  return ok();
}

// full is the path to open, relative becomes the name inside the zip, and parts is the sort key.
struct SourceFile {
  fs::path full;
  fs::path relative;
  std::vector<std::string> parts;
};

Result<std::vector<SourceFile>> files_of(const BackupSource& source) {
  std::vector<fs::path> found;
  if (source.identifier == audit_papers_identifier) {
    std::error_code error;
    const fs::path engagements = source.folder / "engagements";
    // A link named engagements does not count as a directory here, and a missing folder adds no
    // files instead of failing.
    if (fs::is_directory(fs::symlink_status(engagements, error))) {
      LEDVIK_TRY(found, collect_source_files(engagements));
    }
    for (const char* name : {"preparer.json", "preparer.json.bak", "preparer.json.corrupt"}) {
      if (fs::is_regular_file(fs::symlink_status(source.folder / name, error))) found.push_back(source.folder / name);
    }
    // A leftover ".publication" name fails the whole backup. This has to run before the
    // is_audit_scope_path filter below, which would drop such a path without a word.
    for (const fs::path& file : found) {
      for (const fs::path& part : file) {
        if (ends_with(part.string(), ".publication")) return fail(std::string(leftover_publication_message));
      }
    }
  } else if (source.identifier == page_stores_identifier) {
    // Only the stores themselves: the browser profiles beside them are the
    // browser's, remade on the next start.
    std::error_code error;
    for (std::string_view program : page_store_programs) {
      const fs::path file = source.folder / program / std::string(platform::page_store_file_name);
      if (fs::is_regular_file(fs::symlink_status(file, error))) found.push_back(file);
    }
  } else {
    LEDVIK_TRY(found, collect_source_files(source.folder));
  }
  std::vector<SourceFile> files;
  files.reserve(found.size());
  for (fs::path& full : found) {
    fs::path relative = full.lexically_relative(source.folder);
    // The test compares names only. A path starting with ".." would otherwise give the zip entry a
    // name that climbs out of the source's own data folder.
    if (relative.empty() || *relative.begin() == "..") return fail(std::string("Internal error: file outside its tool dir"));
    if (source.identifier == audit_papers_identifier && !is_audit_scope_path(relative)) continue;
    // Split before the next line moves relative away.
    std::vector<std::string> parts = components(relative);
    files.push_back(SourceFile{std::move(full), std::move(relative), std::move(parts)});
  }
  // Comparing name by name keeps a folder's files together and the order repeatable: "a/b" sorts
  // before "a-b" because "a" is less than "a-b", while as plain strings '-' would come before '/'.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.parts < b.parts; });
  return files;
}

}  // namespace

std::string utc_timestamp_text() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  // A clock set before 1970 gives 1970-01-01T00:00:00Z.
  if (now.count() < 0) seconds = 0;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  ::gmtime_r(&t, &parts);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return out;
}

// Needs exactly two components, a known program and the store file's name, so anything deeper is
// turned down.
bool is_page_store_path(const fs::path& relative) {
  std::vector<std::string> parts;
  for (const fs::path& part : relative) parts.push_back(part.string());
  if (parts.size() != 2 || parts[1] != platform::page_store_file_name) return false;
  return std::find(page_store_programs.begin(), page_store_programs.end(), parts[0]) != page_store_programs.end();
}

// Accepts the three preparer files at the top level and files below engagements, minus lock,
// temporary and publication names. For example engagements/a/x.json passes, while
// engagements/.locks/a and engagements/a/x.json.tmp do not.
bool is_audit_scope_path(const fs::path& relative) {
  std::vector<std::string> parts;
  for (const fs::path& part : relative) {
    std::string text = part.string();
    if (!platform::is_valid_utf8(text)) continue;
    parts.push_back(std::move(text));
  }
  if (parts.empty()) return false;
  if (parts.size() == 1) {
    return parts[0] == "preparer.json" || parts[0] == "preparer.json.bak" || parts[0] == "preparer.json.corrupt";
  }
  if (parts[0] != "engagements" || parts[1] == ".locks") return false;
  if (ends_with(parts.back(), ".lock") || ends_with(parts.back(), ".tmp")) return false;
  return std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return ends_with(p, ".publication"); });
}

Result<std::vector<fs::path>> collect_source_files(const fs::path& folder) {
  std::vector<fs::path> out;
  LEDVIK_TRY_VOID(collect_into(folder, out));
  return out;
}

// Replaces the last extension or adds one: "b.zip" becomes "b.ledvik-tmp-part". A dot in first
// place is part of the name, so ".b" becomes ".b.ledvik-tmp-part".
fs::path with_extension(const fs::path& path, std::string_view extension) {
  std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  name += '.';
  name += extension;
  return path.parent_path() / name;
}

Result<std::string> manifest_text(const Manifest& manifest) { return records::to_pretty_text(manifest); }

// The caller owns fd and closes it; after an error it may hold part of an archive.
Result<Manifest> write_backup_archive_to(const std::vector<BackupSource>& sources, int fd, std::string_view machine) {
  ZipWriter zip(fd);
  Manifest manifest;
  manifest.machine = std::string(machine);
  manifest.launcher_version = std::string(launcher_version);
  for (const BackupSource& source : sources) {
    LEDVIK_TRY(std::vector<SourceFile> files, files_of(source));
    // Counts cover the bytes as read, not as stored: files of 10 and 20 bytes give file_count 2
    // and total_bytes 30. A source without files still gets its entry, with zeros.
    ManifestTool tool{source.identifier, 0, 0};
    for (const SourceFile& file : files) {
      const std::string relative = file.relative.generic_string();
      if (!platform::is_valid_utf8(relative)) return fail("File name is not valid Unicode: " + relative);
      std::string zip_reason;
      auto bytes = read_source_file(file.full, zip_reason);
      if (!bytes) {
        if (!zip_reason.empty()) return fail("Zip write error: " + zip_reason);
        return fail(bytes.error());
      }
      auto added = zip.add("data/" + source.identifier + "/" + relative,
                           std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
      if (!added) return fail("Zip write error: " + added.error());
      tool.file_count += 1;
      tool.total_bytes += bytes->size();
    }
    manifest.tools.push_back(std::move(tool));
  }
  // The manifest can be written only after the data, since its counts are complete only now.
  manifest.created_at_utc = utc_timestamp_text();
  auto text = manifest_text(manifest);
  if (!text) return fail("Manifest serialisation error: " + text.error());
  auto added = zip.add(manifest_entry_name,
                       std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
  if (!added) return fail("Zip write error: " + added.error());
  auto finished = zip.finish();
  if (!finished) return fail("Zip finalise error: " + finished.error());
  return manifest;
}

bool flush_path(const fs::path& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return false;
  return ::fsync(file.fd) == 0;
}

Result<Manifest> write_backup_archive(const std::vector<BackupSource>& sources, const fs::path& destination,
                                      std::string_view machine) {
  // Staging in the destination's own folder keeps both names on one file system, which rename
  // needs.
  const fs::path staging = with_extension(destination, "ledvik-tmp-part");
  const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("Cannot create backup file: " + errno_text(errno));
  auto written = write_backup_archive_to(sources, fd, machine);
  // The archive reaches the disk before it takes the destination's name.
  const bool flushed = written && ::fsync(fd) == 0;
  // Saved at once, because close and remove may overwrite errno.
  const int flush_error = errno;
  ::close(fd);
  std::error_code ignored;
  if (!written) {
    fs::remove(staging, ignored);
    return written;
  }
  if (!flushed) {
    fs::remove(staging, ignored);
    return fail("Zip finalise error: " + errno_text(flush_error));
  }
  // Rename replaces an existing backup in one step, so the old one stays whole until the new one
  // is ready.
  if (::rename(staging.c_str(), destination.c_str()) != 0) {
    const int code = errno;
    fs::remove(staging, ignored);
    return fail("Cannot finalise backup file: " + errno_text(code));
  }
  // A bare name such as "b.zip" has no parent path, so the current folder is named explicitly.
  // Flushing the folder asks for the rename itself to reach the disk; the archive is in place by
  // then, so the outcome does not change the result.
  const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
  flush_path(folder);
  return written;
}

}  // namespace ledvik::launcher
