#pragma once
// Reading an engagement document back: one loader over a file and three
// decoders (over JSON text, over a parsed value, and over a parsed value with
// the file's evidence store). Every decoder ends the same way: equal rows and
// units inside each project share one list, then the fingerprint and every
// embedded project are verified, so a decoded engagement is always whole and
// sealed.
//
//   LEDVIK_TRY(LoadedEngagement loaded, load_engagement_document(path, validate));   // message text
//   auto decoded = decode_engagement_document(bytes, validate);                     // one issue
//
// The loader keeps the last document it decoded in a process-wide entry keyed
// by the path and the SHA-256 of the bytes: an unchanged file costs one hash
// and one copy. It opens a regular file only (a link, folder, FIFO or device
// is refused by name, never opened), reads at most the stored-document limit,
// parses strictly (a key repeated at any depth is refused), runs the stored
// import retention check, then takes "evidenceStore" out: with a store, each
// stored list is decoded once and shared by every holder naming it; when
// that route does not apply the lists are copied back into the document and
// it is decoded as a whole. Failures are one text; codes lead it:
//   "'<name>' cannot be accessed through a symbolic link." / "'<name>' is not
//   a regular file." / "Cannot inspect '<name>': <reason>" / "Cannot read
//   '<name>': <reason>" / the retention check's text / "AUDIT_STORED_EVIDENCE_MISSING: ..."
//   / "<code>: <message>" of the decoding issue.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"

namespace ledvik::sample_planning::engagement {

struct LoadedEngagement {
  Engagement engagement;
  std::string bytes;   // exactly as read
  std::string digest;  // their SHA-256, lower-case hex
};

// The one-entry load cache. `decodes` counts the loads that decoded (a cache
// hit does not).
class EngagementLoadCache {
 public:
  [[nodiscard]] std::optional<Engagement> find(const std::filesystem::path& path, std::string_view digest) const;
  // Whether an engagement is kept for `path` at all, whatever its digest.
  [[nodiscard]] bool holds(const std::filesystem::path& path) const;
  void replace(std::filesystem::path path, std::string digest, const Engagement& engagement);
  void count_decode();
  [[nodiscard]] std::uint64_t decodes() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> path_;
  std::string digest_;
  std::optional<Engagement> engagement_;
  std::uint64_t decodes_ = 0;
};

[[nodiscard]] EngagementLoadCache& engagement_load_cache();

using EngagementDecode = Result<Engagement, std::vector<ValidationIssue>>;

[[nodiscard]] Result<LoadedEngagement> load_engagement_document(const std::filesystem::path& path,
                                                               const ProjectValidator& validate,
                                                               EngagementLoadCache& cache = engagement_load_cache());

// The engagement at `path` without reading the file, where this process
// knows both the digest of the file as it stands now (kept for its identity:
// hashed whole or written here, see project/kept_file_digests.hpp) and the
// engagement the load cache holds for that path and digest (decoded from
// those bytes, or remembered by the save that wrote them): what
// load_engagement_document would answer from the cache after reading and
// hashing the file. Nothing otherwise, and for a path the loader refuses.
struct KnownEngagement {
  Engagement engagement;
  std::string digest;  // of the file's bytes, lower-case hex
};
[[nodiscard]] std::optional<KnownEngagement> find_known_engagement(
    const std::filesystem::path& path, EngagementLoadCache& cache = engagement_load_cache());

// The opening's quick reading of a sound stored document: the file at `path`
// read once (the loader's path and size checks), its SHA-256, and the
// engagement decoded in one pass over its text (the loader's first route,
// counted as a decode), or nothing for any file that route does not take;
// the opening then goes the long way, which gives every refusal.
[[nodiscard]] std::optional<std::pair<Engagement, std::string>> read_engagement_quickly(
    const std::filesystem::path& path, const ProjectValidator& validate,
    EngagementLoadCache& cache = engagement_load_cache());

// AUDIT_ENGAGEMENT_DECODE_FAILED (parser or reader text), SIGNED_SOURCE_UNSUPPORTED
// (retention check), or the verification's issue.
[[nodiscard]] EngagementDecode decode_engagement_document(std::string_view text, const ProjectValidator& validate);
[[nodiscard]] EngagementDecode decode_engagement_value(json::Value value, const ProjectValidator& validate);

// The engagement built straight from the store, or nothing when this route
// does not apply (it reports no reason: the fallback decoding does).
[[nodiscard]] std::optional<Engagement> decode_engagement_with_evidence_store(const json::Value& document,
                                                                             const EvidenceStore& store,
                                                                             const ProjectValidator& validate);
// The same in one pass over a stored document's text, each stored list
// decoded straight from its tokens (the loader's first route): nothing when
// the route does not apply, the retention check included.
[[nodiscard]] std::optional<Engagement> decode_engagement_stored_text(std::string_view text,
                                                                     const ProjectValidator& validate);

}  // namespace ledvik::sample_planning::engagement
