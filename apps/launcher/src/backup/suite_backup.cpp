/*
 * Finds the data folders that belong in a suite backup and writes them to one destination, as a
 * plain archive or, when a passphrase is given, as a sealed one. write_suite_backup takes the
 * audit folder's lock, completes any interrupted restore, lists the sources and refuses a
 * destination inside one of them before it writes. A plain archive goes straight to the
 * destination; a sealed one is first built in a MemoryArchive, whose mapped buffer is handed on
 * for sealing. Failures travel back as Result values.
 */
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
#include "ledvik/platform/shell/page_store.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"

namespace ledvik::launcher {

namespace fs = std::filesystem;

namespace {

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// Compares whole path components, not characters: /data/ab does not lie in /data/a, while a path
// does lie in itself.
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
  // The second spelling is tried only when the first key is absent. A storageDirectory that is
  // present but not text ends the lookup with no folder.
  if (chosen == nullptr) chosen = value->find("storage_directory");
  if (chosen == nullptr || chosen->as_text() == nullptr) return std::nullopt;
  fs::path folder(*chosen->as_text());
  // A configured folder that does not exist counts as none, so tool_data_folder keeps the default
  // one.
  if (!is_folder(folder)) return std::nullopt;
  return folder;
}

// The archive of a sealed backup in a memory file, mapped with room for the
// tag: it never has a name on disk and is sealed where it lies.
class MemoryArchive {
 public:
  MemoryArchive() = default;
  MemoryArchive(const MemoryArchive&) = delete;
  MemoryArchive& operator=(const MemoryArchive&) = delete;
  // write can stop at any step, so each resource is released only if it was obtained.
  ~MemoryArchive() {
    if (map_ != nullptr) ::munmap(map_, mapped_);
    if (fd_ >= 0) ::close(fd_);
  }

  // Call once per object: a second call would overwrite fd_ and map_ without releasing what they
  // hold.
  Result<Manifest> write(const std::vector<BackupSource>& sources, std::string_view machine) {
    fd_ = ::memfd_create("ledvik-backup", MFD_CLOEXEC);
    if (fd_ < 0) return fail("Cannot create backup file: " + std::string(std::strerror(errno)));
    LEDVIK_TRY(Manifest manifest, write_backup_archive_to(sources, fd_, machine));
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return fail("Cannot read temp backup: " + std::string(std::strerror(errno)));
    size_ = static_cast<std::size_t>(info.st_size);
    if (size_ > sealed_archive_limit) return fail(std::string(seal_too_large_message));
    mapped_ = size_ + envelope_tag_size;
    // The file must grow before it is mapped, because touching mapped pages beyond a file's end
    // raises SIGBUS. An archive of 1000 bytes becomes 1000 + envelope_tag_size, with the added
    // bytes zero.
    if (::ftruncate(fd_, static_cast<off_t>(mapped_)) != 0) {
      return fail("Cannot read temp backup: " + std::string(std::strerror(errno)));
    }
    void* map = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    // MAP_FAILED is not null, so it is tested before map_ is set; otherwise the destructor would
    // try to unmap it.
    if (map == MAP_FAILED) return fail("Cannot read temp backup: " + std::string(std::strerror(errno)));
    map_ = map;
    return manifest;
  }

  // Spans the archive plus the tag room, whereas size() counts the archive alone. Use it only
  // after write has succeeded and while this object lives.
  [[nodiscard]] std::span<std::uint8_t> buffer() { return {static_cast<std::uint8_t*>(map_), mapped_}; }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  int fd_ = -1;
  void* map_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

}  // namespace

Result<fs::path> local_data_root() {
  auto local = platform::local_app_data();
  if (!local) return fail(std::string("Cannot resolve app data directory: LOCALAPPDATA is not set"));
  const fs::path own = *local / launcher_identifier;
  // A bare relative name has no parent, and a root is its own parent; neither can yield a data
  // root.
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
      // A value that is not valid UTF-8 is passed over, and the next variable gets its turn.
      if (auto value = platform::env_text(name); value && platform::is_valid_utf8(*value)) return *value;
    }
  }
  return "unknown";
}

// Only the asset ledger can be redirected by its settings. The source keeps the tool's identifier
// even when its folder lies elsewhere.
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
  const fs::path stores = root / page_stores_folder_name;
  for (std::string_view program : page_store_programs) {
    // symlink_status does not follow links, so a link in place of a store file does not count. One
    // match adds the whole stores folder, and the break keeps it from being listed twice.
    if (fs::is_regular_file(fs::symlink_status(stores / program / std::string(platform::page_store_file_name), error))) {
      sources.push_back(BackupSource{std::string(page_stores_identifier), stores});
      break;
    }
  }
  // The audit folder is included if it has an engagements folder or any one of the preparer files,
  // so a lone backup or corrupt copy is enough.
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
  // += extends the last component instead of adding one: /x/papers gives /x/papers.audit-store,
  // beside the folder and not within it.
  store += ".audit-store";
  return papers::acquire_document_lock(store, platform::LockMode::Exclusive);
}

// Compares paths as written and again with links resolved, so a linked route into a source is also
// caught. With source /data/tool, saving to /data/tool/out.zip returns true. If resolving fails,
// the written form alone decides.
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
  // Held until return, so the restore, the listing and the writing all happen under the same lock.
  LEDVIK_TRY(platform::FileLock lock, lock_audit_folder(audit_folder));
  // A restore that was stopped part way is finished before anything is read.
  finish_interrupted_restores();
  const std::vector<BackupSource> sources = list_backup_sources(root, audit_folder);
  if (sources.empty()) return fail(std::string(nothing_to_back_up_message));
  if (saves_inside_sources(destination, sources)) return fail(std::string(save_inside_sources_message));
  // An empty passphrase is treated like none and gives a plain archive.
  if (!passphrase || passphrase->empty()) return write_backup_archive(sources, destination, machine);
  MemoryArchive archive;
  LEDVIK_TRY(Manifest manifest, archive.write(sources, machine));
  LEDVIK_TRY_VOID(seal_backup_archive(archive.buffer(), archive.size(), destination, *passphrase));
  return manifest;
}

// Keeps just the first ten characters of the timestamp, so backups of the same kind that share
// them get the same proposed name.
std::string proposed_backup_name(bool sealed) {
  return "Ledvik Backup " + utc_timestamp_text().substr(0, 10) + (sealed ? ".ledvikbackup" : ".zip");
}

}  // namespace ledvik::launcher
