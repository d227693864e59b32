#include "backup/suite_backup.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backup/backup_envelope.hpp"
#include "backup/restore_journal.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"

namespace ledvik::launcher {

namespace fs = std::filesystem;

namespace {

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool lies_in(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin();
  for (auto i = inner.begin(); o != outer.end(); ++i, ++o) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// The asset ledger's storage folder from its settings, when it names one.
std::optional<fs::path> asset_ledger_storage(const fs::path& default_folder) {
  auto bytes = platform::read_regular_file(default_folder / "app_config.json", 1u << 20);
  if (!bytes) return std::nullopt;
  auto value = json::read_strict_json_value(*bytes);
  if (!value || !value->is_object()) return std::nullopt;
  const json::Value* chosen = value->find("storageDirectory");
  if (chosen == nullptr) chosen = value->find("storage_directory");
  if (chosen == nullptr || chosen->as_text() == nullptr) return std::nullopt;
  fs::path folder(*chosen->as_text());
  if (!is_folder(folder)) return std::nullopt;
  return folder;
}

struct MemoryArchive {
  Manifest manifest;
  std::vector<std::uint8_t> bytes;
};

// The archive of the sources in a memory file, read back whole: it never
// has a name on disk.
Result<MemoryArchive> archive_in_memory(const std::vector<BackupSource>& sources, std::string_view machine) {
  const int fd = ::memfd_create("ledvik-backup", MFD_CLOEXEC);
  if (fd < 0) return fail("Cannot create backup file: " + std::string(std::strerror(errno)));
  auto written = write_backup_archive_to(sources, fd, machine);
  if (!written) {
    ::close(fd);
    return fail(written.error());
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int code = errno;
    ::close(fd);
    return fail("Cannot read temp backup: " + std::string(std::strerror(code)));
  }
  if (static_cast<std::uint64_t>(info.st_size) > sealed_archive_limit) {
    ::close(fd);
    return fail(std::string(seal_too_large_message));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t got = ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int code = got < 0 ? errno : EIO;
      ::close(fd);
      return fail("Cannot read temp backup: " + std::string(std::strerror(code)));
    }
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return MemoryArchive{std::move(*written), std::move(bytes)};
}

}  // namespace

Result<fs::path> local_data_root() {
  auto local = platform::local_app_data();
  if (!local) return fail(std::string("Cannot resolve app data directory: LOCALAPPDATA is not set"));
  const fs::path own = *local / launcher_identifier;
  if (!own.has_parent_path() || own.parent_path() == own) return fail(std::string("Cannot resolve the local data root."));
  return own.parent_path();
}

Result<fs::path> launcher_data_folder() {
  auto local = platform::local_app_data();
  if (!local) return fail(std::string("Cannot resolve app data directory: LOCALAPPDATA is not set"));
  return *local / launcher_identifier;
}

Result<fs::path> resolve_audit_folder() { return papers::resolve_papers_root(papers::default_papers_parent(), {}); }

std::string machine_name() {
  for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
    if (platform::env_exists(name)) {
      if (auto value = platform::env_text(name); value && platform::is_valid_utf8(*value)) return *value;
    }
  }
  return "unknown";
}

std::optional<BackupSource> tool_data_folder(const fs::path& app_data_root, std::string_view identifier) {
  fs::path folder = app_data_root / identifier;
  if (identifier == "com.ledvik.assetledger") {
    if (auto storage = asset_ledger_storage(folder)) folder = *storage;
  }
  if (!is_folder(folder)) return std::nullopt;
  return BackupSource{std::string(identifier), folder};
}

std::vector<BackupSource> list_backup_sources(const fs::path& root, const fs::path& audit_folder) {
  std::vector<BackupSource> sources;
  for (std::string_view identifier : backup_tool_identifiers) {
    if (auto source = tool_data_folder(root, identifier)) sources.push_back(std::move(*source));
  }
  std::error_code error;
  bool papers = is_folder(audit_folder / "engagements");
  for (const char* name : {"preparer.json", "preparer.json.bak", "preparer.json.corrupt"}) {
    if (papers) break;
    papers = fs::exists(audit_folder / name, error);
  }
  if (papers) sources.push_back(BackupSource{std::string(audit_papers_identifier), audit_folder});
  return sources;
}

Result<platform::FileLock> lock_audit_folder(const fs::path& audit_folder) {
  fs::path store = papers::canonical_papers_root(audit_folder);
  store += ".audit-store";
  return papers::acquire_document_lock(store, platform::LockMode::Exclusive);
}

bool saves_inside_sources(const fs::path& destination, const std::vector<BackupSource>& sources) {
  const fs::path folder = destination.has_parent_path() ? destination.parent_path() : destination;
  std::error_code error;
  const fs::path resolved_folder = fs::weakly_canonical(folder, error);
  for (const BackupSource& source : sources) {
    if (lies_in(folder, source.folder)) return true;
    std::error_code source_error;
    const fs::path resolved_source = fs::weakly_canonical(source.folder, source_error);
    if (!error && !source_error && lies_in(resolved_folder, resolved_source)) return true;
  }
  return false;
}

Result<Manifest> write_suite_backup(const fs::path& root, const fs::path& audit_folder, const fs::path& destination,
                                    const std::optional<std::string>& passphrase, std::string_view machine) {
  LEDVIK_TRY(platform::FileLock lock, lock_audit_folder(audit_folder));
  // A restore that was stopped part way is finished before anything is read.
  finish_interrupted_restores();
  const std::vector<BackupSource> sources = list_backup_sources(root, audit_folder);
  if (sources.empty()) return fail(std::string(nothing_to_back_up_message));
  if (saves_inside_sources(destination, sources)) return fail(std::string(save_inside_sources_message));
  if (!passphrase || passphrase->empty()) return write_backup_archive(sources, destination, machine);
  LEDVIK_TRY(MemoryArchive archive, archive_in_memory(sources, machine));
  LEDVIK_TRY_VOID(seal_backup_archive(archive.bytes, destination, *passphrase));
  return std::move(archive.manifest);
}

std::string proposed_backup_name(bool sealed) {
  return "Ledvik Backup " + utc_timestamp_text().substr(0, 10) + (sealed ? ".ledvikbackup" : ".zip");
}

}  // namespace ledvik::launcher
