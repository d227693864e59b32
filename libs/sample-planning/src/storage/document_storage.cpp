#include "ledvik/sample_planning/storage/document_storage.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/files/atomic_stream.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"
#include "ledvik/sample_planning/import/hashing/digesting_reader.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "ledvik/sample_planning/engagement/stored_text_sink.hpp"
#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"
#include "storage/document_storage_stream.hpp"

namespace ledvik::sample_planning::storage {

namespace fs = std::filesystem;

namespace {

std::string code(const DocumentKind& kind, std::string_view suffix) {
  return std::string(kind.code_prefix) + std::string(suffix);
}

ErrorRecord failure(const DocumentKind& kind, std::string_view suffix, std::string_view message) {
  return error_record(code(kind, suffix), message);
}

std::string system_text(int error_number) { return std::strerror(error_number); }

bool attributes_readable(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::mutex hook_mutex;
testing::FaultHook& hook() {
  static testing::FaultHook installed;
  return installed;
}

}  // namespace

namespace testing {
void set_fault_hook(FaultHook next) {
  std::lock_guard<std::mutex> lock(hook_mutex);
  hook() = std::move(next);
}
}  // namespace testing

std::optional<std::string> injected_fault(std::string_view step) {
  testing::FaultHook current;
  {
    std::lock_guard<std::mutex> lock(hook_mutex);
    current = hook();
  }
  if (!current) return std::nullopt;
  return current(step);
}

Result<StorageHold, ErrorRecord> lock_document_storage(const DocumentKind& kind, std::string_view message) {
  static locking::PoisonableLock<OpenDocumentRegistry> storage;
  auto held = storage.take();
  if (!held) return fail(failure(kind, "_STORAGE_LOCK_UNAVAILABLE", message));
  return std::move(*held);
}

fs::path project_file_path(const fs::path& document, std::string_view extension) {
  std::string name = document.filename().string();
  if (name.empty() || !text::is_valid_utf8(name)) name = std::string(fallback_document_name);
  return document.parent_path() / (name + "." + std::string(extension));
}

fs::path stale_temp_path(const fs::path& document) {
  fs::path temp = document;
  temp.replace_extension(".tmp");
  return temp;
}

Result<platform::FileLock, ErrorRecord> take_document_lock(const DocumentKind& kind, const fs::path& path) {
  auto lock = papers::acquire_document_lock(path, platform::LockMode::Exclusive);
  if (!lock) return fail(failure(kind, "_STORAGE_LOCK_UNAVAILABLE", lock.error()));
  return std::move(lock).value();
}

namespace {
std::atomic<std::uint64_t> streamed_hashes{0};
}  // namespace

std::uint64_t files_hashed_whole() { return streamed_hashes.load(); }

Result<std::string, ErrorRecord> file_digest(const DocumentKind& kind, const fs::path& path) {
  const auto read_failed = [&](std::string message) { return fail(failure(kind, "_READ_FAILED", message)); };
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return read_failed(system_text(errno));
  DigestingReader reader(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return read_failed(system_text(errno));
  if (!S_ISREG(info.st_mode)) return read_failed("not a regular file");
  const std::optional<platform::FileIdentity> before = platform::open_file_identity(fd);
  if (before) {
    if (std::optional<std::string> known = project::kept_file_digest(path, *before)) return std::move(*known);
  }
  streamed_hashes.fetch_add(1);
  std::uint64_t total = 0;
  // A sidecar runs to hundreds of megabytes: large reads keep the system calls
  // few beside the hashing.
  std::vector<char> buffer(std::size_t{1} << 18);
  while (true) {
    auto n = reader.read(buffer.data(), buffer.size());
    if (!n) {
      if (n.error().error_number == EINTR) continue;
      return read_failed(system_text(n.error().error_number));
    }
    if (*n == 0) break;
    total += *n;
    if (total > project::stored_document_limit) {
      return read_failed("larger than " + std::to_string(project::stored_document_limit) + " bytes");
    }
  }
  auto hex = reader.finalize();
  if (!hex) return read_failed(hex.error());
  // Kept only when the file stood still while it was read.
  if (before && platform::open_file_identity(fd) == before) project::keep_file_digest(path, *before, *hex);
  return std::move(hex).value();
}

std::optional<std::string> digest_if_regular_file(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  auto digest = file_digest(ledger_document, path);
  if (!digest) return std::nullopt;
  return std::move(digest).value();
}

Result<void, ErrorRecord> remove_stale_temp(const DocumentKind& kind, const fs::path& path) {
  const fs::path temp = stale_temp_path(path);
  struct stat info {};
  if (::lstat(temp.c_str(), &info) != 0) {
    if (errno == ENOENT) return ok();
    return fail(failure(kind, "_TEMP_METADATA_FAILED", "Cannot inspect the project temporary file: " + system_text(errno)));
  }
  LEDVIK_TRY_VOID(project::path_error(temp.native(), code(kind, "_TEMP")));
  std::optional<std::string> refused = injected_fault("temp");
  if (!refused && ::unlink(temp.c_str()) != 0) refused = system_text(errno);
  if (refused) {
    return fail(failure(kind, "_TEMP_CLEANUP_FAILED", "Cannot remove the stale project temporary file: " + *refused));
  }
  return ok();
}

Result<fs::path, ErrorRecord> preserve_damaged_file(const DocumentKind& kind, const fs::path& path) {
  fs::path candidate = project_file_path(path, "corrupt");
  for (int n = 1; attributes_readable(candidate); ++n) {
    if (n > 10000) {
      candidate = project_file_path(path, "corrupt.overflow");
      break;
    }
    candidate = project_file_path(path, "corrupt." + std::to_string(n));
  }
  LEDVIK_TRY_VOID(project::path_error(candidate.native(), code(kind, "_CORRUPT_EVIDENCE")));
  const auto refused = [&](const std::string& text) {
    return fail(failure(kind, "_CORRUPT_PRESERVATION_FAILED", "Damaged project evidence could not be preserved: " + text));
  };
  if (auto injected = injected_fault("preserve")) return refused(*injected);
  auto bytes = platform::read_user_file(path, project::stored_document_limit);
  if (!bytes) return refused(bytes.error().message);
  if (auto copied = files::write_file_atomic(candidate, *bytes); !copied) return refused(copied.error());
  return candidate;
}

Result<void, ErrorRecord> check_save_conflict(const DocumentKind& kind, const OpenDocumentRegistry& registry,
                                              const fs::path& path) {
  const auto entry = registry.find(path);
  bool conflict = false;
  if (attributes_readable(path)) {
    LEDVIK_TRY(std::string digest, file_digest(kind, path));
    conflict = entry == registry.end() || entry->second != digest;
  } else {
    conflict = entry != registry.end() || attributes_readable(project_file_path(path, "bak"));
  }
  if (conflict) return fail(failure(kind, "_SAVE_CONFLICT", save_conflict_message));
  return ok();
}

Result<void, ErrorRecord> write_document_value(const DocumentKind& kind, const fs::path& path,
                                               const json::Value& value) {
  if (auto injected = injected_fault("write")) {
    return fail(failure(kind, "_ATOMIC_WRITE_FAILED", "The project could not be written safely: " + *injected));
  }
  return write_ledger_json_atomically(path, value, kind.code_prefix);
}

namespace {

Failure<ErrorRecord> unsafe_write(const DocumentKind& kind, std::string_view inner) {
  return fail(failure(kind, "_ATOMIC_WRITE_FAILED", "The project could not be written safely: " + std::string(inner)));
}

Result<void, ErrorRecord> write_prepared_bytes(const DocumentKind& kind, const fs::path& path, std::string_view bytes) {
  if (auto injected = injected_fault("write")) return unsafe_write(kind, *injected);
  return write_ledger_bytes_atomically(path, bytes, kind.code_prefix);
}

// Streams the text into the temporary file as it is written and gives the
// digest of the bytes written. A failure of the file comes before the
// writer's own (a refused piece stops the writer); either leaves the
// document as it was and no temporary file.
Result<std::string, ErrorRecord> write_streamed(const DocumentKind& kind, const fs::path& path,
                                                const StreamedJson& streamed) {
  if (auto injected = injected_fault("write")) return unsafe_write(kind, *injected);
  auto file = files::AtomicFileWriter::open(path);
  if (!file) return unsafe_write(kind, file.error());
  Result<void, ErrorRecord> written = ok();
  Result<std::string> digest = std::string();
  {
    StreamedFile sink(*file);
    written = streamed.write(sink);
    digest = sink.finish();
  }
  if (!digest) return unsafe_write(kind, digest.error());
  LEDVIK_TRY_VOID(std::move(written));
  if (auto committed = std::move(*file).commit(); !committed) return unsafe_write(kind, committed.error());
  return std::move(digest).value();
}

// The prior version given the backup's name without copying its bytes: the
// file itself, linked, where it is still the very file this save hashed to
// the digest the registry holds for it (the bytes the save would write out
// as the backup). A file replaced or rewritten since, or a file system
// without links, is not linked (the caller writes the bytes).
bool keep_checked_file_as_backup(const OpenDocumentRegistry& registry, const fs::path& path, const fs::path& backup) {
  if (!project::keeping_file_digests()) return false;
  const auto entry = registry.find(path);
  if (entry == registry.end()) return false;
  const std::optional<platform::FileIdentity> hashed = platform::file_identity(path);
  if (!hashed) return false;
  const std::optional<std::string> digest = project::kept_file_digest(path, *hashed);
  if (!digest || *digest != entry->second) return false;
  // A new link changes the file's change time, nothing else of its identity.
  const auto same_file = [&](const fs::path& linked) {
    const std::optional<platform::FileIdentity> now = platform::file_identity(linked);
    return now && now->device == hashed->device && now->inode == hashed->inode && now->size == hashed->size &&
           now->modified_s == hashed->modified_s && now->modified_ns == hashed->modified_ns;
  };
  return files::keep_file_copy(path, backup, [] { return std::optional<std::string>(); }, same_file);
}

// The backup a save replaces, given a second name before the new backup
// takes its place: the rename that puts the new one in place then frees
// nothing, and the old one's bytes (as many as the document's) are freed
// as that second name is removed, on a thread beside the writing of the new
// file. Where no second name can be made, the rename frees them as before.
// The backup's name holds the old backup or the new one throughout.
class ReplacedBackup {
 public:
  explicit ReplacedBackup(const fs::path& backup) {
    struct stat info {};
    if (::lstat(backup.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    for (std::uint64_t counter = 0; counter < 1000; ++counter) {
      fs::path aside = files::temporary_path(backup, counter);
      if (::link(backup.c_str(), aside.c_str()) == 0) {
        aside_ = std::move(aside);
        return;
      }
      if (errno != EEXIST) return;
    }
  }
  ReplacedBackup(const ReplacedBackup&) = delete;
  ReplacedBackup& operator=(const ReplacedBackup&) = delete;
  ~ReplacedBackup() {
    if (remover_.joinable()) {
      remover_.join();
    } else if (aside_) {
      (void)::unlink(aside_->c_str());
    }
  }

  // Starts removing the second name; the destructor waits for it.
  void remove_beside() {
    if (!aside_ || remover_.joinable()) return;
    try {
      remover_ = std::thread([aside = *aside_] { (void)::unlink(aside.c_str()); });
    } catch (const std::system_error&) {
      // Removed by the destructor, on this thread.
    }
  }

 private:
  std::optional<fs::path> aside_;
  std::thread remover_;
};

}  // namespace

Result<void, ErrorRecord> write_prepared_document(const DocumentKind& kind, const fs::path& path,
                                                  PreparedJson prepared) {
  if (auto* value = std::get_if<json::Value>(&prepared)) return write_document_value(kind, path, *value);
  if (auto* streamed = std::get_if<StreamedJson>(&prepared)) {
    LEDVIK_TRY_VOID(write_streamed(kind, path, *streamed));
    return ok();
  }
  return write_prepared_bytes(kind, path, std::get<std::string>(prepared));
}

Result<SaveResult, ErrorRecord> save_document(OpenDocumentRegistry& registry, const fs::path& path,
                                              const DocumentSave& document,
                                              std::optional<ExpectedPrior> expected_prior) {
  const DocumentKind& kind = document.kind;
  // Whether the file as it stands is a valid prior version, and its bytes
  // where they are held.
  bool prior_valid = false;
  std::optional<std::string> prior;
  if (expected_prior) {
    const auto entry = registry.find(path);
    if (entry != registry.end() && entry->second == expected_prior->digest) {
      prior_valid = true;
      prior = std::move(expected_prior->bytes);
    }
  }
  if (!prior_valid) LEDVIK_TRY_VOID(json_preflight_errors(kind, path));
  LEDVIK_TRY_VOID(remove_stale_temp(kind, path));
  LEDVIK_TRY(PreparedJson prepared, document.prepare());
  LEDVIK_TRY_VOID(check_save_conflict(kind, registry, path));

  SaveResult result;
  std::optional<ReplacedBackup> replaced_backup;
  if (attributes_readable(path)) {
    const auto read_prior = [&]() -> Result<void, ErrorRecord> {
      auto read = document.read_valid(path);
      if (read) {
        prior = std::move(read).value();
        prior_valid = true;
      } else {
        LEDVIK_TRY(fs::path copy, preserve_damaged_file(kind, path));
        result.corrupt_active_preserved_as = project::file_label_or_default(copy.native());
      }
      return ok();
    };
    if (!prior_valid) LEDVIK_TRY_VOID(read_prior());
    if (prior_valid) {
      const fs::path backup = project_file_path(path, "bak");
      std::optional<std::string> refused = injected_fault("backup");
      if (!refused) replaced_backup.emplace(backup);
      const bool linked = !refused && keep_checked_file_as_backup(registry, path, backup);
      // A prior known without its bytes is read now, as an unknown one would have been.
      if (!refused && !linked && !prior) {
        prior_valid = false;
        LEDVIK_TRY_VOID(read_prior());
      }
      if (!refused && !linked && prior) {
        if (auto written = files::write_file_atomic(backup, *prior); !written) refused = written.error();
      }
      if (replaced_backup) replaced_backup->remove_beside();
      if (refused) {
        return fail(failure(kind, "_BACKUP_WRITE_FAILED",
                            "The prior valid backup was not written: The " + std::string(kind.display_name) +
                                " could not be written safely: " + *refused));
      }
      result.prior_valid_backup_written = prior_valid;
    }
  }
  // Bytes written as they were prepared, or streamed, are their own digest,
  // worked out while they are written; a value's text is made inside the
  // write, so that file is read back.
  std::optional<Result<std::string>> prepared_digest;
  if (const auto* streamed = std::get_if<StreamedJson>(&prepared)) {
    LEDVIK_TRY(std::string streamed_digest, write_streamed(kind, path, *streamed));
    prepared_digest = std::move(streamed_digest);
  } else if (const auto* bytes = std::get_if<std::string>(&prepared)) {
    Result<void, ErrorRecord> written = ok();
    core::run_beside([&] { prepared_digest = core::source_sha256_hex(*bytes); },
                     [&] { written = write_prepared_bytes(kind, path, *bytes); });
    LEDVIK_TRY_VOID(std::move(written));
  } else {
    LEDVIK_TRY_VOID(write_prepared_document(kind, path, std::move(prepared)));
  }
  if (auto injected = injected_fault("digest")) return fail(failure(kind, "_READ_FAILED", *injected));
  std::string digest;
  if (prepared_digest && *prepared_digest) {
    digest = std::move(*prepared_digest).value();
    // The file as it stands now holds the bytes just written: a read of it
    // later in this save (the read-back), or the next save's conflict check,
    // takes their digest while it is still that file.
    if (std::optional<platform::FileIdentity> written = platform::file_identity(path)) {
      project::keep_file_digest(path, *written, digest);
    }
  } else {
    LEDVIK_TRY(digest, file_digest(kind, path));
  }
  registry.insert_or_assign(path, std::move(digest));
  return result;
}

namespace {

// `Ledger` is the plain record (checked in full) or a sealed one. Its checks
// run when it is prepared; its text, of hundreds of megabytes for a large
// ledger, is streamed into the file.
template <class Ledger>
DocumentSave ledger_save(const Ledger& ledger) {
  return DocumentSave{
      ledger_document,
      [&ledger]() -> Result<PreparedJson, ErrorRecord> {
        LEDVIK_TRY_VOID(engagement::check_engagement_ledger_for_storing(ledger));
        return PreparedJson(StreamedJson{[&ledger](engagement::StoredTextSink& sink) -> Result<void, ErrorRecord> {
          return engagement::write_engagement_ledger_stored(ledger, sink);
        }});
      },
      [](const fs::path& path) -> Result<std::string, std::string> {
        LEDVIK_TRY(engagement::LoadedEngagementLedger loaded, engagement::load_engagement_ledger_file(path));
        return std::move(loaded.bytes);
      }};
}

}  // namespace

Result<void, ErrorRecord> store_engagement_ledger(const fs::path& path, const engagement::EngagementLedger& ledger) {
  LEDVIK_TRY(PreparedJson prepared, ledger_save(ledger).prepare());
  return write_prepared_document(ledger_document, path, std::move(prepared));
}

namespace {

// After a save the registry holds the digest of the bytes just written, made
// from this ledger; the loader's slot then answers the next open of the file
// (every open digests the file first, so bytes changed since never reach it).
Result<SaveResult, ErrorRecord> remembered(Result<SaveResult, ErrorRecord> saved, const OpenDocumentRegistry& registry,
                                           const fs::path& path, const engagement::EngagementLedger& ledger) {
  if (!saved) return saved;
  if (const auto entry = registry.find(path); entry != registry.end()) {
    engagement::remember_engagement_ledger(path, entry->second, ledger);
  }
  return saved;
}

}  // namespace

Result<SaveResult, ErrorRecord> save_engagement_ledger(OpenDocumentRegistry& registry, const fs::path& path,
                                                       const engagement::EngagementLedger& ledger) {
  return remembered(save_document(registry, path, ledger_save(ledger), std::nullopt), registry, path, ledger);
}

Result<SaveResult, ErrorRecord> save_engagement_ledger(OpenDocumentRegistry& registry, const fs::path& path,
                                                       const engagement::SealedEngagementLedger& ledger) {
  return remembered(save_document(registry, path, ledger_save(ledger), std::nullopt), registry, path, ledger.get());
}

}  // namespace ledvik::sample_planning::storage
