#include "ledvik/sample_planning/project/kept_file_digests.hpp"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/threads/kept_while_scoped.hpp"

namespace ledvik::sample_planning::project {

namespace {

// A file as it stood when its digest was taken.
struct FileStamp {
  std::string path;
  platform::FileIdentity identity;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

using KeptFileDigests = core::KeptWhileScoped<FileStamp, std::string>;

KeptFileDigests& kept_file_digests() {
  static KeptFileDigests kept(8);
  return kept;
}

// The digests of the last files hashed whole or written in this process,
// beyond any scope: a later command that meets the same file (a save's
// conflict check of the file the last save wrote, a section's open of the
// sealed ledger beside the engagement) takes its digest without reading it.
class SettledDigests {
 public:
  std::optional<std::string> find(const FileStamp& stamp) const {
    const std::lock_guard lock(mutex_);
    for (const auto& [kept, digest] : entries_) {
      if (kept == stamp) return digest;
    }
    return std::nullopt;
  }
  void keep(FileStamp stamp, std::string digest) {
    std::vector<std::pair<FileStamp, std::string>> dropped;
    const std::lock_guard lock(mutex_);
    for (auto at = entries_.begin(); at != entries_.end();) {
      // One digest a path: the file there now is the only one that can be met again.
      if (at->first.path == stamp.path) {
        dropped.push_back(std::move(*at));
        at = entries_.erase(at);
      } else {
        ++at;
      }
    }
    if (entries_.size() >= capacity) {
      dropped.push_back(std::move(entries_.front()));
      entries_.erase(entries_.begin());
    }
    entries_.emplace_back(std::move(stamp), std::move(digest));
  }

 private:
  static constexpr std::size_t capacity = 8;
  mutable std::mutex mutex_;
  std::vector<std::pair<FileStamp, std::string>> entries_;
};

SettledDigests& settled_digests() {
  static SettledDigests settled;
  return settled;
}

std::atomic<std::uint64_t> bytes_hashed{0};

}  // namespace

struct KeptFileDigestScope::Held {
  KeptFileDigests::Scope scope{kept_file_digests()};
};

KeptFileDigestScope::KeptFileDigestScope() : held_(std::make_unique<Held>()) {}
KeptFileDigestScope::~KeptFileDigestScope() = default;

bool keeping_file_digests() { return kept_file_digests().active(); }

std::optional<std::string> kept_file_digest(const std::filesystem::path& path, const platform::FileIdentity& identity) {
  FileStamp stamp{path.native(), identity};
  if (std::optional<std::string> kept = kept_file_digests().find(stamp)) return kept;
  return settled_digests().find(stamp);
}

void keep_file_digest(const std::filesystem::path& path, const platform::FileIdentity& identity, std::string digest) {
  FileStamp stamp{path.native(), identity};
  KeptFileDigests& kept = kept_file_digests();
  if (kept.active() && !kept.contains(stamp)) kept.keep(stamp, digest);
  settled_digests().keep(std::move(stamp), std::move(digest));
}

Result<std::string> file_bytes_digest(const std::filesystem::path& path,
                                      const std::optional<platform::FileIdentity>& before, std::string_view bytes) {
  const bool keeping = before && keeping_file_digests();
  // The identity after the read: the bytes are the file's while it held still.
  const std::optional<platform::FileIdentity> after =
      keeping ? platform::file_identity(path) : std::optional<platform::FileIdentity>();
  const bool still = keeping && after == before;
  if (still) {
    if (std::optional<std::string> known = kept_file_digest(path, *before)) return std::move(*known);
  }
  bytes_hashed.fetch_add(1);
  LEDVIK_TRY(std::string digest, core::source_sha256_hex(bytes));
  if (still) keep_file_digest(path, *before, digest);
  return digest;
}

std::uint64_t file_bytes_hashed() { return bytes_hashed.load(); }

}  // namespace ledvik::sample_planning::project
