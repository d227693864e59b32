/*
 * Turns the stored form of an engagement into a verified Engagement and remembers the latest one
 * loaded from a file. A load reads the file's bytes with their SHA-256, looks path and digest up
 * in a one-entry cache, and on a miss tries one pass over the text, then the parsed tree with its
 * evidence store, then a full decode with the lists restored into the tree. The two quicker routes
 * give nothing when something is amiss, so the wording of a refusal comes from the slower reading.
 * Each decoding route shares identical lists first and verifies afterwards, and the cache is
 * filled only after that.
 */
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"

#include <map>
#include <utility>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/engagement/proved_engagements.hpp"
#include "ledvik/sample_planning/project/kept_file_digests.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/stored_evidence/stored_evidence.hpp"
#include "engagement/stored_lists.hpp"

namespace ledvik::sample_planning::engagement {

namespace r = records;

namespace {

constexpr std::string_view decode_failed = "AUDIT_ENGAGEMENT_DECODE_FAILED";

// An empty `code` is allowed: the loader uses it to mark a message that is to be passed on alone.
std::vector<ValidationIssue> one_issue(std::string_view code, std::string_view message) {
  return {field_error(code, message)};
}

// What every decoder does once the engagement is read: share, then verify
// (once in a proving scope).
EngagementDecode settle(Engagement engagement, const ProjectValidator& validate) {
  for (EngagementAccount& account : engagement.accounts) {
    if (account.project) share_identical_project_evidence(*account.project);
  }
  if (auto verified = verify_engagement_proving(engagement, validate); !verified) {
    return fail(std::vector<ValidationIssue>{std::move(verified).error()});
  }
  return engagement;
}

// The answer is turned round from the check's own: a value here means refused, and nothing means
// the document may be read on.
std::optional<std::vector<ValidationIssue>> retention_refusal(const json::Value& document) {
  if (auto retained = import::check_stored_import_retention(document); !retained) {
    return one_issue("SIGNED_SOURCE_UNSUPPORTED", retained.error());
  }
  return std::nullopt;
}

// Both kinds of marker must be absent. The signed check yields a value when it refuses nothing,
// hence has_value() for the good case.
bool free_of_markers(const json::Value& value) {
  return core::refuse_signed_source_artifacts(value).has_value() && !holds_legacy_alignment_evidence(value);
}

std::string issues_text(const std::vector<ValidationIssue>& issues) {
  return joined_issue_message(issues).value_or(std::string());
}

}  // namespace

// ---- The load cache ---------------------------------------------------------------------------

std::optional<Engagement> EngagementLoadCache::find(const std::filesystem::path& path, std::string_view digest) const {
  // The one entry answers only when path and digest both match, so equal bytes under another path
  // miss: loading a, b, then a again decodes three times. The copy returned is made while the lock
  // is held, so a replace on another thread cannot change it midway.
  const std::lock_guard lock(mutex_);
  if (!path_ || *path_ != path || digest_ != digest || !engagement_) return std::nullopt;
  return *engagement_;
}

// Compares the path alone, without a digest, so true does not mean the file is unchanged. A caller
// still has to go through find, which may miss even right after this because the lock is released
// in between.
bool EngagementLoadCache::holds(const std::filesystem::path& path) const {
  const std::lock_guard lock(mutex_);
  return path_ && *path_ == path && engagement_;
}

void EngagementLoadCache::replace(std::filesystem::path path, std::string digest, const Engagement& engagement) {
  // Copied before the lock is taken, so other threads do not wait for the copy, and a copy that
  // throws leaves the earlier entry whole.
  Engagement copy = engagement;
  const std::lock_guard lock(mutex_);
  path_ = std::move(path);
  digest_ = std::move(digest);
  engagement_ = std::move(copy);
}

void EngagementLoadCache::count_decode() {
  const std::lock_guard lock(mutex_);
  ++decodes_;
}

std::uint64_t EngagementLoadCache::decodes() const {
  const std::lock_guard lock(mutex_);
  return decodes_;
}

// One cache for the process, built at the first call; the language makes that first construction
// thread-safe.
EngagementLoadCache& engagement_load_cache() {
  static EngagementLoadCache cache;
  return cache;
}

// ---- Decoders ---------------------------------------------------------------------------------

EngagementDecode decode_engagement_document(std::string_view text, const ProjectValidator& validate) {
  auto parsed = json::read_strict_json_value(text);
  if (!parsed) return fail(one_issue(decode_failed, parsed.error()));
  if (auto refused = retention_refusal(*parsed)) return fail(std::move(*refused));
  // The parsed tree served only the strict parse and the retention check. The typed reader goes
  // over the text itself so that its errors can name a line and column.
  auto engagement = read_engagement_from_text(text);
  if (!engagement) return fail(one_issue(decode_failed, engagement.error()));
  return settle(std::move(engagement).value(), validate);
}

EngagementDecode decode_engagement_value(json::Value value, const ProjectValidator& validate) {
  if (auto refused = retention_refusal(value)) return fail(std::move(*refused));
  auto engagement = read_engagement_from_value(value);
  if (!engagement) return fail(one_issue(decode_failed, engagement.error()));
  return settle(std::move(engagement).value(), validate);
}

namespace {

// The lists the holders of a document name, decoded once each whatever number
// of holders names them, by fingerprint.
using DecodedLists = std::map<std::string, EvidenceList, std::less<>>;
using HolderRefs = std::vector<std::vector<ProjectEvidenceRef>>;

// Each project's holders in `document` (a document without its store), or
// nothing when one cannot be read or a count stands without a holder.
std::optional<HolderRefs> holder_refs(json::Value& document) {
  std::vector<json::Value*> projects = collect_account_project_values(document);
  auto refs = collect_project_evidence_refs(projects);
  if (!refs) return std::nullopt;
  // Must come after the collection above, which fills the holders it names: a count still standing
  // now belongs to no holder.
  if (!count_compacted_evidence_references(document).empty()) return std::nullopt;
  return std::move(refs).value();
}

// The engagement read from `document`, each needed list put in its holder
// from `decoded`, shared and verified; nothing at the first thing amiss.
std::optional<Engagement> engagement_with_lists(const json::Value& document, const HolderRefs& refs,
                                                const DecodedLists& decoded, const ProjectValidator& validate) {
  // Done before anything is decoded, so that the lookup further down can use its result without
  // testing for end().
  for (const auto& project_refs : refs) {
    for (const ProjectEvidenceRef& ref : project_refs) {
      if (ref.needed && decoded.find(ref.fingerprint) == decoded.end()) return std::nullopt;
    }
  }
  auto read = read_engagement_from_value(document);
  if (!read) return std::nullopt;
  Engagement engagement = std::move(read).value();
  // `refs` has one entry for each account with a project, in account order. With accounts project,
  // none, project, refs[0] goes to the first and refs[1] to the third, and `next` ends at 2. Too
  // few or too many entries give nothing.
  std::size_t next = 0;
  for (EngagementAccount& account : engagement.accounts) {
    if (!account.project) continue;
    if (next == refs.size()) return std::nullopt;
    const std::vector<ProjectEvidenceRef>& project_refs = refs[next++];
    std::vector<EvidenceSlot> slots = collect_project_evidence_slots(*account.project);
    if (slots.size() != project_refs.size()) return std::nullopt;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const ProjectEvidenceRef& ref = project_refs[i];
      // Slots of the typed project and refs of the tree are matched by position, so kind and
      // fingerprint are compared for each pair; a difference in order would otherwise put a list
      // in the wrong holder.
      if (slots[i].kind != ref.kind || *slots[i].fingerprint != ref.fingerprint) return std::nullopt;
      // A holder that needs no list keeps what the reader gave it.
      if (!ref.needed) continue;
      const EvidenceList& list = decoded.find(ref.fingerprint)->second;
      if (slots[i].rows != nullptr) {
        // The map keeps one kind for a fingerprint. If one holder names it as rows and another as
        // units, the second finds the other alternative here and the whole attempt gives nothing.
        const SharedRows* rows = std::get_if<SharedRows>(&list);
        if (rows == nullptr) return std::nullopt;
        *slots[i].rows = *rows;
      } else {
        const SharedUnits* units = std::get_if<SharedUnits>(&list);
        if (units == nullptr) return std::nullopt;
        *slots[i].units = *units;
      }
    }
    share_identical_project_evidence(*account.project);
  }
  if (next != refs.size()) return std::nullopt;
  // The error is dropped on purpose: the full route verifies again and reports it.
  if (!verify_engagement_proving(engagement, validate)) return std::nullopt;
  return engagement;
}

// `marker_free_text`: the document was parsed from text that holds no marker.
std::optional<Engagement> decode_with_store(const json::Value& document, const EvidenceStore& store,
                                            const ProjectValidator& validate, bool marker_free_text) {
  if (!marker_free_text && !free_of_markers(document)) return std::nullopt;
  // Entries that no holder names are held to the same rule, so {"unused":[1,2,3]} passes and
  // {"unused":5} does not.
  for (const auto& [fingerprint, entry] : store) {
    if (!entry.is_array() || (!marker_free_text && !free_of_markers(entry))) return std::nullopt;
  }
  // holder_refs changes the document it is given, while the caller still needs its own unchanged
  // for restoring the lists if this route gives nothing.
  json::Value copy = document;
  std::optional<HolderRefs> refs = holder_refs(copy);
  if (!refs) return std::nullopt;
  DecodedLists decoded;
  for (const auto& project_refs : *refs) {
    for (const ProjectEvidenceRef& ref : project_refs) {
      // An import and two snapshots naming the same fingerprint cost one decode; the later two are
      // skipped here.
      if (!ref.needed || decoded.contains(ref.fingerprint)) continue;
      const auto entry = store.find(ref.fingerprint);
      if (entry == store.end()) return std::nullopt;
      if (ref.kind == EvidenceKind::Rows) {
        auto rows = r::read_from_value(shared_rows, entry->second);
        if (!rows) return std::nullopt;
        decoded.emplace(ref.fingerprint, EvidenceList(std::move(rows).value()));
      } else {
        auto units = r::read_from_value(units_codec, entry->second);
        if (!units) return std::nullopt;
        decoded.emplace(ref.fingerprint, EvidenceList(std::move(units).value()));
      }
    }
  }
  return engagement_with_lists(copy, *refs, decoded, validate);
}

// The quick route for a stored document with a store: one pass over the text,
// each needed list decoded straight from its tokens where it stands in the
// store (the holders are known by then: the accounts come before the store
// in the text this program writes, and a text laid out otherwise takes the
// usual route). It answers only where the usual route gives the same
// engagement: a text whose reading, retention check or decoding meets
// anything amiss gives nothing, and the usual route reads it again for its
// exact refusal.
std::optional<Engagement> decode_store_text(std::string_view text, const ProjectValidator& validate) {
  // Worked out at the first store entry and kept for the rest. With an empty store it stays unset
  // and `decoded` stays empty, so a holder that needs a list makes engagement_with_lists give
  // nothing.
  std::optional<std::map<std::string, EvidenceKind, std::less<>>> kinds;
  DecodedLists decoded;
  const auto read_entry = [&](const StoreEntry& entry) {
    if (!kinds) {
      if (entry.document.find("accounts") == nullptr) return false;
      json::Value so_far = entry.document;  // the collection fills the holders it names
      std::optional<HolderRefs> refs = holder_refs(so_far);
      if (!refs) return false;
      kinds.emplace();
      for (const auto& project_refs : *refs) {
        for (const ProjectEvidenceRef& ref : project_refs) {
          if (!ref.needed) continue;
          // Naming a fingerprint twice as the same kind is fine; as rows and as units it ends the
          // pass, because the entry's tokens can be read only once, as one type.
          const auto [at, fresh] = kinds->try_emplace(ref.fingerprint, ref.kind);
          if (!fresh && at->second != ref.kind) return false;
        }
      }
    }
    const auto kind = kinds->find(entry.fingerprint);
    if (kind == kinds->end()) {
      // Nothing names this entry, but its tokens must still be consumed for the pass to reach the
      // next one, and it must be an array as decode_with_store also demands.
      json::Value unused;
      return entry.in.read_tree(unused) && unused.is_array();
    }
    if (kind->second == EvidenceKind::Rows) {
      SharedRows rows;
      if (!r::read_from_text(entry.in, shared_rows, rows)) return false;
      decoded.emplace(std::string(entry.fingerprint), EvidenceList(std::move(rows)));
    } else {
      std::vector<PopulationUnit> units;
      if (!r::read_from_text(entry.in, r::list(r::record<PopulationUnit>), units)) return false;
      decoded.emplace(std::string(entry.fingerprint), EvidenceList(SharedUnits(std::move(units))));
    }
    return true;
  };
  // The whole text is searched for markers once, while it is read, before anything read is used.
  std::optional<BesideStore> read = read_inert_beside_evidence_store(text, read_entry);
  if (!read) return std::nullopt;
  if (!import::check_stored_import_retention(read->document)) return std::nullopt;
  // Collected again because the first collection worked on a copy of what stood before the store.
  // This one fills the holders in the finished document and also sees members that follow the
  // store.
  std::optional<HolderRefs> refs = holder_refs(read->document);
  if (!refs) return std::nullopt;
  return engagement_with_lists(read->document, *refs, decoded, validate);
}

}  // namespace

std::optional<Engagement> decode_engagement_with_evidence_store(const json::Value& document,
                                                               const EvidenceStore& store,
                                                               const ProjectValidator& validate) {
  // The caller's document carries no promise about markers, so the tree and each store entry are
  // searched.
  return decode_with_store(document, store, validate, false);
}

std::optional<Engagement> decode_engagement_stored_text(std::string_view text, const ProjectValidator& validate) {
  return decode_store_text(text, validate);
}

// ---- The loader -------------------------------------------------------------------------------

namespace {

struct StoredBytes {
  std::string bytes;
  std::string digest;
};

// The file at `path` as the loader reads it: a regular file only, at most the
// stored-document limit, with the SHA-256 of its bytes.
Result<StoredBytes> read_stored_bytes(const std::filesystem::path& path) {
  const std::string text_path = path.string();
  if (auto refused = project::path_error(text_path, "AUDIT_ENGAGEMENT_READ"); !refused) {
    return fail(std::move(refused).error().message);
  }
  const std::string name = project::file_label_or_default(text_path);
  // Taken before the bytes are read: an identity taken afterwards could belong to a file put in
  // place meanwhile, and the digest would be paired with the wrong one.
  const std::optional<platform::FileIdentity> before =
      project::keeping_file_digests() ? platform::file_identity(path) : std::nullopt;
  auto read = platform::read_regular_file(path, project::stored_document_limit, platform::FollowLinks::No);
  if (!read) {
    if (read.error().kind == platform::ReadFailure::NotRegular) return fail("'" + name + "' is not a regular file.");
    return fail("Cannot read '" + name + "': " + read.error().message);
  }
  StoredBytes stored{std::move(read).value(), std::string()};
  LEDVIK_TRY(stored.digest, project::file_bytes_digest(path, before, stored.bytes));
  return stored;
}

}  // namespace

std::optional<KnownEngagement> find_known_engagement(const std::filesystem::path& path, EngagementLoadCache& cache) {
  // Answers without reading the file's contents, and asks the cache first so that an unknown path
  // costs no file access. Nothing here means only that the engagement is not known, not that the
  // file is refused.
  if (!cache.holds(path)) return std::nullopt;
  if (!project::path_error(path.string(), "AUDIT_ENGAGEMENT_READ")) return std::nullopt;
  const std::optional<platform::FileIdentity> identity = platform::file_identity(path);
  // The loader's size limit holds here too, so a file it would refuse for its size is not answered
  // from the cache.
  if (!identity || identity->size < 0 || static_cast<std::uint64_t>(identity->size) > project::stored_document_limit) {
    return std::nullopt;
  }
  std::optional<std::string> digest = project::kept_file_digest(path, *identity);
  if (!digest) return std::nullopt;
  // The digest decides: if the file or the cache entry has changed since, this misses.
  std::optional<Engagement> engagement = cache.find(path, *digest);
  if (!engagement) return std::nullopt;
  return KnownEngagement{std::move(*engagement), std::move(*digest)};
}

std::optional<std::pair<Engagement, std::string>> read_engagement_quickly(const std::filesystem::path& path,
                                                                          const ProjectValidator& validate,
                                                                          EngagementLoadCache& cache) {
  // The cache is neither searched nor filled here; only its counter is touched, and only once a
  // decode has succeeded.
  auto stored = read_stored_bytes(path);
  if (!stored) return std::nullopt;
  std::optional<Engagement> engagement = decode_engagement_stored_text(stored->bytes, validate);
  if (!engagement) return std::nullopt;
  cache.count_decode();
  return std::pair<Engagement, std::string>(std::move(*engagement), std::move(stored->digest));
}

Result<LoadedEngagement> load_engagement_document(const std::filesystem::path& path, const ProjectValidator& validate,
                                                  EngagementLoadCache& cache) {
  LEDVIK_TRY(StoredBytes stored, read_stored_bytes(path));
  std::string bytes = std::move(stored.bytes);
  std::string digest = std::move(stored.digest);
  // The file is read and hashed even on a hit, since the digest is the key and the bytes are part
  // of the result. What a hit saves is the decoding and the call to `validate`.
  if (auto cached = cache.find(path, digest)) {
    return LoadedEngagement{std::move(*cached), std::move(bytes), std::move(digest)};
  }

  // Counted before the outcome is known, so a refused document counts as a decode as well.
  cache.count_decode();
  // A lambda, so that each route can return early and still meet the single error handling below.
  EngagementDecode decoded = [&]() -> EngagementDecode {
    if (auto engagement = decode_engagement_stored_text(bytes, validate)) return std::move(*engagement);
    auto parsed = json::read_strict_json_value(bytes);
    if (!parsed) return fail(one_issue(decode_failed, parsed.error()));
    json::Value document = std::move(parsed).value();
    // Checked directly and not through retention_refusal, which would attach a code to the
    // message.
    if (auto retained = import::check_stored_import_retention(document); !retained) {
      return fail(one_issue("", retained.error()));
    }
    // An "evidenceStore" that is a string counts as no store: a document with its lists inline
    // still loads.
    std::optional<EvidenceStore> store = read_evidence_store_ref(document);
    if (!store) {
      // Parsed and checked already: read the text itself, for the reader's positions.
      auto engagement = read_engagement_from_text(bytes);
      if (!engagement) return fail(one_issue(decode_failed, engagement.error()));
      return settle(std::move(engagement).value(), validate);
    }
    if (auto engagement = decode_with_store(document, *store, validate, text_free_of_markers(bytes))) {
      return std::move(*engagement);
    }
    // The last route: the lists are put back into `document` itself, and a list missing from the
    // store is refused here by its fingerprint.
    if (auto restored = restore_stored_evidence(document, *store); !restored) {
      return fail(one_issue("", restored.error()));
    }
    // Nothing reads the store after this, so it is let go before the engagement is built.
    store.reset();
    return decode_engagement_value(std::move(document), validate);
  }();
  if (!decoded) {
    const std::vector<ValidationIssue>& issues = decoded.error();
    // The retention and store refusals are their own texts, without a code.
    if (issues.size() == 1 && issues.front().code.empty()) return fail(issues.front().message);
    return fail(issues_text(issues));
  }
  // Reached only on success, so a refused file leaves the earlier entry in place and its original
  // bytes, once written back, still hit. It must precede the return, which moves the engagement
  // and the digest away.
  cache.replace(path, digest, *decoded);
  return LoadedEngagement{std::move(decoded).value(), std::move(bytes), std::move(digest)};
}

}  // namespace ledvik::sample_planning::engagement
