#pragma once
// Digests of whole files kept while a scope lives, so that one command hashes
// a file it reads or writes again and again (a save's conflict checks, its
// load of the file as last saved, its read-back of what it wrote) once; and
// the latest digest of each of the last files hashed whole or written, kept
// for later commands while each file keeps its identity.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::sample_planning::project {

// Keeps the digests of whole files hashed or written in this process while it
// lives (one save: its conflict checks, its load of the file as last saved and
// its read-back of what it wrote meet the same file). A digest stands for a
// file while the file at that path has the same identity (device, inode,
// size, change and modification times) as when it was taken. Scopes nest and
// overlap across threads; the last to end drops every digest.
class KeptFileDigestScope {
 public:
  KeptFileDigestScope();
  ~KeptFileDigestScope();
  KeptFileDigestScope(const KeptFileDigestScope&) = delete;
  KeptFileDigestScope& operator=(const KeptFileDigestScope&) = delete;

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

// Whether a KeptFileDigestScope lives.
[[nodiscard]] bool keeping_file_digests();

// The digest kept for the file at `path` with `identity`, or nothing: one a
// scope keeps, or one of the last files hashed whole or written in this
// process (kept beyond every scope, the latest for each path), while the
// file there still has that identity.
[[nodiscard]] std::optional<std::string> kept_file_digest(const std::filesystem::path& path,
                                                          const platform::FileIdentity& identity);

// Keeps `digest` for the file at `path` with `identity`: while a scope lives
// in it, and in every case as the latest for that path in this process. The
// caller knows `digest` to be that of the file's bytes while it had
// `identity`: it hashed them while the file stood still, or wrote them itself.
void keep_file_digest(const std::filesystem::path& path, const platform::FileIdentity& identity, std::string digest);

// The SHA-256 of `bytes`, read whole from the regular file at `path`, whose
// identity was `before` as the read began (none when it could not be taken):
// while a scope lives, the digest kept for the file where it still has that
// identity, else the bytes hashed, and kept when the file held still while it
// was read; outside every scope the bytes are hashed.
[[nodiscard]] Result<std::string> file_bytes_digest(const std::filesystem::path& path,
                                                    const std::optional<platform::FileIdentity>& before,
                                                    std::string_view bytes);

// The number of times file_bytes_digest has hashed bytes in this process (for tests).
[[nodiscard]] std::uint64_t file_bytes_hashed();

}  // namespace ledvik::sample_planning::project
