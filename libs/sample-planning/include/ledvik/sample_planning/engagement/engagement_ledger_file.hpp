#pragma once
// Loading an engagement-ledger sidecar from disk: the one way the planner
// reads such a file.
//
//   LEDVIK_TRY(LoadedEngagementLedger loaded, load_engagement_ledger_file(path));
//   use(loaded.ledger);            // decoded and its seal verified
//   copy(loaded.bytes);            // the file exactly as read
//
// The load refuses a link or a folder at the path, reads the regular file (at
// most 1 GiB), and hashes it. The same path with the same SHA-256 as the last
// ledger decoded is answered from a one-slot cache; otherwise the file's
// retention rule is checked, the evidence its writer moved into the
// `evidenceStore` is put back, and the ledger is decoded and its fingerprint
// recomputed (project/ledger_file_checks.hpp), and the result fills the slot.
//
// Failures are one message, with no code of the load's own (callers wrap it):
//   "'{label}' cannot be accessed through a symbolic link." (and the other
//                                path refusals of project/local_paths.hpp)
//   "'{label}' is not a regular file." (also a FIFO, a device or a link
//                                swapped in after the path check: the open
//                                refuses it rather than blocking)
//   "Cannot read '{label}': the file is larger than 1 GiB"
//   "Cannot read '{label}': {system text}"
//   the retention rule's text, the evidence restoration's text
//   "CODE: message" of the decoder's issues, joined by "; "
// The file is never written, and a failed load leaves the cache as it was.
//
// The cache's mutex is held only to look the slot up (copying its ledger,
// whose rows every copy shares) or to replace it, never while reading or
// decoding.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"

namespace ledvik::sample_planning::engagement {

struct LoadedEngagementLedger {
  EngagementLedger ledger;
  std::string bytes;  // the file's content as read
};

[[nodiscard]] Result<LoadedEngagementLedger, std::string> load_engagement_ledger_file(
    const std::filesystem::path& path);

// The load's first route: the sidecar's text read in one pass, its stored
// rows decoded straight from their tokens, the ledger's seal verified.
// Nothing when the route does not apply (signed-source or legacy evidence,
// no store, a reference other than the accepted import's, any fault): the
// usual reading, which gives every refusal, then decides.
[[nodiscard]] std::optional<EngagementLedger> decode_engagement_ledger_stored_text(std::string_view text);
// The file at `path` (refused as the load refuses it) through that route
// alone, with the SHA-256 of the bytes decoded; the slot is neither read nor
// filled.
[[nodiscard]] std::optional<std::pair<EngagementLedger, std::string>> read_engagement_ledger_quickly(
    const std::filesystem::path& path);

// A copy of the cached ledger when the slot holds `path` (compared component
// by component, "." components and doubled separators aside) with exactly
// this digest.
[[nodiscard]] std::optional<EngagementLedger> find_cached_engagement_ledger(const std::filesystem::path& path,
                                                                            std::string_view digest);

// A copy of whatever ledger the slot holds for `path`, under any digest: what
// the next open of that file most likely gives, to start work on while the
// open digests the file. Nothing proves it is the file's ledger; only work
// whose inputs equal those of the ledger the open then gives may be kept.
[[nodiscard]] std::optional<EngagementLedger> peek_cached_engagement_ledger(const std::filesystem::path& path);

// Whether the slot holds a ledger for `path`, under any digest.
[[nodiscard]] bool holds_cached_engagement_ledger(const std::filesystem::path& path);

// A copy of the cached ledger when the slot holds `path` as a load of this
// process read and hashed it, and the file's identity (device, inode, size,
// modification and change times, the file itself and not a link) is the
// same now as it was throughout that read: the file is not read again.
// Nothing otherwise, and nothing for a slot filled by
// `remember_engagement_ledger`.
[[nodiscard]] std::optional<EngagementLedger> find_unchanged_engagement_ledger(const std::filesystem::path& path);

// Fills the slot, dropping what it held.
void remember_engagement_ledger(const std::filesystem::path& path, std::string_view digest,
                                const EngagementLedger& ledger);

namespace testing {
// How many loads decoded the file rather than answering from the cache.
[[nodiscard]] std::uint64_t engagement_ledger_decodes();
// How many loads read the file.
[[nodiscard]] std::uint64_t engagement_ledger_reads();
}  // namespace testing

}  // namespace ledvik::sample_planning::engagement
