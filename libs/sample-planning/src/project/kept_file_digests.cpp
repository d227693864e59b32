#include "ledvik/sample_planning/project/kept_file_digests.hpp"

#include <atomic>
#include <utility>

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

std::atomic<std::uint64_t> bytes_hashed{0};

}  // namespace

struct KeptFileDigestScope::Held {
  KeptFileDigests::Scope scope{kept_file_digests()};
};

KeptFileDigestScope::KeptFileDigestScope() : held_(std::make_unique<Held>()) {}
KeptFileDigestScope::~KeptFileDigestScope() = default;

bool keeping_file_digests() { return kept_file_digests().active(); }

std::optional<std::string> kept_file_digest(const std::filesystem::path& path, const platform::FileIdentity& identity) {
  return kept_file_digests().find(FileStamp{path.native(), identity});
}

void keep_file_digest(const std::filesystem::path& path, const platform::FileIdentity& identity, std::string digest) {
  FileStamp stamp{path.native(), identity};
  KeptFileDigests& kept = kept_file_digests();
  if (kept.contains(stamp)) return;
  kept.keep(std::move(stamp), std::move(digest));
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
